#include "ui/form.h"

namespace ui {

TForm::TForm(TComponent* owner) : TWinControl(owner) { TControl::SetVisible(false); }

TForm::~TForm() = default;

void TForm::Show() {
  if (Visible()) return;
  SetVisible(true);
  if (OnShow) OnShow(this);
}

void TForm::Hide() {
  if (!Visible()) return;
  SetVisible(false);
  if (OnHide) OnHide(this);
}

void TForm::Close() {
  TCloseAction action = TCloseAction::caHide;
  if (OnClose) OnClose(this, action);
  if (action == TCloseAction::caHide || action == TCloseAction::caFree ||
      action == TCloseAction::caMinimize) {
    // Freeing is left to the owner of the form: the plug-in's forms live until unload.
    Hide();
  }
}

winsys::LRESULT TForm::WndProc(winsys::UINT message, winsys::WPARAM wparam,
                               winsys::LPARAM lparam) {
  if (message == winsys::WM_CLOSE) {
    Close();
    return 0;
  }
  return TWinControl::WndProc(message, wparam, lparam);
}

TFrame::TFrame(TComponent* owner) : TWinControl(owner) {}

}  // namespace ui
