/*
 * Draws the status manager's header and data cells over what the grids have already drawn.
 * draw_header_cell chooses by row. Row 1 gets a bold title, and the sort arrow on the sort column.
 * In row 2 only column 0 is drawn, in bold italic. Row 0 gets the picker symbol in column 0 and
 * otherwise an upper-cased status name on that status's colour. draw_data_cell marks the current
 * status in the strip left of data column 0 and strikes through rows whose added value is below 0.
 */
#include "windows/sm_draw.h"

#include "kq_core/helpers.h"
#include "rtl/text_case.h"

namespace sm {

namespace {

// A window without an image list draws no images; the text is still drawn.
void draw_image(ui::TCanvas& canvas, const ui::TImageList* images, int x, int y, int index) {
  if (images != nullptr) images->Draw(canvas, x, y, index);
}

// The colour of 1-based status k of the template; false when the template does not show it.
bool status_color(const template_t* t, int k, ui::TColor& color) {
  // k is 1-based, so k = 1 reads statuses[0]; a k above shown_statuses is refused even when
  // statuses holds more.
  if (t == nullptr || k < 1 || k > shown_statuses(*t)) return false;
  color = t->statuses[static_cast<size_t>(k - 1)].color;
  return true;
}

}  // namespace

void draw_header_cell(ui::TCanvas& canvas, int col, int row, ui::TRect rect,
                      const std::u16string& text, const header_paint_t& paint) {
  canvas.Font.Color = ui::clBlack;
  canvas.Font.Style = ui::fsBold;
  canvas.Brush.Color = paint.fixed_color;
  // The unshifted rectangle is kept so the sort arrow is centred on the whole cell after rect.top
  // moves down 2.
  const ui::TRect cell = rect;
  if (row == 1) {
    canvas.FillRect(rect);
    rect.top += 2;
    canvas.DrawText(rect, text, ui::TTextAlign::center);
    // The arrow appears only once the group has direction bits; the bit at col chooses ascending
    // or descending.
    if (paint.ascending != nullptr && !paint.ascending->empty() && paint.sort_column == col)
      draw_image(canvas, paint.images, cell.left + 2, (cell.top + cell.bottom) / 2 - 8,
                 bit(*paint.ascending, col) ? kImageAscending : kImageDescending);
    return;
  }
  if (row == 2) {
    if (col != 0) return;
    canvas.Font.Style = ui::fsBold | ui::fsItalic;
    canvas.FillRect(rect);
    rect.top += 2;
    canvas.DrawText(rect, text, ui::TTextAlign::center);
    return;
  }
  if (row != 0) return;
  if (col == 0) {
    canvas.Brush.Color = paint.gradient_end;
    canvas.FillRect(rect);
    draw_image(canvas, paint.images, (rect.left + rect.right) / 2 - 8,
               (rect.top + rect.bottom) / 2 - 8, kImagePicker);
    return;
  }
  ui::TColor color = 0;
  // Each status spans four columns: columns 1 to 4 are status 1, and col 6 gives (6 - 1) / 4 + 1 =
  // 2. A status the template does not show keeps the grid's own drawing.
  if (!status_color(paint.shown_template, (col - 1) / 4 + 1, color)) return;
  canvas.Brush.Color = color;
  // Empty widths and bits are passed when the paint has none, so status_header_rect always
  // receives references.
  static const std::vector<int> no_widths;
  static const bits_t no_bits;
  rect = status_header_rect(rect, col,
                            paint.header_widths != nullptr ? *paint.header_widths : no_widths,
                            paint.visible != nullptr ? *paint.visible : no_bits);
  // The text colour is chosen against the status colour.
  canvas.Font.Color = contrast_color(color);
  canvas.FillRect(rect);
  rect.top += 2;
  canvas.DrawText(rect, platform::upper_case(text), ui::TTextAlign::center);
}

void draw_data_cell(ui::TCanvas& canvas, int data_col, ui::TRect rect,
                    const template_t* shown_template, int32_t current_status, int32_t added) {
  // Saved so the red strike-through pen does not carry into later drawing on the canvas.
  const ui::TColor pen = canvas.Pen.Color;
  ui::TColor color = 0;
  if (data_col == 0 && status_color(shown_template, current_status, color)) {
    canvas.Brush.Color = color;
    // The marker occupies the kIndicatorWidth pixels left of the cell and is outlined with the
    // current pen.
    canvas.Rectangle(rect.left - kIndicatorWidth, rect.top, rect.left, rect.bottom);
  }
  if (added < 0) {
    canvas.Pen.Color = ui::clRed;
    const int y = (rect.top + rect.bottom) / 2;
    canvas.MoveTo(rect.left, y);
    canvas.LineTo(rect.right, y);
  }
  canvas.Pen.Color = pen;
}

}  // namespace sm
