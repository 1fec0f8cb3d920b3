// TForm: a top-level window. It starts hidden; Show makes it visible and runs OnShow (not again
// while it stays visible); Close asks OnClose what to do (hide by default). A WM_CLOSE message,
// as the system sends when the user closes the window, runs Close.
#pragma once

#include "ui/control.h"

namespace ui {

enum class TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;

class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;

  void Show();
  void Hide();
  void Close();

  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TCloseEvent OnClose;

 protected:
  winsys::LRESULT WndProc(winsys::UINT message, winsys::WPARAM wparam,
                          winsys::LPARAM lparam) override;
  std::u16string ClassName() const override { return u"TForm"; }
};

// A frame: a child control that groups other controls, placed on a form or another control.
class TFrame : public TWinControl {
 public:
  explicit TFrame(TComponent* owner);

 protected:
  std::u16string ClassName() const override { return u"TFrame"; }
};

// A non-visual container of components (queries, connections, timers, documents).
class TDataModule : public TComponent {
 public:
  explicit TDataModule(TComponent* owner) : TComponent(owner) {}
};

}  // namespace ui
