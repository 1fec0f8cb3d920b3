/*
 * Shows the rows of a query as a grid of columns, with a cell editor and a list of marked rows.
 * TDBGridColumns owns the TColumn objects, and each column finds its field by name in the grid's
 * data set. TBookmarkList keeps the marked rows sorted by row, with an index of integer keys so
 * lookups stay fast. The grid is a link of its data source, so data-set notifications reset or
 * repaint it. Mouse and key input moves the current record and column, opens or writes the editor
 * and extends the marks. Paint and StateText step the data set's display record through the shown
 * rows and set it back to 0 afterwards.
 */
#include "ui/db_grid.h"

#include <algorithm>
#include <iterator>

#include "rtl/ustring.h"

namespace ui {

using platform::int_to_text;

// ---- Columns ----------------------------------------------------------------------------------

db::TField* TColumn::Field() const {
  // Null when there is no data set, it is closed, or the column has no field name, so a column can
  // exist before its data does.
  db::TFDQuery* ds = grid_.DataSet();
  if (ds == nullptr || !ds->Active() || FieldName.empty()) return nullptr;
  return ds->FindField(FieldName);
}

// A linear search through the grid's list; -1 for a column the grid does not hold.
int TColumn::Index() const {
  for (int i = 0; i < grid_.columns_.Count(); ++i)
    if (grid_.columns_.Items(i) == this) return i;
  return -1;
}

// Out-of-range indexes give null rather than failing.
TColumn* TDBGridColumns::Items(int index) const {
  return index >= 0 && index < Count() ? columns_[index].get() : nullptr;
}

TColumn* TDBGridColumns::Add() {
  columns_.push_back(std::make_unique<TColumn>(grid_));
  grid_.Invalidate();
  return columns_.back().get();
}

// Drops an open editor without writing it, because its column is about to go; selection returns to
// column 0.
void TDBGridColumns::Clear() {
  grid_.end_edit(false);
  columns_.clear();
  grid_.selected_ = 0;
  grid_.Invalidate();
}

// ---- Multi-selection --------------------------------------------------------------------------

namespace {

// Two bookmarks name the same record: by their key values when both have them (they survive a
// refresh), else by the row of the same store.
bool same_record(const db::TBookmark& a, const db::TBookmark& b) {
  // Falls back to row and generation when a has no key or the key lengths differ, for example a
  // keyed mark against an unkeyed bookmark.
  if (!a.key.empty() && a.key.size() == b.key.size()) return a.key == b.key;
  return a.row == b.row && a.generation == b.generation;
}

// The key values of the record the fields read now (the display record while drawing).
std::vector<db::TValue> shown_key(const db::TFDQuery& ds) {
  // KeyFields is split on ';' and empty names are skipped: "ID;;Code" gives two values and ""
  // gives none.
  std::vector<db::TValue> key;
  const platform::ustring& names = ds.KeyFields();
  size_t start = 0;
  while (start <= names.size() && !names.empty()) {
    const size_t semi = names.find(u';', start);
    const platform::ustring name = names.substr(
        start, semi == platform::ustring::npos ? platform::ustring::npos : semi - start);
    if (!name.empty()) key.push_back(ds.FieldByName(name).Value());
    if (semi == platform::ustring::npos) break;
    start = semi + 1;
  }
  return key;
}

}  // namespace

bool TBookmarkList::Contains(const db::TBookmark& bookmark) const {
  for (const db::TBookmark& m : marks_)
    if (same_record(m, bookmark)) return true;
  return false;
}

bool TBookmarkList::ContainsShown() const {
  db::TFDQuery* ds = grid_.DataSet();
  if (ds == nullptr || marks_.empty()) return false;
  // With no display record set, the fields read the current record, so its bookmark can be used
  // directly.
  if (ds->DisplayRecNo() == 0) return Contains(ds->GetBookmark());
  db::TBookmark b;
  b.key = shown_key(*ds);
  // Without key fields the drawn row cannot be matched to a mark, so it shows as unmarked.
  if (b.key.empty()) return false;
  return Contains(b);
}

bool TBookmarkList::CurrentRowSelected() const {
  db::TFDQuery* ds = grid_.DataSet();
  if (ds == nullptr || !ds->Active() || ds->IsEmpty()) return false;
  return Contains(ds->GetBookmark());
}

// Does nothing on a closed or empty data set; selecting an already marked row or unselecting an
// unmarked one only repaints.
void TBookmarkList::SetCurrentRowSelected(bool selected) {
  db::TFDQuery* ds = grid_.DataSet();
  if (ds == nullptr || !ds->Active() || ds->IsEmpty()) return;
  const db::TBookmark b = ds->GetBookmark();
  auto same = [&](const db::TBookmark& m) { return same_record(m, b); };
  const bool has = has_mark(b);
  if (selected && !has) {
    // The list stays in row order: the mark goes after those of lower or equal rows.
    const auto at = std::upper_bound(
        marks_.begin(), marks_.end(), b.row,
        [](uint32_t row, const db::TBookmark& m) { return row < m.row; });
    // Example: marks on rows 2, 5, 5, 9 and a new row 5 go after the second 5 and before 9.
    marks_.insert(at, b);
    index_mark(b);
  } else if (!selected && has) {
    marks_.erase(std::remove_if(marks_.begin(), marks_.end(), same), marks_.end());
    // Rebuilt in full, because the removed marks may have been counted in either integer_keys_ or
    // other_keys_.
    reindex();
  }
  grid_.Invalidate();
}

namespace {

bool one_integer(const std::vector<db::TValue>& key) {
  return key.size() == 1 && key[0].Kind() == db::TValueKind::vkInteger;
}

}  // namespace

// Any mark not keyed by exactly one integer makes the set incomplete, so the search then goes
// through every mark.
bool TBookmarkList::has_mark(const db::TBookmark& bookmark) const {
  // With every mark keyed by one integer, a bookmark keyed by one integer names a marked
  // record exactly when its key is among theirs.
  if (other_keys_ == 0 && one_integer(bookmark.key))
    return integer_keys_.count(bookmark.key[0].IntegerValue()) != 0;
  return std::any_of(marks_.begin(), marks_.end(),
                     [&](const db::TBookmark& m) { return same_record(m, bookmark); });
}

// other_keys_ counts the marks that the integer set cannot answer for.
void TBookmarkList::index_mark(const db::TBookmark& mark) {
  if (one_integer(mark.key))
    integer_keys_.insert(mark.key[0].IntegerValue());
  else
    ++other_keys_;
}

void TBookmarkList::reindex() {
  integer_keys_.clear();
  other_keys_ = 0;
  for (const db::TBookmark& m : marks_) index_mark(m);
}

// Record numbers that give an empty bookmark, repeat an earlier one or are already marked are
// skipped; each remaining record is marked once.
void TBookmarkList::SelectRecords(const std::vector<int>& recnos) {
  db::TFDQuery* ds = grid_.DataSet();
  if (ds == nullptr || !ds->Active() || ds->IsEmpty() || recnos.empty()) return;
  std::vector<db::TBookmark> added;
  added.reserve(recnos.size());
  for (const int recno : recnos) {
    db::TBookmark b = ds->BookmarkAt(recno);
    if (b.Empty() || has_mark(b)) continue;
    // The index answers for the marks added here too; a search through them is needed only
    // where has_mark searched the list.
    const bool searched = other_keys_ > 0 || !one_integer(b.key);
    if (searched && std::any_of(added.begin(), added.end(),
                                [&](const db::TBookmark& m) { return same_record(m, b); }))
      continue;
    // Indexing here lets has_mark see repeats within recnos on the integer path.
    index_mark(b);
    added.push_back(std::move(b));
  }
  // In row order, each after the marks of lower or equal rows, as one insert after another.
  const auto by_row = [](const db::TBookmark& a, const db::TBookmark& b) { return a.row < b.row; };
  // The stable sort keeps the order of equal rows as given.
  std::stable_sort(added.begin(), added.end(), by_row);
  std::vector<db::TBookmark> merged;
  merged.reserve(marks_.size() + added.size());
  // On equal rows std::merge takes the existing mark first, the same place SetCurrentRowSelected's
  // upper_bound would put a new one.
  std::merge(std::make_move_iterator(marks_.begin()), std::make_move_iterator(marks_.end()),
             std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()),
             std::back_inserter(merged), by_row);
  marks_ = std::move(merged);
  grid_.Invalidate();
}

void TBookmarkList::Clear() {
  // An empty list returns early so no paint is asked for.
  if (marks_.empty()) return;
  marks_.clear();
  integer_keys_.clear();
  other_keys_ = 0;
  grid_.Invalidate();
}

// ---- The grid ---------------------------------------------------------------------------------

TDBGrid::TDBGrid(TComponent* owner) : TWinControl(owner) {
  Color = clWindow;
  TitleFont.Style = 0;
  SetBounds(0, 0, 320, 120);
}

TDBGrid::~TDBGrid() {
  // Unlinks from the source so it sends no notifications to a destroyed grid.
  SetDataSource(nullptr);
}

void TDBGrid::SetDataSource(db::TDataSource* source) {
  // Setting the same source again keeps the scroll position.
  if (source_ == source) return;
  if (source_ != nullptr) source_->RemoveLink(this);
  source_ = source;
  if (source_ != nullptr) source_->AddLink(this);
  top_recno_ = 1;
  Invalidate();
}

// Marks and the editor belong to the old data, so both are dropped and the view goes back to the
// first record.
void TDBGrid::ActiveChanged() {
  editing_ = false;
  top_recno_ = 1;
  selected_rows_.Clear();
  UpdateScrollBars();
  Invalidate();
}

void TDBGrid::DataSetChanged() {
  // A move made elsewhere drops an editor that was not written.
  editing_ = false;
  UpdateScrollBars();
  keep_current_in_view();
  Invalidate();
}

void TDBGrid::BoundsChanged() {
  TWinControl::BoundsChanged();
  UpdateScrollBars();
}

// SetScrollBarSpace can resize the client area, which reaches BoundsChanged and this method again;
// the guard makes that inner call return at once.
void TDBGrid::UpdateScrollBars() {
  const reentry_guard running(updating_bars_);
  if (!running) return;
  db::TFDQuery* ds = DataSet();
  const int records = ds != nullptr && ds->Active() ? ds->RecordCount() : 0;
  // Decided on the full Height, so whether the bar shows does not depend on the bar itself. For
  // example, with 40 records and 5 whole rows the bar shows.
  SetScrollBarSpace(records > whole_rows(Height()) ? kScrollBarSize : 0, 0);
}

TControl::scroll_info TDBGrid::ScrollInfo(bool vertical) const {
  db::TFDQuery* ds = DataSet();
  if (!vertical || ds == nullptr || !ds->Active()) return {};
  // Position is zero-based (top record 1 gives 0), and the page is at least 1 so a grid too short
  // for one row still scrolls.
  return {top_recno_ - 1, ds->RecordCount(), std::max(1, whole_rows(ClientHeight()))};
}

void TDBGrid::RecordChanged(db::TField*) {
  Invalidate();
}

void TDBGrid::EditingChanged() {
  Invalidate();
}

void TDBGrid::UpdateData() {
  end_edit(true);
}

// Visible columns to the left add their width plus one grid line each. With widths 64, hidden, 80,
// column 2 starts at the indicator width plus 64 plus the line width.
int TDBGrid::column_left(int index) const {
  TColumn* col = columns_.Items(index);
  if (col == nullptr || !col->Visible) return -1;
  int x = (Options & dgIndicator) ? kIndicatorWidth : 0;
  for (int i = 0; i < index; ++i) {
    TColumn* c = columns_.Items(i);
    if (c->Visible) x += c->Width + kGridLineWidth;
  }
  return x;
}

int TDBGrid::ColumnsWidth() const {
  int x = (Options & dgIndicator) ? kIndicatorWidth : 0;
  for (int i = 0; i < columns_.Count(); ++i)
    if (columns_.Items(i)->Visible) x += columns_.Items(i)->Width + kGridLineWidth;
  return x;
}

// Counts whole rows only: 100 pixels below the titles with a step of 19 gives 5.
int TDBGrid::whole_rows(int height) const {
  const int y0 = (Options & dgTitles) ? TitleHeight + kGridLineWidth : 0;
  return std::max(0, (height - y0) / (RowHeight + kGridLineWidth));
}

// Also counts a partly shown last row: the same 100 pixels give 6.
int TDBGrid::rows_fit() const {
  const int y0 = (Options & dgTitles) ? TitleHeight + kGridLineWidth : 0;
  const int step = RowHeight + kGridLineWidth;
  const int avail = ClientHeight() - y0;
  return avail <= 0 ? 0 : (avail + step - 1) / step;
}

int TDBGrid::VisibleRowCount() const {
  db::TFDQuery* ds = DataSet();
  if (ds == nullptr || !ds->Active()) return 0;
  // Fewer when the records from the top record run out before the rows do.
  return std::max(0, std::min(rows_fit(), ds->RecordCount() - top_recno_ + 1));
}

void TDBGrid::keep_current_in_view() {
  db::TFDQuery* ds = DataSet();
  if (ds == nullptr || !ds->Active() || ds->IsEmpty()) {
    top_recno_ = 1;
    return;
  }
  const int y0 = (Options & dgTitles) ? TitleHeight + kGridLineWidth : 0;
  // At least 1, so a grid shorter than one row still follows the current record.
  const int full = std::max(1, (ClientHeight() - y0) / (RowHeight + kGridLineWidth));
  const int recno = std::max(ds->RecNo(), 1);
  if (recno < top_recno_) top_recno_ = recno;
  // Scrolls so the current record becomes the last whole row: with 5 full rows, top 1 and record
  // 12, top becomes 8.
  if (recno >= top_recno_ + full) top_recno_ = recno - full + 1;
  // Keeps the last page full: with 100 records and 5 rows, top is at most 96.
  top_recno_ = std::clamp(top_recno_, 1, std::max(1, ds->RecordCount() - full + 1));
  if (recno < top_recno_) top_recno_ = recno;
}

TRect TDBGrid::CellRect(int column, int recno) const {
  const int x = column_left(column);
  // An empty rect for a hidden or missing column or a record outside the shown rows.
  if (x < 0 || recno < top_recno_ || recno >= top_recno_ + VisibleRowCount()) return {};
  const int y0 = (Options & dgTitles) ? TitleHeight + kGridLineWidth : 0;
  const int y = y0 + (recno - top_recno_) * (RowHeight + kGridLineWidth);
  if (x >= ClientWidth() || y >= ClientHeight()) return {};
  // The rect excludes the grid line to its right and below.
  return Bounds(x, y, columns_.Items(column)->Width, RowHeight);
}

void TDBGrid::MouseToCell(int x, int y, int& column, int& recno) const {
  column = -1;
  recno = 0;
  if (x < 0 || y < 0 || x >= ClientWidth() || y >= ClientHeight()) return;
  for (int i = 0; i < columns_.Count(); ++i) {
    const int left = column_left(i);
    // A column's span includes its trailing grid line, so a click on the line counts as that
    // column. The indicator and the space past the last column leave column at -1.
    if (left >= 0 && x >= left && x < left + columns_.Items(i)->Width + kGridLineWidth) {
      column = i;
      break;
    }
  }
  const int y0 = (Options & dgTitles) ? TitleHeight + kGridLineWidth : 0;
  // A title click keeps recno 0; so do rows below the last shown record.
  if (y < y0) return;
  const int row = (y - y0) / (RowHeight + kGridLineWidth);
  if (row < VisibleRowCount()) recno = top_recno_ + row;
}

db::TField* TDBGrid::SelectedField() const {
  TColumn* c = columns_.Items(selected_);
  return c != nullptr ? c->Field() : nullptr;
}

void TDBGrid::SetSelectedIndex(int index) {
  if (columns_.Count() == 0) {
    selected_ = 0;
    return;
  }
  // Out-of-range indexes are clamped. The editor is written and OnColExit fires before the change,
  // and OnColEnter after the repaint request.
  index = std::clamp(index, 0, columns_.Count() - 1);
  if (index == selected_) return;
  end_edit(true);
  if (OnColExit) OnColExit(this);
  selected_ = index;
  Invalidate();
  if (OnColEnter) OnColEnter(this);
}

// Returns from unchanged when no visible column lies in that direction. A start of -1 or Count
// finds the first or the last visible column.
int TDBGrid::next_visible(int from, int step) const {
  for (int i = from + step; i >= 0 && i < columns_.Count(); i += step)
    if (columns_.Items(i)->Visible) return i;
  return from;
}

// Needs the dgEditing option, a visible and writable column, and an existing writable field.
bool TDBGrid::column_writable(int index) const {
  if (!(Options & dgEditing)) return false;
  TColumn* c = columns_.Items(index);
  if (c == nullptr || !c->Visible || c->ReadOnly) return false;
  db::TField* f = c->Field();
  return f != nullptr && f->Exists() && !f->ReadOnly();
}

void TDBGrid::SetEditorMode(bool on) {
  if (!on) {
    end_edit(true);
    return;
  }
  // column_writable guarantees a data set and a field for the lines below.
  if (editing_ || !column_writable(selected_)) return;
  db::TFDQuery* ds = DataSet();
  // A data set that refuses to go into edit keeps the editor closed.
  if (ds->State() == db::TDataSetState::dsBrowse && !ds->Edit().ok) return;
  editing_ = true;
  editor_text_ = SelectedField()->AsString();
  Invalidate();
}

void TDBGrid::end_edit(bool write) {
  if (!editing_) return;
  // Cleared before writing, so a notification raised by the write does not see an editor still
  // open.
  editing_ = false;
  Invalidate();
  if (!write) return;
  db::TField* f = SelectedField();
  db::TFDQuery* ds = DataSet();
  // Unchanged text does not put the data set into edit.
  if (f == nullptr || ds == nullptr || f->AsString() == editor_text_) return;
  if (ds->State() == db::TDataSetState::dsBrowse && !ds->Edit().ok) return;
  f->SetAsString(editor_text_);
}

// Example: starting on record 5, Shift+Down anchors 5, marks it, moves to 6 and marks 6. Shift+Up
// then finds 6 on the anchor's far side, unmarks 6 and moves back to 5.
void TDBGrid::extend_selection(int direction) {
  // As the class library's grid: the first shifted move marks the row it leaves as the anchor;
  // a move away from the anchor marks the row it reaches, a move back towards it unmarks the row
  // it leaves.
  db::TFDQuery* ds = DataSet();
  const int here = ds->RecNo();
  bool mark_after = false;
  if (!selecting_ || selected_rows_.Count() == 0) {
    anchor_recno_ = here;
    selected_rows_.SetCurrentRowSelected(true);
    selecting_ = true;
    mark_after = true;
  } else {
    const int side = here < anchor_recno_ ? -1 : here > anchor_recno_ ? 1 : 0;
    // A move away from the anchor, or off the anchor row itself, marks the row it reaches.
    mark_after = side != -direction;
    if (!mark_after) selected_rows_.SetCurrentRowSelected(false);
  }
  move_to_record(here + direction);
  if (mark_after) selected_rows_.SetCurrentRowSelected(true);
  Invalidate();
}

void TDBGrid::move_to_record(int recno) {
  db::TFDQuery* ds = DataSet();
  if (ds == nullptr || !ds->Active() || ds->IsEmpty()) return;
  // Out-of-range targets are clamped: 0 becomes 1, and anything past the end becomes the last
  // record.
  recno = std::clamp(recno, 1, ds->RecordCount());
  end_edit(true);
  if (recno != ds->RecNo()) ds->SetRecNo(recno);
  keep_current_in_view();
  Invalidate();
}

void TDBGrid::DoExit() {
  // Losing focus writes the editor before the focus events run.
  end_edit(true);
  TWinControl::DoExit();
}

void TDBGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == TMouseButton::mbLeft && !Focused()) SetFocus();
  // -2 means no left press is pending; -1 is a press outside any column.
  down_column_ = -2;
  down_recno_ = 0;
  // A click ends a Shift+arrow run, so the next one sets a new anchor.
  selecting_ = false;
  if (button == TMouseButton::mbLeft) {
    int column = -1, recno = 0;
    MouseToCell(x, y, column, recno);
    down_column_ = column;
    down_recno_ = recno;
    if (recno > 0) {
      move_to_record(recno);
      if (Options & dgMultiSelect) {
        // Ctrl toggles the clicked row, Shift keeps the marks, and a plain click clears them.
        if (shift & ssCtrl)
          selected_rows_.SetCurrentRowSelected(!selected_rows_.CurrentRowSelected());
        else if (!(shift & ssShift))
          selected_rows_.Clear();
      }
      if (column >= 0) SetSelectedIndex(column);
    }
  }
  TControl::MouseDown(button, shift, x, y);
}

void TDBGrid::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  // A cell or title click needs the press and release on the same cell; presses on the indicator
  // or with other buttons are skipped.
  if (button == TMouseButton::mbLeft && down_column_ >= 0) {
    int column = -1, recno = 0;
    MouseToCell(x, y, column, recno);
    if (column == down_column_ && recno == down_recno_) {
      if (recno > 0 && OnCellClick) OnCellClick(columns_.Items(column));
      if (recno == 0 && (Options & dgTitleClick) && OnTitleClick)
        OnTitleClick(columns_.Items(column));
    }
  }
  down_column_ = -2;
  TControl::MouseUp(button, shift, x, y);
}

void TDBGrid::KeyDown(uint16_t& key, TShiftState shift) {
  // The handlers run first and can cancel the key by setting it to 0.
  TWinControl::KeyDown(key, shift);
  if (key == 0) return;
  using namespace winsys;
  db::TFDQuery* ds = DataSet();
  const bool rows = ds != nullptr && ds->Active() && !ds->IsEmpty();
  switch (key) {
    case VK_ESCAPE:
      if (editing_)
        end_edit(false);
      else if (ds != nullptr && ds->State() != db::TDataSetState::dsBrowse)
        ds->Cancel();
      break;
    case VK_UP:
    case VK_DOWN:
      if (!rows) break;
      if ((Options & dgMultiSelect) && (shift & ssShift))
        extend_selection(key == VK_UP ? -1 : 1);
      else {
        selecting_ = false;
        move_to_record(ds->RecNo() + (key == VK_UP ? -1 : 1));
      }
      break;
    case VK_PRIOR:
      // Pages by one row less than fits, at least 1: with 6 rows fitting it moves 5 records.
      if (rows) move_to_record(ds->RecNo() - std::max(rows_fit() - 1, 1));
      break;
    case VK_NEXT:
      if (rows) move_to_record(ds->RecNo() + std::max(rows_fit() - 1, 1));
      break;
    case VK_LEFT:
      // Left and Right are left alone while editing, and the key is not consumed.
      if (editing_) return;
      SetSelectedIndex(next_visible(selected_, -1));
      break;
    case VK_RIGHT:
      if (editing_) return;
      SetSelectedIndex(next_visible(selected_, 1));
      break;
    case VK_HOME:
      if (editing_) return;
      if ((shift & ssCtrl) && rows)
        move_to_record(1);
      else
        SetSelectedIndex(next_visible(-1, 1));
      break;
    case VK_END:
      if (editing_) return;
      if ((shift & ssCtrl) && rows)
        move_to_record(ds->RecordCount());
      else
        SetSelectedIndex(next_visible(columns_.Count(), -1));
      break;
    case VK_TAB:
      // Without dgTabs the key stays unconsumed.
      if (!(Options & dgTabs)) return;
      end_edit(true);
      SetSelectedIndex(next_visible(selected_, (shift & ssShift) ? -1 : 1));
      break;
    case VK_F2:
      SetEditorMode(true);
      break;
    default:
      return;
  }
  // Only the keys handled above are consumed; the cases that return keep the key.
  key = 0;
}

void TDBGrid::KeyPress(char16_t& key) {
  // Enter writes the editor's text before the handlers see it, so a handler may post the row.
  if (key == u'\r' && editing_) end_edit(true);
  TWinControl::KeyPress(key);
  if (key == 0 || key == u'\r' || key == 0x1B || key == u'\t') return;
  if (!editing_) {
    // The first printable key opens the editor with that character alone, replacing the field's
    // text.
    if (key < 0x20 || !column_writable(selected_)) return;
    db::TFDQuery* ds = DataSet();
    if (ds->State() == db::TDataSetState::dsBrowse && !ds->Edit().ok) return;
    editing_ = true;
    editor_text_ = std::u16string(1, key);
    Invalidate();
    return;
  }
  if (key == u'\b') {
    if (!editor_text_.empty()) editor_text_.pop_back();
  } else if (key >= 0x20) {
    editor_text_ += key;
  }
  Invalidate();
}

void TDBGrid::draw_cell(TCanvas& canvas, int index, int recno, const TRect& rect,
                        bool current_row) {
  TColumn* column = columns_.Items(index);
  TGridDrawState state = 0;
  const bool current = current_row && index == selected_;
  if (current) state |= gdFocused;
  db::TFDQuery* ds = DataSet();
  // The mark is looked up for the display record that Paint set.
  const bool marked = (Options & dgMultiSelect) && ds != nullptr && selected_rows_.ContainsShown();
  if (marked || (current && Focused())) state |= gdSelected;
  if (current_row && (Options & dgRowSelect)) state |= gdRowSelected;
  canvas.Font = Font;
  canvas.Pen = TPen{};
  canvas.Brush = TBrush{Color, TBrushStyle::bsSolid};
  // The cell being edited keeps the normal colours.
  if ((state & gdSelected) && !(current && editing_)) {
    canvas.Brush.Color = clHighlight;
    canvas.Font.Color = clHighlightText;
  }
  if (DefaultDrawing) {
    std::u16string text;
    if (current && editing_) {
      text = editor_text_;
    } else if (db::TField* f = column->Field()) {
      text = f->AsString();
    }
    canvas.TextRect(rect, rect.left + 2, rect.top + 2, text);
  }
  (void)recno;
  // OnDrawColumnCell runs after the default text, so it can draw over it.
  if (OnDrawColumnCell) OnDrawColumnCell(this, rect, index, column, state);
}

void TDBGrid::Paint(TCanvas& canvas) {
  // Runs first so ClientHeight below reflects the bar.
  UpdateScrollBars();
  cells_drawn_ = 0;
  canvas.Brush.Color = Color;
  canvas.FillRect(ClientRect());
  const int step = RowHeight + kGridLineWidth;
  int y = 0;
  // Grid lines go on the right and bottom edges of each cell; the +1 closes the corner where they
  // meet.
  auto line_after = [&](const TRect& r, TColor color) {
    canvas.Pen = TPen{color, 1, TPenStyle::psSolid};
    if (Options & dgColLines) {
      canvas.MoveTo(r.right, r.top);
      canvas.LineTo(r.right, r.bottom + 1);
    }
    if (Options & dgRowLines) {
      canvas.MoveTo(r.left, r.bottom);
      canvas.LineTo(r.right + 1, r.bottom);
    }
  };
  if (Options & dgTitles) {
    if (Options & dgIndicator) {
      canvas.Brush.Color = FixedColor;
      canvas.FillRect(Bounds(0, 0, kIndicatorWidth - kGridLineWidth, TitleHeight));
    }
    for (int i = 0; i < columns_.Count(); ++i) {
      const int x = column_left(i);
      if (x < 0 || x >= ClientWidth()) continue;
      TColumn* c = columns_.Items(i);
      const TRect r = Bounds(x, 0, c->Width, TitleHeight);
      canvas.Brush.Color = FixedColor;
      canvas.Font = TitleFont;
      canvas.FillRect(r);
      const TTextAlign align = c->Title.Alignment == TAlignment::taCenter ? TTextAlign::center
                               : c->Title.Alignment == TAlignment::taRightJustify
                                   ? TTextAlign::right
                                   : TTextAlign::left;
      canvas.DrawText({r.left + 2, r.top + 2, r.right - 2, r.bottom}, c->Title.Caption, align);
      line_after(r, clGray);
    }
    y = TitleHeight + kGridLineWidth;
  }
  db::TFDQuery* ds = DataSet();
  if (ds == nullptr || !ds->Active()) return;
  const int current = ds->RecNo();
  const int shown = VisibleRowCount();
  for (int k = 0; k < shown; ++k, y += step) {
    const int recno = top_recno_ + k;
    const bool current_row = recno == current;
    // The drawn record becomes the one the fields read (an edit in progress shows on its own).
    ds->SetDisplayRecNo(recno);
    if (Options & dgIndicator) {
      const TRect ind = Bounds(0, y, kIndicatorWidth - kGridLineWidth, RowHeight);
      canvas.Brush.Color = FixedColor;
      canvas.Pen = TPen{};
      canvas.FillRect(ind);
      if (current_row) {
        canvas.Pen.Color = clBlack;
        const int cy = y + RowHeight / 2;
        // Four vertical strokes, each two pixels shorter, form a right-pointing triangle on the
        // current row.
        for (int i = 0; i < 4; ++i) {
          canvas.MoveTo(3 + i, cy - 3 + i);
          canvas.LineTo(3 + i, cy + 4 - i);
        }
      }
      line_after(ind, clGray);
    }
    for (int i = 0; i < columns_.Count(); ++i) {
      const int x = column_left(i);
      if (x < 0 || x >= ClientWidth()) continue;
      const TRect r = Bounds(x, y, columns_.Items(i)->Width, RowHeight);
      draw_cell(canvas, i, recno, r, current_row);
      ++cells_drawn_;
      line_after(r, clSilver);
    }
  }
  // Sets the display record back to 0 so the fields read the current record again.
  ds->SetDisplayRecNo(0);
}

void TDBGrid::StateText(std::u16string& out) {
  db::TFDQuery* ds = DataSet();
  const bool active = ds != nullptr && ds->Active();
  out += u"record: " + int_to_text(active ? ds->RecNo() : 0) + u" / " +
         int_to_text(active ? ds->RecordCount() : 0) + u"\n";
  out += u"selected index: " + int_to_text(selected_) + u"\ntop record: " +
         int_to_text(top_recno_) + u"\nmarked: " + int_to_text(selected_rows_.Count()) + u"\n";
  if (editing_) out += u"editor: " + editor_text_ + u"\n";
  for (int i = 0; i < columns_.Count(); ++i) {
    TColumn* c = columns_.Items(i);
    // One line per column, for example "column 0: ID width 64 hidden".
    out += u"column " + int_to_text(i) + u": " + c->FieldName + u" width " + int_to_text(c->Width);
    if (!c->Visible) out += u" hidden";
    if (c->ReadOnly) out += u" read-only";
    out += u"\n";
  }
  if (active) {
    const int shown = VisibleRowCount();
    for (int k = 0; k < shown; ++k) {
      const int recno = top_recno_ + k;
      ds->SetDisplayRecNo(recno);
      out += u"cells " + int_to_text(recno) + u":";
      bool first = true;
      for (int i = 0; i < columns_.Count(); ++i) {
        TColumn* c = columns_.Items(i);
        if (!c->Visible) continue;
        db::TField* f = c->Field();
        // Hidden columns are skipped, giving lines such as "cells 3: 7 | Smith".
        out += (first ? u" " : u" | ") + (f != nullptr ? f->AsString() : std::u16string());
        first = false;
      }
      out += u"\n";
    }
    ds->SetDisplayRecNo(0);
  }
  TWinControl::StateText(out);
}

}  // namespace ui
