// The string grid: cell rectangles under scrolling, hidden columns and fixed cells; what a paint
// draws; the in-place editor.
#include "ui/grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rtl/ustring.h"
#include "ui/picture.h"
#include "ui_fixture.h"

namespace {

using namespace ui;
using ui_test::UiTest;

class GridTest : public UiTest {
 protected:
  GridTest() {
    grid = new TStringGrid(form);
    grid->SetName(u"sg");
    grid->SetParent(form);
    // The geometry below is the whole control's: no scroll bar takes a part of it.
    grid->ScrollBars = TScrollStyle::ssNone;
    grid->SetBounds(0, 0, 200, 100);
    grid->SetColCount(6);
    grid->SetRowCount(20);
    grid->SetDefaultColWidth(40);
    grid->SetDefaultRowHeight(18);
    form->Show();
  }
  TStringGrid* grid;
};

TEST_F(GridTest, CellRectanglesFollowWidthsLinesFixedCellsAndScrolling) {
  struct geometry_case {
    const char* name;
    int left_col, top_row;
    int hidden_col;  // -1: none
    int col, row;
    TRect expected;
  };
  // Columns 40 wide, rows 18 high, a line of 1 after each; one fixed column and row.
  const geometry_case cases[] = {
      {"fixed corner", 1, 1, -1, 0, 0, Bounds(0, 0, 40, 18)},
      {"first data cell", 1, 1, -1, 1, 1, Bounds(41, 19, 40, 18)},
      {"third column, fourth row", 1, 1, -1, 3, 4, Bounds(123, 76, 40, 18)},
      {"scrolled down: the top row follows the fixed row", 1, 5, -1, 1, 5, Bounds(41, 19, 40, 18)},
      {"scrolled down: rows above the top are not in view", 1, 5, -1, 1, 4, TRect{}},
      {"scrolled down: the fixed row stays", 1, 5, -1, 2, 0, Bounds(82, 0, 40, 18)},
      {"scrolled right: the fixed column stays", 3, 1, -1, 0, 2, Bounds(0, 38, 40, 18)},
      {"scrolled right: the left column follows the fixed one", 3, 1, -1, 3, 1,
       Bounds(41, 19, 40, 18)},
      {"a hidden column is not drawn", 1, 1, 2, 2, 1, TRect{}},
      {"a hidden column takes no place", 1, 1, 2, 3, 1, Bounds(82, 19, 40, 18)},
      {"past the client area", 1, 1, -1, 5, 1, TRect{}},
  };
  for (const geometry_case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < grid->ColCount(); ++i) grid->SetColWidths(i, 40);
    if (c.hidden_col >= 0) grid->SetColWidths(c.hidden_col, -1);
    grid->SetLeftCol(c.left_col);
    grid->SetTopRow(c.top_row);
    EXPECT_EQ(grid->CellRect(c.col, c.row), c.expected);
    if (!c.expected.Empty()) {
      const TGridCoord at = grid->MouseCoord(c.expected.left + 1, c.expected.bottom - 1);
      EXPECT_EQ(at.X, c.col);
      EXPECT_EQ(at.Y, c.row);
    }
  }
}

TEST_F(GridTest, TopRowIsClampedToTheScrollableRange) {
  grid->SetTopRow(0);
  EXPECT_EQ(grid->TopRow(), 1);
  grid->SetTopRow(1000);
  // 100 pixels: the fixed row (19) and four full rows of 19 (76) leave 5; the last page starts
  // at row 20 - 4 = 16.
  EXPECT_EQ(grid->TopRow(), 16);
}

TEST_F(GridTest, CellsStayWithTheirRowAndColumnWhileTheGridIsResized) {
  // Every cell gets its own text: "col,row".
  const auto text = [](int c, int r) {
    return std::u16string(1, static_cast<char16_t>(u'a' + c)) + platform::int_to_text(r);
  };
  for (int r = 0; r < 20; ++r)
    for (int c = 0; c < 6; ++c) grid->SetCells(c, r, text(c, r));
  // Each step, then what each cell of the grid's size and past it holds.
  struct step_case {
    const char* name;
    int cols, rows;
    int kept_cols, kept_rows;  // the cells that keep their text; the others are empty
  };
  const step_case steps[] = {
      {"fewer rows", 6, 7, 6, 7},
      {"the rows dropped come back empty", 6, 12, 6, 7},
      {"fewer columns", 4, 12, 4, 7},
      {"more columns: the dropped ones come back empty", 8, 12, 4, 7},
      {"a row and a column", 1, 1, 1, 1},
      {"grown again", 5, 30, 1, 1},
  };
  for (const step_case& s : steps) {
    SCOPED_TRACE(s.name);
    grid->SetColCount(s.cols);
    grid->SetRowCount(s.rows);
    for (int r = 0; r < s.rows + 2; ++r)
      for (int c = 0; c < s.cols + 2; ++c) {
        const bool kept = c < s.kept_cols && r < s.kept_rows;
        EXPECT_EQ(grid->Cells(c, r), kept ? text(c, r) : u"") << c << "," << r;
      }
  }
  // A cell past the grid's size takes no text.
  grid->SetCells(5, 30, u"x");
  grid->SetCells(-1, 0, u"x");
  EXPECT_EQ(grid->Cells(5, 30), u"");
  EXPECT_EQ(grid->Cells(0, 0), text(0, 0));
}

TEST_F(GridTest, ARefillOfTheRowsLeavesWhatDroppingThemAllAndAddingThemBackLeaves) {
  struct refill_case {
    int from, to;
  };
  const refill_case cases[] = {{20, 5}, {5, 20}, {20, 20}, {20, 1}, {1, 8}, {2, 40}};
  for (const refill_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
    // A grid of `from` rows, scrolled, with a selected row and every cell written.
    const auto arrange = [&] {
      grid->SetRowCount(1);
      grid->SetRowCount(c.from);
      grid->SetFixedRows(c.from > 1 ? 1 : 0);
      for (int r = 0; r < c.from; ++r)
        for (int col = 0; col < 6; ++col)
          grid->SetCells(col, r, u"text " + platform::int_to_text(col * 100 + r));
      grid->SetTopRow(c.from / 2);
      grid->SetRow(c.from - 1);
    };
    const auto state = [&] {
      std::u16string out;
      grid->StateText(out);
      return out;
    };
    arrange();
    grid->SetRowCount(1);
    grid->SetRowCount(c.to);
    const std::u16string dropped_and_added = state();
    arrange();
    grid->RefillRows(c.to);
    EXPECT_EQ(state(), dropped_and_added);
    // The refilled rows take texts of any length.
    for (int r = 1; r < c.to; ++r) grid->SetCells(r % 6, r, std::u16string(r * 3, u'x'));
    for (int r = 1; r < c.to; ++r) EXPECT_EQ(grid->Cells(r % 6, r), std::u16string(r * 3, u'x'));
  }
}

TEST_F(GridTest, PaintDrawsEveryCellInViewOnceWithDefaultDrawingFirst) {
  grid->SetCells(1, 1, u"a");
  grid->SetColWidths(2, -1);
  std::vector<std::pair<int, int>> drawn;
  TGridDrawState first_state = 0;
  grid->OnDrawCell = [&](TObject*, int c, int r, TRect rect, TGridDrawState state) {
    if (drawn.empty()) first_state = state;
    if (c == 1 && r == 1) {
      // The default text was drawn just before the handler, in the cell.
      const canvas_op& op = grid->Canvas().Ops().back();
      EXPECT_EQ(op.kind, canvas_op_kind::text);
      EXPECT_EQ(op.text, u"a");
      EXPECT_EQ(op.rect.left, rect.left + 2);
      EXPECT_EQ(op.rect.top, rect.top + 2);
      EXPECT_TRUE(state & gdFocused);
      EXPECT_TRUE(state & gdSelected);
      EXPECT_FALSE(state & gdFixed);
    }
    drawn.emplace_back(c, r);
  };
  grid->PaintNow();
  EXPECT_TRUE(first_state & gdFixed);
  // Columns 0, 1, 3, 4, 5 start at 0, 41, 82, 123, 164, below 200;
  // rows 0..5 start below 100.
  EXPECT_EQ(drawn.size(), 5u * 6u);
  EXPECT_EQ(grid->CellsDrawn(), 30);
  for (auto [c, r] : drawn) EXPECT_NE(c, 2);
}

TEST_F(GridTest, AHugeGridPaintsAsManyCellsAsASmallOne) {
  grid->SetRowCount(100);
  grid->PaintNow();
  const int small = grid->CellsDrawn();
  const size_t small_ops = grid->Canvas().Ops().size();
  grid->SetRowCount(100000);
  grid->SetTopRow(50000);
  grid->PaintNow();
  EXPECT_EQ(grid->CellsDrawn(), small);
  EXPECT_EQ(grid->Canvas().Ops().size(), small_ops);
}

TEST_F(GridTest, HighlightedAndCurrentAreSeparateFlags) {
  grid->Options |= goRangeSelect;
  grid->SetSelection({1, 1, 2, 2});
  std::vector<std::pair<std::pair<int, int>, TGridDrawState>> states;
  grid->OnDrawCell = [&](TObject*, int c, int r, TRect, TGridDrawState s) {
    if (c >= 1 && c <= 2 && r >= 1 && r <= 2) states.push_back({{c, r}, s});
  };
  grid->PaintNow();
  ASSERT_EQ(states.size(), 4u);
  for (auto& [cell, s] : states) {
    EXPECT_TRUE(s & gdSelected);
    EXPECT_EQ((s & gdFocused) != 0, cell == std::make_pair(1, 1));
  }
}

TEST_F(GridTest, RowSelectionHighlightsEveryScrollableCellOfTheSelectedRows) {
  struct Case {
    const char* name;
    int fixed_cols;
    bool set_selection;  // false: the selection the grid starts with
  };
  const Case cases[] = {
      {"a fixed column, rows chosen from code", 1, true},
      {"no fixed column, rows chosen from code", 0, true},
      {"no fixed column, the first row as built", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* g = new TStringGrid(form);
    g->SetParent(form);
    g->SetBounds(0, 0, 300, 100);
    g->SetDefaultColWidth(40);
    g->SetColCount(4);
    g->SetRowCount(5);
    g->SetFixedCols(c.fixed_cols);
    g->Options |= goRowSelect | goRangeSelect;
    const int top = c.set_selection ? 2 : 1;
    const int bottom = c.set_selection ? 3 : 1;
    // Only the row numbers are given, as a caller that keeps the columns does.
    if (c.set_selection) g->SetSelection({1, top, 1, bottom});
    std::string highlighted;
    g->OnDrawCell = [&](TObject*, int col, int row, TRect, TGridDrawState s) {
      if (s & gdSelected) highlighted += std::to_string(col) + "," + std::to_string(row) + " ";
    };
    g->PaintNow();
    std::string expected;
    for (int row = top; row <= bottom; ++row)
      for (int col = c.fixed_cols; col < 4; ++col)
        expected += std::to_string(col) + "," + std::to_string(row) + " ";
    EXPECT_EQ(highlighted, expected);
    // The default drawing fills them with the highlight colour.
    int filled = 0;
    for (const canvas_op& op : g->Canvas().Ops())
      if (op.kind == canvas_op_kind::text && op.font.Color == clHighlightText) ++filled;
    EXPECT_EQ(filled, (bottom - top + 1) * (4 - c.fixed_cols));
    delete g;
  }
}

TEST_F(GridTest, TheInPlaceEditorStartsWithTheFirstKeyAndEndsByEnterEscOrAMove) {
  grid->Options |= goEditing;
  grid->SetCells(1, 1, u"old");
  int presses = 0;
  grid->OnKeyPress = [&](TObject*, char16_t&) { ++presses; };
  winsys::HWND sg = path(u"sg");
  winsys::TypeText(sg, u"ne");
  EXPECT_TRUE(grid->EditorMode());
  EXPECT_EQ(grid->Cells(1, 1), u"ne");
  EXPECT_EQ(presses, 2);  // keys typed into the editor still reach the grid's handler
  winsys::Key(sg, winsys::VK_ESCAPE);
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(grid->Cells(1, 1), u"old");

  winsys::TypeText(sg, u"x");
  winsys::Key(sg, winsys::VK_RETURN);
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(grid->Cells(1, 1), u"x");

  winsys::TypeText(sg, u"y");
  winsys::Key(sg, winsys::VK_DOWN);
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(grid->Cells(1, 1), u"y");
  EXPECT_EQ(grid->Row(), 2);

  winsys::TypeText(sg, u"z");
  winsys::SetFocus(form->Handle());
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(grid->Cells(1, 2), u"z");
}

// While a name is typed the user sees the editor over the cell, above whatever the cell's
// handler drew: a framed box with the text so far.
TEST_F(GridTest, TheInPlaceEditorIsDrawnOverTheCellWhileTyping) {
  grid->Options |= goEditing;
  grid->OnDrawCell = [&](TObject*, int, int, TRect rect, TGridDrawState) {
    grid->Canvas().Brush.Color = 0x0000FF;
    grid->Canvas().FillRect(rect);
  };
  const winsys::HWND sg = path(u"sg");
  winsys::Click(sg, winsys::mouse_button::left, grid->CellRect(2, 3).left + 5,
                grid->CellRect(2, 3).top + 5);
  winsys::TypeText(sg, u"ab");
  ASSERT_TRUE(grid->EditorMode());
  const TRect cell = grid->CellRect(2, 3);
  const auto& ops = grid->Canvas().Ops();
  const auto frame = std::find_if(ops.begin(), ops.end(), [&](const canvas_op& op) {
    return op.kind == canvas_op_kind::rectangle && op.rect == cell;
  });
  ASSERT_NE(frame, ops.end());
  EXPECT_EQ(frame->brush.Color, clWindow);
  EXPECT_EQ(frame->pen.Color, clHighlight);
  const auto text = std::find_if(frame, ops.end(),
                                 [](const canvas_op& op) { return op.kind == canvas_op_kind::text; });
  ASSERT_NE(text, ops.end());
  EXPECT_EQ(text->text, u"ab");
  // Nothing paints over the editor afterwards.
  EXPECT_TRUE(std::none_of(text, ops.end(), [&](const canvas_op& op) {
    return op.kind == canvas_op_kind::fill_rect && op.rect == cell;
  }));
}

TEST_F(GridTest, FixedCellClicksAreReportedOnTheButtonUp) {
  grid->Options |= goFixedColClick;
  std::vector<std::pair<int, int>> clicks;
  grid->OnFixedCellClick = [&](TObject*, int c, int r) { clicks.emplace_back(c, r); };
  const TRect header = grid->CellRect(3, 0);
  winsys::Click(path(u"sg"), winsys::mouse_button::left, header.left + 5, header.top + 5);
  const TRect data = grid->CellRect(3, 2);
  winsys::Click(path(u"sg"), winsys::mouse_button::left, data.left + 5, data.top + 5);
  EXPECT_EQ(clicks, (std::vector<std::pair<int, int>>{{3, 0}}));
  EXPECT_EQ(grid->Col(), 3);
  EXPECT_EQ(grid->Row(), 2);
}

// A bar shows, as ScrollBars allows, while the rows or columns do not all fit, and takes its room
// from the client area; a picture draws it beside the cells.
TEST_F(GridTest, ScrollBarsShowWhileCellsDoNotFitAndTakeTheirRoom) {
  struct bars_case {
    const char* name;
    TScrollStyle style;
    int rows;
    int col_width;
    int vertical, horizontal;  // the bars' sizes
  };
  // Six columns of 40 (246 with lines) in 200; twenty rows of 19 in 100.
  const bars_case cases[] = {
      {"both do not fit", TScrollStyle::ssBoth, 20, 40, kScrollBarSize, kScrollBarSize},
      {"only the vertical bar allowed", TScrollStyle::ssVertical, 20, 40, kScrollBarSize, 0},
      {"everything fits", TScrollStyle::ssBoth, 3, 20, 0, 0},
      {"the rows fit until the horizontal bar takes room", TScrollStyle::ssBoth, 5, 40,
       kScrollBarSize, kScrollBarSize},
      {"none allowed", TScrollStyle::ssNone, 20, 40, 0, 0},
  };
  for (const bars_case& c : cases) {
    SCOPED_TRACE(c.name);
    grid->ScrollBars = c.style;
    grid->SetRowCount(c.rows);
    grid->SetDefaultColWidth(c.col_width);
    EXPECT_EQ(grid->VertScrollBarWidth(), c.vertical);
    EXPECT_EQ(grid->HorzScrollBarHeight(), c.horizontal);
    EXPECT_EQ(grid->ClientWidth(), 200 - c.vertical);
    EXPECT_EQ(grid->ClientHeight(), 100 - c.horizontal);
  }
  // Scrolled to the end, the last row lies inside the client area above the bar.
  grid->ScrollBars = TScrollStyle::ssBoth;
  grid->SetRowCount(20);
  grid->SetDefaultColWidth(40);
  ASSERT_EQ(winsys::Scroll(path(u"sg"), true, 100), winsys::input_status::ok);
  const TRect last = grid->CellRect(1, 19);
  ASSERT_FALSE(last.Empty());
  EXPECT_LE(last.bottom, grid->ClientHeight());
  // The picture: the track beside the cells, the thumb at the end of it.
  const auto img = render_window(*form);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(pixel_color(*img, 200 - 3, 30), 0xF0F0F0);  // vertical track
  EXPECT_EQ(pixel_color(*img, 200 - 9, 100 - 17 - 17 - 4), 0xC2C2C2);  // thumb, at the bottom
  EXPECT_EQ(pixel_color(*img, 100, 100 - 1), 0xF0F0F0);  // horizontal track, below its thumb
}

}  // namespace
