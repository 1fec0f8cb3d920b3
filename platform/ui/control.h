// Controls: TControl (a visual component with a parent control, visibility and a caption) and
// TWinControl (a control with a window of the window system). A TWinControl whose Parent is null
// is a top-level window; its ParentWindow then becomes the window's owner, which is how a form
// is owned by a window of another module without being its child.
#pragma once

#include <string>

#include "ui/component.h"
#include "winsys/winsys.h"

namespace ui {

class TWinControl;

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  TWinControl* Parent() const { return parent_; }
  virtual void SetParent(TWinControl* parent);

  bool Visible() const { return visible_; }
  virtual void SetVisible(bool visible);

  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);

  const std::u16string& Caption() const { return caption_; }
  virtual void SetCaption(std::u16string caption);

  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;

 private:
  TWinControl* parent_ = nullptr;
  bool visible_ = true;
  bool enabled_ = true;
  std::u16string caption_;
};

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;

  // The control's window, created on first use.
  winsys::HWND Handle();
  bool HandleAllocated() const { return handle_ != nullptr; }

  winsys::HWND ParentWindow() const { return parent_window_; }
  void SetParentWindow(winsys::HWND window);

  void SetParent(TWinControl* parent) override;
  void SetVisible(bool visible) override;
  void SetEnabled(bool enabled) override;
  void SetCaption(std::u16string caption) override;

 protected:
  // The window procedure; the default handles nothing and answers 0.
  virtual winsys::LRESULT WndProc(winsys::UINT message, winsys::WPARAM wparam,
                                  winsys::LPARAM lparam);
  // The class name the window is registered under.
  virtual std::u16string ClassName() const { return u"TWinControl"; }

 private:
  void create_handle();
  winsys::HWND handle_ = nullptr;
  winsys::HWND parent_window_ = nullptr;
};

}  // namespace ui
