/*
 * Shows one group's elements as rows of a four-column grid (number, name, type, GUID) under a
 * header bar holding the group's name and its expand, collapse, select and delete buttons. The
 * grid, the bottom bar and the popup menu are made only when first needed (build_body). Until
 * then, fill_grid keeps the rows in filled_ and the selected row in row, and build_body hands them
 * to show_rows. Changes go through core, and the owner window hears of each one through a
 * synchronous message from send. Each refill keeps the sort chosen by a header click.
 */
#include "windows/frame_gm.h"

#include <algorithm>
#include <cmath>

#include "host/host_functions.h"
#include "kq_core/report.h"
#include "windows/gm_icons.h"
#include "windows/gm_sort.h"
#include "windows/window_parts.h"

namespace {

using platform::ustring;

ustring decimal(int64_t n) {
  return platform::int_to_text(n);
}

}  // namespace

Tframe_gm::Tframe_gm(ui::TComponent* owner) : ui::TFrame(owner) {
  build_components();
  row = 0;
  // A header click flips the column's flag before sorting. A first click on columns 1 to 3
  // therefore sorts ascending, while column 0, shown in ascending number order already, turns
  // descending.
  ascending = {true, false, false, false};
  sort_column = 0;
  // Collapsed: only the header bar shows.
  kept_height = fold_frame(fold_parts());
  expanded = false;
}

Tframe_gm::~Tframe_gm() {
  clear_grid();
}

// Makes only what the collapsed frame shows: the header bar, its controls and every action, since
// the popup menu and the bottom bar refer to the actions. Positions assume the 500-pixel width set
// here; place_bar_controls moves them on resize.
void Tframe_gm::build_components() {
  SetName(u"frame_gm");
  SetBounds(0, 0, 500, 250);
  AlignWithMargins = true;
  Margins = {0, 2, 0, 0};
  SetAlign(ui::TAlign::alBottom);
  OnResize = [this](ui::TObject* s) { FrameConstrainedResize(s); };

  // Besides the action icons, this list holds images 7 and 8, which gm_sgDrawCell draws as the
  // sort mark.
  gm_il = make_image_list(this, u"gm_il", frame_gm_icons());

  gm_al = new ui::TActionList(this);
  gm_al->SetName(u"gm_al");
  gm_al->Images = gm_il;
  // Each handler captures the frame alone, which the event keeps without a heap block.
  const auto action = [this](const char16_t* name, int image, bool enabled,
                             ui::TNotifyEvent on_execute) {
    return make_action(this, gm_al, name, image, enabled, std::move(on_execute));
  };
  gm_exp = action(u"gm_exp", 3, true, [this](ui::TObject* s) { gm_expExecute(s); });
  gm_clp = action(u"gm_clp", 1, true, [this](ui::TObject* s) { gm_clpExecute(s); });
  gm_del = action(u"gm_del", 2, true, [this](ui::TObject* s) { gm_delExecute(s); });
  gm_sel = action(u"gm_sel", 4, true, [this](ui::TObject* s) { gm_selExecute(s); });
  gi_add = action(u"gi_add", 0, true, [this](ui::TObject* s) { gi_addExecute(s); });
  // gi_rmv starts disabled; update_remove_action enables it when admin() holds and the grid has
  // rows.
  gi_rmv = action(u"gi_rmv", 6, false, [this](ui::TObject* s) { gi_rmvExecute(s); });
  gi_fnd = action(u"gi_fnd", 9, true, [this](ui::TObject* s) { gi_fndExecute(s); });
  gi_qms = action(u"gi_qms", 5, false, nullptr);

  p_top = make_panel(this, this, u"p_top", ui::TAlign::alTop, 22, ui::TBevelCut::bvNone);

  const auto speed_button = [this](ui::TWinControl* parent, const char16_t* name, ui::TAction* a,
                                   int left) {
    return make_speed_button(this, parent, name, a, left);
  };
  sb_exp = speed_button(p_top, u"sb_exp", gm_exp, 16);
  sb_clp = speed_button(p_top, u"sb_clp", gm_clp, 16);
  e_name = make_name_edit(this, p_top, 45, 372);
  sb_sel = speed_button(p_top, u"sb_sel", gm_sel, 500 - 46);
  sb_del = speed_button(p_top, u"sb_del", gm_del, 500 - 23);

}

// p_main is set only by build_body. A null one means the grid and the bottom bar do not exist yet
// and must not be touched.
bool Tframe_gm::body_built() const {
  return p_main != nullptr;
}

void Tframe_gm::build_body() {
  if (body_built()) return;
  // Made in the place it takes when the frame is expanded, so that the grid is filled at its
  // own size; it stays hidden while the frame is collapsed.
  ui::align_batch batch(this);
  const auto speed_button = [this](ui::TWinControl* parent, const char16_t* name, ui::TAction* a,
                                   int left) {
    return make_speed_button(this, parent, name, a, left);
  };
  gi_pm = new ui::TPopupMenu(this);
  gi_pm->SetName(u"gi_pm");
  gi_pm->Images = gm_il;
  add_menu_items(this, gi_pm,
                 {{u"mi_gi_fnd", gi_fnd},
                  {u"mi_gi_add", gi_add},
                  {u"mi_gi_qms", gi_qms},
                  {u"mi_gi_rmv", gi_rmv}});

  p_main = make_panel(this, this, u"p_main", ui::TAlign::alClient, 0, ui::TBevelCut::bvLowered);
  // Example: a kept_height of 250 and a 22-pixel header give 228; a kept height below the header's
  // gives 0.
  p_main->SetBounds(0, p_top->Height(), ClientWidth(), std::max(kept_height - p_top->Height(), 0));

  p_bot = make_panel(this, p_main, u"p_bot", ui::TAlign::alBottom, 22, ui::TBevelCut::bvNone);
  p_bot->PopupMenu = gi_pm;

  l_rec = new ui::TLabel(this);
  l_rec->SetName(u"l_rec");
  l_rec->SetParent(p_bot);
  l_rec->SetBounds(4, 4, 120, 14);
  l_rec->Alignment = ui::TAlignment::taCenter;
  l_rec->SetCaption(u"0 / 0");

  sb_fnd = speed_button(p_bot, u"sb_fnd", gi_fnd, 500 - 4 * 23);
  sb_add = speed_button(p_bot, u"sb_add", gi_add, 500 - 3 * 23);
  sb_rmv = speed_button(p_bot, u"sb_rmv", gi_rmv, 500 - 2 * 23);
  sb_qms = speed_button(p_bot, u"sb_qms", gi_qms, 500 - 23);

  gm_sg = new ui::TStringGrid(this);
  gm_sg->SetName(u"gm_sg");
  gm_sg->SetParent(p_main);
  gm_sg->SetAlign(ui::TAlign::alClient);
  gm_sg->SetColCount(4);
  gm_sg->SetRowCount(1);
  gm_sg->SetFixedRows(1);
  gm_sg->SetFixedCols(1);
  gm_sg->SetDefaultColWidth(24);
  gm_sg->SetDefaultRowHeight(18);
  gm_sg->DrawingStyle = ui::TGridDrawingStyle::gdsGradient;
  gm_sg->Options = ui::goFixedVertLine | ui::goFixedHorzLine | ui::goVertLine | ui::goHorzLine |
                   ui::goRowSelect | ui::goRangeSelect | ui::goFixedColClick;
  gm_sg->ScrollBars = ui::TScrollStyle::ssVertical;
  gm_sg->PopupMenu = gi_pm;
  gm_sg->Font.Name = u"Tahoma";
  gm_sg->Font.Height = -11;
  gm_sg->OnDrawCell = [this](ui::TObject* s, int c, int r, const ui::TRect& rect,
                             ui::TGridDrawState st) { gm_sgDrawCell(s, c, r, rect, st); };
  gm_sg->OnSelectCell = [this](ui::TObject* s, int c, int r, bool& can) {
    gm_sgSelectCell(s, c, r, can);
  };
  gm_sg->OnFixedCellClick = [this](ui::TObject* s, int c, int r) { gm_sgFixedCellClick(s, c, r); };
  place_bar_controls();
  // With no core yet (the body was built before init), colours, widths and rows wait for init,
  // which fills the grid itself.
  if (core != nullptr) {
    apply_colors();
    set_column_widths();
    // The rows of the last refill, in their sort, with the same selected row.
    show_rows(filled_.take());
  }
  if (!expanded) p_main->SetVisible(false);
}

void Tframe_gm::init(winsys::HWND window, kq_core_t* core_object, int32_t group_index,
                     bool focus) {
  owner_window = window;
  core = core_object;
  index = group_index;
  host_api_t* api = core->api;

  // Detached while the name is loaded so that setting the text is not taken for a rename; it is
  // attached again once the frame is set up.
  e_name->OnChange = nullptr;
  e_name->SetText(core->group_at(index)->name);
  // Group 0 is not a group of the user's: its name is fixed, whatever the mode.
  e_name->ReadOnly = index == 0;

  // Group 0's frame hides its delete, add, remove and gi_qms actions.
  const bool user_group = index != 0;
  gm_del->SetVisible(user_group);
  gi_add->SetVisible(user_group);
  gi_rmv->SetVisible(user_group);
  gi_qms->SetVisible(user_group);

  apply_colors();
  set_column_widths();
  fill_grid();
  if (focus) p_top->SetFocus();

  set_action_texts(api, {{gm_exp, "gm_exp"},
                         {gm_clp, "gm_clp"},
                         {gm_del, "gm_del"},
                         {gm_sel, "gm_sel"},
                         {gi_add, "gi_add"},
                         {gi_rmv, "gi_rmv"},
                         {gi_fnd, "gi_fnd"},
                         {gi_qms, "gi_qms"}});
  e_name->Hint = frame_text(api, "gm_e_name.hint");

  e_name->OnChange = [this](ui::TObject* s) { e_nameChange(s); };

  // Delete and add depend only on admin(); remove also needs at least one row.
  gm_del->SetEnabled(admin());
  gi_add->SetEnabled(admin());
  update_remove_action();
}

void Tframe_gm::apply_colors() {
  host_api_t* api = core->api;
  const auto color = [api](int32_t i) {
    return static_cast<ui::TColor>(host::get_gui_color(api, i));
  };
  if (index != 0) {
    p_top->Color = color(2);
    e_name->Color = color(2);
  } else {
    p_top->Color = color(3);
    e_name->Color = color(3);
    e_name->Font.Color = ui::clNavy;
  }
  // Body colours are set here only once the body exists; build_body calls this again after making
  // it.
  if (body_built()) {
    p_bot->Color = color(1);
    p_main->Color = color(0);
    gm_sg->Color = color(6);
    gm_sg->FixedColor = color(8);
    gm_sg->GradientStartColor = color(11);
    gm_sg->GradientEndColor = color(12);
  }
  Invalidate();
}

void Tframe_gm::set_column_widths() {
  if (!body_built()) return;
  // The 24 pixels are taken off before the width is shared out: column 0 gets 10 per cent, and
  // columns 1 to 3 get 30 each. Example: a grid 524 wide gives a unit of 5.0, so the widths are
  // 50, 150, 150 and 150.
  const double unit = (gm_sg->Width() - 24) / 100.0;
  gm_sg->SetColWidths(0, static_cast<int>(std::trunc(10.0 * unit)));
  for (int c = 1; c <= 3; ++c) gm_sg->SetColWidths(c, static_cast<int>(std::trunc(unit * 30.0)));
}

void Tframe_gm::FrameConstrainedResize(ui::TObject*) {
  place_bar_controls();
  set_column_widths();
}

void Tframe_gm::place_bar_controls() {
  // The name stretches with the header bar; the buttons keep to the bars' right ends.
  const int w = std::max(Width(), 200);
  // Example: for w = 500 the name is 372 wide and the two buttons sit at 454 and 477, the design
  // positions.
  e_name->SetWidth(std::max(0, w - 45 - 2 * 23 - 37));
  sb_sel->SetLeft(w - 2 * 23);
  sb_del->SetLeft(w - 23);
  if (!body_built()) return;
  // The four bottom buttons sit 23 apart and end 2 pixels short of the header's; for w = 500 they
  // sit at 406, 429, 452 and 475.
  int left = w - 4 * 23 - 2;
  for (ui::TSpeedButton* b : {sb_fnd, sb_add, sb_rmv, sb_qms}) {
    b->SetLeft(left);
    left += 23;
  }
}

int32_t Tframe_gm::data_rows() const {
  // The header row does not count; before the body exists, the held rows stand in for the grid.
  return body_built() ? std::max(0, gm_sg->RowCount() - 1) : static_cast<int32_t>(filled_.size());
}

void Tframe_gm::clear_grid() {
  // Row 0 means no selected row; it is reset only when there were rows to drop.
  if (!body_built()) {
    if (filled_.empty()) return;
    filled_.clear();
    row = 0;
    return;
  }
  if (gm_sg->RowCount() == 1) return;
  // The rows dropped take their cells with them.
  gm_sg->SetRowCount(1);
  row = 0;
}

// All texts go into one string, and the end offset of each is recorded, three per row. Example:
// add("ab", "T", "n") on an empty holder gives "abTn" with ends 2, 3 and 4.
void Tframe_gm::held_rows_t::add(platform::ustring_view guid, platform::ustring_view type,
                                 platform::ustring_view name) {
  for (const platform::ustring_view text : {guid, type, name}) {
    texts_.append(text);
    ends_.push_back(texts_.size());
  }
}

// Cuts the texts back out in the order they were added, each running from the previous end to its
// own, then empties the holder.
std::vector<element_t> Tframe_gm::held_rows_t::take() {
  std::vector<element_t> rows(static_cast<size_t>(size()));
  size_t from = 0;
  size_t k = 0;
  for (element_t& e : rows)
    for (ustring* field : {&e.guid, &e.type, &e.name}) {
      field->assign(texts_, from, ends_[k] - from);
      from = ends_[k++];
    }
  *this = held_rows_t{};
  return rows;
}

void Tframe_gm::fill_grid() {
  const group_t* group = core->group_at(index);
  if (!body_built()) {
    clear_grid();
    // The rows and the selected row the grid would show, kept for the grid to come.
    for (const auto& [guid, element] : group->elements)
      filled_.add(guid, element.type, element.name);
    const int32_t n = filled_.size();
    if (n == 0) {
      row = 0;
      gi_rmv->SetEnabled(false);
      return;
    }
    // A kept selected row still in range stays selected; otherwise row 1 is selected.
    select_row(row >= 1 && row <= n ? row : 1);
    update_remove_action();
    return;
  }
  const int32_t n = static_cast<int32_t>(group->elements.size());
  if (n == 0) {
    clear_grid();
    show_rows({});
    return;
  }
  // As clear_grid and then show_rows do with the group's rows, the texts copied straight into
  // the cells, into the room the texts of the last fill leave.
  if (gm_sg->RowCount() != 1) row = 0;
  const int32_t keep = (row >= 1 && row <= n) ? row : 1;
  gm_sg->RefillRows(n + 1);
  gm_sg->SetFixedRows(1);
  int32_t i = 1;
  for (const auto& [guid, element] : group->elements) {
    // Column 0 numbers the rows in the group's GUID order; sorting moves these numbers with their
    // rows.
    gm_sg->SetCells(0, i, decimal(i));
    gm_sg->SetCells(1, i, element.name);
    gm_sg->SetCells(2, i, element.type);
    gm_sg->SetCells(3, i, guid);
    ++i;
  }
  select_row(keep);
  gm_sg->Invalidate();
  update_remove_action();
  // The refill is in GUID order, so the column and direction last chosen are applied again.
  sort_filled_rows();
}

// Takes the rows by value and moves their texts into the cells; the rows come either held from
// build_body or empty.
void Tframe_gm::show_rows(std::vector<element_t> rows) {
  const int32_t n = static_cast<int32_t>(rows.size());
  if (n == 0) {
    // An empty group: no row to act on.
    row = 0;
    gi_rmv->SetEnabled(false);
    l_rec->SetCaption(u"0 / 0");
    gm_sg->Invalidate();
    return;
  }
  const int32_t keep = (row >= 1 && row <= n) ? row : 1;
  gm_sg->SetRowCount(n + 1);
  gm_sg->SetFixedRows(1);
  int32_t i = 1;
  for (element_t& e : rows) {
    gm_sg->SetCells(0, i, decimal(i));
    gm_sg->SetCells(1, i, std::move(e.name));
    gm_sg->SetCells(2, i, std::move(e.type));
    gm_sg->SetCells(3, i, std::move(e.guid));
    ++i;
  }
  select_row(keep);
  gm_sg->Invalidate();
  update_remove_action();
  sort_filled_rows();
}

void Tframe_gm::sort_filled_rows() {
  // Rows numbered in the group's order are in the order of their numbers already.
  if (sort_column == 0 && ascending[0]) return;
  sort_grid(sort_column, ascending[static_cast<size_t>(sort_column)]);
}

void Tframe_gm::sort_grid(int32_t column, bool ascend) {
  // Sorting reads and writes the grid's cells, so the body is made first, holding the rows last
  // filled.
  build_body();
  const int32_t n = data_rows();
  if (n == 0) return;
  std::vector<gm_sort_row_t> rows(static_cast<size_t>(n));
  for (int32_t r = 0; r < n; ++r)
    for (int c = 0; c < 4; ++c)
      rows[static_cast<size_t>(r)][static_cast<size_t>(c)] = &gm_sg->Cells(c, r + 1);
  // The row placed at position r is old row order[r], as the copy below uses it.
  const std::vector<uint32_t> order = gm_sort_order(rows, column, ascend);
  if (std::is_sorted(order.begin(), order.end())) return;  // every row stays where it is
  // Each row gets back exactly its own four cells.
  std::vector<std::array<ustring, 4>> cells(static_cast<size_t>(n));
  // The cells are copied out before any is written, because the pointers given to gm_sort_order
  // point into the grid and writing in place would overwrite rows not yet moved. Example: order
  // {2, 0, 1} puts old row 3 first, then rows 1 and 2.
  for (int32_t r = 0; r < n; ++r)
    for (int c = 0; c < 4; ++c)
      cells[static_cast<size_t>(r)][static_cast<size_t>(c)] = gm_sg->Cells(c, r + 1);
  for (int32_t r = 0; r < n; ++r)
    for (int c = 0; c < 4; ++c)
      gm_sg->SetCells(c, r + 1,
                      std::move(cells[order[static_cast<size_t>(r)]][static_cast<size_t>(c)]));
  gm_sg->Invalidate();
}

void Tframe_gm::gm_sgFixedCellClick(ui::TObject*, int col, int r) {
  // Only clicks on header cells of columns 0 to 3 sort; each click flips that column's direction
  // and makes it the sort column.
  if (r != 0 || col < 0 || col > 3) return;
  sort_column = col;
  ascending[static_cast<size_t>(col)] = !ascending[static_cast<size_t>(col)];
  sort_grid(col, ascending[static_cast<size_t>(col)]);
}

void Tframe_gm::gm_sgDrawCell(ui::TObject*, int col, int r, const ui::TRect& rect,
                              ui::TGridDrawState) {
  // Only the header row and the number column are drawn here; the grid draws the other cells
  // itself.
  if (r != 0 && col != 0) return;
  ui::TCanvas& canvas = gm_sg->Canvas();
  canvas.Font.Color = ui::clBlack;
  canvas.Font.Style = ui::fsBold;
  canvas.Brush.Color = gm_sg->FixedColor;
  canvas.Brush.Style = ui::TBrushStyle::bsSolid;
  canvas.FillRect(rect);
  ui::TRect text_rect = rect;
  text_rect.top += 2;
  if (r == 0) {
    static const char* const kTitles[] = {"gm_sg.col_0", "gm_sg.col_1", "gm_sg.col_2",
                                          "gm_sg.col_3"};
    const ustring title = col >= 0 && col < 4 ? kq::text(core->api, kTitles[col]) : ustring();
    canvas.DrawText(text_rect, title, ui::TTextAlign::center);
    // The sort column's header shows image 8 for ascending and 7 for descending, at its left edge
    // and 8 pixels above the cell's middle.
    if (col == sort_column)
      gm_il->Draw(canvas, rect.left + 2, (rect.top + rect.bottom) / 2 - 8,
                  ascending[static_cast<size_t>(col)] ? 8 : 7);
  } else {
    canvas.DrawText(text_rect, gm_sg->Cells(col, r), ui::TTextAlign::center);
  }
}

void Tframe_gm::gm_sgSelectCell(ui::TObject*, int, int r, bool&) {
  // Keeps the row the user picks and shows it over the row count, as in "3 / 10".
  row = r;
  l_rec->SetCaption(decimal(r) + u" / " + decimal(data_rows()));
}

void Tframe_gm::select_row(int32_t r) {
  const int32_t n = data_rows();
  if (n == 0) {
    row = 0;
    if (body_built()) l_rec->SetCaption(u"0 / 0");
    return;
  }
  // A request out of range goes to the nearest row: 0 becomes 1, and 12 in a five-row grid becomes
  // 5. Before the body exists, only row is recorded.
  r = std::clamp(r, 1, n);
  if (!body_built()) {
    row = r;
    return;
  }
  ui::TGridRect selection = gm_sg->Selection();
  selection.Top = r;
  selection.Bottom = r;
  gm_sg->SetSelection(selection);
  gm_sg->SetRow(r);
  row = r;
  l_rec->SetCaption(decimal(r) + u" / " + decimal(n));
}

void Tframe_gm::update_remove_action() {
  gi_rmv->SetEnabled(admin() && data_rows() >= 1);
}

// Reads the grid's selection, so callers make the body first. The range is clamped to 1..n, and
// false means there is no row to act on.
bool Tframe_gm::selected_rows(int32_t& top, int32_t& bottom) const {
  const int32_t n = data_rows();
  if (n == 0 || row == 0) return false;
  const ui::TGridRect selection = gm_sg->Selection();
  top = std::max(1, selection.Top);
  bottom = std::min(n, selection.Bottom);
  return top <= bottom;
}

element_t Tframe_gm::row_element(int32_t r) const {
  // Columns 3, 2 and 1 hold the GUID, type and name, the order of element_t's fields.
  return element_t{gm_sg->Cells(3, r), gm_sg->Cells(2, r), gm_sg->Cells(1, r)};
}

void Tframe_gm::send(winsys::UINT message, int32_t wparam, int32_t lparam) const {
  // SendMessageW returns only once the owner window has handled the message; wparam goes through
  // intptr_t so that a negative value keeps its sign.
  winsys::SendMessageW(owner_window, message,
                       static_cast<winsys::WPARAM>(static_cast<intptr_t>(wparam)),
                       static_cast<winsys::LPARAM>(lparam));
}

frame_fold_t Tframe_gm::fold_parts() {
  return {this, p_top, sb_exp, sb_clp, p_main};
}

// The body is made before unfolding so that there is a main panel to show; column widths follow
// once the grid has its expanded width.
void Tframe_gm::expand() {
  if (expanded) return;
  build_body();
  unfold_frame(fold_parts(), kept_height);
  expanded = true;
  set_column_widths();
}

void Tframe_gm::collapse() {
  if (!expanded) return;
  // The frame's height is kept so that the next expand restores it.
  kept_height = fold_frame(fold_parts());
  expanded = false;
}

void Tframe_gm::gm_expExecute(ui::TObject*) {
  expand();
}

void Tframe_gm::gm_clpExecute(ui::TObject*) {
  collapse();
}

void Tframe_gm::e_nameChange(ui::TObject*) {
  // Runs on every change to the text; the owner window hears of the rename before the core changes
  // the group's name.
  send(WM_GM_GROUP_RENAME, index, 0);
  core->rename_group(index, e_name->Text());
}

void Tframe_gm::gm_delExecute(ui::TObject*) {
  // The window records the group, deletes it and releases this frame before the message
  // returns; nothing of the frame may be used afterwards.
  send(WM_GM_GROUP_DELETE, index, expanded ? 1 : 0);
}

bool Tframe_gm::remove_selected_items() {
  build_body();
  int32_t top = 0;
  int32_t bottom = 0;
  if (!selected_rows(top, bottom)) return false;
  // The core's changed elements are cleared first, as add_model_selection does before its change.
  core->clear_changed_elements();
  std::vector<element_t> elements;
  elements.reserve(static_cast<size_t>(bottom - top + 1));
  for (int32_t r = top; r <= bottom; ++r) elements.push_back(row_element(r));
  bool returned = false;
  if (!core->remove_elements(index, std::move(elements), returned)) return false;
  send(WM_GM_ITEMS_REMOVED, index, 0);
  fill_grid();
  // When the core reports returned, group 0's frame is asked to refresh as well.
  if (returned) send(WM_GM_REFRESH_GROUP, 0, 0);
  // Selects the row above the first one removed, or row 1 when removal began at the top; removing
  // rows 4 to 6 selects row 3.
  select_row(top == 1 ? 1 : top - 1);
  return true;
}

void Tframe_gm::gi_rmvExecute(ui::TObject*) {
  remove_selected_items();
  update_remove_action();
}

bool Tframe_gm::add_model_selection() {
  core->clear_changed_elements();
  if (!core->add_selection(index)) return false;
  send(WM_GM_ITEMS_ADDED, index, 0);
  fill_grid();
  // Group 0's frame is always asked to refresh after an addition.
  send(WM_GM_REFRESH_GROUP, 0, 0);
  return true;
}

void Tframe_gm::gi_addExecute(ui::TObject*) {
  add_model_selection();
  update_remove_action();
}

bool Tframe_gm::add_items(const std::vector<element_t>& elements) {
  // Elements grouped again leave group 0, whose frame then shows them no more.
  const size_t ungrouped = core->group_at(0)->elements.size();
  const bool ok = core->add_elements(index, elements);
  fill_grid();
  // Group 0's size before and after tells whether its frame needs a refresh; group 0's own frame
  // has just been refilled, so it sends none.
  if (index != 0 && core->group_at(0)->elements.size() != ungrouped)
    send(WM_GM_REFRESH_GROUP, 0, 0);
  update_remove_action();
  return ok;
}

bool Tframe_gm::remove_items(std::vector<element_t>& elements) {
  bool returned = false;
  bool ok = true;
  // An empty list skips the core and counts as success, but the grid is refilled either way.
  if (!elements.empty()) ok = core->remove_lent_elements(index, elements, returned);
  fill_grid();
  if (returned) send(WM_GM_REFRESH_GROUP, 0, 0);
  update_remove_action();
  return ok;
}

void Tframe_gm::gi_fndExecute(ui::TObject*) {
  build_body();
  int32_t top = 0;
  int32_t bottom = 0;
  if (!selected_rows(top, bottom)) return;
  // The model's selection is replaced by the GUIDs of the selected rows, and the view is refreshed
  // once after all of them.
  core->clear_selection();
  for (int32_t r = top; r <= bottom; ++r) core->select_element(gm_sg->Cells(3, r));
  core->refresh_view();
}

void Tframe_gm::gm_selExecute(ui::TObject*) {
  // The elements in the order the grid lists them.
  build_body();
  core->clear_selection();
  for (int32_t r = 1; r <= data_rows(); ++r) core->select_element(gm_sg->Cells(3, r));
  core->refresh_view();
}

void Tframe_gm::refresh_name() {
  // OnChange is detached so that taking the core's name does not echo back as a rename.
  e_name->OnChange = nullptr;
  e_name->SetText(core->group_at(index)->name);
  e_name->OnChange = [this](ui::TObject* s) { e_nameChange(s); };
}
