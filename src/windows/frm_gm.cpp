#include "windows/frm_gm.h"

Tfrm_gm::Tfrm_gm(ui::TComponent* owner, kq_core_t* core, close_callback_t on_close)
    : ui::TForm(owner), core_(core), on_close_(on_close) {
  SetName(u"frm_gm");
  SetCaption(u"gm_frm.caption");
  OnClose = [this](ui::TObject* sender, ui::TCloseAction& action) {
    if (on_close_ != nullptr) on_close_(this, sender, action);
  };
}

Tfrm_gm::~Tfrm_gm() = default;

void Tfrm_gm::free_frames() {}

winsys::LRESULT Tfrm_gm::WndProc(winsys::UINT message, winsys::WPARAM wparam,
                                 winsys::LPARAM lparam) {
  if (message == WM_GM_REFRESH_GROUP || message == WM_GM_REFRESH_ALL) {
    ++refresh_requests_;
    return 0;
  }
  return ui::TForm::WndProc(message, wparam, lparam);
}
