/*
 * Holds the template editor's logic: the enable rule, colour helpers, the strip and column layout,
 * and tm_editor_t, which mirrors one template of the core in a status grid. Every status edit goes
 * through the core and is reported to the owner window with SendMessageW, with the template index
 * as wParam. The message comes before the core change for rename, delete, colour and gradient, and
 * after it for add and moves. select_row rebuilds the grid after each edit, fill_cells fills the
 * texts on first read, and each user action first commits a pending name.
 */
#include "windows/tm_editor.h"

#include <cmath>

#include "host/host_functions.h"
#include "kq_core/report.h"
#include "rtl/process.h"
#include "rtl/ustring.h"
#include "windows/tm_messages.h"

using platform::ustring;

tm_actions_t tm_enabled_actions(bool admin_mode, int32_t status_count, int32_t row) {
  tm_actions_t a;
  a.tm_del = a.ti_add = a.ti_grad = admin_mode;
  a.ti_rmv = admin_mode && status_count >= 1;
  a.ti_up = admin_mode && row > 1;
  // Example: admin with 3 statuses and row 3 enables up (3 > 1) but not down (3 < 3 fails); row 0
  // disables both moves.
  a.ti_down = admin_mode && row >= 1 && row < status_count;
  return a;
}

int32_t new_status_color() {
  const int32_t r = platform::random_number() & 0xFF;
  const int32_t g = platform::random_number() & 0xFF;
  const int32_t b = platform::random_number() & 0xFF;
  // Each channel keeps its low 8 bits, so the result lies in 0..0xFFFFFF.
  return r + g * 256 + b * 65536;
}

int32_t color_of_text(platform::ustring_view text) {
  return platform::text_to_int_or(text, 0);
}

std::vector<tm_strip_block_t> tm_color_strip(int width, int height,
                                             const std::vector<int32_t>& colors) {
  std::vector<tm_strip_block_t> blocks;
  const int n = static_cast<int>(colors.size());
  if (n < 1) return blocks;
  // Example: width 100 with three colours gives w = 33, so the blocks are 67..100 for colours[2],
  // 34..67 for colours[1] and 1..34 for colours[0]; column 0 keeps the background.
  const int w = static_cast<int>(std::trunc(static_cast<float>(width) / static_cast<float>(n)));
  int x = 0;
  for (int k = n; k >= 1; --k, x -= w)
    blocks.push_back({width + x - w, 0, width + x, height, colors[static_cast<size_t>(k - 1)]});
  return blocks;
}

std::array<int, 3> tm_column_widths(int grid_width) {
  // Takes 4 off the width and splits the rest 10/70/20 percent, truncating each share: width 204
  // gives 20, 140 and 40.
  const double unit = (grid_width - 4) / 100.0;
  return {static_cast<int>(std::trunc(10 * unit)), static_cast<int>(std::trunc(70 * unit)),
          static_cast<int>(std::trunc(20 * unit))};
}

void tm_editor_t::init(winsys::HWND owner_window, kq_core_t* core, int32_t template_index) {
  owner_window_ = owner_window;
  core_ = core;
  template_index_ = template_index;
  // select_row(1) sizes the grid, selects the first status (none for an empty template) and
  // computes the enable table.
  select_row(1);
  apply_enable_table();
}

template_t* tm_editor_t::tmpl() const {
  // The template is looked up by index on every call, so a shift from decrement_index applies at
  // once.
  return core_ == nullptr ? nullptr : core_->template_at(template_index_);
}

int32_t tm_editor_t::status_count() const {
  const template_t* t = tmpl();
  return t == nullptr ? 0 : static_cast<int32_t>(t->statuses.size());
}

const ustring& tm_editor_t::cell(int32_t c, int32_t r) const {
  static const ustring empty;
  // Cells out of range all read as one shared empty text; in-range reads fill the rows first if
  // needed.
  if (c < 0 || c > 2 || r < 0 || r >= row_count()) return empty;
  fill_cells();
  return cells_[static_cast<size_t>(r)][static_cast<size_t>(c)];
}

std::vector<int32_t> tm_editor_t::row_colors() const {
  std::vector<int32_t> colors;
  // Starts at row 1 to skip the header; a colour text that is no number counts as 0.
  for (int32_t r = 1; r < row_count(); ++r) colors.push_back(color_of_text(cell(2, r)));
  return colors;
}

void tm_editor_t::fill_cells() const {
  if (cells_filled_) return;
  cells_filled_ = true;
  // Row 0, the header, stays empty.
  // Every status edit selects a row again, so the template still has the statuses it had then.
  const template_t* t = tmpl();
  const int32_t n = t == nullptr ? 0 : static_cast<int32_t>(t->statuses.size());
  cells_.resize(static_cast<size_t>(rows_));
  // Fills only the rows that both the grid and the template have; any other row stays empty.
  for (int32_t k = 1; k < rows_ && k <= n; ++k) {
    const status_t& s = t->statuses[static_cast<size_t>(k - 1)];
    cells_[static_cast<size_t>(k)] = {platform::int_to_text(k), s.name,
                                      platform::int_to_text(s.color)};
  }
}

void tm_editor_t::apply_enable_table() {
  // Without a core, every action is disabled.
  actions_ = tm_enabled_actions(core_ != nullptr && core_->admin_mode != 0, status_count(), row_);
}

void tm_editor_t::set_rec(int32_t selected, int32_t count) {
  rec_text_ = platform::int_to_text(selected) + u" / " + platform::int_to_text(count);
}

void tm_editor_t::send(winsys::UINT message, int32_t lparam) {
  winsys::SendMessageW(owner_window_, message,
                       static_cast<winsys::WPARAM>(static_cast<intptr_t>(template_index_)),
                       static_cast<winsys::LPARAM>(lparam));
}

void tm_editor_t::clear_grid() {
  // A grid already down to its header row returns early and keeps its selection fields as they
  // are.
  if (row_count() == 1) return;
  rows_ = 1;
  cells_.clear();
  cells_filled_ = false;
  row_ = 0;
  column_ = 0;
  selected_row_ = 0;
  editing_ = false;
  row_select_ = true;
  // Only the move actions are cleared here; the others change only when apply_enable_table runs.
  actions_.ti_up = false;
  actions_.ti_down = false;
}

void tm_editor_t::select_row(int32_t r) {
  clear_grid();
  const int32_t n = status_count();
  if (n == 0) {
    // An empty template selects nothing, so no action can name a status it does not have.
    row_ = 0;
    selected_row_ = 0;
    set_rec(0, 0);
    apply_enable_table();
    return;
  }
  // One grid row per status plus the header; the texts are written again on the next read.
  rows_ = n + 1;
  cells_filled_ = false;
  // A row that is no status selects the first one.
  const int32_t selected = r >= 1 && r <= n ? r : 1;
  selected_column_ = 1;
  selected_row_ = selected;
  row_ = selected;
  set_rec(selected, n);
  apply_enable_table();
}

bool tm_editor_t::delete_status_at(int32_t status_index) {
  if (core_ == nullptr || !core_->delete_status(template_index_, status_index)) return false;
  // The status now at that place, or the one above when the last went.
  select_row(status_index < status_count() ? status_index + 1 : status_index);
  return true;
}

bool tm_editor_t::insert_status_at(int32_t status_index, const status_t& status) {
  if (core_ == nullptr || !core_->insert_status(template_index_, status_index, status))
    return false;
  select_row(status_index + 1);
  return true;
}

bool tm_editor_t::move_status_down_at(int32_t status_index) {
  if (core_ == nullptr || !core_->move_status_down(template_index_, status_index)) return false;
  select_row(status_index + 2);
  return true;
}

bool tm_editor_t::move_status_up_at(int32_t status_index) {
  if (core_ == nullptr || !core_->move_status_up(template_index_, status_index)) return false;
  select_row(status_index);
  return true;
}

void tm_editor_t::close_editor() {
  editing_ = false;
  row_select_ = true;
}

void tm_editor_t::commit_pending_edit() {
  close_editor();
  // A name is pending only when the name column is current, a key has been pressed since the last
  // commit, and the row is a status.
  if (column_ != 1 || name_committed_ || row_ < 1 || row_ > status_count()) return;
  // Without admin mode the grid edits nothing: keys that reached it leave no step.
  if (core_->admin_mode == 0) {
    name_committed_ = true;
    return;
  }
  const ustring name = cell(1, row_);
  // Sent while the core still holds the old name; the rename follows.
  send(WM_TM_STATUS_CHANGE, row_ - 1);
  core_->rename_status(template_index_, row_ - 1, name);
  name_committed_ = true;
}

void tm_editor_t::add_status() {
  commit_pending_edit();
  if (tmpl() == nullptr) return;
  // At kMaxTemplateStatuses statuses, nothing is added.
  if (status_count() < kMaxTemplateStatuses) {
    const status_t status{new_status_color(), kq::text(core_->api, "ti_tpl_n.caption")};
    const int32_t count = core_->add_status(template_index_, status);
    // The returned count is also the 1-based row of the appended status.
    select_row(count);
    send(WM_TM_STATUS_ADDED, count - 1);
  } else {
    kq::report(core_->api, "trelvane.info", "tm_ti.maxreached", {}, kq::kBoxInfo);
  }
  apply_enable_table();
}

void tm_editor_t::delete_selected_status() {
  commit_pending_edit();
  const int32_t n = status_count();
  if (row_ < 1 || row_ > n) return;
  send(WM_TM_STATUS_DELETE, row_ - 1);
  if (!core_->delete_status(template_index_, row_ - 1)) return;
  // Deleting the last of several statuses selects the one above; otherwise the row now in that
  // place is selected. Example: with 3 statuses, deleting row 3 selects row 2.
  select_row(row_ == n && row_ != 1 ? row_ - 1 : row_);
}

void tm_editor_t::move_selected_up() {
  commit_pending_edit();
  if (core_ == nullptr || !core_->move_status_up(template_index_, row_ - 1)) return;
  // row_ - 1 is the status moved; row_ - 2 is its new 0-based place.
  send(WM_TM_STATUS_MOVED_UP, row_ - 2);
  select_row(row_ - 1);
}

void tm_editor_t::move_selected_down() {
  commit_pending_edit();
  if (core_ == nullptr || !core_->move_status_down(template_index_, row_ - 1)) return;
  // row_ is the new 0-based place of the status that was at row_ - 1.
  send(WM_TM_STATUS_MOVED_DOWN, row_);
  select_row(row_ + 1);
}

void tm_editor_t::fill_gradient() {
  commit_pending_edit();
  if (tmpl() == nullptr) return;
  // One change message per status is sent before the core recolours them all.
  for (int32_t i = 0, n = status_count(); i < n; ++i) send(WM_TM_STATUS_CHANGE, i);
  core_->fill_color_gradient(template_index_);
  // Selecting the same row again refills the grid with the new colours.
  select_row(row_);
}

void tm_editor_t::delete_template(bool expanded) {
  send(WM_TM_TEMPLATE_DELETE, expanded ? 1 : 0);
}

void tm_editor_t::rename_template(const ustring& name) {
  if (tmpl() == nullptr) return;
  send(WM_TM_TEMPLATE_RENAME, 0);
  core_->rename_template(template_index_, name);
}

void tm_editor_t::select_cell(int32_t c, int32_t r) {
  // A typed name is committed before the grid moves, so it goes to the row it was typed in.
  if (column_ == 1 && !name_committed_) commit_pending_edit();
  column_ = c;
  row_ = r;
  // Only the move actions follow the new row; the others keep their last values.
  const tm_actions_t table =
      tm_enabled_actions(core_ != nullptr && core_->admin_mode != 0, status_count(), row_);
  actions_.ti_up = table.ti_up;
  actions_.ti_down = table.ti_down;
  selected_column_ = 1;
  selected_row_ = r;
  // The counter shows r against the status count, e.g. "2 / 5".
  set_rec(r, row_count() - 1);
}

void tm_editor_t::mouse_down(bool left_button, int32_t c, int32_t r) {
  close_editor();
  if (!left_button || core_ == nullptr || core_->admin_mode == 0) return;
  // The header row and cells outside the grid open nothing.
  if (r < 1 || r >= row_count() || c < 0 || c > 2) return;
  if (c == 1) {
    row_select_ = false;
    editing_ = true;
  } else if (c == 2) {
    pick_color(r);
  }
}

void tm_editor_t::pick_color(int32_t r) {
  int32_t color = color_of_text(cell(2, r));
  // A cancelled or absent dialog sends nothing and leaves both the grid and the core unchanged.
  if (!color_dialog || !color_dialog(color)) return;
  send(WM_TM_STATUS_CHANGE, r - 1);
  fill_cells();
  ustring& text = cells_[static_cast<size_t>(r)][2];
  // The cell text is rewritten first; the core then receives the value read back from it.
  text = platform::int_to_text(color);
  core_->set_status_color(template_index_, r - 1, color_of_text(text));
}

void tm_editor_t::key_press() {
  // Marks a name edit as pending for commit_pending_edit.
  name_committed_ = false;
}

void tm_editor_t::edit_text(int32_t c, int32_t r, const ustring& text) {
  // Only name cells of status rows accept text; other edits are dropped.
  if (c != 1 || r < 1 || r >= row_count()) return;
  fill_cells();
  cells_[static_cast<size_t>(r)][1] = text;
}
