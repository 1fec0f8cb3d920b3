#include "ui/control.h"

namespace ui {

TControl::TControl(TComponent* owner) : TComponent(owner) {}
TControl::~TControl() = default;

void TControl::SetParent(TWinControl* parent) { parent_ = parent; }
void TControl::SetVisible(bool visible) { visible_ = visible; }
void TControl::SetEnabled(bool enabled) { enabled_ = enabled; }
void TControl::SetCaption(std::u16string caption) { caption_ = std::move(caption); }

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
  if (handle_ != nullptr) {
    winsys::HWND handle = handle_;
    handle_ = nullptr;
    winsys::DestroyWindow(handle);
  }
}

winsys::HWND TWinControl::Handle() {
  if (handle_ == nullptr) create_handle();
  return handle_;
}

void TWinControl::create_handle() {
  winsys::HWND parent = Parent() != nullptr ? Parent()->Handle() : nullptr;
  handle_ = winsys::CreateWindowW(ClassName(), Name(), parent,
                                  [this](winsys::UINT m, winsys::WPARAM w, winsys::LPARAM l) {
                                    return WndProc(m, w, l);
                                  });
  if (parent == nullptr) winsys::SetWindowOwner(handle_, parent_window_);
  winsys::ShowWindow(handle_, Visible());
  winsys::EnableWindow(handle_, Enabled());
  winsys::SetWindowTextW(handle_, Caption());
}

void TWinControl::SetParentWindow(winsys::HWND window) {
  parent_window_ = window;
  if (Parent() == nullptr) winsys::SetWindowOwner(Handle(), window);
}

void TWinControl::SetParent(TWinControl* parent) {
  TControl::SetParent(parent);
  if (handle_ != nullptr) {
    // A window cannot move between parents here: it is made again under the new one.
    winsys::HWND old = handle_;
    handle_ = nullptr;
    winsys::DestroyWindow(old);
    create_handle();
  }
}

void TWinControl::SetVisible(bool visible) {
  TControl::SetVisible(visible);
  if (handle_ != nullptr) winsys::ShowWindow(handle_, visible);
}

void TWinControl::SetEnabled(bool enabled) {
  TControl::SetEnabled(enabled);
  if (handle_ != nullptr) winsys::EnableWindow(handle_, enabled);
}

void TWinControl::SetCaption(std::u16string caption) {
  TControl::SetCaption(std::move(caption));
  if (handle_ != nullptr) winsys::SetWindowTextW(handle_, Caption());
}

winsys::LRESULT TWinControl::WndProc(winsys::UINT, winsys::WPARAM, winsys::LPARAM) { return 0; }

}  // namespace ui
