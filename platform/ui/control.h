// Controls: TControl (a visual component with a window of the window system, a parent, bounds,
// colour, font, a recording canvas and the input events) and TWinControl (a control that holds
// other controls and can take the keyboard focus).
//
// Every control has a window: its handle carries its name, class, caption, bounds, visibility and
// enabled state, so the window system can find it by path, inspect it and send it input (a
// frame's controls get theirs when first wanted: a path or listing reaching them, or one of
// them needing its own). A control whose Parent is null is a top-level window; its
// ParentWindow becomes the window's owner. Input arrives as window messages and takes the
// user's path: a mouse button-down runs MouseDown, which fires OnMouseDown; a button-up over the
// control after a left button-down is a click; keys go to the focused control. Code that calls
// the same methods gets the same events.
//
// Geometry: there is no non-client area: the client area is the whole control, 0, 0 at its top
// left. Setting a size fires the control's resize (OnResize) when the size changed, and lays out
// the aligned children again.
//
// Ownership: a control is freed by its owner (TComponent); freeing a TWinControl also frees the
// controls it is the parent of, as the class library does.
//
// Thread: the host's UI thread.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/actions.h"
#include "ui/component.h"
#include "ui/graphics.h"
#include "ui/handler.h"
#include "ui/types.h"
#include "winsys/winsys.h"

namespace ui {

class TWinControl;
class TForm;
class TPopupMenu;
class TAction;

// The width of a vertical scroll bar and the height of a horizontal one.
inline constexpr int kScrollBarSize = 17;

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

using TAnchors = uint32_t;
inline constexpr TAnchors akLeft = 1u << 0;
inline constexpr TAnchors akTop = 1u << 1;
inline constexpr TAnchors akRight = 1u << 2;
inline constexpr TAnchors akBottom = 1u << 3;

struct TMargins {
  int Left = 3;
  int Top = 3;
  int Right = 3;
  int Bottom = 3;
};

using TMouseEvent =
    std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int x, int y)>;
using TKeyEvent = std::function<void(TObject* sender, uint16_t& key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(TObject* sender, char16_t& key)>;

class TControl : public TComponent, public action_client {
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  // The control's window; made on first use (with the windows of its parent first).
  winsys::HWND Handle();
  bool HandleAllocated() const { return handle_ != nullptr; }
  // Names the window too, so a path can reach the control.
  void SetName(std::u16string name) override;

  TWinControl* Parent() const { return parent_; }
  virtual void SetParent(TWinControl* parent);
  // The form the control lies on (itself for a form); null when it lies on none.
  TForm* ParentForm() const;

  bool Visible() const { return visible_; }
  virtual void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible, and so are its parents (a top-level control: visible itself).
  bool Showing() const;

  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);

  const std::u16string& Caption() const { return caption_; }
  virtual void SetCaption(std::u16string caption);
  // The class library's Text: the caption of most controls, an edit's text.
  virtual const std::u16string& Text() const { return caption_; }
  virtual void SetText(std::u16string text) { SetCaption(std::move(text)); }

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int left) { SetBounds(left, top_, width_, height_); }
  void SetTop(int top) { SetBounds(left_, top, width_, height_); }
  void SetWidth(int width) { SetBounds(left_, top_, width, height_); }
  void SetHeight(int height) { SetBounds(left_, top_, width_, height); }
  virtual void SetBounds(int left, int top, int width, int height);
  TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
  // The client area is the control less the scroll bars it shows (right and bottom).
  int ClientWidth() const { return std::max(width_ - bar_width_, 0); }
  int ClientHeight() const { return std::max(height_ - bar_height_, 0); }
  void SetClientWidth(int width) { SetWidth(width + bar_width_); }
  void SetClientHeight(int height) { SetHeight(height + bar_height_); }
  TRect ClientRect() const { return {0, 0, ClientWidth(), ClientHeight()}; }
  // The scroll bars shown: the width of the vertical one, the height of the horizontal one
  // (kScrollBarSize each, 0 when not shown).
  int VertScrollBarWidth() const { return bar_width_; }
  int HorzScrollBarHeight() const { return bar_height_; }
  // The top-left corner of the client area in the coordinates of the control's top-level window.
  TPoint WindowOrigin() const;

  TAlign Align() const { return align_; }
  void SetAlign(TAlign align);
  bool AlignWithMargins = false;
  bool ShowHint = false;
  TMargins Margins;
  // Which edges of its parent a control with no alignment keeps its distance to when the parent
  // is sized (the class library's Anchors); left and top by default. Both of an axis stretch it.
  TAnchors Anchors = akLeft | akTop;

  TColor Color = clBtnFace;
  TFont Font;
  std::u16string Hint;
  intptr_t Tag = 0;
  TPopupMenu* PopupMenu = nullptr;

  // The action the control shows and executes (caption, hint, enabled, visible; a click runs
  // it). Null unlinks.
  TAction* Action() const { return action_; }
  void SetAction(TAction* action);
  // Called by the linked action when it changed (only the properties in `what` are taken over)
  // or is freed.
  void ActionChanged(action_change what) override;
  void ActionFreed(TAction* action) override {
    if (action_ == action) action_ = nullptr;
  }

  // Events hold a pointer each until set (ui/handler.h).
  handler<void(TObject*)> OnClick;
  handler<void(TObject*)> OnResize;
  handler<void(TObject*, TMouseButton, TShiftState, int, int)> OnMouseDown;
  handler<void(TObject*, TMouseButton, TShiftState, int, int)> OnMouseUp;
  handler<void(TObject*, TShiftState, int, int)> OnMouseMove;
  handler<void(TObject*)> OnMouseEnter;
  handler<void(TObject*)> OnMouseLeave;

  // The user's path. MouseDown and MouseUp take client coordinates. A left button-up after a
  // left button-down on the control, inside it, clicks it.
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  virtual void MouseEnter();
  virtual void MouseLeave();
  // A click: runs the linked action, else OnClick.
  virtual void Click();

  // Drawing. Paint records the control's own drawing on Canvas (in client coordinates); a
  // control draws its background, frame and content there, children draw themselves.
  TCanvas& Canvas();
  // Draws the scroll bars the control shows, over its children (pictures call it after the
  // children drew themselves). Coordinates of the whole control.
  virtual void PaintScrollBars(TCanvas& canvas);
  // The scroll bars' positions for drawing: pos of range, with page shown (0 range: none).
  struct scroll_info {
    int position = 0;
    int range = 0;
    int page = 0;
  };
  virtual scroll_info ScrollInfo(bool /*vertical*/) const { return {}; }
  // Records the control's paint now: the canvas is emptied, then Paint runs.
  void PaintNow();
  // Asks for a paint after the current input (the window system runs it).
  void Invalidate();
  void Repaint() { Invalidate(); }
  void Refresh() { Invalidate(); }

  // The control's state as "key: value" lines, for inspection (the window system adds name,
  // class, caption, visibility and enabled state itself).
  virtual void StateText(std::u16string& out);

  // Fires OnResize (the form's resize event, a frame's resize). Public so that code can trigger
  // a form's resize as the class library's Realign does.
  virtual void Resize();

 protected:
  // The window procedure: input, focus, paint and inspection messages. Derived controls handle
  // their own messages and pass the rest on.
  virtual winsys::LRESULT WndProc(winsys::UINT message, winsys::WPARAM wparam,
                                  winsys::LPARAM lparam);
  // The class name the window is registered under (a literal: a window is made without a copy).
  virtual std::u16string_view ClassName() const { return u"TControl"; }
  virtual void Paint(TCanvas& canvas);
  // Shows or hides the scroll bars (their sizes, 0 for none); a change of the client area is a
  // resize of the control.
  void SetScrollBarSpace(int vertical_width, int horizontal_height);
  // Called after the size changed (before OnResize).
  virtual void BoundsChanged() {}
  virtual void DoContextPopup(int x, int y, std::u16string_view item, winsys::LRESULT& result);
  // True while a left button went down on the control and is not up yet.
  bool MouseCaptured() const { return clicked_; }

  // The handle's window without creating it.
  winsys::HWND RawHandle() const { return handle_; }
  virtual void CreateHandle();
  void DestroyHandle();
  // Makes the parent's window and, when the parent made this one with its other children (the
  // parent's own creation, or its deferred children made now), answers true.
  bool MadeWithParent();

 private:
  friend class TWinControl;
  friend void release_control(TControl* control);
  TWinControl* parent_ = nullptr;
  winsys::HWND handle_ = nullptr;
  bool visible_ = true;
  bool enabled_ = true;
  bool clicked_ = false;
  bool paint_asked_ = false;  // a paint was asked for and has not run yet
  TAlign align_ = TAlign::alNone;
  std::u16string caption_;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  int bar_width_ = 0, bar_height_ = 0;
  TAction* action_ = nullptr;
  // Made at the first paint or use: most controls of a window with thousands of frames are
  // never painted.
  std::unique_ptr<TCanvas> canvas_;
};

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;

  winsys::HWND ParentWindow() const { return parent_window_; }
  void SetParentWindow(winsys::HWND window);

  // The child controls, in the order they were given this parent (the order of drawing).
  const std::vector<TControl*>& Controls() const { return controls_; }
  int ControlCount() const { return static_cast<int>(controls_.size()); }

  // Focus. A control can take the focus while it and its parents are visible and enabled;
  // otherwise SetFocus does nothing.
  bool CanFocus() const;
  void SetFocus();
  bool Focused() const;
  bool TabStop = true;
  int TabOrder = 0;

  handler<void(TObject*)> OnEnter;
  handler<void(TObject*)> OnExit;
  handler<void(TObject*, uint16_t&, TShiftState)> OnKeyDown;
  handler<void(TObject*, char16_t&)> OnKeyPress;
  handler<void(TObject*, uint16_t&, TShiftState)> OnKeyUp;

  // The user's keys. KeyDown fires OnKeyDown, then the control acts on the key unless the
  // handler set it to 0; KeyPress the same with OnKeyPress.
  virtual void KeyDown(uint16_t& key, TShiftState shift);
  virtual void KeyPress(char16_t& key);
  virtual void KeyUp(uint16_t& key, TShiftState shift);

  // Lays the aligned children out again in the client area.
  void Realign();
  // Holds the layout of the aligned children while many of them are added, sized or removed
  // (the class library's DisableAlign); the last EnableAlign lays them out once when anything
  // asked for it meanwhile. Calls nest.
  void DisableAlign() { ++align_disabled_; }
  void EnableAlign();
  // Where the children's client coordinates start relative to this control's client area
  // (a scroll box scrolls them).
  virtual TPoint ChildOffset() const { return {0, 0}; }

  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

  // A child was placed, sized, shown, hidden, added or taken away (a scroll box follows its
  // children with its range).
  virtual void ControlsChanged() {}

 protected:
  winsys::LRESULT WndProc(winsys::UINT message, winsys::WPARAM wparam,
                          winsys::LPARAM lparam) override;
  std::u16string_view ClassName() const override { return u"TWinControl"; }
  void BoundsChanged() override;
  void CreateHandle() override;
  // Whether the control's window leaves its children's windows to be made when they are first
  // wanted (winsys::DeferChildWindows): when a child needs its window, or the window system is
  // asked for them (a path, a listing). Until then the children keep their state on their own.
  virtual bool DefersChildWindows() const { return false; }
  // Called by Realign before it lays the aligned children out (a scroll box sets its bars for
  // them first).
  virtual void AlignStarting() {}
  // Focus arrived or left (the window system's focus messages).
  virtual void DoEnter();
  virtual void DoExit();
  // Whether a left button-down focuses the control first.
  virtual bool FocusOnClick() const { return false; }
  // Whether the control takes Tab itself (a grid that moves between its cells with it); else
  // Tab and Shift+Tab move the focus through the form's tab order.
  virtual bool WantTabs() const { return false; }

 private:
  friend class TControl;
  friend void release_control(TControl* control);
  // Makes the windows of the children that have none yet, in their order.
  void MakeChildHandles();
  // Keeps the children with no alignment at their distance to the edges they are anchored to,
  // after the client area grew by dw, dh.
  void move_anchored(int dw, int dh);
  std::vector<TControl*> controls_;
  winsys::HWND parent_window_ = nullptr;
  bool realigning_ = false;
  bool children_deferred_ = false;  // the window leaves the children's windows for later
  int align_disabled_ = 0;
  bool children_changed_ = false;  // a child changed while the layout ran or was held
  void child_changed();
  bool align_wanted_ = false;  // a layout was asked for while it was held
  int laid_width_ = 0;  // the client size the children were last placed in
  int laid_height_ = 0;
};

// Holds a control's layout for the life of the scope (DisableAlign, then EnableAlign).
class align_batch {
 public:
  explicit align_batch(TWinControl* control) : control_(control) {
    if (control_ != nullptr) control_->DisableAlign();
  }
  ~align_batch() {
    if (control_ != nullptr) control_->EnableAlign();
  }
  align_batch(const align_batch&) = delete;
  align_batch& operator=(const align_batch&) = delete;

 private:
  TWinControl* control_;
};

// A control drawn on its parent: labels, speed buttons, paint boxes. It takes no focus.
class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent* owner) : TControl(owner) {}

 protected:
  std::u16string_view ClassName() const override { return u"TGraphicControl"; }
};

// The shift state of the keys held now (from the window system's key state).
TShiftState current_shift_state();
// The mouse message's MK_* flags as a shift state.
TShiftState shift_from_mk(winsys::WPARAM flags);

}  // namespace ui
