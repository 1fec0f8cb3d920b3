// Tfrm_sm: the columns of both grids, their fit and placing, keeping a column in view, the column
// menu and the header clicks (sorting per group, the status-column picker).
#include <algorithm>

#include "kq_core/report.h"
#include "windows/frm_sm.h"
#include "windows/frm_st.h"
#include "windows/sm_rows.h"

namespace {

ustring text_of(kq_core_t* core, const char* key) {
  return kq::text(core->api, key);
}

}  // namespace

// Collects the current width of each header-grid column, in order. A status column hidden by
// build_status_columns has -1 here. Callers pass this list to the sm helpers to work out positions
// and scrolling.
std::vector<int> Tfrm_sm::header_widths() const {
  std::vector<int> widths;
  for (int c = 0; c < sm_sg->ColCount(); ++c) widths.push_back(sm_sg->ColWidths(c));
  return widths;
}

int32_t Tfrm_sm::columns_width(int32_t count) {
  // A count of -1 means all columns, and a larger count is cut to the column count. With 9
  // columns, for example, a count of 12 measures 9 columns.
  const int n = count == -1 ? sm_sg->ColCount() : std::min<int>(count, sm_sg->ColCount());
  return sm::column_left(header_widths(), sm_sg->GridLineWidth(), n);
}

// Clears the data grid's columns and leaves the name column as the only one. It then rebuilds the
// header grid as one column with three rows. Row 1 holds the name caption and row 2 the chosen
// group's name. The header column is wider than the data column by the indicator width.
void Tfrm_sm::build_name_column() {
  sm_dbg->Columns().Clear();
  ui::TColumn* name = sm_dbg->Columns().Add();
  name->FieldName = u"name";
  name->ButtonStyle = ui::TColumnButtonStyle::cbsNone;
  name->ReadOnly = true;
  name->Title.Caption = text_of(core, "sts.name");
  name->Title.Alignment = ui::TAlignment::taCenter;
  name->Width = sm::kNameWidth;

  sm_sg->SetColCount(1);
  sm_sg->SetColWidths(0, name->Width + sm::kIndicatorWidth);
  sm_sg->SetCells(0, 1, name->Title.Caption);
  // The group is found by its id: a group deleted meanwhile reads as none chosen.
  const int32_t position = std::max(sm::group_position(*core, group_id), 0);
  // group_position can return a negative value, which is raised to 0 above. A position past the
  // last group leaves the group cell empty.
  sm_sg->SetCells(0, 2,
                  position < core->group_count() ? core->group_at(position)->name : ustring());
  for (int r = 0; r < 3; ++r) sm_sg->SetRowHeights(r, sm::kRowHeight);
  sm_sg->SetHeight(3 * sm::kRowHeight);
}

void Tfrm_sm::build_status_columns() {
  // Adds columns after the name column and never clears the existing ones, so build_name_column
  // must run first. A missing template, one with no shown statuses, or missing bit sets leaves
  // only the name column.
  if (template_id == 0) return;
  const template_t* t = shown_template();
  if (t == nullptr || sm::shown_statuses(*t) == 0) return;
  sm::bits_t* visible = visible_bits();
  sm::bits_t* ascending = ascending_bits();
  if (visible == nullptr || ascending == nullptr) return;
  const int columns = sm::column_count(*t);
  sm_sg->SetColCount(columns);
  sm_sg->SetFixedCols(1);
  // The group's bits are prepared for the column count before status_columns reads the visible
  // bits.
  sm::prepare_group_bits(*visible, *ascending, columns);
  const std::vector<sm::column_t> built =
      sm::status_columns(*t, *visible, [this](const char* key) { return text_of(core, key); });
  for (size_t i = 0; i < built.size(); ++i) {
    const sm::column_t& shown = built[i];
    // Header column 0 is the name, so built entry i lands in header column i + 1.
    const int c = static_cast<int>(i) + 1;
    ui::TColumn* column = sm_dbg->Columns().Add();
    column->FieldName = shown.field;
    column->ButtonStyle = ui::TColumnButtonStyle::cbsNone;
    column->Title.Caption = shown.title;
    column->Title.Alignment = ui::TAlignment::taCenter;
    column->Width = shown.width;
    column->Visible = shown.visible;
    column->ReadOnly = shown.read_only;
    // A hidden column gets width -1 in the header, so it takes no room there.
    sm_sg->SetColWidths(c, shown.visible ? shown.width : -1);
    sm_sg->SetCells(c, 0, shown.status);
    sm_sg->SetCells(c, 1, shown.sub_title);
  }
  // The data grid's client width comes from the header widths, and the header then takes the data
  // grid's outer width, so the two grids stay the same width.
  sm_dbg->SetClientWidth(sm::grid_client_width(header_widths(), sm_sg->GridLineWidth()));
  sm_sg->SetWidth(sm_dbg->Width());
}

void Tfrm_sm::fit_columns() {
  const template_t* t = shown_template();
  const sm::bits_t* visible = visible_bits();
  if (t == nullptr || visible == nullptr || cb_tpl->ItemIndex() == -1) return;
  // The grids must hold the template's columns (a fit before the columns were built does not
  // reach beyond them).
  const int columns = sm::column_count(*t);
  if (sm_sg->ColCount() != columns || sm_dbg->Columns().Count() != columns) return;
  sm::fit_input_t in;
  in.statuses = sm::shown_statuses(*t);
  // The frame is the part of the data grid's width that lies outside its client area.
  in.grid_frame = sm_dbg->Width() - sm_dbg->ClientWidth();
  in.box_width = sb_main->Width();
  in.box_client_width = sb_main->ClientWidth();
  in.line_width = sm_sg->GridLineWidth();
  const sm::fit_t fit = sm::fit_columns(in, *visible);
  // When the fit is not done, the widths and visibility stay as they were.
  if (!fit.done) return;
  for (int c = 0; c < columns; ++c) {
    ui::TColumn* column = sm_dbg->Columns().Items(c);
    column->Width = fit.column_widths[static_cast<size_t>(c)];
    // Only status columns follow the visible bits; the name column in column 0 keeps its
    // visibility.
    if (c > 0) column->Visible = sm::bit(*visible, c);
    sm_sg->SetColWidths(c, fit.header_widths[static_cast<size_t>(c)]);
  }
  sm_dbg->SetClientWidth(fit.grid_client_width);
  sm_sg->SetWidth(sm_dbg->Width());
}

void Tfrm_sm::place_grids() {
  // The scroll box is set back to position 0 while the range and places are set, then scroll_pos
  // is put back. The data grid sits one pixel under the header and fills the rest of the box's
  // client height.
  sb_main->HorzScrollBar.SetPosition(0);
  sb_main->HorzScrollBar.SetRange(sm_dbg->Width());
  sm_sg->SetLeft(0);
  sm_sg->SetTop(0);
  sm_dbg->SetLeft(0);
  sm_dbg->SetTop(sm_sg->Height() + 1);
  sm_dbg->SetHeight(sb_main->ClientHeight() - 1 - sm_sg->Height());
  sb_main->HorzScrollBar.SetPosition(scroll_pos);
}

void Tfrm_sm::scroll_to_column(int column) {
  // Only computes the new scroll_pos. apply_scroll_pos moves the bar, and every caller here calls
  // it afterwards.
  scroll_pos = sm::scroll_to_column(header_widths(), sm_sg->GridLineWidth(), column, scroll_pos,
                                    Width(), ClientWidth());
}

void Tfrm_sm::apply_scroll_pos() {
  sb_main->HorzScrollBar.SetPosition(scroll_pos);
}

void Tfrm_sm::build_column_menu() {
  sg_pm->Items().Clear();
  const template_t* t = shown_template();
  const sm::bits_t* visible = visible_bits();
  if (template_id == 0 || t == nullptr || visible == nullptr) return;
  ui::TBitmap bitmap;
  bitmap.SetSize(16, 16);
  // Each status item has Tag -1 and only opens its submenu. Its four sub-items are tagged with
  // their header column, 4k + 1 + j. For status k = 2 and sub-column j = 3, that is column 12.
  for (int k = 0; k < sm::shown_statuses(*t); ++k) {
    const status_t& status = t->statuses[static_cast<size_t>(k)];
    bitmap.Canvas().Pen.Color = status.color;
    bitmap.Canvas().Brush.Color = status.color;
    bitmap.Canvas().Rectangle(0, 0, 15, 15);
    ui::TMenuItem* item = new ui::TMenuItem(sg_pm);
    item->SetName(u"mi_" + platform::int_to_text(k));
    item->Caption = status.name;
    item->Tag = -1;
    item->SetBitmap(bitmap);
    sg_pm->Items().Add(item);
    for (int j = 0; j < 4; ++j) {
      ui::TMenuItem* sub = new ui::TMenuItem(item);
      sub->SetName(u"si_" + platform::int_to_text(k) + u"_" + platform::int_to_text(j));
      const std::string key = "sts." + platform::to_utf8(sm::kSubColumns[static_cast<size_t>(j)]);
      sub->Caption = text_of(core, key.c_str());
      sub->Tag = 4 * k + 1 + j;
      sub->Checked = sm::bit(*visible, 4 * k + 1 + j);
      sub->OnClick = [this](ui::TObject* s) { sg_pmClick(s); };
      item->Add(sub);
    }
  }
}

void Tfrm_sm::sg_pmClick(ui::TObject* sender) {
  auto* item = dynamic_cast<ui::TMenuItem*>(sender);
  // Clicks on a status item, which has Tag -1, are ignored.
  if (item == nullptr || item->Tag == -1) return;
  const template_t* t = shown_template();
  sm::bits_t* visible = visible_bits();
  // A menu left from another template or group must not write outside the bits.
  if (t == nullptr || visible == nullptr || item->Tag < 1 || item->Tag >= sm::column_count(*t) ||
      static_cast<size_t>(item->Tag) >= visible->size())
    return;
  const size_t c = static_cast<size_t>(item->Tag);
  (*visible)[c] = !item->Checked;
  item->Checked = (*visible)[c];
  fit_columns();
  place_grids();
}

void Tfrm_sm::sg_pmPopup(ui::TObject* /*sender*/) {}

void Tfrm_sm::sm_sgFixedCellClick(ui::TObject* /*sender*/, int col, int row) {
  const template_t* t = shown_template();
  if (template_id == 0 || t == nullptr || sm::shown_statuses(*t) == 0) return;
  sm::bits_t* visible = visible_bits();
  sm::bits_t* ascending = ascending_bits();
  if (visible == nullptr || ascending == nullptr) return;
  // Only the name cell in row 0 opens the status picker, modally. After OK, the menu is rebuilt
  // and the window is laid out again.
  if (row == 0) {
    // A click on a status name does nothing.
    if (col != 0) return;
    frm_st->set_template(template_id, visible);
    // A top-level window owned by this one.
    frm_st->SetParentWindow(Handle());
    if (frm_st->ShowModal() == ui::mrOk) {
      build_column_menu();
      Resize();
    }
    return;
  }
  // Any other header click sorts by the clicked column, using the group's remembered sort column
  // and ascending bits. The column limit is the smaller of the template's column count and the
  // data grid's column count. The result is passed to the query as "A" or "D".
  const sm::sort_t s =
      sm::header_sort(sort_column[static_cast<size_t>(group_id)], *ascending, col,
                      std::min(sm::column_count(*t), sm_dbg->Columns().Count()), row != -1);
  core->sort_rows(sm_dbg->Columns().Items(s.column)->FieldName, s.ascending ? u"A" : u"D");
  sm_sg->Invalidate();
}

void Tfrm_sm::sm_sgMouseDown(ui::TObject* /*sender*/, ui::TMouseButton /*button*/,
                             ui::TShiftState /*shift*/, int x, int y) {
  int col = -1, row = -1;
  sm_sg->MouseToCell(x, y, col, row);
  // The clicked cell is remembered for the key, click and fill handlers, and its column is
  // scrolled into view.
  header_col = col;
  header_row = row;
  scroll_to_column(header_col);
  apply_scroll_pos();
}

void Tfrm_sm::sm_dbgColEnter(ui::TObject* /*sender*/) {
  const int selected = sm_dbg->SelectedIndex();
  // The data grid's date picker is hidden when the selected column is not a date column. The data
  // grid's draw handler shows the picker again over a focused date cell.
  if (selected < 0 || selected >= sm_dbg->Columns().Count() ||
      sm_dbg->Columns().Items(selected)->FieldName.find(u"date") == ustring::npos)
    sm_dtp->SetVisible(false);
  scroll_to_column(sm_dbg->SelectedIndex());
  apply_scroll_pos();
}

void Tfrm_sm::sm_dbgCellClick(ui::TColumn* /*column*/) {
  scroll_to_column(sm_dbg->SelectedIndex());
  apply_scroll_pos();
  // The header selects the same column in its fill row, row 2.
  sm_sg->SetSelection({sm_dbg->SelectedIndex(), 2, sm_dbg->SelectedIndex(), 2});
}
