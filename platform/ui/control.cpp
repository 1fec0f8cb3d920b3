/*
 * Implements the control tree: TControl for every control and TWinControl for those that hold
 * children. A control keeps its bounds, visibility, caption and enabled state in fields and pushes
 * them to its window when one exists; windows are made lazily by Handle(), or all at once by a
 * parent that defers its children's windows. Window messages arrive through a lambda bound in
 * CreateHandle and become mouse, key, paint and state calls. Layout runs through Realign (aligned
 * children) and BoundsChanged (anchored children), held back while EnableAlign's counter is above
 * zero, and every layout ends by notifying the parent through ControlsChanged.
 */
#include "ui/control.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "rtl/ustring.h"
#include "ui/actions.h"
#include "ui/dispatch.h"
#include "ui/form.h"
#include "ui/menus.h"
#include "ui/picture.h"

namespace ui {

// A negative key state means the key is held down.
TShiftState current_shift_state() {
  TShiftState s = 0;
  if (winsys::GetKeyState(winsys::VK_SHIFT) < 0) s |= ssShift;
  if (winsys::GetKeyState(winsys::VK_CONTROL) < 0) s |= ssCtrl;
  if (winsys::GetKeyState(winsys::VK_MENU) < 0) s |= ssAlt;
  return s;
}

// The mouse flags carry Shift, Ctrl and the buttons but not Alt, which is read from the key state.
TShiftState shift_from_mk(winsys::WPARAM flags) {
  TShiftState s = 0;
  if (flags & winsys::MK_SHIFT) s |= ssShift;
  if (flags & winsys::MK_CONTROL) s |= ssCtrl;
  if (flags & winsys::MK_LBUTTON) s |= ssLeft;
  if (flags & winsys::MK_RBUTTON) s |= ssRight;
  if (flags & winsys::MK_MBUTTON) s |= ssMiddle;
  if (winsys::GetKeyState(winsys::VK_MENU) < 0) s |= ssAlt;
  return s;
}

// ---- TControl ---------------------------------------------------------------------------------

TControl::TControl(TComponent* owner) : TComponent(owner) {}

// The action link is dropped first so the action holds no pointer to a control being destroyed.
TControl::~TControl() {
  SetAction(nullptr);
  if (parent_ != nullptr) {
    classes::erase_entry(parent_->controls_, this);
    parent_ = nullptr;
  }
  DestroyHandle();
}

// The window is made on first request.
winsys::HWND TControl::Handle() {
  if (handle_ == nullptr) CreateHandle();
  return handle_;
}

bool TControl::MadeWithParent() {
  if (parent_ == nullptr) return false;
  // Asking for the parent's window may make the parent, and with it this control's window.
  const winsys::HWND parent = parent_->Handle();
  // A parent that makes its children's windows when they are wanted makes them all now, in
  // their order.
  if (handle_ == nullptr && parent_->children_deferred_) winsys::MakeChildWindows(parent);
  // True only when this control now has a window made by its parent's pass.
  return handle_ != nullptr;
}

void TControl::CreateHandle() {
  // A window already made by the parent's pass is not made twice.
  if (handle_ != nullptr || MadeWithParent()) return;
  winsys::HWND parent = parent_ != nullptr ? parent_->RawHandle() : nullptr;
  handle_ = winsys::CreateWindowW(ClassName(), Name(), parent,
                                  [this](winsys::UINT m, winsys::WPARAM w, winsys::LPARAM l) {
                                    dispatch_scope scope;
                                    return WndProc(m, w, l);
                                  });
  // The window takes the bounds, enabled state, text and visibility stored before it existed.
  winsys::SetWindowBounds(handle_, left_, top_, width_, height_);
  winsys::EnableWindow(handle_, enabled_);
  winsys::SetWindowTextW(handle_, Text());
  winsys::ShowWindow(handle_, visible_);
}

void TControl::DestroyHandle() {
  if (handle_ == nullptr) return;
  winsys::HWND h = handle_;
  // The field is cleared before the window goes, and the paint mark with it, so a new window can
  // ask for its first paint.
  handle_ = nullptr;
  paint_asked_ = false;
  winsys::DestroyWindow(h);
}

void TControl::SetName(std::u16string name) {
  TComponent::SetName(std::move(name));
  if (handle_ != nullptr) winsys::SetWindowName(handle_, Name());
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  if (parent_ != nullptr) {
    classes::erase_entry(parent_->controls_, this);
    TWinControl* old = parent_;
    parent_ = nullptr;
    // The old parent lays out and is notified after this control has left its list.
    old->Realign();
    old->child_changed();
  }
  // A window does not move between parents here: it is made again under the new one.
  if (handle_ != nullptr) {
    auto* self = dynamic_cast<TWinControl*>(this);
    DestroyHandle();
    if (self != nullptr) {
      // The window system destroyed the children's windows with this one.
      std::vector<TControl*> stack(self->controls_.begin(), self->controls_.end());
      while (!stack.empty()) {
        TControl* c = stack.back();
        stack.pop_back();
        c->handle_ = nullptr;
        c->paint_asked_ = false;
        if (auto* w = dynamic_cast<TWinControl*>(c))
          stack.insert(stack.end(), w->controls_.begin(), w->controls_.end());
      }
    }
  }
  parent_ = parent;
  if (parent_ != nullptr) {
    // A parent's list starts with room for a few children rather than growing one by one.
    if (parent_->controls_.empty()) parent_->controls_.reserve(8);
    parent_->controls_.push_back(this);
    // A parent that defers its children's windows makes this one with the others.
    if (parent_->HandleAllocated() && !parent_->children_deferred_) CreateHandle();
    if (align_ != TAlign::alNone) parent_->Realign();
    parent_->child_changed();
  }
}

TForm* TControl::ParentForm() const {
  const TControl* c = this;
  while (c != nullptr) {
    // The walk starts at this control, so a form returns itself.
    if (auto* f = dynamic_cast<const TForm*>(c)) return const_cast<TForm*>(f);
    c = c->parent_;
  }
  return nullptr;
}

void TControl::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  if (handle_ != nullptr) winsys::ShowWindow(handle_, visible);
  // Only an aligned control changes its neighbours' places; the parent is notified either way.
  if (parent_ != nullptr && align_ != TAlign::alNone) parent_->Realign();
  if (parent_ != nullptr) parent_->child_changed();
}

bool TControl::Showing() const {
  for (const TControl* c = this; c != nullptr; c = c->parent_)
    if (!c->visible_) return false;
  return true;
}

void TControl::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (handle_ != nullptr) winsys::EnableWindow(handle_, enabled);
  Invalidate();
}

void TControl::SetCaption(std::u16string caption) {
  if (caption_ == caption) return;
  caption_ = std::move(caption);
  if (handle_ != nullptr) winsys::SetWindowTextW(handle_, caption_);
  Invalidate();
}

void TControl::SetBounds(int left, int top, int width, int height) {
  const bool resized = width != width_ || height != height_;
  const bool moved = left != left_ || top != top_;
  // Nothing happens, not even notification, when neither place nor size changed.
  if (!resized && !moved) return;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  if (handle_ != nullptr) winsys::SetWindowBounds(handle_, left_, top_, width_, height_);
  // A move alone skips BoundsChanged, Resize, repaint and layout but still notifies the parent.
  if (resized) {
    BoundsChanged();
    Resize();
    Invalidate();
    // An aligned control that changed its size moves its neighbours.
    if (parent_ != nullptr && align_ != TAlign::alNone) parent_->Realign();
  }
  if (parent_ != nullptr) parent_->child_changed();
}

void TControl::SetScrollBarSpace(int vertical_width, int horizontal_height) {
  if (vertical_width == bar_width_ && horizontal_height == bar_height_) return;
  bar_width_ = vertical_width;
  bar_height_ = horizontal_height;
  // The bars sit right of and below the client area (see PaintScrollBars), so a change reruns the
  // size handling as a resize would.
  BoundsChanged();
  Resize();
  Invalidate();
}

namespace {

// One scroll bar in the class library's plain look: a light track, an arrow button at each end
// and the thumb sized by the part shown.
void draw_scroll_bar(TCanvas& canvas, const TRect& r, bool vertical, const TControl::scroll_info& s) {
  constexpr TColor kTrack = 0xF0F0F0;
  constexpr TColor kButton = 0xE0E0E0;
  constexpr TColor kThumb = 0xC2C2C2;
  constexpr TColor kLine = 0xA0A0A0;
  constexpr TColor kArrow = 0x606060;
  canvas.Pen = TPen{kTrack, 1, TPenStyle::psSolid};
  canvas.Brush = TBrush{kTrack, TBrushStyle::bsSolid};
  canvas.FillRect(r);
  const int length = vertical ? r.Height() : r.Width();
  // Each end button is at most half the bar, so two buttons never overlap.
  const int button = std::min(kScrollBarSize, length / 2);
  const TRect first = vertical ? Bounds(r.left, r.top, r.Width(), button)
                               : Bounds(r.left, r.top, button, r.Height());
  const TRect last = vertical ? Bounds(r.left, r.bottom - button, r.Width(), button)
                              : Bounds(r.right - button, r.top, button, r.Height());
  for (const TRect& b : {first, last}) {
    canvas.Brush.Color = kButton;
    canvas.Pen.Color = kLine;
    canvas.Rectangle(b);
  }
  // The arrows: small chevrons pointing out of the track.
  canvas.Pen = TPen{kArrow, 1, TPenStyle::psSolid};
  const int cx1 = (first.left + first.right) / 2, cy1 = (first.top + first.bottom) / 2;
  const int cx2 = (last.left + last.right) / 2, cy2 = (last.top + last.bottom) / 2;
  // Each arrow has three rows of 1, 3 and 5 pixels (LineTo leaves out its end); the first arrow
  // widens away from its tip toward the track end, the last the opposite way.
  for (int k = 0; k < 3; ++k) {
    if (vertical) {
      canvas.MoveTo(cx1 - k, cy1 - 1 + k);
      canvas.LineTo(cx1 + k + 1, cy1 - 1 + k);
      canvas.MoveTo(cx2 - k, cy2 + 1 - k);
      canvas.LineTo(cx2 + k + 1, cy2 + 1 - k);
    } else {
      canvas.MoveTo(cx1 - 1 + k, cy1 - k);
      canvas.LineTo(cx1 - 1 + k, cy1 + k + 1);
      canvas.MoveTo(cx2 + 1 - k, cy2 - k);
      canvas.LineTo(cx2 + 1 - k, cy2 + k + 1);
    }
  }
  const int track = length - 2 * button;
  // No thumb when there is nothing to scroll, everything is shown, or the track is 8 pixels or
  // less.
  if (s.range <= 0 || s.page >= s.range || track <= 8) return;
  // The product is taken in 64 bits; a 100-pixel track with range 1000 and page 250 gives a
  // 25-pixel thumb, at least 8.
  const int thumb = std::clamp(static_cast<int>(static_cast<int64_t>(track) * s.page / s.range), 8,
                               track);
  const int room = track - thumb;
  const int scrollable = std::max(s.range - s.page, 1);
  // Continuing the example: room 75, scrollable 750, position 375 puts the thumb 37 pixels past
  // the first button.
  const int at = button + static_cast<int>(static_cast<int64_t>(room) *
                                           std::clamp(s.position, 0, scrollable) / scrollable);
  const TRect t = vertical ? Bounds(r.left + 1, r.top + at, r.Width() - 2, thumb)
                           : Bounds(r.left + at, r.top + 1, thumb, r.Height() - 2);
  canvas.Brush = TBrush{kThumb, TBrushStyle::bsSolid};
  canvas.Pen = TPen{kLine, 1, TPenStyle::psSolid};
  canvas.Rectangle(t);
}

}  // namespace

void TControl::PaintScrollBars(TCanvas& canvas) {
  if (bar_width_ > 0)
    draw_scroll_bar(canvas, Bounds(ClientWidth(), 0, bar_width_, ClientHeight()), true,
                    ScrollInfo(true));
  if (bar_height_ > 0)
    draw_scroll_bar(canvas, Bounds(0, ClientHeight(), ClientWidth(), bar_height_), false,
                    ScrollInfo(false));
  // The square where both bars meet is filled with the button face colour.
  if (bar_width_ > 0 && bar_height_ > 0) {
    canvas.Brush = TBrush{clBtnFace, TBrushStyle::bsSolid};
    canvas.FillRect(Bounds(ClientWidth(), ClientHeight(), bar_width_, bar_height_));
  }
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

// Sums each level's left and top plus its parent's child offset up to the root; the root's own
// position is not added.
TPoint TControl::WindowOrigin() const {
  TPoint p{0, 0};
  const TControl* c = this;
  while (c->parent_ != nullptr) {
    const TPoint off = c->parent_->ChildOffset();
    p.x += c->left_ + off.x;
    p.y += c->top_ + off.y;
    c = c->parent_;
  }
  return p;
}

void TControl::SetAlign(TAlign align) {
  if (align_ == align) return;
  align_ = align;
  if (parent_ != nullptr) parent_->Realign();
}

void TControl::SetAction(TAction* action) {
  if (action_ == action) return;
  if (action_ != nullptr) action_->remove_client(this);
  action_ = action;
  if (action_ != nullptr) {
    action_->add_client(this);
    // A newly linked control takes every property of the action at once.
    ActionChanged(acAll);
  }
}

// Only caption, hint, enabled and visible are taken here; checked state and images are left to the
// subclasses.
void TControl::ActionChanged(action_change what) {
  if (action_ == nullptr) return;
  if (what & acCaption) SetCaption(action_->Caption());
  if (what & acHint) Hint = action_->Hint();
  if (what & acEnabled) SetEnabled(action_->Enabled());
  if (what & acVisible) SetVisible(action_->Visible());
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // A click needs the left button pressed on this control first.
  if (button == TMouseButton::mbLeft) clicked_ = true;
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  // Any left release ends the press; Click runs after OnMouseUp and only when released inside the
  // client rect while enabled.
  const bool click = button == TMouseButton::mbLeft && clicked_;
  if (button == TMouseButton::mbLeft) clicked_ = false;
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
  if (click && ClientRect().Contains(x, y) && enabled_) Click();
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TControl::MouseEnter() {
  if (OnMouseEnter) OnMouseEnter(this);
}

void TControl::MouseLeave() {
  if (OnMouseLeave) OnMouseLeave(this);
}

void TControl::Click() {
  // An OnClick handler replaces the action; the action runs only when no handler is set.
  if (action_ != nullptr && !OnClick) {
    action_->Execute();
    return;
  }
  if (OnClick) OnClick(this);
}

// The canvas is made on first use and kept for the control's life.
TCanvas& TControl::Canvas() {
  if (canvas_ == nullptr) canvas_ = std::make_unique<TCanvas>();
  return *canvas_;
}

void TControl::PaintNow() {
  TCanvas& canvas = Canvas();
  // Each paint starts a new record with the control's clip, font, colour and default pen, so the
  // record shows the last paint only.
  canvas.Clear();
  canvas.SetClipRect(ClientRect());
  canvas.Font = Font;
  canvas.Brush = TBrush{Color, TBrushStyle::bsSolid};
  canvas.Pen = TPen{};
  Paint(canvas);
}

void TControl::Paint(TCanvas&) {}

void TControl::Invalidate() {
  // One mark per pending paint: a refill that sets thousands of cells asks the window system once.
  if (handle_ == nullptr || paint_asked_) return;
  paint_asked_ = true;
  winsys::InvalidateRect(handle_);
}

void TControl::DoContextPopup(int x, int y, std::u16string_view item, winsys::LRESULT& result) {
  TPopupMenu* menu = PopupMenu;
  // A control without a menu of its own offers its parent's, as the class library does.
  for (TControl* c = parent_; menu == nullptr && c != nullptr; c = c->parent_) menu = c->PopupMenu;
  if (menu == nullptr) return;
  // The menu learns which control it was opened from before it is shown.
  menu->PopupComponent = this;
  result = menu->Choose(x, y, item) ? 1 : 0;
}

namespace {

void append_line(std::u16string& out, std::u16string_view key, std::u16string_view value) {
  out += key;
  out += u": ";
  out += value;
  out += u"\n";
}

// Values outside the enumeration print as "?".
const char16_t* op_name(canvas_op_kind kind) {
  switch (kind) {
    case canvas_op_kind::fill_rect:
      return u"fill";
    case canvas_op_kind::rectangle:
      return u"rectangle";
    case canvas_op_kind::line:
      return u"line";
    case canvas_op_kind::text:
      return u"text";
    case canvas_op_kind::image:
      return u"image";
  }
  return u"?";
}

std::u16string rect_text(const TRect& r) {
  using platform::int_to_text;
  return int_to_text(r.left) + u"," + int_to_text(r.top) + u"," + int_to_text(r.right) + u"," +
         int_to_text(r.bottom);
}

}  // namespace

void TControl::StateText(std::u16string& out) {
  using platform::int_to_text;
  // Produces lines such as "bounds: 0,0,23,22", then each recorded paint operation indented by two
  // spaces.
  append_line(out, u"bounds", rect_text(BoundsRect()));
  if (canvas_ != nullptr && !canvas_->Ops().empty()) {
    append_line(out, u"paint", int_to_text(static_cast<int64_t>(canvas_->Ops().size())) + u" ops");
    for (const canvas_op& op : canvas_->Ops()) {
      std::u16string line = op_name(op.kind);
      line += u" " + rect_text(op.rect);
      line += u" pen " + int_to_text(op.pen.Color) + u" brush " + int_to_text(op.brush.Color);
      if (op.kind == canvas_op_kind::text) {
        line += u" font " + int_to_text(op.font.Color);
        if (op.font.Style & fsBold) line += u" bold";
        if (op.font.Style & fsItalic) line += u" italic";
        line += u" \"" + op.text + u"\"";
      }
      if (op.kind == canvas_op_kind::image)
        line += u" " + op.source + u"[" + int_to_text(op.index) + u"]";
      out += u"  " + line + u"\n";
    }
  }
}

winsys::LRESULT TControl::WndProc(winsys::UINT message, winsys::WPARAM wparam,
                                  winsys::LPARAM lparam) {
  using namespace winsys;
  // The point is taken from lparam for every message; only the mouse messages use it.
  const int x = point_x(lparam), y = point_y(lparam);
  switch (message) {
    case WM_LBUTTONDOWN:
      MouseDown(TMouseButton::mbLeft, shift_from_mk(wparam), x, y);
      return 0;
    case WM_RBUTTONDOWN:
      MouseDown(TMouseButton::mbRight, shift_from_mk(wparam), x, y);
      return 0;
    case WM_MBUTTONDOWN:
      MouseDown(TMouseButton::mbMiddle, shift_from_mk(wparam), x, y);
      return 0;
    case WM_LBUTTONUP:
      MouseUp(TMouseButton::mbLeft, shift_from_mk(wparam), x, y);
      return 0;
    case WM_RBUTTONUP:
      MouseUp(TMouseButton::mbRight, shift_from_mk(wparam), x, y);
      return 0;
    case WM_MBUTTONUP:
      MouseUp(TMouseButton::mbMiddle, shift_from_mk(wparam), x, y);
      return 0;
    case WM_MOUSEMOVE:
      MouseMove(shift_from_mk(wparam), x, y);
      return 0;
    case WM_KQ_MOUSE_ENTER:
      MouseEnter();
      return 0;
    case WM_KQ_MOUSE_LEAVE:
      MouseLeave();
      return 0;
    case WM_PAINT:
      // Clearing the mark first lets a change made during painting ask for the next paint.
      paint_asked_ = false;
      PaintNow();
      return 0;
    case WM_KQ_GET_STATE:
      // lparam carries a pointer to the string the state is appended to; a zero pointer returns 0.
      if (lparam == 0) return 0;
      StateText(*reinterpret_cast<std::u16string*>(lparam));
      return 1;
    case WM_KQ_POPUP_ITEM: {
      if (lparam == 0) return 0;
      LRESULT result = 0;
      // wparam packs the point and lparam points at the item text; the result is 1 when the menu
      // chose.
      DoContextPopup(point_x(static_cast<intptr_t>(wparam)), point_y(static_cast<intptr_t>(wparam)),
                     *reinterpret_cast<const std::u16string*>(lparam), result);
      return result;
    }
    case WM_KQ_WRITE_PNG:
      if (lparam == 0) return 0;
      // lparam points at the string passed to write_picture; the result is 1 on success.
      return write_picture(*this, *reinterpret_cast<const std::u16string*>(lparam)) ? 1 : 0;
    default:
      return 0;
  }
}

// ---- TWinControl ------------------------------------------------------------------------------

namespace {

// A copy of a child list for a loop whose steps may change the list; a short list is copied onto
// the stack (layouts run for every control that is sized).
class children_snapshot {
 public:
  // Up to 16 children are copied into the inline array; more go into the vector.
  explicit children_snapshot(const std::vector<TControl*>& list) : size_(list.size()) {
    if (size_ <= kLocal) {
      std::copy(list.begin(), list.end(), local_);
      data_ = local_;
    } else {
      heap_ = list;
      data_ = heap_.data();
    }
  }
  // Copying is disabled because data_ may point into the object's own array.
  children_snapshot(const children_snapshot&) = delete;
  children_snapshot& operator=(const children_snapshot&) = delete;
  TControl* const* begin() const { return data_; }
  TControl* const* end() const { return data_ + size_; }

 private:
  static constexpr size_t kLocal = 16;
  size_t size_;
  TControl* local_[kLocal];
  std::vector<TControl*> heap_;
  TControl* const* data_ = nullptr;
};

}  // namespace

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
  // The children go with their parent, as in the class library; each leaves this list itself.
  while (!controls_.empty()) {
    // Destroying a child removes it from this list, so the loop ends once every child is gone.
    delete controls_.back();
  }
}

void TWinControl::CreateHandle() {
  if (RawHandle() != nullptr || MadeWithParent()) return;
  TControl::CreateHandle();
  // Only a top-level control is given the owner window.
  if (Parent() == nullptr && parent_window_ != nullptr)
    winsys::SetWindowOwner(RawHandle(), parent_window_);
  if (DefersChildWindows()) {
    children_deferred_ = true;
    // A deferring control makes its children later, all at once, through MakeChildWindows or
    // WM_KQ_MAKE_CHILDREN.
    winsys::DeferChildWindows(RawHandle());
    return;
  }
  MakeChildHandles();
}

void TWinControl::MakeChildHandles() {
  // The flag is cleared first so a child's CreateHandle does not start the parent's pass again.
  children_deferred_ = false;
  const children_snapshot children(controls_);
  for (TControl* c : children) c->CreateHandle();
}

void TWinControl::SetParentWindow(winsys::HWND window) {
  parent_window_ = window;
  // Handle() makes the window if needed, so the owner is applied at once.
  if (Parent() == nullptr) winsys::SetWindowOwner(Handle(), window);
}

bool TWinControl::CanFocus() const {
  // Focus needs this control and every ancestor visible and enabled.
  for (const TControl* c = this; c != nullptr; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

void TWinControl::SetFocus() {
  if (!CanFocus()) return;
  winsys::SetFocus(Handle());
}

bool TWinControl::Focused() const {
  return RawHandle() != nullptr && winsys::GetFocus() == RawHandle();
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

void TWinControl::KeyDown(uint16_t& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TWinControl::KeyPress(char16_t& key) {
  if (OnKeyPress) OnKeyPress(this, key);
}

void TWinControl::KeyUp(uint16_t& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(this, key, shift);
}

void TWinControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // Focus is taken before the mouse handlers run.
  if (button == TMouseButton::mbLeft && FocusOnClick() && !Focused()) SetFocus();
  TControl::MouseDown(button, shift, x, y);
}

void TWinControl::BoundsChanged() {
  // Anchored children keep their distance to the edges they are anchored to.
  // A parent that had no size yet moves nothing: its children were placed for the size to come.
  const int dw = laid_width_ > 0 ? ClientWidth() - laid_width_ : 0;
  const int dh = laid_height_ > 0 ? ClientHeight() - laid_height_ : 0;
  laid_width_ = ClientWidth();
  laid_height_ = ClientHeight();
  // Only a change of the client size moves anchored children.
  if (dw != 0 || dh != 0) move_anchored(dw, dh);
  Realign();
}

void TWinControl::move_anchored(int dw, int dh) {
  const children_snapshot children(controls_);
  for (TControl* c : children) {
    // Aligned children are placed by Realign instead.
    if (c->Align() != TAlign::alNone) continue;
    int l = c->Left(), t = c->Top(), w = c->Width(), h = c->Height();
    // Right-anchored with left also anchored stretches by dw; right only moves by dw; otherwise
    // the child stays.
    if (c->Anchors & akRight) {
      if (c->Anchors & akLeft)
        w += dw;
      else
        l += dw;
    }
    if (c->Anchors & akBottom) {
      if (c->Anchors & akTop)
        h += dh;
      else
        t += dh;
    }
    c->SetBounds(l, t, w, h);
  }
}

void TWinControl::EnableAlign() {
  // The hold count never goes below zero; only the last release runs the pending layout and
  // notification.
  if (align_disabled_ > 0) --align_disabled_;
  if (align_disabled_ > 0) return;
  if (align_wanted_) {
    align_wanted_ = false;
    Realign();
  }
  if (children_changed_) {
    children_changed_ = false;
    ControlsChanged();
  }
}

void TWinControl::child_changed() {
  // A layout in progress (or held) tells once, at its end.
  if (realigning_ || align_disabled_ > 0) {
    children_changed_ = true;
    return;
  }
  ControlsChanged();
}

void TWinControl::Realign() {
  if (align_disabled_ > 0) {
    align_wanted_ = true;
    return;
  }
  // A layout already running does not restart; done resets the flag on every exit path.
  if (realigning_) return;
  realigning_ = true;
  struct done_t {
    bool& flag;
    ~done_t() { flag = false; }
  } done{realigning_};
  AlignStarting();
  // Children that all keep their own places leave nothing to lay out (most panels of a header
  // bar hold only such children).
  if (std::none_of(controls_.begin(), controls_.end(),
                   [](const TControl* c) { return c->Align() != TAlign::alNone; })) {
    realigning_ = false;
    children_changed_ = false;
    ControlsChanged();
    return;
  }
  int l = 0, t = 0, r = ClientWidth(), b = ClientHeight();
  // Margins, when used, shrink the slot on every side; a negative size becomes 0.
  auto place = [](TControl* c, int x, int y, int w, int h) {
    if (c->AlignWithMargins) {
      x += c->Margins.Left;
      y += c->Margins.Top;
      w -= c->Margins.Left + c->Margins.Right;
      h -= c->Margins.Top + c->Margins.Bottom;
    }
    c->SetBounds(x, y, std::max(w, 0), std::max(h, 0));
  };
  auto outer_h = [](TControl* c) {
    return c->Height() + (c->AlignWithMargins ? c->Margins.Top + c->Margins.Bottom : 0);
  };
  auto outer_w = [](TControl* c) {
    return c->Width() + (c->AlignWithMargins ? c->Margins.Left + c->Margins.Right : 0);
  };
  const children_snapshot children(controls_);
  // Each child's alignment is read once up front, so that a pass visits only its own children
  // (a box of thousands of frames is otherwise walked five times); a child is checked again
  // when its pass places it.
  const size_t count = static_cast<size_t>(children.end() - children.begin());
  TAlign local_aligns[16];
  std::unique_ptr<TAlign[]> heap_aligns;
  if (count > std::size(local_aligns)) heap_aligns = std::make_unique<TAlign[]>(count);
  TAlign* const aligns = heap_aligns != nullptr ? heap_aligns.get() : local_aligns;
  // The alignments are read once so each pass skips other children quickly.
  for (size_t i = 0; i < count; ++i) aligns[i] = children.begin()[i]->Align();
  for (TAlign pass :
       {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient}) {
    for (size_t i = 0; i < count; ++i) {
      if (aligns[i] != pass) continue;
      TControl* c = children.begin()[i];
      // A child whose alignment changed since, or that is hidden, takes no room.
      if (c->Align() != pass || !c->Visible()) continue;
      // In a 200x100 client, a 20-high top child gets (0,0,200,20), then a 50-wide left child
      // (0,20,50,80) and a client child (50,20,150,80); several client children share the same
      // rest.
      switch (pass) {
        case TAlign::alTop: {
          const int h = outer_h(c);
          place(c, l, t, r - l, h);
          t += h;
          break;
        }
        case TAlign::alBottom: {
          const int h = outer_h(c);
          place(c, l, b - h, r - l, h);
          b -= h;
          break;
        }
        case TAlign::alLeft: {
          const int w = outer_w(c);
          place(c, l, t, w, b - t);
          l += w;
          break;
        }
        case TAlign::alRight: {
          const int w = outer_w(c);
          place(c, r - w, t, w, b - t);
          r -= w;
          break;
        }
        case TAlign::alClient:
          place(c, l, t, r - l, b - t);
          break;
        case TAlign::alNone:
          break;
      }
    }
  }
  realigning_ = false;
  children_changed_ = false;
  ControlsChanged();
}

winsys::LRESULT TWinControl::WndProc(winsys::UINT message, winsys::WPARAM wparam,
                                     winsys::LPARAM lparam) {
  using namespace winsys;
  switch (message) {
    case WM_SETFOCUS:
      DoEnter();
      return 0;
    case WM_KILLFOCUS:
      DoExit();
      return 0;
    case WM_KEYDOWN: {
      uint16_t key = static_cast<uint16_t>(wparam);
      const TShiftState shift = current_shift_state();
      // An action's shortcut goes first, as the class library's form does.
      if ((shift & (ssCtrl | ssAlt)) != 0 || (key >= winsys::VK_F1 && key <= winsys::VK_F12))
        if (TForm* form = ParentForm(); form != nullptr && form->IsShortCut(key, shift)) return 0;
      // Tab is the form's, unless the control takes it (the class library's dialog keys);
      // Ctrl+Tab leaves even a control that takes Tab.
      if (key == winsys::VK_TAB && (shift & ssAlt) == 0 &&
          ((shift & ssCtrl) != 0 || !WantTabs())) {
        if (TForm* form = ParentForm()) form->SelectNext(this, (shift & ssShift) == 0);
        return 0;
      }
      KeyDown(key, shift);
      return 0;
    }
    case WM_CHAR: {
      char16_t key = static_cast<char16_t>(wparam);
      // The character of a Tab that moved the focus is not typed.
      if (key == u'\t' && !WantTabs()) return 0;
      KeyPress(key);
      return 0;
    }
    case WM_KEYUP: {
      uint16_t key = static_cast<uint16_t>(wparam);
      KeyUp(key, current_shift_state());
      return 0;
    }
    case WM_KQ_MAKE_CHILDREN:
      // Sent to make the deferred children's windows.
      MakeChildHandles();
      return 0;
    default:
      return TControl::WndProc(message, wparam, lparam);
  }
}

}  // namespace ui
