// tm_editor_t: what a template editor frame does with its template apart from drawing: the status
// grid's texts and selection, the pending status-name edit, the enable rule of the frame's
// actions, and every status edit together with the message that reports it to the templates
// window (see windows/tm_messages.h). The frame Tframe_tm owns one editor, shows the editor's
// state in its widgets and hands its widget events to it.
//
// The editor names its template by its index in the core's list, reads it through
// kq_core_t::template_at at every use and changes it only through the core's operations. It
// holds non-owning pointers only. Thread: the host's UI thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "kq_core/kq_core.h"
#include "winsys/winsys.h"

// A template holds at most this many statuses when they are added in the editor.
inline constexpr int32_t kMaxTemplateStatuses = 20;

// Which of the frame's actions are enabled; the expand and collapse actions always are.
struct tm_actions_t {
  bool tm_del = false;
  bool ti_add = false;
  bool ti_rmv = false;
  bool ti_up = false;
  bool ti_down = false;
  bool ti_grad = false;
  friend bool operator==(const tm_actions_t&, const tm_actions_t&) = default;
};

// The enable rule: editing needs admin mode; removal a status; moving up a selected status
// below the first, moving down one above the last. `row` is the 1-based selected status, 0 for
// none.
tm_actions_t tm_enabled_actions(bool admin_mode, int32_t status_count, int32_t row);

// The colour of a new status: r + g * 256 + b * 65536, r, g and b being the low eight bits of
// three successive numbers of platform::random_number, in this order.
int32_t new_status_color();

// A colour cell's text read as a decimal number; 0 when it is not one (or does not fit 32 bits).
int32_t color_of_text(platform::ustring_view text);

// One block of the colour strip: a rectangle (right and bottom exclusive) and its colour.
struct tm_strip_block_t {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int32_t color = 0;
  friend bool operator==(const tm_strip_block_t&, const tm_strip_block_t&) = default;
};

// The blocks of the colour strip for a paint box of width x height, one per status colour, laid
// right to left with the last status at the right edge; each is trunc(width / n) wide (computed
// in single precision), and what is left over at the left keeps the background. In drawing
// order: the last status first.
std::vector<tm_strip_block_t> tm_color_strip(int width, int height,
                                             const std::vector<int32_t>& colors);

// The widths of the grid's three columns (number, name, colour) for a grid of the given width.
std::array<int, 3> tm_column_widths(int grid_width);

class tm_editor_t {
 public:
  // Asks the user for a colour, starting from the given one; true with the chosen colour on OK.
  using color_dialog_t = std::function<bool(int32_t& color)>;

  // The grid has the header row only; no status is selected and no name edit is pending.
  tm_editor_t() = default;

  // Binds the editor to the window that receives its messages, the core and the template, fills
  // the grid and selects the first status.
  void init(winsys::HWND owner_window, kq_core_t* core, int32_t template_index);
  // The window calls it on every frame behind a deleted template.
  void decrement_index() { --template_index_; }

  // Refills the grid from the template and selects row r (the status r - 1); a row that is no
  // status selects the first one, and an empty template selects none (row 0, "0 / 0").
  void select_row(int32_t r);
  // Empties the grid down to its header row and forgets the selection.
  void clear_grid();

  // Status edits for undo and redo: the core operation, then the status it concerns is selected
  // (after a deletion the one now in its place, or the one above when the last went). They send
  // no message. False when the core refused and nothing changed.
  bool delete_status_at(int32_t status_index);
  bool insert_status_at(int32_t status_index, const status_t& status);
  bool move_status_down_at(int32_t status_index);
  bool move_status_up_at(int32_t status_index);

  // The user's actions. Each first closes the in-place editor and commits a pending name.
  // Appends a status with the default name and a new colour; at the limit it shows the
  // "tm_ti.maxreached" box instead and sends nothing.
  void add_status();
  // Removes the selected status (nothing without one).
  void delete_selected_status();
  void move_selected_up();
  void move_selected_down();
  // Spreads the colours from the first status's to the last one's, one undo step per status.
  void fill_gradient();
  // Asks the window to delete the template; nothing of the frame may be used afterwards.
  void delete_template(bool expanded);
  // The template name edit changed (every key).
  void rename_template(const platform::ustring& name);

  // Grid events. select_cell: the grid moves to cell (c, r). mouse_down: after the grid has
  // moved; a left click in admin mode opens the name editor (column 1) or the colour dialog
  // (column 2) of a status row. key_press: a key reached the grid or its editor. edit_text: the
  // in-place editor changed the text of cell (c, r); only name cells of status rows take it.
  void select_cell(int32_t c, int32_t r);
  void mouse_down(bool left_button, int32_t c, int32_t r);
  void key_press();
  void edit_text(int32_t c, int32_t r, const platform::ustring& text);
  // Closes the in-place editor and hands a pending status name to the core: one
  // WM_TM_STATUS_CHANGE, then the rename. Nothing unless a name edit of a status is pending.
  void commit_pending_edit();

  // The state the frame shows.
  int32_t template_index() const { return template_index_; }
  int32_t row() const { return row_; }
  int32_t column() const { return column_; }
  bool name_committed() const { return name_committed_; }
  int32_t row_count() const { return rows_; }
  // The text of a cell; the header row's cells are empty (the frame draws the titles).
  const platform::ustring& cell(int32_t c, int32_t r) const;
  // The grid's selected cell (column, row); row 0 while there is no status row.
  int32_t selected_column() const { return selected_column_; }
  int32_t selected_row() const { return selected_row_; }
  bool editing() const { return editing_; }
  bool row_select() const { return row_select_; }
  const platform::ustring& rec_text() const { return rec_text_; }
  const tm_actions_t& actions() const { return actions_; }
  // The colours of the status rows as the grid shows them, for the colour strip.
  std::vector<int32_t> row_colors() const;
  // The template, or null when the index names none.
  template_t* tmpl() const;

  // Runs the colour dialog; set by the frame. Without one the dialog counts as cancelled.
  color_dialog_t color_dialog;

 private:
  int32_t status_count() const;
  void apply_enable_table();
  void send(winsys::UINT message, int32_t lparam);
  void set_rec(int32_t selected, int32_t count);
  void close_editor();
  void pick_color(int32_t r);
  // Writes the status rows' texts, read from the template, the first time they are asked for
  // after select_row: a folded frame that is never drawn or opened does not need them, and an
  // import builds thousands of those.
  void fill_cells() const;

  winsys::HWND owner_window_ = nullptr;
  kq_core_t* core_ = nullptr;
  int32_t template_index_ = 0;
  int32_t row_ = 0;
  int32_t column_ = 0;
  bool name_committed_ = true;

  int32_t rows_ = 1;  // the header row and one row per status
  // Row 0 is the header; the rows are written by fill_cells while cells_filled_ is false.
  mutable std::vector<std::array<platform::ustring, 3>> cells_;
  mutable bool cells_filled_ = false;
  int32_t selected_column_ = 1;
  int32_t selected_row_ = 0;
  bool editing_ = false;
  bool row_select_ = true;
  platform::ustring rec_text_ = u"0 / 0";
  tm_actions_t actions_;
};
