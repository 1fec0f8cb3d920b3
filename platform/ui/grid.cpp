/*
 * Grid behaviour shared by grids, plus a grid of strings. TCustomGrid keeps per-column widths and
 * per-row heights (a negative one hides the line) and fixed leading rows and columns that never
 * scroll. It also keeps the first scrolled row and column in view, the current cell, a selection
 * with its anchor, and an in-place editor's text. Counts, sizes and the client area feed
 * max_top_row and max_left_col, and every scroll setter clamps to them. Geometry, hit testing and
 * painting walk the fixed lines first, then the scrolled ones from top_row_ and left_col_.
 * TStringGrid stores one string per cell, row by row, and reshapes that store through the
 * SizeChanged hook.
 */
#include "ui/grid.h"

#include <algorithm>

#include "rtl/ustring.h"

namespace ui {

using platform::int_to_text;

TCustomGrid::TCustomGrid(TComponent* owner) : TWinControl(owner) {
  Color = clWindow;
  // The width and height vectors hold one entry per column and per row; the count setters resize
  // them.
  col_widths_.assign(col_count_, default_col_width_);
  row_heights_.assign(row_count_, default_row_height_);
  SetBounds(0, 0, 320, 120);
}

// ---- Sizes ------------------------------------------------------------------------------------

void TCustomGrid::SetColCount(int count) {
  // There is at least one column, and the fixed columns stay below the count so one column can
  // always scroll. Example: 3 fixed columns and a new count of 2 leave 1 fixed column.
  count = std::max(count, 1);
  if (count == col_count_) return;
  const int old_cols = col_count_;
  col_count_ = count;
  col_widths_.resize(count, default_col_width_);
  if (fixed_cols_ >= count) fixed_cols_ = count - 1;
  col_ = std::clamp(col_, fixed_cols_, count - 1);
  selection_.Left = std::clamp(selection_.Left, 0, count - 1);
  selection_.Right = std::clamp(selection_.Right, 0, count - 1);
  if (selection_.Right < selection_.Left) selection_.Right = selection_.Left;
  // SizeChanged sees the new counts, with the old ones passed in, before the bars and the left
  // column are redone.
  SizeChanged(old_cols, row_count_);
  UpdateScrollBars();
  SetLeftCol(left_col_);
  Invalidate();
}

void TCustomGrid::SetRowCount(int count) {
  count = std::max(count, 1);
  if (count == row_count_) return;
  const int old_rows = row_count_;
  row_count_ = count;
  row_heights_.resize(count, default_row_height_);
  if (fixed_rows_ >= count) fixed_rows_ = count - 1;
  row_ = std::clamp(row_, fixed_rows_, count - 1);
  selection_.Top = std::clamp(selection_.Top, 0, count - 1);
  selection_.Bottom = std::clamp(selection_.Bottom, 0, count - 1);
  if (selection_.Bottom < selection_.Top) selection_.Bottom = selection_.Top;
  SizeChanged(col_count_, old_rows);
  UpdateScrollBars();
  SetTopRow(top_row_);
  Invalidate();
}

void TCustomGrid::SetFixedCols(int count) {
  // left_col_ is set directly here, so OnTopLeftChanged does not run for this clamp.
  fixed_cols_ = std::clamp(count, 0, col_count_ - 1);
  if (col_ < fixed_cols_) col_ = fixed_cols_;
  left_col_ = std::clamp(left_col_, fixed_cols_, max_left_col());
  if (selection_.Left < fixed_cols_) selection_.Left = fixed_cols_;
  if (selection_.Right < selection_.Left) selection_.Right = selection_.Left;
  Invalidate();
}

void TCustomGrid::SetFixedRows(int count) {
  fixed_rows_ = std::clamp(count, 0, row_count_ - 1);
  if (row_ < fixed_rows_) row_ = fixed_rows_;
  top_row_ = std::clamp(top_row_, fixed_rows_, max_top_row());
  if (selection_.Top < fixed_rows_) selection_.Top = fixed_rows_;
  if (selection_.Bottom < selection_.Top) selection_.Bottom = selection_.Top;
  Invalidate();
}

void TCustomGrid::SetDefaultColWidth(int width) {
  // This replaces every per-column width, including those set with SetColWidths.
  default_col_width_ = width;
  col_widths_.assign(col_count_, width);
  UpdateScrollBars();
  Invalidate();
}

void TCustomGrid::SetDefaultRowHeight(int height) {
  default_row_height_ = height;
  row_heights_.assign(row_count_, height);
  UpdateScrollBars();
  Invalidate();
}

int TCustomGrid::ColWidths(int col) const {
  return col >= 0 && col < col_count_ ? col_widths_[col] : default_col_width_;
}

void TCustomGrid::SetColWidths(int col, int width) {
  if (col < 0 || col >= col_count_) return;
  // Any negative width is stored as -1, a hidden column; 0 is a visible column of no width that
  // still takes its grid line.
  col_widths_[col] = width < 0 ? -1 : width;
  UpdateScrollBars();
  Invalidate();
}

int TCustomGrid::RowHeights(int row) const {
  return row >= 0 && row < row_count_ ? row_heights_[row] : default_row_height_;
}

void TCustomGrid::SetRowHeights(int row, int height) {
  if (row < 0 || row >= row_count_) return;
  row_heights_[row] = height < 0 ? -1 : height;
  UpdateScrollBars();
  Invalidate();
}

int TCustomGrid::col_extent(int col) const {
  const int w = ColWidths(col);
  // The extent is the width plus one grid line; a hidden column takes none, so the walks below
  // pass over it.
  return w < 0 ? 0 : w + kGridLineWidth;
}

int TCustomGrid::row_extent(int row) const {
  const int h = RowHeights(row);
  return h < 0 ? 0 : h + kGridLineWidth;
}

// ---- Scrolling --------------------------------------------------------------------------------

void TCustomGrid::BoundsChanged() {
  TWinControl::BoundsChanged();
  UpdateScrollBars();
}

void TCustomGrid::UpdateScrollBars() {
  const reentry_guard running(updating_bars_);
  if (!running) return;
  // Summed in 64 bits so that many tall rows cannot overflow the total.
  int64_t rows = 0, cols = 0;
  for (int r = 0; r < row_count_; ++r) rows += row_extent(r);
  for (int c = 0; c < col_count_; ++c) cols += col_extent(c);
  const bool allow_v = ScrollBars == TScrollStyle::ssVertical || ScrollBars == TScrollStyle::ssBoth;
  const bool allow_h =
      ScrollBars == TScrollStyle::ssHorizontal || ScrollBars == TScrollStyle::ssBoth;
  // Same order as the scroll box: vertical against the full height, horizontal against the width
  // it leaves, then vertical again if the horizontal bar took height.
  bool vertical = allow_v && rows > Height();
  const bool horizontal = allow_h && cols > Width() - (vertical ? kScrollBarSize : 0);
  if (horizontal && !vertical) vertical = allow_v && rows > Height() - kScrollBarSize;
  SetScrollBarSpace(vertical ? kScrollBarSize : 0, horizontal ? kScrollBarSize : 0);
  SetTopRow(top_row_);
  SetLeftCol(left_col_);
}

TControl::scroll_info TCustomGrid::ScrollInfo(bool vertical) const {
  // Counted in lines past the fixed ones. Example: 1 fixed row, top row 5 and 100 rows give
  // position 4 of a range of 99, with a page of VisibleRowCount.
  if (vertical) return {top_row_ - fixed_rows_, row_count_ - fixed_rows_, VisibleRowCount()};
  return {left_col_ - fixed_cols_, col_count_ - fixed_cols_, VisibleColCount()};
}

int TCustomGrid::max_top_row() const {
  // Takes rows from the bottom up while they fit below the fixed rows. Example: client 100 high, a
  // fixed row of extent 20 and 10 rows of extent 25 leave 80; rows 9, 8 and 7 fit (75) and row 6
  // would not, so the answer is 7. When nothing fits, the result is the last row.
  int avail = ClientHeight();
  for (int r = 0; r < fixed_rows_; ++r) avail -= row_extent(r);
  int top = row_count_;
  int used = 0;
  while (top > fixed_rows_ && used + row_extent(top - 1) <= avail) {
    used += row_extent(top - 1);
    --top;
  }
  return std::clamp(top, fixed_rows_, std::max(fixed_rows_, row_count_ - 1));
}

int TCustomGrid::max_left_col() const {
  int avail = ClientWidth();
  for (int c = 0; c < fixed_cols_; ++c) avail -= col_extent(c);
  int left = col_count_;
  int used = 0;
  while (left > fixed_cols_ && used + col_extent(left - 1) <= avail) {
    used += col_extent(left - 1);
    --left;
  }
  return std::clamp(left, fixed_cols_, std::max(fixed_cols_, col_count_ - 1));
}

void TCustomGrid::SetTopRow(int row) {
  // OnTopLeftChanged runs only when the clamped row differs from the current one.
  row = std::clamp(row, fixed_rows_, max_top_row());
  if (row == top_row_) return;
  top_row_ = row;
  Invalidate();
  if (OnTopLeftChanged) OnTopLeftChanged(this);
}

void TCustomGrid::SetLeftCol(int col) {
  col = std::clamp(col, fixed_cols_, max_left_col());
  if (col == left_col_) return;
  left_col_ = col;
  Invalidate();
  if (OnTopLeftChanged) OnTopLeftChanged(this);
}

int TCustomGrid::VisibleRowCount() const {
  int y = 0;
  for (int r = 0; r < fixed_rows_; ++r) y += row_extent(r);
  int n = 0;
  // Counts the scrolled rows whose top lies inside the client area, a partly shown last row
  // included; hidden rows are skipped and not counted.
  for (int r = top_row_; r < row_count_ && y < ClientHeight(); ++r) {
    if (row_extent(r) == 0) continue;
    y += row_extent(r);
    ++n;
  }
  return n;
}

int TCustomGrid::VisibleColCount() const {
  int x = 0;
  for (int c = 0; c < fixed_cols_; ++c) x += col_extent(c);
  int n = 0;
  for (int c = left_col_; c < col_count_ && x < ClientWidth(); ++c) {
    if (col_extent(c) == 0) continue;
    x += col_extent(c);
    ++n;
  }
  return n;
}

void TCustomGrid::ScrollInView(int col, int row) {
  // A negative or fixed line leaves its axis as it is; FocusCell passes -1 as the column for
  // row-select grids.
  if (row >= fixed_rows_) {
    if (row < top_row_) {
      SetTopRow(row);
    } else {
      // The lowest top (not above the current one) that keeps the row's bottom inside the
      // client area: the rows above the row are taken from the row upwards while they fit.
      int y = 0;
      for (int r = 0; r < fixed_rows_; ++r) y += row_extent(r);
      y += row_extent(row);
      int top = row;
      // Example: a fixed row of extent 20, rows of 25 and a client 100 high, with row 10 below top
      // row 5. y starts at 45, takes rows 9 and 8 (95) and stops before row 7 (120), so the top
      // becomes 8.
      while (top > top_row_ && y + row_extent(top - 1) <= ClientHeight()) {
        --top;
        y += row_extent(top);
      }
      SetTopRow(top);
    }
  }
  if (col >= fixed_cols_) {
    if (col < left_col_) {
      SetLeftCol(col);
    } else {
      int x = 0;
      for (int c = 0; c < fixed_cols_; ++c) x += col_extent(c);
      x += col_extent(col);
      int left = col;
      while (left > left_col_ && x + col_extent(left - 1) <= ClientWidth()) {
        --left;
        x += col_extent(left);
      }
      SetLeftCol(left);
    }
  }
}

// ---- Geometry ---------------------------------------------------------------------------------

TRect TCustomGrid::CellRect(int col, int row) const {
  // An empty rect means no cell on screen: out of range, hidden, scrolled off above or to the
  // left, or starting past the client area. A cell that starts inside but runs past the edge keeps
  // its full size.
  if (col < 0 || row < 0 || col >= col_count_ || row >= row_count_) return {};
  if (ColWidths(col) < 0 || RowHeights(row) < 0) return {};
  if (col >= fixed_cols_ && col < left_col_) return {};
  if (row >= fixed_rows_ && row < top_row_) return {};
  int x = 0;
  if (col < fixed_cols_) {
    for (int c = 0; c < col; ++c) x += col_extent(c);
  } else {
    for (int c = 0; c < fixed_cols_; ++c) x += col_extent(c);
    for (int c = left_col_; c < col; ++c) x += col_extent(c);
  }
  int y = 0;
  if (row < fixed_rows_) {
    for (int r = 0; r < row; ++r) y += row_extent(r);
  } else {
    for (int r = 0; r < fixed_rows_; ++r) y += row_extent(r);
    for (int r = top_row_; r < row; ++r) y += row_extent(r);
  }
  if (x >= ClientWidth() || y >= ClientHeight()) return {};
  return Bounds(x, y, ColWidths(col), RowHeights(row));
}

void TCustomGrid::MouseToCell(int x, int y, int& col, int& row) const {
  const TGridCoord c = MouseCoord(x, y);
  col = c.X;
  row = c.Y;
}

TGridCoord TCustomGrid::MouseCoord(int x, int y) const {
  TGridCoord out;
  if (x < 0 || y < 0 || x >= ClientWidth() || y >= ClientHeight()) return out;
  // Fixed lines are tried first from 0, then scrolled lines from the first in view; a hidden line
  // has extent 0 and is never hit.
  auto find = [](int pos, int fixed, int first, int count, auto extent) {
    int start = 0;
    for (int i = 0; i < fixed; ++i) {
      const int e = extent(i);
      if (pos >= start && pos < start + e) return i;
      start += e;
    }
    for (int i = first; i < count; ++i) {
      const int e = extent(i);
      if (pos >= start && pos < start + e) return i;
      start += e;
    }
    return -1;
  };
  out.X = find(x, fixed_cols_, left_col_, col_count_, [this](int c) { return col_extent(c); });
  out.Y = find(y, fixed_rows_, top_row_, row_count_, [this](int r) { return row_extent(r); });
  // A point past the last line on either axis gives no cell on both axes.
  if (out.X < 0 || out.Y < 0) out = TGridCoord{};
  return out;
}

// ---- Current cell and selection ---------------------------------------------------------------

bool TCustomGrid::SelectCell(int col, int row) {
  bool can = true;
  if (OnSelectCell) OnSelectCell(this, col, row, can);
  return can;
}

bool TCustomGrid::FocusCell(int col, int row, bool user, bool extend) {
  if (col < fixed_cols_ || row < fixed_rows_ || col >= col_count_ || row >= row_count_)
    return false;
  // An edit in progress is kept when moving elsewhere, and this happens before OnSelectCell is
  // asked, so it stays kept even when the move is refused.
  if (editing_ && (col != col_ || row != row_)) EndEdit(true);
  if (!SelectCell(col, row)) return false;
  col_ = col;
  row_ = row;
  // Only user moves reshape the selection; moves made by code change the current cell alone.
  if (user) {
    if (extend && (Options & goRangeSelect)) {
      // Example: anchor (2, 3) and a shift-move to (4, 1) select columns 2 to 4 of rows 1 to 3.
      selection_ = {std::min(anchor_.X, col), std::min(anchor_.Y, row), std::max(anchor_.X, col),
                    std::max(anchor_.Y, row)};
    } else {
      anchor_ = {col, row};
      selection_ = {col, row, col, row};
    }
    if (Options & goRowSelect) {
      selection_.Left = fixed_cols_;
      selection_.Right = col_count_ - 1;
    }
  }
  // A row-select grid shows whole rows: a move never scrolls it sideways.
  ScrollInView((Options & goRowSelect) ? -1 : col, row);
  CellMoved();
  Invalidate();
  return true;
}

void TCustomGrid::SetSelection(const TGridRect& selection) {
  TGridRect s = selection;
  s.Left = std::clamp(s.Left, 0, col_count_ - 1);
  // Right and Bottom are clamped from Left and Top up, so the rectangle is never inverted. The
  // current cell follows the top-left corner only when that corner is not fixed, and nothing
  // scrolls.
  s.Right = std::clamp(s.Right, s.Left, col_count_ - 1);
  s.Top = std::clamp(s.Top, 0, row_count_ - 1);
  s.Bottom = std::clamp(s.Bottom, s.Top, row_count_ - 1);
  selection_ = s;
  anchor_ = {s.Left, s.Top};
  if (s.Left >= fixed_cols_) col_ = s.Left;
  if (s.Top >= fixed_rows_) row_ = s.Top;
  Invalidate();
}

// ---- Editing ----------------------------------------------------------------------------------

void TCustomGrid::SetEditorMode(bool on) {
  if (on == editing_) return;
  if (!on) {
    EndEdit(true);
    return;
  }
  if (!(Options & goEditing)) return;
  editing_ = true;
  // The text at the start is kept so that Escape can put it back.
  editor_start_ = GetEditText(col_, row_);
  editor_text_ = editor_start_;
  Invalidate();
}

void TCustomGrid::EndEdit(bool keep) {
  if (!editing_) return;
  editing_ = false;
  // KeyPress writes typed text to the cell as it goes, so discarding means writing the start text
  // back; nothing is written when the text never changed.
  if (!keep && editor_text_ != editor_start_) SetEditText(col_, row_, editor_start_);
  editor_text_.clear();
  Invalidate();
}

void TCustomGrid::DoExit() {
  EndEdit(true);
  TWinControl::DoExit();
}

// ---- Input ------------------------------------------------------------------------------------

void TCustomGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == TMouseButton::mbLeft && !Focused()) SetFocus();
  // A press on a fixed cell is remembered for MouseUp; any other press clears it.
  fixed_down_ = TGridCoord{};
  if (button == TMouseButton::mbLeft) {
    const TGridCoord cell = MouseCoord(x, y);
    if (cell.X >= 0) {
      if (cell.X < fixed_cols_ || cell.Y < fixed_rows_) {
        fixed_down_ = cell;
      } else {
        FocusCell(cell.X, cell.Y, true, (shift & ssShift) != 0);
      }
    }
  }
  TControl::MouseDown(button, shift, x, y);
}

void TCustomGrid::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == TMouseButton::mbLeft && fixed_down_.X >= 0) {
    const TGridCoord cell = MouseCoord(x, y);
    const TGridCoord down = fixed_down_;
    fixed_down_ = TGridCoord{};
    const bool col_click = down.Y < fixed_rows_ && (Options & goFixedColClick);
    const bool row_click = down.X < fixed_cols_ && (Options & goFixedRowClick);
    // The click needs press and release on the same fixed cell. A cell in a fixed row counts under
    // goFixedColClick, and one in a fixed column under goFixedRowClick.
    if (cell.X == down.X && cell.Y == down.Y && (col_click || row_click) && OnFixedCellClick)
      OnFixedCellClick(this, down.X, down.Y);
  }
  TControl::MouseUp(button, shift, x, y);
}

void TCustomGrid::KeyDown(uint16_t& key, TShiftState shift) {
  TWinControl::KeyDown(key, shift);
  // A key the base handler zeroed goes no further.
  if (key == 0) return;
  using namespace winsys;
  if (editing_) {
    if (key == VK_ESCAPE) {
      EndEdit(false);
      key = 0;
      return;
    }
    if (key == VK_RETURN) {
      EndEdit(true);
      key = 0;
      return;
    }
    // With the editor open these keys are left unconsumed for the text and do not move the cell.
    if (key == VK_LEFT || key == VK_RIGHT || key == VK_HOME || key == VK_END) return;
  }
  int col = col_, row = row_;
  // A page is one less than the rows in view, at least 1, so the last row seen stays on screen.
  const int page = std::max(VisibleRowCount() - 1, 1);
  // Finds the next column in the step's direction that is neither hidden nor fixed, or c itself
  // when there is none.
  auto next_col = [&](int c, int step) {
    for (int i = c + step; i >= fixed_cols_ && i < col_count_; i += step)
      if (ColWidths(i) >= 0) return i;
    return c;
  };
  switch (key) {
    case VK_UP:
      row = std::max(row - 1, fixed_rows_);
      break;
    case VK_DOWN:
      row = std::min(row + 1, row_count_ - 1);
      break;
    case VK_LEFT:
      col = next_col(col, -1);
      break;
    case VK_RIGHT:
      col = next_col(col, 1);
      break;
    case VK_PRIOR:
      row = std::max(row - page, fixed_rows_);
      break;
    case VK_NEXT:
      row = std::min(row + page, row_count_ - 1);
      break;
    case VK_HOME:
      // Ctrl goes to the first scrollable row. Otherwise next_col starts one before the first
      // scrollable column and finds the first one not hidden.
      if (shift & ssCtrl)
        row = fixed_rows_;
      else
        col = next_col(fixed_cols_ - 1, 1);
      break;
    case VK_END:
      if (shift & ssCtrl)
        row = row_count_ - 1;
      else
        col = next_col(col_count_, -1);
      break;
    case VK_TAB:
      if (!(Options & goTabs)) return;
      // At the row's first column, Shift+Tab wraps to the last column of the row above; on the
      // first scrollable row it stays put.
      if (shift & ssShift) {
        const int c = next_col(col, -1);
        if (c == col && row > fixed_rows_) {
          --row;
          col = next_col(col_count_, -1);
        } else {
          col = c;
        }
      } else {
        const int c = next_col(col, 1);
        if (c == col && row < row_count_ - 1) {
          ++row;
          col = next_col(fixed_cols_ - 1, 1);
        } else {
          col = c;
        }
      }
      break;
    case VK_RETURN:
    case VK_F2:
      // Enter and F2 start the editor only on editable grids without whole-row selection; the key
      // is left unconsumed.
      if ((Options & goEditing) && !(Options & goRowSelect) && !editing_) SetEditorMode(true);
      return;
    default:
      return;
  }
  // Any movement key is consumed here, even when the move is refused or ends on the current cell.
  key = 0;
  if (col != col_ || row != row_)
    FocusCell(col, row, true, (shift & ssShift) != 0 && key != VK_TAB);
}

void TCustomGrid::KeyPress(char16_t& key) {
  TWinControl::KeyPress(key);
  if (key == 0 || !(Options & goEditing) || (Options & goRowSelect)) return;
  // Return, Escape and Tab are handled in KeyDown.
  if (key == u'\r' || key == 0x1B || key == u'\t') return;
  if (!editing_) {
    if (key < 0x20) return;
    // The first key starts the editor and replaces the cell's text.
    editing_ = true;
    editor_start_ = GetEditText(col_, row_);
    // The old text stays in editor_start_ for Escape while the first key is written to the cell at
    // once.
    editor_text_ = std::u16string(1, key);
    SetEditText(col_, row_, editor_text_);
    Invalidate();
    return;
  }
  // Backspace drops the last character and other control characters are ignored; each change is
  // written to the cell.
  if (key == u'\b') {
    if (!editor_text_.empty()) editor_text_.pop_back();
  } else if (key >= 0x20) {
    editor_text_ += key;
  } else {
    return;
  }
  SetEditText(col_, row_, editor_text_);
  Invalidate();
}

winsys::LRESULT TCustomGrid::WndProc(winsys::UINT message, winsys::WPARAM wparam,
                                     winsys::LPARAM lparam) {
  if (message == winsys::WM_VSCROLL || message == winsys::WM_HSCROLL) {
    // The high word of wparam is taken as a row or column index; SetTopRow and SetLeftCol clamp
    // it.
    const int pos = static_cast<int>((wparam >> 16) & 0xFFFF);
    if (message == winsys::WM_VSCROLL)
      SetTopRow(pos);
    else
      SetLeftCol(pos);
    return 1;
  }
  return TWinControl::WndProc(message, wparam, lparam);
}

// ---- Drawing ----------------------------------------------------------------------------------

void TCustomGrid::Paint(TCanvas& canvas) {
  // ScrollBars may have been changed since the last size change.
  UpdateScrollBars();
  cells_drawn_ = 0;
  canvas.Brush.Color = Color;
  canvas.FillRect(ClientRect());
  // Visits fixed rows, then scrolled rows from top_row_, while each row's top is inside the client
  // area; hidden rows are skipped.
  auto rows_in_view = [&](auto visit) {
    int y = 0;
    for (int r = 0; r < fixed_rows_ && y < ClientHeight(); ++r) {
      if (row_extent(r) == 0) continue;
      visit(r, y);
      y += row_extent(r);
    }
    for (int r = top_row_; r < row_count_ && y < ClientHeight(); ++r) {
      if (row_extent(r) == 0) continue;
      visit(r, y);
      y += row_extent(r);
    }
  };
  // With whole-row selection the selected rows are highlighted across every scrollable column,
  // whatever columns the selection was given.
  TGridRect sel = selection_;
  if (Options & goRowSelect) {
    sel.Left = fixed_cols_;
    sel.Right = col_count_ - 1;
  }
  rows_in_view([&](int r, int y) {
    int x = 0;
    auto cell = [&](int c) {
      const TRect rect = Bounds(x, y, ColWidths(c), RowHeights(r));
      const bool fixed = c < fixed_cols_ || r < fixed_rows_;
      TGridDrawState state = 0;
      if (fixed) state |= gdFixed;
      // Fixed cells never carry the selected, row-selected or focused states.
      if (!fixed) {
        const bool in_sel = c >= sel.Left && c <= sel.Right && r >= sel.Top && r <= sel.Bottom;
        if (in_sel) state |= gdSelected;
        if ((Options & goRowSelect) && r == row_) state |= gdRowSelected;
        if (c == col_ && r == row_) state |= gdFocused;
      }
      DrawCell(canvas, c, r, rect, state);
      ++cells_drawn_;
      // The grid lines right of and below the cell.
      const bool lines = fixed ? (Options & (goFixedVertLine | goFixedHorzLine))
                               : (Options & (goVertLine | goHorzLine));
      if (lines) {
        // Fixed cells get gray lines and the rest silver. The lines sit on the grid-line pixel
        // after each cell that the extents add, and the +1 reaches the corner because LineTo
        // leaves out its end point.
        canvas.Pen = TPen{fixed ? clGray : clSilver, 1, TPenStyle::psSolid};
        canvas.MoveTo(rect.right, rect.top);
        canvas.LineTo(rect.right, rect.bottom + 1);
        canvas.MoveTo(rect.left, rect.bottom);
        canvas.LineTo(rect.right + 1, rect.bottom);
      }
      x += col_extent(c);
    };
    // Columns go in the same order: fixed ones first, then scrolled ones from left_col_, while
    // their left edge is inside the client area.
    for (int c = 0; c < fixed_cols_ && x < ClientWidth(); ++c)
      if (col_extent(c) > 0) cell(c);
    for (int c = left_col_; c < col_count_ && x < ClientWidth(); ++c)
      if (col_extent(c) > 0) cell(c);
  });
}

void TCustomGrid::DrawCell(TCanvas& canvas, int col, int row, const TRect& rect,
                           TGridDrawState state) {
  canvas.Font = Font;
  canvas.Pen = TPen{};
  // A selected cell is highlighted unless it is the focused one and none of goDrawFocusSelected,
  // editing or whole-row selection applies. Example: in a plain grid with a 3 x 2 selection, five
  // cells are highlighted and the focused one gets the grid colour.
  const bool highlighted =
      (state & gdSelected) && !((state & gdFocused) && !(Options & goDrawFocusSelected) &&
                                !editing_ && !(Options & goRowSelect));
  if (state & gdFixed) {
    canvas.Brush.Color = FixedColor;
  } else if (highlighted && !(editing_ && (state & gdFocused))) {
    canvas.Brush.Color = clHighlight;
    canvas.Font.Color = clHighlightText;
  } else {
    canvas.Brush.Color = Color;
  }
  canvas.Brush.Style = TBrushStyle::bsSolid;
  if (DefaultDrawing) {
    const bool editor_here = editing_ && (state & gdFocused);
    // The text sits 2 pixels in from the cell's corner; while editing, the focused cell shows the
    // editor's text.
    canvas.TextRect(rect, rect.left + 2, rect.top + 2,
                    editor_here ? editor_text_ : GetEditText(col, row));
  }
  // OnDrawCell runs after the default drawing, so it paints over it.
  if (OnDrawCell) OnDrawCell(this, col, row, rect, state);
  // The in-place editor lies over the current cell while it runs: a framed box with the text
  // typed so far and the caret after it.
  if (editing_ && (state & gdFocused)) {
    canvas.Font = Font;
    canvas.Brush = TBrush{clWindow, TBrushStyle::bsSolid};
    canvas.Pen = TPen{clHighlight, 1, TPenStyle::psSolid};
    canvas.Rectangle(rect);
    canvas.TextRect(rect, rect.left + 2, rect.top + 2, editor_text_);
    // The caret follows the text but stays 2 pixels inside the right edge. Example: with a 6-pixel
    // advance, "ab" in a cell starting at 40 puts it at 40 + 2 + 12 = 54.
    const int caret = std::min(rect.left + 2 + canvas.TextWidth(editor_text_), rect.right - 2);
    canvas.Pen = TPen{clWindowText, 1, TPenStyle::psSolid};
    canvas.MoveTo(caret, rect.top + 2);
    canvas.LineTo(caret, rect.bottom - 2);
  }
}

void TCustomGrid::StateText(std::u16string& out) {
  out += u"col: " + int_to_text(col_) + u"\nrow: " + int_to_text(row_) + u"\n";
  out += u"selection: " + int_to_text(selection_.Left) + u"," + int_to_text(selection_.Top) + u"," +
         int_to_text(selection_.Right) + u"," + int_to_text(selection_.Bottom) + u"\n";
  out += u"top row: " + int_to_text(top_row_) + u"\nleft col: " + int_to_text(left_col_) + u"\n";
  out += u"cols: " + int_to_text(col_count_) + u"\nrows: " + int_to_text(row_count_) + u"\n";
  out += u"widths:";
  for (int c = 0; c < col_count_; ++c) out += u" " + int_to_text(ColWidths(c));
  out += u"\n";
  if (editing_) out += u"editor: " + editor_text_ + u"\n";
  TWinControl::StateText(out);
}

// ---- TStringGrid ------------------------------------------------------------------------------

TStringGrid::TStringGrid(TComponent* owner) : TCustomGrid(owner) {
  // cells_ is stored row by row with cells_cols_ columns per row; cells_cols_ changes only in
  // SizeChanged.
  cells_cols_ = col_count_;
  cells_.resize(static_cast<size_t>(row_count_) * static_cast<size_t>(cells_cols_));
}

const std::u16string& TStringGrid::Cells(int col, int row) const {
  static const std::u16string empty;
  // Out-of-range cells read as one shared empty string; the checks use the stored column count and
  // the store's size.
  if (row < 0 || row >= row_count_ || col < 0 || col >= cells_cols_) return empty;
  const size_t at =
      static_cast<size_t>(row) * static_cast<size_t>(cells_cols_) + static_cast<size_t>(col);
  return at < cells_.size() ? cells_[at] : empty;
}

void TStringGrid::SetCells(int col, int row, std::u16string&& text) {
  if (row < 0 || row >= row_count_ || col < 0 || col >= col_count_) return;
  cells_[static_cast<size_t>(row) * static_cast<size_t>(cells_cols_) + static_cast<size_t>(col)] =
      std::move(text);
  Invalidate();
}

void TStringGrid::SetCells(int col, int row, const std::u16string& text) {
  if (row < 0 || row >= row_count_ || col < 0 || col >= col_count_) return;
  cells_[static_cast<size_t>(row) * static_cast<size_t>(cells_cols_) + static_cast<size_t>(col)]
      .assign(text);
  Invalidate();
}

// Shrinking to one row and growing back empties every cell below row 0, while refilling_ keeps the
// store's size so the emptied strings keep their room. Row 0 keeps its text. Example: 100 rows of
// 3 columns refilled to 50: the first call clears cells 3 to 299, the second clears 150 to 299,
// and the final resize cuts the store to 150.
void TStringGrid::RefillRows(int count) {
  refilling_ = true;
  SetRowCount(1);
  SetRowCount(count);
  refilling_ = false;
  cells_.resize(static_cast<size_t>(row_count_) * static_cast<size_t>(cells_cols_));
}

void TStringGrid::SetEditText(int col, int row, const std::u16string& text) {
  SetCells(col, row, text);
}

void TStringGrid::SizeChanged(int, int) {
  const size_t rows = static_cast<size_t>(row_count_);
  const size_t cols = static_cast<size_t>(col_count_);
  // With the column count unchanged, only whole rows come or go at the end of the store.
  if (col_count_ == cells_cols_) {
    // Rows dropped lose their cells; rows added come empty.
    const size_t size = rows * cols;
    if (refilling_ && size < cells_.size()) {
      // Emptied, with their room, for the rows the refill adds next.
      for (size_t k = size; k < cells_.size(); ++k) cells_[k].clear();
      return;
    }
    cells_.resize(size);
    return;
  }
  // Each row keeps the cells of the columns it still has.
  std::vector<std::u16string> cells(rows * cols);
  const size_t old_cols = static_cast<size_t>(cells_cols_);
  // The rows copied are limited by what the old store holds; the max with 1 keeps the division
  // from being by zero.
  const size_t kept_rows = std::min(rows, cells_.size() / std::max<size_t>(old_cols, 1));
  const size_t kept_cols = std::min(cols, old_cols);
  for (size_t r = 0; r < kept_rows; ++r)
    for (size_t c = 0; c < kept_cols; ++c)
      cells[r * cols + c] = std::move(cells_[r * old_cols + c]);
  cells_ = std::move(cells);
  cells_cols_ = col_count_;
}

void TStringGrid::StateText(std::u16string& out) {
  for (int r = 0; r < row_count_; ++r) {
    out += u"cells " + int_to_text(r) + u":";
    for (int c = 0; c < col_count_; ++c) out += (c == 0 ? u" " : u" | ") + Cells(c, r);
    out += u"\n";
  }
  TCustomGrid::StateText(out);
}

}  // namespace ui
