/*
 * Scroll-bar state and layout for the scroll box, plus the paint box's paint hook. A
 * TControlScrollBar holds a position and a range, keeps the position within 0 .. MaxPosition and
 * invalidates its box when it changes. A range change goes back to the box so it can show or hide
 * bars. With AutoScroll the box works the ranges out from its children, decides which bars show
 * with bars_for and reserves their room through SetScrollBarSpace. It then re-clamps both
 * positions, because the client size the clamp depends on may have changed.
 */
#include "ui/extctrls.h"

#include <algorithm>

#include "rtl/ustring.h"

namespace ui {

// Example: a range of 500 in a client 300 high gives 200; a range of 250 there gives 0, so nothing
// scrolls.
int TControlScrollBar::MaxPosition() const {
  const int client = horizontal_ ? box_.ClientWidth() : box_.ClientHeight();
  return std::max(range_ - client, 0);
}

// The clamp comes before the comparison, so a request past either end that lands on the current
// position repaints nothing.
void TControlScrollBar::SetPosition(int position) {
  position = std::clamp(position, 0, MaxPosition());
  if (position == position_) return;
  position_ = position;
  box_.Invalidate();
}

// UpdateScrollBars may show or hide a bar and so change the client size; the position is
// re-clamped after it, against the new MaxPosition.
void TControlScrollBar::SetRange(int range) {
  range = std::max(range, 0);
  if (range == range_) return;
  range_ = range;
  box_.UpdateScrollBars();
  SetPosition(position_);
}

TScrollBox::TScrollBox(TComponent* owner) : TWinControl(owner) {
  TabStop = false;
  SetBounds(0, 0, 185, 41);
}

// A new size changes the client size, so the bars are redone; passing each bar its own position
// re-clamps it to the new limit.
void TScrollBox::BoundsChanged() {
  TWinControl::BoundsChanged();
  UpdateScrollBars();
  HorzScrollBar.SetPosition(HorzScrollBar.Position());
  VertScrollBar.SetPosition(VertScrollBar.Position());
}

void TScrollBox::ControlsChanged() {
  if (AutoScroll) UpdateScrollBars();
}

void TScrollBox::UpdateScrollBars() {
  // A call that arrives while another is still running here returns at once without work.
  const reentry_guard running(updating_bars_);
  if (!running) return;
  // The ranges as the children lie now.
  if (AutoScroll) laid_out_ranges(VertScrollBar.range_, HorzScrollBar.range_, true);
  show_bars();
}

void TScrollBox::AlignStarting() {
  // The ranges the aligned children will take once laid out follow from their sizes alone; with
  // the bars set for them first, the layout runs once, in the client area those bars leave,
  // rather than once before a bar appears and once after. UpdateScrollBars still checks after
  // the layout.
  if (!AutoScroll) return;
  const reentry_guard running(updating_bars_);
  if (!running) return;
  laid_out_ranges(VertScrollBar.range_, HorzScrollBar.range_, false);
  show_bars();
}

// Without AutoScroll the bars do not follow the children, so the current client width is the
// answer. Example otherwise: a box 300 wide and 250 high whose children stack to 200 gives 300 for
// more_height 0, and 300 - kScrollBarSize for more_height 100, since 300 > 250 brings the vertical
// bar.
int TScrollBox::LaidOutClientWidth(int more_height) const {
  if (!AutoScroll) return ClientWidth();
  int vertical_range = 0, horizontal_range = 0;
  laid_out_ranges(vertical_range, horizontal_range, false);
  bool vertical = false, horizontal = false;
  bars_for(vertical_range + std::max(more_height, 0), horizontal_range, vertical, horizontal);
  return std::max(Width() - (vertical ? kScrollBarSize : 0), 0);
}

// The ranges the children give: from where they lie now (`placed`), or from their sizes alone as
// the aligned ones will lie once stacked. Set directly by the callers: SetRange would come back
// to UpdateScrollBars.
void TScrollBox::laid_out_ranges(int& vertical_range, int& horizontal_range, bool placed) const {
  // Top- and left-aligned children count by where they end (placed) or by their summed sizes
  // (stacked); bottom- and right-aligned ones are always summed into a margin added last. Example,
  // stacked: top-aligned children 20 and 30 high plus a bottom-aligned one 10 high give a vertical
  // range of 60.
  int stacked_top = 0, bottom = 0, bottom_margin = 0, stacked_left = 0, right = 0,
      right_margin = 0;
  for (TControl* c : Controls()) {
    if (!c->Visible()) continue;
    const TMargins m = c->AlignWithMargins ? c->Margins : TMargins{0, 0, 0, 0};
    switch (c->Align()) {
      case TAlign::alTop:
        if (placed)
          bottom = std::max(bottom, c->Top() + c->Height() + m.Bottom);
        else
          stacked_top += c->Height() + m.Top + m.Bottom;
        break;
      case TAlign::alBottom:
        bottom_margin += c->Height() + m.Top + m.Bottom;
        break;
      case TAlign::alLeft:
        if (placed)
          right = std::max(right, c->Left() + c->Width() + m.Right);
        else
          stacked_left += c->Width() + m.Left + m.Right;
        break;
      case TAlign::alRight:
        right_margin += c->Width() + m.Left + m.Right;
        break;
      case TAlign::alNone:
        // A free child counts only when anchored to the top and not the bottom (left and not
        // right); any other anchoring adds nothing.
        if ((c->Anchors & (akTop | akBottom)) == akTop)
          bottom = std::max(bottom, c->Top() + c->Height());
        if ((c->Anchors & (akLeft | akRight)) == akLeft)
          right = std::max(right, c->Left() + c->Width());
        break;
      case TAlign::alClient:
        break;
    }
  }
  vertical_range = std::max(bottom, stacked_top) + bottom_margin;
  horizontal_range = std::max(right, stacked_left) + right_margin;
}

// The vertical bar is judged against the full height first, the horizontal one against the width
// that bar leaves. When only the horizontal bar shows, it takes kScrollBarSize of height, so the
// vertical bar is asked again against the smaller height.
void TScrollBox::bars_for(int vertical_range, int horizontal_range, bool& vertical,
                          bool& horizontal) const {
  const int w = Width(), h = Height();
  vertical = VertScrollBar.Visible && vertical_range > h;
  horizontal =
      HorzScrollBar.Visible && horizontal_range > w - (vertical ? kScrollBarSize : 0);
  if (horizontal && !vertical)
    vertical = VertScrollBar.Visible && vertical_range > h - kScrollBarSize;
}

void TScrollBox::show_bars() {
  bool vertical = false, horizontal = false;
  bars_for(VertScrollBar.Range(), HorzScrollBar.Range(), vertical, horizontal);
  SetScrollBarSpace(vertical ? kScrollBarSize : 0, horizontal ? kScrollBarSize : 0);
  HorzScrollBar.SetPosition(HorzScrollBar.Position());
  VertScrollBar.SetPosition(VertScrollBar.Position());
}

TControl::scroll_info TScrollBox::ScrollInfo(bool vertical) const {
  const TControlScrollBar& bar = vertical ? VertScrollBar : HorzScrollBar;
  return {bar.Position(), bar.Range(), vertical ? ClientHeight() : ClientWidth()};
}

void TScrollBox::StateText(std::u16string& out) {
  using platform::int_to_text;
  out += u"horizontal: " + int_to_text(HorzScrollBar.Position()) + u" of " +
         int_to_text(HorzScrollBar.Range()) + u"\n";
  out += u"vertical: " + int_to_text(VertScrollBar.Position()) + u" of " +
         int_to_text(VertScrollBar.Range()) + u"\n";
  TWinControl::StateText(out);
}

winsys::LRESULT TScrollBox::WndProc(winsys::UINT message, winsys::WPARAM wparam,
                                    winsys::LPARAM lparam) {
  if (message == winsys::WM_HSCROLL || message == winsys::WM_VSCROLL) {
    // The position is the high word of wparam, clamped by SetPosition; the message is not passed
    // on.
    const int pos = static_cast<int>((wparam >> 16) & 0xFFFF);
    (message == winsys::WM_HSCROLL ? HorzScrollBar : VertScrollBar).SetPosition(pos);
    return 1;
  }
  return TWinControl::WndProc(message, wparam, lparam);
}

void TScrollBox::Paint(TCanvas& canvas) {
  canvas.Brush.Color = Color;
  canvas.FillRect(ClientRect());
}

void TPaintBox::Paint(TCanvas&) {
  if (OnPaint) OnPaint(this);
}

}  // namespace ui
