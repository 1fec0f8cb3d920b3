// Plain value types of the widget layer: colours, points, rectangles, mouse buttons, shift
// states and key codes. Colours are 0x00BBGGRR, as the host and the plug-in's records hold them.
#pragma once

#include <cstdint>

namespace ui {

using TColor = int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
// The system colours a form description names; fixed values here.
inline constexpr TColor clBtnFace = 0xF0F0F0;
inline constexpr TColor clWindow = 0xFFFFFF;
inline constexpr TColor clWindowText = 0x000000;
inline constexpr TColor clHighlight = 0xD77800;
inline constexpr TColor clHighlightText = 0xFFFFFF;

// Marks a call as running for its whole scope, so that what it sets off cannot enter it again
// (a scroll bar that narrows the client area sizes the control, which updates the bars):
//   const reentry_guard running(flag); if (!running) return;
class reentry_guard {
 public:
  explicit reentry_guard(bool& flag) : flag_(flag), entered_(!flag) { flag_ = true; }
  ~reentry_guard() {
    if (entered_) flag_ = false;
  }
  reentry_guard(const reentry_guard&) = delete;
  reentry_guard& operator=(const reentry_guard&) = delete;
  explicit operator bool() const { return entered_; }

 private:
  bool& flag_;
  const bool entered_;
};

struct TPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

// A rectangle whose right and bottom edges lie outside it.
struct TRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Empty() const { return right <= left || bottom <= top; }
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  TRect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
  TRect Intersect(const TRect& o) const;
  friend bool operator==(const TRect&, const TRect&) = default;
};

inline TRect Rect(int left, int top, int right, int bottom) {
  return {left, top, right, bottom};
}
inline TRect Bounds(int left, int top, int width, int height) {
  return {left, top, left + width, top + height};
}

inline TRect TRect::Intersect(const TRect& o) const {
  TRect r{left > o.left ? left : o.left, top > o.top ? top : o.top,
          right < o.right ? right : o.right, bottom < o.bottom ? bottom : o.bottom};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// Shift state bits, as the class library's TShiftState set.
using TShiftState = uint32_t;
inline constexpr TShiftState ssShift = 1u << 0;
inline constexpr TShiftState ssAlt = 1u << 1;
inline constexpr TShiftState ssCtrl = 1u << 2;
inline constexpr TShiftState ssLeft = 1u << 3;
inline constexpr TShiftState ssRight = 1u << 4;
inline constexpr TShiftState ssMiddle = 1u << 5;

// A shortcut: a virtual key in the low word with the shift bits scShift, scCtrl, scAlt.
using TShortCut = uint16_t;
inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;

}  // namespace ui
