// TForm (a top-level window) and TFrame (a reusable group of controls placed on a form).
//
// A form starts hidden. Show makes it visible and runs OnShow, not again while it stays visible;
// at the first show, after OnShow, the form's Position rule places it once (centred on its owner
// form or on the screen). Close asks OnClose what to do (hide by default); a modal form's Close
// ends its modal loop with mrCancel. The close box (WM_CLOSE) runs Close. ShowModal runs the
// input queued for it in the window system; a button's modal result or ModalResult set by code
// ends it, and when the queued input runs out the window system closes it (mrCancel).
//
// Thread: the host's UI thread.
#pragma once

#include "ui/control.h"

namespace ui {

enum class TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;

using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;

enum class TPosition { poDesigned, poScreenCenter, poOwnerFormCenter };

// The screen the forms are placed on (the README lists it with the other metrics).
inline constexpr int kScreenWidth = 1920;
inline constexpr int kScreenHeight = 1080;

struct TSizeConstraints {
  int MinWidth = 0;
  int MaxWidth = 0;
  int MinHeight = 0;
  int MaxHeight = 0;
};

class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;

  void Show();
  void Hide();
  void Close();
  // Shows the form modally and returns its modal result.
  TModalResult ShowModal();
  bool Modal() const { return modal_; }
  TModalResult ModalResult = mrNone;

  TPosition Position = TPosition::poDesigned;
  // Whether the form has a close box (the system menu's border icon).
  bool CloseBox = true;
  // Limits of the size the user may give the form; 0 is no limit.
  TSizeConstraints Constraints;
  TWinControl* ActiveControl() const;
  // The controls a Tab visits, in tab order: depth first, each parent's children by TabOrder
  // (then by their order as children); only tab stops that can take the focus.
  std::vector<TWinControl*> TabOrderList() const;
  // Moves the focus to the next (or previous) tab stop after `current`, wrapping around; the
  // first (last) one when `current` is none of them.
  void SelectNext(TWinControl* current, bool forward);
  // Focuses the first tab stop.
  void SelectFirst();
  // Runs the enabled action with this shortcut from the action lists the form owns (frames'
  // lists included); true when one ran. Keys pass here before the focused control sees them.
  bool IsShortCut(uint16_t key, TShiftState shift);

  void SetBounds(int left, int top, int width, int height) override;

  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TCloseEvent OnClose;

  void StateText(std::u16string& out) override;

 protected:
  winsys::LRESULT WndProc(winsys::UINT message, winsys::WPARAM wparam,
                          winsys::LPARAM lparam) override;
  std::u16string_view ClassName() const override { return u"TForm"; }
  void Paint(TCanvas& canvas) override;

 private:
  void apply_position();
  bool placed_ = false;
  bool modal_ = false;
};

// A frame: a child control that groups other controls, placed on a form or another control.
class TFrame : public TWinControl {
 public:
  explicit TFrame(TComponent* owner);

 protected:
  std::u16string_view ClassName() const override { return u"TFrame"; }
  void Paint(TCanvas& canvas) override;
  // A window may hold thousands of frames, most of them never reached: a frame's controls get
  // their windows when first wanted.
  bool DefersChildWindows() const override { return true; }
};

}  // namespace ui
