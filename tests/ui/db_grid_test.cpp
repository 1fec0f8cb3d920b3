// The data-aware grid over a query: drawing only the rows in view with each drawn row as the
// fields' record, moves by mouse and keys, multi-selection, and the in-place editor.
#include "ui/db_grid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/connection.h"
#include "db/data_source.h"
#include "db/query.h"
#include "db/sqlite_fixture.h"
#include "rtl/ustring.h"
#include "support/temp_dir.h"
#include "ui_fixture.h"

namespace {

using namespace ui;
using kqtest::RawDb;
using kqtest::TempDir;

// The fixture puts a database file, a connection, a query, a data source and a grid on the form;
// `scrolls` counts the query's AfterScroll calls, so a test can tell whether the record moved.
class DBGridTest : public ui_test::UiTest {
 protected:
  // Fills table t with ids 1 to `rows`, each named "e" and its id, through a raw connection whose
  // block ends before the connection under test opens the same file.
  void open(int rows) {
    {
      RawDb raw(platform::to_utf8(dir.path("g.db")));
      raw.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, d TEXT); BEGIN;");
      // The recursive CTE counts i from 1 up to `rows`, so rows = 3 inserts (1, 'e1', NULL), (2,
      // 'e2', NULL) and (3, 'e3', NULL); the BEGIN above and this COMMIT make it one transaction.
      raw.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
               std::to_string(rows) + ") INSERT INTO t SELECT i, 'e' || i, NULL FROM n; COMMIT;");
    }
    connection = new db::TFDConnection(form);
    connection->SetParam(u"DataBase", dir.path("g.db"));
    ASSERT_TRUE(connection->Open());
    query = new db::TFDQuery(form);
    query->SetConnection(connection);
    query->SetKeyFields(u"id");
    query->SetSQL(u"SELECT id, name, d FROM t ORDER BY id;");
    query->AfterScroll = [this](db::TFDQuery*) { ++scrolls; };
    source = new db::TDataSource(form);
    source->SetDataSet(query);
    grid = new TDBGrid(form);
    grid->SetName(u"dbg");
    grid->SetParent(form);
    // 95 pixels high holds exactly five rows of 18 with a line of 1 each (5 × 19 = 95).
    grid->SetBounds(0, 0, 300, 95);
    grid->Options = dgEditing | dgIndicator | dgColLines | dgRowLines | dgTabs | dgMultiSelect;
    grid->SetDataSource(source);
    for (const char16_t* field : {u"id", u"name", u"d"}) {
      TColumn* c = grid->Columns().Add();
      c->FieldName = field;
      c->Width = 60;
    }
    // The editor test relies on this column refusing to start the editor.
    grid->Columns()[0]->ReadOnly = true;
    ASSERT_TRUE(query->Open().ok);
    form->Show();
    // Cleared after the query opens, so the count covers only moves the test itself makes.
    scrolls = 0;
  }

  TempDir dir;
  db::TFDConnection* connection = nullptr;
  db::TFDQuery* query = nullptr;
  db::TDataSource* source = nullptr;
  TDBGrid* grid = nullptr;
  int scrolls = 0;
};

TEST_F(DBGridTest, DrawsOnlyTheRowsInViewEachAsTheFieldsRecordWithoutAMove) {
  open(100000);
  // 95 pixels, rows of 18 and a line: five rows in view (0, 19, 38, 57, 76).
  std::vector<std::string> seen;
  grid->OnDrawColumnCell = [&](TObject*, TRect rect, int data_col, TColumn* column,
                               TGridDrawState state) {
    if (data_col != 1) return;
    seen.push_back(platform::to_utf8(column->Field()->AsString()) + "@" + std::to_string(rect.top) +
                   ((state & gdFocused) ? "*" : ""));
    // The cell of column 1 starts after the indicator, column 0's 60 pixels and its line of 1.
    EXPECT_EQ(rect.left, kIndicatorWidth + 61);
  };
  grid->PaintNow();
  EXPECT_EQ(seen, (std::vector<std::string>{"e1@0", "e2@19", "e3@38", "e4@57", "e5@76"}));
  // Five rows in view times three columns.
  EXPECT_EQ(grid->CellsDrawn(), 15);
  EXPECT_EQ(query->RecNo(), 1);
  EXPECT_EQ(scrolls, 0);

  // Far down the rows: the same number of cells.
  query->SetRecNo(99999);
  seen.clear();
  grid->PaintNow();
  EXPECT_EQ(grid->CellsDrawn(), 15);
  EXPECT_EQ(seen.back(), "e99999@76");
}

TEST_F(DBGridTest, AButtonDownMovesTheRecordAndColumnBeforeOnMouseDown) {
  open(10);
  std::vector<std::string> events;
  grid->OnColExit = [&](TObject*) {
    events.push_back("exit " + std::to_string(grid->SelectedIndex()));
  };
  grid->OnColEnter = [&](TObject*) {
    events.push_back("enter " + std::to_string(grid->SelectedIndex()));
  };
  grid->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
    events.push_back("down at " + std::to_string(query->RecNo()));
  };
  grid->OnCellClick = [&](TColumn* c) {
    events.push_back("cell click " + std::to_string(c->Index()));
  };
  // The cell of column 2 on record 3; the click moves the column (0 to 2) and the record (to 3)
  // before OnMouseDown, and OnCellClick comes after it.
  const TRect cell = grid->CellRect(2, 3);
  winsys::Click(path(u"dbg"), winsys::mouse_button::left, cell.left + 3, cell.top + 3);
  EXPECT_EQ(events, (std::vector<std::string>{"exit 0", "enter 2", "down at 3", "cell click 2"}));
  // Exactly one record move, from record 1 to record 3.
  EXPECT_EQ(scrolls, 1);
}

TEST_F(DBGridTest, MultiSelectionMarksRowsAsBookmarksInRecordOrder) {
  open(10);
  const winsys::HWND dbg = path(u"dbg");
  // Ctrl-clicks mark record 4 and then record 2; the marks come back in record order, not in click
  // order.
  for (int recno : {4, 2}) {
    const TRect cell = grid->CellRect(1, recno);
    winsys::Click(dbg, winsys::mouse_button::left, cell.left + 3, cell.top + 3, winsys::MK_CONTROL);
  }
  ASSERT_EQ(grid->SelectedRows().Count(), 2);
  std::vector<int> ids;
  for (int i = 0; i < grid->SelectedRows().Count(); ++i) {
    ASSERT_TRUE(query->GotoBookmark(grid->SelectedRows().Items(i)).ok);
    ids.push_back(query->FieldByName(u"id").AsInteger());
  }
  EXPECT_EQ(ids, (std::vector<int>{2, 4}));
  std::vector<bool> highlighted;
  grid->OnDrawColumnCell = [&](TObject*, TRect, int col, TColumn*, TGridDrawState s) {
    if (col == 2) highlighted.push_back((s & gdSelected) != 0);
  };
  // With record 5 current, records 1 to 5 are in view, and only 2 and 4 are marked.
  query->SetRecNo(5);
  grid->PaintNow();
  EXPECT_EQ(highlighted, (std::vector<bool>{false, true, false, true, false}));
  // A plain click clears the marks.
  const TRect cell = grid->CellRect(1, 1);
  winsys::Click(dbg, winsys::mouse_button::left, cell.left + 3, cell.top + 3);
  EXPECT_EQ(grid->SelectedRows().Count(), 0);
}

TEST_F(DBGridTest, TheEditorStartsWithTheFirstKeyAndWritesTheFieldWhenItEnds) {
  open(10);
  std::vector<std::string> changes;
  source->OnDataChange = [&](TObject*, db::TField* f) {
    if (f != nullptr) changes.push_back(platform::to_utf8(f->FieldName() + u"=" + f->AsString()));
  };
  std::string state_at_enter;
  grid->OnKeyPress = [&](TObject*, char16_t& key) {
    // Reading the field at the Enter shows whether the editor's text already reached it before the
    // handler ran.
    if (key == u'\r') {
      state_at_enter = platform::to_utf8(query->FieldByName(u"name").AsString());
      query->Post();
    }
  };
  const winsys::HWND dbg = path(u"dbg");
  // Column 0 is read-only: typing starts nothing.
  winsys::TypeText(dbg, u"q");
  EXPECT_FALSE(grid->EditorMode());
  // Moves to the editable name column, so the typed keys open the editor there.
  grid->SetSelectedIndex(1);
  winsys::TypeText(dbg, u"xy");
  EXPECT_TRUE(grid->EditorMode());
  EXPECT_EQ(grid->EditorText(), u"xy");
  // Typing alone writes nothing to the field; it is written only when the editor ends.
  EXPECT_TRUE(changes.empty());
  winsys::Key(dbg, winsys::VK_RETURN);
  EXPECT_EQ(state_at_enter, "xy");  // written before the handler saw the Enter
  EXPECT_EQ(changes, (std::vector<std::string>{"name=xy"}));
  EXPECT_EQ(query->State(), db::TDataSetState::dsBrowse);

  // Esc drops the editor's text; a move writes it.
  winsys::TypeText(dbg, u"zz");
  winsys::Key(dbg, winsys::VK_ESCAPE);
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(query->FieldByName(u"name").AsString(), u"xy");
  winsys::TypeText(dbg, u"w");
  // The move down writes "w" to record 1's name before going to record 2.
  winsys::Key(dbg, winsys::VK_DOWN);
  EXPECT_EQ(query->RecNo(), 2);
  EXPECT_EQ(changes.back(), "name=w");
}

// The vertical bar shows while the records do not all fit in whole rows (95 pixels: five rows of
// 19) and takes its room from the client area.
TEST_F(DBGridTest, TheVerticalBarShowsWhileTheRecordsDoNotFit) {
  open(5);
  // Five records fill the five rows exactly, so there is no bar and the full 300 pixels stay
  // client area.
  EXPECT_EQ(grid->VertScrollBarWidth(), 0);
  EXPECT_EQ(grid->ClientWidth(), 300);
  query->Close();
  {
    RawDb raw(platform::to_utf8(dir.path("g.db")));
    raw.exec("INSERT INTO t VALUES (6, 'e6', NULL);");
  }
  // Reopened, the query holds six records, one more than the five rows hold, so the bar appears.
  ASSERT_TRUE(query->Open().ok);
  EXPECT_EQ(grid->VertScrollBarWidth(), kScrollBarSize);
  EXPECT_EQ(grid->ClientWidth(), 300 - kScrollBarSize);
}

// Shift with Up or Down extends the marks from the row the first shifted move left, and a move
// back towards it takes them away again, as the class library's grid does.
TEST_F(DBGridTest, ManyRecordsAreMarkedAsOneMarkAfterAnotherWithoutAMove) {
  open(10);
  const TRect cell = grid->CellRect(1, 3);
  winsys::Click(path(u"dbg"), winsys::mouse_button::left, cell.left + 3, cell.top + 3,
                winsys::MK_CONTROL);
  // Record 3 is marked by the Ctrl-click before the batch below.
  ASSERT_EQ(grid->SelectedRows().Count(), 1);
  query->SetRecNo(5);
  scrolls = 0;
  // Record 4 appears twice and record 3 is already marked, yet each ends up marked once; record 11
  // lies past the ten records and is not marked, which leaves 2, 3, 4 and 9.
  grid->SelectedRows().SelectRecords({9, 4, 2, 4, 3, 11});
  std::vector<int> recnos;
  for (int i = 0; i < grid->SelectedRows().Count(); ++i)
    recnos.push_back(query->RecNoOf(grid->SelectedRows().Items(i)));
  EXPECT_EQ(recnos, (std::vector<int>{2, 3, 4, 9}));
  EXPECT_EQ(query->RecNo(), 5);
  // Marking a batch neither moves the current record nor fires AfterScroll.
  EXPECT_EQ(scrolls, 0);
  EXPECT_FALSE(grid->SelectedRows().CurrentRowSelected());
  query->SetRecNo(9);
  EXPECT_TRUE(grid->SelectedRows().CurrentRowSelected());
}

TEST_F(DBGridTest, ShiftWithUpAndDownExtendsTheMarks) {
  open(10);
  const winsys::HWND dbg = path(u"dbg");
  const TRect cell = grid->CellRect(1, 2);
  // A plain click on record 2 makes it the row the shifted moves extend from.
  winsys::Click(dbg, winsys::mouse_button::left, cell.left + 3, cell.top + 3);
  // Going to each bookmark moves the query, so the lambda puts the current record back afterwards;
  // otherwise the next key would start from the last marked record.
  const auto marked = [&] {
    std::vector<int> ids;
    const int here = query->RecNo();
    for (int i = 0; i < grid->SelectedRows().Count(); ++i) {
      EXPECT_TRUE(query->GotoBookmark(grid->SelectedRows().Items(i)).ok);
      ids.push_back(query->FieldByName(u"id").AsInteger());
    }
    query->SetRecNo(here);
    return ids;
  };
  winsys::Key(dbg, winsys::VK_DOWN, winsys::MK_SHIFT);
  winsys::Key(dbg, winsys::VK_DOWN, winsys::MK_SHIFT);
  // Two Shift+Down moves from record 2 mark 2, 3 and 4 and leave record 4 current.
  EXPECT_EQ(marked(), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(query->RecNo(), 4);
  // One move back towards record 2 takes the mark off record 4.
  winsys::Key(dbg, winsys::VK_UP, winsys::MK_SHIFT);
  EXPECT_EQ(marked(), (std::vector<int>{2, 3}));
  winsys::Key(dbg, winsys::VK_UP, winsys::MK_SHIFT);
  winsys::Key(dbg, winsys::VK_UP, winsys::MK_SHIFT);
  // The next Up takes the mark off record 3; the one after passes record 2 and marks record 1,
  // leaving 1 and 2.
  EXPECT_EQ(marked(), (std::vector<int>{1, 2}));
  EXPECT_EQ(query->RecNo(), 1);
}

}  // namespace
