#include "windows/frm_rm.h"

Tfrm_rm::Tfrm_rm(ui::TComponent* owner, kq_core_t* core) : ui::TForm(owner), core_(core) {
  SetName(u"frm_rm");
  SetCaption(u"rm_frm.caption");
}

Tfrm_rm::~Tfrm_rm() = default;
