/*
 * Records canvas operations instead of drawing them. Each call appends one canvas_op that holds
 * the pen, brush, font and clip in force at that moment, so later changes to them never alter what
 * was already recorded. Text is measured with a fixed advance per character. Append moves another
 * canvas's record into this one's coordinates.
 */
#include "ui/graphics.h"

#include <cstdlib>

namespace ui {

canvas_op TCanvas::make(canvas_op_kind kind, const TRect& rect) const {
  canvas_op op;
  op.kind = kind;
  op.rect = rect;
  op.clip = clip_;
  op.pen = Pen;
  op.brush = Brush;
  op.font = Font;
  return op;
}

void TCanvas::FillRect(const TRect& rect) {
  ops_.push_back(make(canvas_op_kind::fill_rect, rect));
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
  ops_.push_back(make(canvas_op_kind::rectangle, {left, top, right, bottom}));
}

void TCanvas::LineTo(int x, int y) {
  ops_.push_back(make(canvas_op_kind::line, {pen_pos_.x, pen_pos_.y, x, y}));
  pen_pos_ = {x, y};
}

void TCanvas::TextOut(int x, int y, const std::u16string& text) {
  canvas_op op = make(canvas_op_kind::text, Bounds(x, y, TextWidth(text), TextHeight(text)));
  op.text = text;
  op.fill_background = Brush.Style != TBrushStyle::bsClear;
  ops_.push_back(std::move(op));
}

void TCanvas::TextRect(const TRect& rect, int x, int y, const std::u16string& text) {
  if (Brush.Style != TBrushStyle::bsClear) FillRect(rect);
  // The fill, if any, is recorded first as its own op. The text op runs from (x, y) to rect's
  // lower right corner and may touch only rect within the current clip.
  canvas_op op = make(canvas_op_kind::text, {x, y, rect.right, rect.bottom});
  op.clip = rect.Intersect(clip_);
  op.text = text;
  ops_.push_back(std::move(op));
}

void TCanvas::DrawText(const TRect& rect, const std::u16string& text, TTextAlign align) {
  canvas_op op = make(canvas_op_kind::text, rect);
  op.text = text;
  op.align = align;
  ops_.push_back(std::move(op));
}

void TCanvas::Draw(int x, int y, std::shared_ptr<const pixel_image> picture, std::u16string source,
                   int index, bool enabled) {
  // A null picture records a 0 x 0 op.
  const int w = picture ? picture->width : 0;
  const int h = picture ? picture->height : 0;
  canvas_op op = make(canvas_op_kind::image, Bounds(x, y, w, h));
  op.picture = std::move(picture);
  op.source = std::move(source);
  op.index = index;
  op.enabled = enabled;
  ops_.push_back(std::move(op));
}

int TCanvas::TextWidth(const std::u16string& text) const {
  const int h = std::abs(Font.Height);
  // Example: Height -11 gives 11 * 6 / 11 = 6 pixels per character, so "abc" is 18 wide and 13
  // high; a height of 0 or 1 still advances 1.
  return static_cast<int>(text.size()) * (h * 6 / 11 > 0 ? h * 6 / 11 : 1);
}

int TCanvas::TextHeight(const std::u16string&) const {
  return std::abs(Font.Height) + 2;
}

void TCanvas::Append(const TCanvas& other, int dx, int dy, const TRect& clip) {
  for (const canvas_op& src : other.ops_) {
    canvas_op op = src;
    op.rect = op.rect.Offset(dx, dy);
    op.clip = op.clip.Offset(dx, dy).Intersect(clip);
    ops_.push_back(std::move(op));
  }
}

}  // namespace ui
