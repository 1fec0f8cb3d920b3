#include "windows/frm_sm.h"

Tfrm_sm::Tfrm_sm(ui::TComponent* owner, kq_core_t* core, close_callback_t on_close, group_changed_callback_t on_group_changed)
    : ui::TForm(owner), core_(core), on_close_(on_close), on_group_changed_(on_group_changed) {
  SetName(u"frm_sm");
  SetCaption(u"sm_frm.caption");
  OnClose = [this](ui::TObject* sender, ui::TCloseAction& action) {
    if (on_close_ != nullptr) on_close_(this, sender, action);
  };
}

Tfrm_sm::~Tfrm_sm() = default;

void Tfrm_sm::reset() {}

void Tfrm_sm::sync_model_selection() {}
