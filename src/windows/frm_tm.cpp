#include "windows/frm_tm.h"

Tfrm_tm::Tfrm_tm(ui::TComponent* owner, kq_core_t* core, close_callback_t on_close)
    : ui::TForm(owner), core_(core), on_close_(on_close) {
  SetName(u"frm_tm");
  SetCaption(u"tm_frm.caption");
  OnClose = [this](ui::TObject* sender, ui::TCloseAction& action) {
    if (on_close_ != nullptr) on_close_(this, sender, action);
  };
}

Tfrm_tm::~Tfrm_tm() = default;

void Tfrm_tm::free_frames() {}
