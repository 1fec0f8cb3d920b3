// Tfrm_sm: the draw handlers of the two grids and the header's hint.
#include "kq_core/report.h"
#include "windows/frm_sm.h"
#include "windows/sm_draw.h"

void Tfrm_sm::sm_sgDrawCell(ui::TObject* /*sender*/, int col, int row, ui::TRect rect,
                            ui::TGridDrawState state) {
  sm::header_paint_t paint;
  paint.fixed_color = sm_sg->FixedColor;
  paint.gradient_end = sm_sg->GradientEndColor;
  paint.shown_template = shown_template();
  paint.ascending = ascending_bits();
  if (group_id > 0 && static_cast<size_t>(group_id) < sort_column.size())
    paint.sort_column = sort_column[static_cast<size_t>(group_id)];
  else
    paint.ascending = nullptr;
  paint.visible = visible_bits();
  const std::vector<int> widths = header_widths();
  paint.header_widths = &widths;
  paint.images = sm_il;
  sm::draw_header_cell(sm_sg->Canvas(), col, row, rect, sm_sg->Cells(col, row), paint);
  if (row != 2) return;
  // The fill-row picker lies over the selected fill cell of a date column while the header grid
  // has the focus.
  // An unselected fill cell hides the picker only when it lies over that cell: a paint of the
  // whole row draws the other cells after the selected one.
  if (!(state & ui::gdSelected)) {
    if (col == fill_picker_col) sg_dtp->SetVisible(false);
    return;
  }
  if (!header_focused || !date_column_at(col)) {
    sg_dtp->SetVisible(false);
    return;
  }
  rect.left += sm_sg->Left();
  rect.right += sm_sg->Left();
  rect.top += sm_sg->Top();
  rect.bottom += sm_sg->Top() - 2;
  place_date_picker(sg_dtp, sm_sg->Cells(col, row), rect);
  fill_picker_col = col;
}

void Tfrm_sm::sm_dbgDrawColumnCell(ui::TObject* /*sender*/, ui::TRect rect, int data_col,
                                   ui::TColumn* column, ui::TGridDrawState state) {
  db::TFDQuery* q = core->get_status_query();
  const int32_t status = data_col == 0 && template_id > 0 ? core->current_row_status() : 0;
  sm::draw_data_cell(sm_dbg->Canvas(), data_col, rect, shown_template(), status,
                     q->FieldByName(u"added").AsInteger());
  // The date picker lies over the selected date cell while the data grid has the focus.
  if (!(state & ui::gdFocused) || header_focused || column == nullptr ||
      column->FieldName.find(u"date") == ustring::npos)
    return;
  const db::TField* field = column->Field();
  rect.left += sm_dbg->Left();
  rect.right += sm_dbg->Left();
  rect.top += sm_dbg->Top();
  rect.bottom += sm_dbg->Top();
  place_date_picker(sm_dtp, field != nullptr ? field->AsString() : ustring(), rect);
}

void Tfrm_sm::sm_sgMouseMove(ui::TObject* /*sender*/, ui::TShiftState /*shift*/, int x, int y) {
  sm_sg->ShowHint = false;
  int col = -1, row = -1;
  sm_sg->MouseToCell(x, y, col, row);
  if (col == 0 && row == 0) {
    sm_sg->Hint = kq::text(core->api, "st_frm.caption");
    sm_sg->ShowHint = true;
  }
}

void Tfrm_sm::sm_dbgMouseEnter(ui::TObject* /*sender*/) {
  sm_dbg->Invalidate();
}
