/*
 * Edits one template in the templates window. The header bar holds the expand, collapse and delete
 * buttons, the template's name and a strip painted from the rows' colors. The body holds a
 * three-column status grid, a row counter and the status buttons and menu, and is built only on
 * first need. The frame keeps no template data: each handler passes the event to editor_ and then
 * calls show_state, which copies editor_'s rows, cells, selection, edit mode, counter text and
 * action states into the controls. Body controls stay null until build_body, so the methods that
 * can run earlier check body_built first.
 */
#include "windows/frame_tm.h"

#include <algorithm>
#include <string>

#include "host/host_functions.h"
#include "kq_core/report.h"
#include "windows/tm_icons.h"
#include "windows/window_parts.h"

namespace {

using platform::ustring;

// Width in pixels of one bar button; the right-aligned controls of both bars are spaced by it.
constexpr int kButton = 23;

}  // namespace

// Lets the base grid store the typed text first, then hands each change to on_edit_text, so
// editor_ sees every keystroke of the cell editor and not only the final text.
void tm_status_grid::SetEditText(int col, int row, const std::u16string& text) {
  ui::TStringGrid::SetEditText(col, row, text);
  if (on_edit_text) on_edit_text(col, row, text);
}

Tframe_tm::Tframe_tm(ui::TComponent* owner) : ui::TFrame(owner) {
  build_components();
  // Marked expanded so that the collapse below really folds the frame and records the height it
  // had.
  expanded = true;
  kept_height = Height();
  // Every frame starts as its header bar.
  collapse();
}

Tframe_tm::~Tframe_tm() {
  editor_.clear_grid();
}

void Tframe_tm::build_components() {
  SetName(u"frame_tm");
  SetBounds(0, 0, 300, 450);
  AlignWithMargins = true;
  Margins = {0, 2, 0, 0};
  OnResize = [this](ui::TObject* s) { FrameConstrainedResize(s); };

  // The frame's actions, buttons and menu take their images from this list by index.
  tm_il = make_image_list(this, u"tm_il", frame_tm_icons());

  tm_al = new ui::TActionList(this);
  tm_al->SetName(u"tm_al");
  tm_al->Images = tm_il;
  // Each handler captures the frame alone, which the event keeps without a heap block.
  const auto action = [this](const char16_t* name, int image, bool enabled,
                             ui::TNotifyEvent on_execute) {
    return make_action(this, tm_al, name, image, enabled, std::move(on_execute));
  };
  tm_exp = action(u"tm_exp", 1, true, [this](ui::TObject* s) { tm_expExecute(s); });
  tm_clp = action(u"tm_clp", 0, true, [this](ui::TObject* s) { tm_clpExecute(s); });
  tm_del = action(u"tm_del", 2, true, [this](ui::TObject* s) { tm_delExecute(s); });

  p_top = make_panel(this, this, u"p_top", ui::TAlign::alTop, 22, ui::TBevelCut::bvNone);
  p_top->ShowCaption = false;

  const auto speed_button = [this](ui::TWinControl* parent, const char16_t* name, ui::TAction* a,
                                   int left) {
    return make_speed_button(this, parent, name, a, left);
  };
  sb_exp = speed_button(p_top, u"sb_exp", tm_exp, 0);
  sb_clp = speed_button(p_top, u"sb_clp", tm_clp, 0);
  // The name edit starts just right of the two stacked expand/collapse buttons; place_bar_controls
  // later sets its width.
  e_name = make_name_edit(this, p_top, kButton + 4, 140);
  p_clr = new ui::TPanel(this);
  p_clr->SetName(u"p_clr");
  p_clr->SetParent(p_top);
  p_clr->SetBounds(171, 3, 100, 16);
  p_clr->BevelOuter = ui::TBevelCut::bvNone;
  p_clr->ShowCaption = false;
  pb_clr = new ui::TPaintBox(this);
  pb_clr->SetName(u"pb_clr");
  pb_clr->SetParent(p_clr);
  pb_clr->SetAlign(ui::TAlign::alClient);
  pb_clr->OnPaint = [this](ui::TObject* s) { pb_clrPaint(s); };
  sb_del = speed_button(p_top, u"sb_del", tm_del, 300 - kButton);

  place_bar_controls();

  // Hands editor_ a way to ask the user for a color: `color` goes in as the start value and comes
  // back changed only on true. The result is false both before the body (and its dialog) exists
  // and when the user cancels.
  editor_.color_dialog = [this](int32_t& color) {
    if (ti_cd == nullptr) return false;
    ti_cd->Color = color;
    if (!ti_cd->Execute()) return false;
    color = ti_cd->Color;
    return true;
  };
}

bool Tframe_tm::body_built() const {
  return p_main != nullptr;
}

void Tframe_tm::build_body() {
  // Called more than once (expand, init paths); the second call does nothing.
  if (body_built()) return;
  // Made in the place it takes when the frame is expanded, so that the grid is filled at its
  // own size; it stays hidden while the frame is collapsed.
  ui::align_batch batch(this);
  const auto speed_button = [this](ui::TWinControl* parent, const char16_t* name, ui::TAction* a,
                                   int left) {
    return make_speed_button(this, parent, name, a, left);
  };
  // The status actions serve the body's buttons and menu alone.
  const auto action = [this](const char16_t* name, int image, bool enabled,
                             ui::TNotifyEvent on_execute) {
    return make_action(this, tm_al, name, image, enabled, std::move(on_execute));
  };
  ti_add = action(u"ti_add", 4, true, [this](ui::TObject* s) { ti_addExecute(s); });
  ti_rmv = action(u"ti_rmv", 3, false, [this](ui::TObject* s) { ti_rmvExecute(s); });
  ti_up = action(u"ti_up", 5, true, [this](ui::TObject* s) { ti_upExecute(s); });
  ti_down = action(u"ti_down", 6, true, [this](ui::TObject* s) { ti_downExecute(s); });
  ti_grad = action(u"ti_grad", 7, true, [this](ui::TObject* s) { ti_gradExecute(s); });
  // Without a core the texts are set later by init, which calls set_status_action_texts once the
  // body exists.
  if (core != nullptr) set_status_action_texts();

  ti_pm = new ui::TPopupMenu(this);
  ti_pm->SetName(u"ti_pm");
  ti_pm->Images = tm_il;
  add_menu_items(this, ti_pm,
                 {{u"mi_ti_add", ti_add},
                  {u"mi_ti_rmv", ti_rmv},
                  {u"tiupcaption1", ti_up},
                  {u"tidowncaption1", ti_down}});

  ti_cd = new ui::TColorDialog(this);
  ti_cd->SetName(u"ti_cd");
  ti_cd->FullOpen = true;

  p_main = make_panel(this, this, u"p_main", ui::TAlign::alClient, 0, ui::TBevelCut::bvLowered);
  p_main->ShowCaption = false;
  // Example: kept_height 450 and a 22-pixel header give a 428-pixel body; a kept height below the
  // header's clamps to 0.
  p_main->SetBounds(0, p_top->Height(), ClientWidth(), std::max(kept_height - p_top->Height(), 0));

  p_bot = make_panel(this, p_main, u"p_bot", ui::TAlign::alBottom, 22, ui::TBevelCut::bvNone);
  p_bot->ShowCaption = false;
  p_bot->PopupMenu = ti_pm;

  l_rec = new ui::TLabel(this);
  l_rec->SetName(u"l_rec");
  l_rec->SetParent(p_bot);
  l_rec->SetBounds(4, 4, 120, 14);
  l_rec->SetCaption(u"0 / 0");

  sb_fnd = speed_button(p_bot, u"sb_fnd", ti_add, 0);
  sb_add = speed_button(p_bot, u"sb_add", ti_rmv, 0);
  sb_up = speed_button(p_bot, u"sb_up", ti_up, 0);
  sb_down = speed_button(p_bot, u"sb_down", ti_down, 0);
  sb_grad = speed_button(p_bot, u"sb_grad", ti_grad, 0);

  tm_sg = new tm_status_grid(this);
  tm_sg->SetName(u"tm_sg");
  tm_sg->SetParent(p_main);
  tm_sg->SetAlign(ui::TAlign::alClient);
  tm_sg->SetColCount(3);
  tm_sg->SetRowCount(1);
  tm_sg->SetFixedCols(0);
  tm_sg->SetDefaultRowHeight(18);
  tm_sg->DrawingStyle = ui::TGridDrawingStyle::gdsGradient;
  tm_sg->ScrollBars = ui::TScrollStyle::ssVertical;
  tm_sg->Options = ui::goFixedVertLine | ui::goFixedHorzLine | ui::goVertLine | ui::goHorzLine |
                   ui::goRangeSelect | ui::goDrawFocusSelected | ui::goRowSelect;
  tm_sg->PopupMenu = ti_pm;
  tm_sg->Font.Name = u"Tahoma";
  tm_sg->Font.Height = -11;
  // Fixed cells and colour cells are drawn by the frame; see tm_sgDrawCell.
  tm_sg->OnDrawCell = [this](ui::TObject* s, int c, int r, const ui::TRect& rect,
                             ui::TGridDrawState st) { tm_sgDrawCell(s, c, r, rect, st); };
  tm_sg->OnSelectCell = [this](ui::TObject* s, int c, int r, bool& can) {
    tm_sgSelectCell(s, c, r, can);
  };
  tm_sg->OnKeyPress = [this](ui::TObject* s, char16_t& key) { tm_sgKeyPress(s, key); };
  tm_sg->OnMouseDown = [this](ui::TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x,
                              int y) { tm_sgMouseDown(s, b, sh, x, y); };
  // Every text change in a cell goes straight to editor_, which is why show_state compares cells
  // before writing them back.
  tm_sg->on_edit_text = [this](int c, int r, const std::u16string& text) {
    editor_.edit_text(c, r, text);
  };
  // Called again now that the status buttons exist, so they get their right-aligned places.
  place_bar_controls();
  apply_colors();
  set_column_widths();
  show_state();
  // Built collapsed frames keep the body hidden until expand shows it.
  if (!expanded) p_main->SetVisible(false);
}

void Tframe_tm::init(winsys::HWND owner_window, kq_core_t* core_object, int32_t template_index,
                     bool focus) {
  core = core_object;
  // Dereferences core at once, so init needs a non-null core.
  host_api_t* api = core->api;
  const template_t* t = core->template_at(template_index);
  // The handler is detached while the text is set so that loading the name is not reported as a
  // rename.
  e_name->OnChange = nullptr;
  // A position with no template shows an empty name.
  e_name->SetText(t != nullptr ? t->name : ustring());
  attach_name_change();

  apply_colors();
  set_column_widths();
  if (focus) p_top->SetFocus();

  set_action_texts(api, {{tm_exp, "tm_exp"}, {tm_clp, "tm_clp"}, {tm_del, "tm_del"}});
  // When the body does not exist yet, build_body sets these texts itself because core is now set.
  if (body_built()) set_status_action_texts();
  e_name->Hint = frame_text(api, "tm_e_name.hint");

  editor_.init(owner_window, core, template_index);
  show_state();
}

void Tframe_tm::set_status_action_texts() {
  set_action_texts(core->api, {{ti_add, "ti_add"},
                               {ti_rmv, "ti_rmv"},
                               {ti_up, "ti_up"},
                               {ti_down, "ti_down"},
                               {ti_grad, "ti_grad"}});
}

void Tframe_tm::attach_name_change() {
  e_name->OnChange = [this](ui::TObject* s) { e_nameChange(s); };
}

void Tframe_tm::apply_colors() {
  // Before init there is no host palette to read, so nothing is coloured.
  if (core == nullptr) return;
  host_api_t* api = core->api;
  const auto color = [api](int32_t i) {
    return static_cast<ui::TColor>(host::get_gui_color(api, i));
  };
  p_top->Color = color(2);
  p_clr->Color = color(2);
  e_name->Color = color(2);
  if (body_built()) {
    p_bot->Color = color(1);
    p_main->Color = color(0);
    tm_sg->Color = color(6);
    tm_sg->FixedColor = color(8);
    tm_sg->GradientStartColor = color(11);
    tm_sg->GradientEndColor = color(12);
  }
  Invalidate();
}

void Tframe_tm::set_column_widths() {
  if (!body_built()) return;
  // The three widths are derived from the grid's current width, so a resize calls this again.
  const std::array<int, 3> widths = tm_column_widths(tm_sg->Width());
  for (int c = 0; c < 3; ++c) tm_sg->SetColWidths(c, widths[static_cast<size_t>(c)]);
}

void Tframe_tm::place_bar_controls() {
  // The name stretches with the header bar; the strip, the delete button and the status buttons
  // keep to the bars' right ends.
  const int w = std::max(Width(), 300);
  sb_del->SetLeft(w - kButton);
  p_clr->SetLeft(w - kButton - 4 - p_clr->Width());
  e_name->SetWidth(std::max(0, p_clr->Left() - 4 - e_name->Left()));
  if (!body_built()) return;
  int left = w - 5 * kButton - 4;
  for (ui::TSpeedButton* b : {sb_fnd, sb_add, sb_up, sb_down, sb_grad}) {
    b->SetLeft(left);
    left += kButton;
  }
}

// Each resize moves the right-aligned bar controls and recomputes the column widths.
void Tframe_tm::FrameConstrainedResize(ui::TObject*) {
  place_bar_controls();
  set_column_widths();
}

void Tframe_tm::show_state() {
  show_actions();
  // The colour strip is repainted on every state change, even while the frame is collapsed.
  pb_clr->Invalidate();
  if (!body_built()) return;
  // Raised for the whole refill so that selection moves made by SetSelection below are not handed
  // back to editor_ as user clicks.
  showing_state_ = true;
  const int rows = editor_.row_count();
  // Only cells that differ are written, so unchanged rows are left as they are.
  if (tm_sg->RowCount() != rows) tm_sg->SetRowCount(rows);
  // A fixed header row is set only when at least one data row lies below it.
  if (rows > 1) tm_sg->SetFixedRows(1);
  for (int r = 1; r < rows; ++r)
    for (int c = 0; c < 3; ++c)
      if (tm_sg->Cells(c, r) != editor_.cell(c, r)) tm_sg->SetCells(c, r, editor_.cell(c, r));
  if (editor_.selected_row() >= 1) {
    const int r = editor_.selected_row();
    // Selects column 1 of the editor's row; a row below 1 leaves the grid's selection as it is.
    tm_sg->SetSelection({1, r, 1, r});
  }
  if (editor_.editing()) {
    // While editor_ edits, row selection is dropped so that single cells can take the cell editor.
    tm_sg->Options = (tm_sg->Options & ~ui::goRowSelect) | ui::goEditing;
  } else {
    // The open cell editor is closed before editing is switched off.
    if (tm_sg->EditorMode()) tm_sg->SetEditorMode(false);
    tm_sg->Options = (tm_sg->Options & ~ui::goEditing) | ui::goRowSelect;
  }
  l_rec->SetCaption(editor_.rec_text());
  tm_sg->Invalidate();
  showing_state_ = false;
}

void Tframe_tm::show_actions() {
  const tm_actions_t& a = editor_.actions();
  // The delete action lives on the header bar and is updated even when the body is not built.
  tm_del->SetEnabled(a.tm_del);
  if (!body_built()) return;
  ti_add->SetEnabled(a.ti_add);
  ti_rmv->SetEnabled(a.ti_rmv);
  ti_up->SetEnabled(a.ti_up);
  ti_down->SetEnabled(a.ti_down);
  ti_grad->SetEnabled(a.ti_grad);
}

void Tframe_tm::close_cell_editor() {
  if (tm_sg != nullptr && tm_sg->EditorMode()) tm_sg->SetEditorMode(false);
}

void Tframe_tm::refresh_name() {
  const template_t* t = core != nullptr ? core->template_at(template_index()) : nullptr;
  // Same detach and reattach as init: showing the stored name must not report a rename.
  e_name->OnChange = nullptr;
  e_name->SetText(t != nullptr ? t->name : ustring());
  attach_name_change();
}

void Tframe_tm::select_row(int32_t r) {
  editor_.select_row(r);
  show_state();
}

// Each of these status edits returns editor_'s result and refreshes the controls whether or not
// the edit was done.
bool Tframe_tm::delete_status_at(int32_t status_index) {
  const bool done = editor_.delete_status_at(status_index);
  show_state();
  return done;
}

bool Tframe_tm::insert_status_at(int32_t status_index, const status_t& status) {
  const bool done = editor_.insert_status_at(status_index, status);
  show_state();
  return done;
}

bool Tframe_tm::move_status_down_at(int32_t status_index) {
  const bool done = editor_.move_status_down_at(status_index);
  show_state();
  return done;
}

bool Tframe_tm::move_status_up_at(int32_t status_index) {
  const bool done = editor_.move_status_up_at(status_index);
  show_state();
  return done;
}

void Tframe_tm::commit_pending_edit() {
  // The grid's editor has handed every change to the editor; closing it keeps the text.
  close_cell_editor();
  editor_.commit_pending_edit();
  show_state();
}

frame_fold_t Tframe_tm::fold_parts() {
  return {this, p_top, sb_exp, sb_clp, p_main};
}

void Tframe_tm::expand() {
  if (expanded) return;
  // The body may not exist yet; it must before unfold_frame can show it.
  build_body();
  unfold_frame(fold_parts(), kept_height);
  expanded = true;
  // The grid only now has its expanded width, so the column widths are recomputed.
  set_column_widths();
}

void Tframe_tm::collapse() {
  if (!expanded) return;
  // The height before folding is kept so that the next expand restores it.
  kept_height = fold_frame(fold_parts());
  expanded = false;
}

void Tframe_tm::tm_expExecute(ui::TObject*) {
  expand();
  // Expanding or collapsing also ends any cell edit in progress and commits it through editor_.
  commit_pending_edit();
}

void Tframe_tm::tm_clpExecute(ui::TObject*) {
  collapse();
  commit_pending_edit();
}

void Tframe_tm::tm_delExecute(ui::TObject*) {
  // The window records the template, deletes it and releases this frame before the message
  // returns; nothing of the frame may be used afterwards. A pending name is not committed.
  editor_.delete_template(expanded);
}

void Tframe_tm::e_nameChange(ui::TObject*) {
  // Called on every change of the edit's text, so each keystroke is passed as a rename.
  editor_.rename_template(e_name->Text());
}

void Tframe_tm::ti_addExecute(ui::TObject*) {
  // Each status action first closes the grid's cell editor so that no open edit is left over the
  // rows the action changes.
  close_cell_editor();
  editor_.add_status();
  show_state();
}

void Tframe_tm::ti_rmvExecute(ui::TObject*) {
  close_cell_editor();
  editor_.delete_selected_status();
  show_state();
}

void Tframe_tm::ti_upExecute(ui::TObject*) {
  close_cell_editor();
  editor_.move_selected_up();
  show_state();
}

void Tframe_tm::ti_downExecute(ui::TObject*) {
  close_cell_editor();
  editor_.move_selected_down();
  show_state();
}

void Tframe_tm::ti_gradExecute(ui::TObject*) {
  close_cell_editor();
  editor_.fill_gradient();
  show_state();
}

void Tframe_tm::tm_sgSelectCell(ui::TObject*, int col, int row, bool&) {
  // The frame's own refills move the grid's selection; only the user's moves select a cell.
  if (showing_state_) return;
  editor_.select_cell(col, row);
  show_state();
}

void Tframe_tm::tm_sgKeyPress(ui::TObject*, char16_t&) {
  editor_.key_press();
}

void Tframe_tm::tm_sgMouseDown(ui::TObject*, ui::TMouseButton button, ui::TShiftState, int x,
                               int y) {
  // Start at −1 so that a point outside every cell reaches editor_ as −1, −1.
  int col = -1;
  int row = -1;
  tm_sg->MouseToCell(x, y, col, row);
  // Only whether the left button was pressed is passed on; editor_ decides what a click on that
  // cell does.
  editor_.mouse_down(button == ui::TMouseButton::mbLeft, col, row);
  show_state();
}

void Tframe_tm::tm_sgDrawCell(ui::TObject*, int col, int row, const ui::TRect& rect,
                              ui::TGridDrawState) {
  ui::TCanvas& canvas = tm_sg->Canvas();
  // The header row and the first column are painted in the fixed colour with bold centred text;
  // header titles come from the host's texts by column, other fixed cells show their own text.
  if (row == 0 || col == 0) {
    const ui::TColor entry_brush = canvas.Brush.Color;
    canvas.Font.Color = ui::clBlack;
    canvas.Font.Style = ui::fsBold;
    canvas.Brush.Color = tm_sg->FixedColor;
    canvas.FillRect(rect);
    ui::TRect text_rect = rect;
    text_rect.top += 2;
    static const char* const kTitles[] = {"tm_sg.col_0", "tm_sg.col_1", "tm_sg.col_2"};
    const ustring text = row != 0 ? tm_sg->Cells(col, row)
                         : col >= 0 && col < 3 && core != nullptr
                             ? kq::text(core->api, kTitles[col])
                             : ustring();
    canvas.DrawText(text_rect, text, ui::TTextAlign::center);
    // Data rows get the canvas's former brush back; the header row keeps the fixed colour.
    if (row != 0) canvas.Brush.Color = entry_brush;
  } else if (col == 2) {
    const ui::TColor entry_brush = canvas.Brush.Color;
    // Colour cells show no text: the whole cell is filled with the colour their text names. Column
    // 1 is left to the grid.
    canvas.Brush.Color = color_of_text(tm_sg->Cells(2, row));
    canvas.FillRect(rect);
    canvas.Brush.Color = entry_brush;
  }
}

void Tframe_tm::pb_clrPaint(ui::TObject*) {
  ui::TCanvas& canvas = pb_clr->Canvas();
  // The box is first filled with the strip panel's own colour, then each block from tm_color_strip
  // is drawn over it in that row's colour.
  canvas.Pen.Color = p_clr->Color;
  canvas.Brush.Color = p_clr->Color;
  canvas.Rectangle(0, 0, pb_clr->Width(), pb_clr->Height());
  for (const tm_strip_block_t& b :
       tm_color_strip(p_clr->Width(), pb_clr->Height(), editor_.row_colors())) {
    canvas.Pen.Color = b.color;
    canvas.Brush.Color = b.color;
    canvas.Rectangle(b.left, b.top, b.right, b.bottom);
  }
}
