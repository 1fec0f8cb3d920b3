#include "ui/extctrls.h"

#include <algorithm>

#include "rtl/ustring.h"

namespace ui {

int TControlScrollBar::MaxPosition() const {
  const int client = horizontal_ ? box_.ClientWidth() : box_.ClientHeight();
  return std::max(range_ - client, 0);
}

void TControlScrollBar::SetPosition(int position) {
  position = std::clamp(position, 0, MaxPosition());
  if (position == position_) return;
  position_ = position;
  box_.Invalidate();
}

void TControlScrollBar::SetRange(int range) {
  range_ = std::max(range, 0);
  SetPosition(position_);
}

TScrollBox::TScrollBox(TComponent* owner) : TWinControl(owner) {
  TabStop = false;
  SetBounds(0, 0, 185, 41);
}

void TScrollBox::BoundsChanged() {
  TWinControl::BoundsChanged();
  HorzScrollBar.SetPosition(HorzScrollBar.Position());
  VertScrollBar.SetPosition(VertScrollBar.Position());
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
