// The status manager's drawing over its two grids, as plain functions on a canvas: the header
// cells (status names on their colours, sub-column titles with the sort arrow, the group name,
// the picker symbol) and the data cells (the row's current-status marker in the indicator
// column, the strike-through of a row whose element left the model). The grids draw their own
// cells first; these run after, from the grids' draw handlers.
//
// Thread: the host's UI thread.
#pragma once

#include <string>
#include <vector>

#include "kq_core/records.h"
#include "ui/bitmap.h"
#include "ui/graphics.h"
#include "windows/sm_columns.h"

namespace sm {

// Images of the window's image list drawn in the header.
inline constexpr int kImageAscending = 4;
inline constexpr int kImageDescending = 5;
inline constexpr int kImagePicker = 6;

// What the header drawing reads besides the cell.
struct header_paint_t {
  ui::TColor fixed_color = 0;
  ui::TColor gradient_end = 0;
  // The template shown (found by id); null for none.
  const template_t* shown_template = nullptr;
  // The group's sort column and direction bits; null bits: the group has none yet.
  int sort_column = 0;
  const bits_t* ascending = nullptr;
  // The group's visibility bits and the header grid's column widths.
  const bits_t* visible = nullptr;
  const std::vector<int>* header_widths = nullptr;
  const ui::TImageList* images = nullptr;
};

// Draws header cell (col, row) whose text is `text` over the grid's own drawing.
void draw_header_cell(ui::TCanvas& canvas, int col, int row, ui::TRect rect,
                      const std::u16string& text, const header_paint_t& paint);

// Draws over data cell of data column `data_col`: in column 0 the marker of the row's current
// status (1-based; 0 for none; a status the template does not show draws no marker), then the
// strike-through when the row's "added" is below 0. The canvas's pen colour is kept.
void draw_data_cell(ui::TCanvas& canvas, int data_col, ui::TRect rect,
                    const template_t* shown_template, int32_t current_status, int32_t added);

}  // namespace sm
