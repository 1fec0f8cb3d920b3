// Editing in the status manager, driven as a user would through the window system: dates picked
// over a data cell and over a fill cell, texts typed, Enter and Esc, a column filled, a row's
// element removed, and undo and redo of each; asserted on the rows stored, the history and the
// host calls the model sees.
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "sm/sm_fixture.h"
#include "windows/frm_sm.h"
#include "winsys/input.h"

namespace kqtest {
namespace {

using Strings = std::vector<std::string>;

std::vector<int32_t> g_changed;

void on_closed(ui::TObject*, ui::TObject*, ui::TCloseAction&) {}
void on_group_changed(int32_t position) {
  g_changed.push_back(position);
}

std::string n(const std::u16string& s) {
  return platform::to_utf8(s);
}

class SmEditTest : public SmFixture {
 protected:
  void SetUp() override {
    SmFixture::SetUp();
    // Today lies after every date picked below.
    platform::set_today({2024, 7, 1});
    g_changed.clear();
    frm = std::make_unique<Tfrm_sm>(nullptr, &core, on_closed, on_group_changed);
    frm->Show();
    ASSERT_EQ(winsys::ChooseItem(frm->cb_grp->Handle(), 0), winsys::input_status::ok);
    ASSERT_EQ(winsys::ChooseItem(frm->cb_tpl->Handle(), 0), winsys::input_status::ok);
    frm->Resize();
    q = core.get_status_query();
    fake.clear_calls();
  }
  void TearDown() override {
    frm.reset();
    winsys::ClearModalQueue();
    winsys::TakeNotes();
    SmFixture::TearDown();
  }

  // The data grid focused on data column `column` of record `recno`, painted (the picker placed).
  void focus_cell(int column, int recno) {
    ASSERT_EQ(winsys::Focus(frm->sm_dbg->Handle()), winsys::input_status::ok);
    q->SetRecNo(recno);
    frm->sm_dbg->SetSelectedIndex(column);
    frm->sm_dbg->PaintNow();
  }

  // A click on the fill cell of header column `column`.
  void click_fill_cell(int column) {
    const ui::TRect r = frm->sm_sg->CellRect(column, 2);
    ASSERT_FALSE(r.Empty());
    ASSERT_EQ(
        winsys::Click(frm->sm_sg->Handle(), winsys::mouse_button::left, r.left + 5, r.top + 5),
        winsys::input_status::ok);
  }

  void key(ui::TControl* control, int vk, winsys::key_modifiers mods = 0) {
    ASSERT_EQ(winsys::Key(control->Handle(), vk, mods), winsys::input_status::ok);
  }

  std::string stored(const std::string& column, const std::string& guid) {
    return raw->value("SELECT " + column + " FROM statuses WHERE guid = '" + guid + "'");
  }

  // The status-property calls the model has seen since the last clear.
  Strings property_calls() const {
    return fake.calls_of({"delete_object_property_or_set", "add_or_change_object_property"});
  }

  const std::deque<sm_undo_rec_t>& undo_stack() const { return frm->history().undo_stack(); }
  const std::deque<sm_undo_rec_t>& redo_stack() const { return frm->history().redo_stack(); }

  std::unique_ptr<Tfrm_sm> frm;
  db::TFDQuery* q = nullptr;
};

TEST_F(SmEditTest, APickedDateIsPostedByEnterAndUndoneAndRedone) {
  focus_cell(1, 1);  // Wall A (w-2), first status's date, empty
  ASSERT_TRUE(frm->sm_dtp->Visible());
  EXPECT_EQ(n(frm->sm_dtp->DateText()), "2024.07.01") << "an empty cell shows today";
  const ui::TRect cell = frm->sm_dbg->CellRect(1, 1);
  EXPECT_EQ(frm->sm_dtp->Left(), cell.left + frm->sm_dbg->Left());
  EXPECT_EQ(frm->sm_dtp->Top(), cell.top + frm->sm_dbg->Top());
  EXPECT_EQ(frm->sm_dtp->Width(), cell.right - cell.left);
  EXPECT_EQ(stored("st01_date", "w-2"), "~") << "nothing written before a pick";

  ASSERT_EQ(winsys::PickDate(frm->sm_dtp->Handle(), 2024, 6, 10), winsys::input_status::ok);
  EXPECT_EQ(q->State(), db::TDataSetState::dsEdit);
  EXPECT_EQ(n(q->FieldByName(u"st01_date").AsString()), "2024.06.10");
  ASSERT_EQ(undo_stack().size(), 1u);
  const sm_undo_rec_t& rec = undo_stack().back();
  EXPECT_EQ(rec.op, sm_undo_edit);
  EXPECT_EQ(rec.group, 1);
  EXPECT_EQ(n(rec.field_name), "st01_date");
  EXPECT_EQ(n(rec.new_value), "2024.06.10");
  EXPECT_EQ(n(rec.old_value), "");
  EXPECT_EQ(n(rec.guid), "w-2");
  EXPECT_TRUE(frm->sm_undo->Enabled());
  EXPECT_FALSE(frm->sm_redo->Enabled());
  // The unposted date is the element's status in the model at once.
  EXPECT_EQ(property_calls(),
            (Strings{"delete_object_property_or_set(22,<trelvane.statuses>)",
                     "add_or_change_object_property(22,<trelvane.statuses>,Build,Planned)"}));
  EXPECT_EQ(stored("st01_date", "w-2"), "~");

  // Enter on the picker reaches the grid, which stores the row.
  key(frm->sm_dtp, winsys::VK_RETURN);
  EXPECT_EQ(q->State(), db::TDataSetState::dsBrowse);
  EXPECT_EQ(stored("st01_date", "w-2"), "2024.06.10");

  fake.clear_calls();
  ASSERT_TRUE(frm->sm_undo->Execute());
  EXPECT_EQ(stored("st01_date", "w-2"), "");
  EXPECT_EQ(property_calls(), (Strings{"delete_object_property_or_set(22,<trelvane.statuses>)"}));
  EXPECT_EQ(g_changed, (std::vector<int32_t>{1}));
  EXPECT_FALSE(frm->sm_undo->Enabled());
  EXPECT_TRUE(frm->sm_redo->Enabled());

  fake.clear_calls();
  ASSERT_TRUE(frm->sm_redo->Execute());
  EXPECT_EQ(stored("st01_date", "w-2"), "2024.06.10");
  EXPECT_EQ(property_calls(),
            (Strings{"delete_object_property_or_set(22,<trelvane.statuses>)",
                     "add_or_change_object_property(22,<trelvane.statuses>,Build,Planned)"}));
  EXPECT_EQ(g_changed, (std::vector<int32_t>{1, 1}));
  EXPECT_TRUE(frm->sm_undo->Enabled());
  EXPECT_FALSE(frm->sm_redo->Enabled());
}

TEST_F(SmEditTest, TypedTextIsPostedByEnterInTheGrid) {
  focus_cell(2, 2);  // Wall B (w-3), first status's operator
  EXPECT_FALSE(frm->sm_dtp->Visible()) << "no picker over a text cell";
  ASSERT_EQ(winsys::TypeText(frm->sm_dbg->Handle(), u"Ann"), winsys::input_status::ok);
  key(frm->sm_dbg, winsys::VK_RETURN);
  EXPECT_EQ(stored("st01_oper", "w-3"), "Ann");
  ASSERT_EQ(undo_stack().size(), 1u);
  EXPECT_EQ(n(undo_stack().back().new_value), "Ann");
}

TEST_F(SmEditTest, UndoOfOneOfTwoPendingEditsKeepsTheOther) {
  focus_cell(2, 1);
  ASSERT_EQ(winsys::TypeText(frm->sm_dbg->Handle(), u"Ann"), winsys::input_status::ok);
  key(frm->sm_dbg, winsys::VK_TAB);  // the text goes into the field; the row stays in edit
  focus_cell(1, 1);
  ASSERT_EQ(winsys::PickDate(frm->sm_dtp->Handle(), 2024, 6, 10), winsys::input_status::ok);
  ASSERT_EQ(q->State(), db::TDataSetState::dsEdit);
  ASSERT_EQ(undo_stack().size(), 2u);
  ASSERT_TRUE(frm->sm_undo->Execute());
  EXPECT_EQ(stored("st01_date", "w-2"), "");
  EXPECT_EQ(stored("st01_oper", "w-2"), "Ann");
}

TEST_F(SmEditTest, EscDropsThePickedDateAndTheModelFollowsTheStoredRow) {
  raw->exec("UPDATE statuses SET st02_date = '2024.01.01' WHERE guid = 'w-2'");
  q->Refresh();
  focus_cell(1, 1);
  ASSERT_EQ(winsys::PickDate(frm->sm_dtp->Handle(), 2024, 6, 10), winsys::input_status::ok);
  fake.clear_calls();
  key(frm->sm_dbg, winsys::VK_ESCAPE);
  EXPECT_EQ(q->State(), db::TDataSetState::dsBrowse);
  EXPECT_EQ(n(q->FieldByName(u"st01_date").AsString()), "");
  // The stored row's status, Done, is the element's again.
  EXPECT_EQ(property_calls(),
            (Strings{"delete_object_property_or_set(22,<trelvane.statuses>)",
                     "add_or_change_object_property(22,<trelvane.statuses>,Build,Done)"}));
}

// A pick cancelled with Esc leaves no step behind: the undo takes back the step before it, and
// no redo brings the cancelled date back.
TEST_F(SmEditTest, AnEditCancelledWithEscLeavesNoRecord) {
  focus_cell(2, 2);  // Wall B: a posted step before
  ASSERT_EQ(winsys::TypeText(frm->sm_dbg->Handle(), u"Bob"), winsys::input_status::ok);
  key(frm->sm_dbg, winsys::VK_RETURN);
  focus_cell(2, 1);  // Wall A: text written into the field by Tab, then a date picked
  ASSERT_EQ(winsys::TypeText(frm->sm_dbg->Handle(), u"Ann"), winsys::input_status::ok);
  key(frm->sm_dbg, winsys::VK_TAB);
  frm->sm_dbg->SetSelectedIndex(1);  // the same row's date
  frm->sm_dbg->PaintNow();
  ASSERT_EQ(winsys::PickDate(frm->sm_dtp->Handle(), 2024, 6, 10), winsys::input_status::ok);
  ASSERT_EQ(undo_stack().size(), 3u);
  ASSERT_EQ(stored("st01_oper", "w-2"), "~") << "still one edit of the row";

  key(frm->sm_dtp, winsys::VK_ESCAPE);
  ASSERT_EQ(q->State(), db::TDataSetState::dsBrowse);
  ASSERT_EQ(undo_stack().size(), 1u);
  EXPECT_EQ(n(undo_stack().back().new_value), "Bob");
  ASSERT_TRUE(frm->sm_undo->Execute());
  EXPECT_EQ(stored("st01_oper", "w-3"), "");
  ASSERT_TRUE(frm->sm_redo->Execute());
  EXPECT_EQ(stored("st01_oper", "w-3"), "Bob");
  EXPECT_FALSE(frm->sm_redo->Enabled());
  // Nothing of the cancelled edit stored.
  EXPECT_EQ(stored("st01_date", "w-2"), "~");
  EXPECT_EQ(stored("st01_oper", "w-2"), "~");
}

TEST_F(SmEditTest, NoRefreshTickWhileARowIsEdited) {
  focus_cell(1, 1);
  ASSERT_EQ(winsys::PickDate(frm->sm_dtp->Handle(), 2024, 6, 10), winsys::input_status::ok);
  raw->exec("INSERT INTO statuses (grp, tpl, guid, name) VALUES (1, 1, 'w-9', 'Wall D')");
  core.dm_sm->timer_smTimer(nullptr);
  EXPECT_EQ(q->RecordCount(), 3);
  EXPECT_EQ(q->State(), db::TDataSetState::dsEdit);
  key(frm->sm_dtp, winsys::VK_RETURN);
  core.dm_sm->timer_smTimer(nullptr);
  EXPECT_EQ(q->RecordCount(), 4);
}

TEST_F(SmEditTest, ATextFillWritesTheGroupsLiveRowsAndItsUndoFindsEachRowByGuid) {
  raw->exec(
      "UPDATE statuses SET st01_oper = 'old ' || guid;"
      "INSERT INTO statuses (grp, tpl, guid, name, deleted, st01_oper) "
      "VALUES (1, 1, 'w-8', 'Gone', -1, 'kept');");
  q->Refresh();
  click_fill_cell(2);
  trace_statements();
  ASSERT_EQ(winsys::TypeText(frm->sm_sg->Handle(), u"  O'Brien "), winsys::input_status::ok);
  key(frm->sm_sg, winsys::VK_RETURN);
  EXPECT_NE(std::find(statements.begin(), statements.end(),
                      "UPDATE statuses SET st01_oper='O''Brien' WHERE grp = 1 AND tpl = 1 AND "
                      "deleted >= 0;"),
            statements.end())
      << ::testing::PrintToString(statements);
  EXPECT_EQ(raw->rows("SELECT guid, st01_oper FROM statuses ORDER BY guid"),
            (Strings{"w-1|O'Brien", "w-2|O'Brien", "w-3|O'Brien", "w-8|kept"}));
  EXPECT_EQ(n(frm->sm_sg->Cells(2, 2)), "") << "the fill cell is emptied";
  ASSERT_EQ(undo_stack().size(), 3u);
  Strings recs;
  for (const sm_undo_rec_t& r : undo_stack())
    recs.push_back(std::to_string(r.op) + " " + n(r.guid) + " " + n(r.field_name) + " [" +
                   n(r.old_value) + "] [" + n(r.new_value) + "]");
  EXPECT_EQ(recs,
            (Strings{"3 w-2 st01_oper [old w-2] [O'Brien]", "3 w-3 st01_oper [old w-3] [O'Brien]",
                     "3 w-1 st01_oper [old w-1] [O'Brien]"}));
  EXPECT_EQ(undo_stack()[0].batch, undo_stack()[2].batch);

  // Another order, then undo: each row gets its own value back.
  frm->sm_sgFixedCellClick(frm->sm_sg, 0, 1);
  ASSERT_EQ(shown_names(), (Strings{"Wall C", "Wall B", "Wall A"}));
  ASSERT_TRUE(frm->sm_undo->Execute());
  EXPECT_EQ(raw->rows("SELECT guid, st01_oper FROM statuses ORDER BY guid"),
            (Strings{"w-1|old w-1", "w-2|old w-2", "w-3|old w-3", "w-8|kept"}));
  EXPECT_TRUE(undo_stack().empty());
  EXPECT_EQ(redo_stack().size(), 3u);
  ASSERT_TRUE(frm->sm_redo->Execute());
  EXPECT_EQ(raw->rows("SELECT guid, st01_oper FROM statuses ORDER BY guid"),
            (Strings{"w-1|O'Brien", "w-2|O'Brien", "w-3|O'Brien", "w-8|kept"}));
  EXPECT_EQ(undo_stack().size(), 3u);
  EXPECT_TRUE(redo_stack().empty());
}

// Two rows whose GUIDs differ only in case are one GUID to the undo: each gets the value of the
// first record of that GUID, the newest.
TEST_F(SmEditTest, TheUndoOfAFillFindsRowsByGuidWithoutRegardToCase) {
  raw->exec(
      "INSERT INTO statuses (grp, tpl, guid, name) VALUES (1, 1, 'W-2', 'Wall D');"
      "UPDATE statuses SET st01_oper = 'old ' || guid;");
  q->Refresh();
  ASSERT_EQ(shown_names(), (Strings{"Wall A", "Wall B", "Wall C", "Wall D"}));
  click_fill_cell(2);
  ASSERT_EQ(winsys::TypeText(frm->sm_sg->Handle(), u"new"), winsys::input_status::ok);
  key(frm->sm_sg, winsys::VK_RETURN);
  ASSERT_EQ(undo_stack().size(), 4u);
  ASSERT_TRUE(frm->sm_undo->Execute());
  EXPECT_EQ(raw->rows("SELECT guid, st01_oper FROM statuses ORDER BY name"),
            (Strings{"w-2|old W-2", "w-3|old w-3", "w-1|old w-1", "W-2|old W-2"}));
}

TEST_F(SmEditTest, AFilteredFillWritesOnlyTheMarkedRows) {
  raw->exec("UPDATE statuses SET \"select\" = 1 WHERE guid = 'w-3'");
  q->Refresh();
  ASSERT_TRUE(frm->sm_flt->Execute());
  ASSERT_EQ(q->RecordCount(), 1);
  click_fill_cell(3);
  trace_statements();
  ASSERT_EQ(winsys::TypeText(frm->sm_sg->Handle(), u"X"), winsys::input_status::ok);
  key(frm->sm_sg, winsys::VK_RETURN);
  for (const std::string& s : statements)
    EXPECT_EQ(s.find("WHERE grp ="), std::string::npos) << "no statement for the group: " << s;
  EXPECT_EQ(raw->rows("SELECT guid, st01_cont FROM statuses ORDER BY guid"),
            (Strings{"w-1|~", "w-2|~", "w-3|X"}));
  EXPECT_EQ(undo_stack().size(), 1u);
}

// Another viewer changes a row after this one read the rows: a step that posts row by row is
// refused at that row, and then nothing of the step stays and the history is as before it, so
// the step can be taken again once the rows are read anew.
TEST_F(SmEditTest, AFillAndItsUndoAndRedoAreAllOrNothing) {
  raw->exec("UPDATE statuses SET st01_oper = 'old ' || guid");
  q->Refresh();
  const auto fill = [&](const std::u16string& text) {
    click_fill_cell(2);
    ASSERT_EQ(winsys::TypeText(frm->sm_sg->Handle(), text), winsys::input_status::ok);
    key(frm->sm_sg, winsys::VK_RETURN);
  };
  const auto opers = [&] { return raw->rows("SELECT st01_oper FROM statuses ORDER BY guid"); };
  fill(u"new");
  ASSERT_EQ(opers(), (Strings{"new", "new", "new"}));
  ASSERT_EQ(undo_stack().size(), 3u);

  // The undo walks Wall A (w-2), then Wall B (w-3), which the other viewer changed.
  raw->exec("UPDATE statuses SET st01_cont = 'theirs' WHERE guid = 'w-3'");
  fake.boxes.clear();
  ASSERT_TRUE(frm->sm_undo->Execute());
  EXPECT_EQ(fake.boxes.size(), 1u);
  EXPECT_EQ(opers(), (Strings{"new", "new", "new"})) << "Wall A's undo rolled back too";
  EXPECT_EQ(undo_stack().size(), 3u);
  EXPECT_TRUE(redo_stack().empty());
  EXPECT_TRUE(frm->sm_undo->Enabled());
  EXPECT_FALSE(frm->sm_redo->Enabled());
  ASSERT_TRUE(frm->sm_undo->Execute());  // the rows were read again: now it goes through
  EXPECT_EQ(opers(), (Strings{"old w-1", "old w-2", "old w-3"}));
  EXPECT_EQ(redo_stack().size(), 3u);

  raw->exec("UPDATE statuses SET st01_cont = 'again' WHERE guid = 'w-3'");
  ASSERT_TRUE(frm->sm_redo->Execute());
  EXPECT_EQ(opers(), (Strings{"old w-1", "old w-2", "old w-3"}));
  EXPECT_EQ(redo_stack().size(), 3u);
  EXPECT_TRUE(undo_stack().empty());
  ASSERT_TRUE(frm->sm_redo->Execute());
  EXPECT_EQ(opers(), (Strings{"new", "new", "new"}));

  // A fill in a filtered view posts row by row as well: refused at Wall B, it changes nothing.
  raw->exec("UPDATE statuses SET \"select\" = 1");
  q->Refresh();
  ASSERT_TRUE(frm->sm_flt->Execute());
  raw->exec("UPDATE statuses SET st01_cont = 'later' WHERE guid = 'w-3'");
  fill(u"filtered");
  EXPECT_EQ(opers(), (Strings{"new", "new", "new"}));
  EXPECT_TRUE(undo_stack().empty());
}

// While no other viewer changed the rows, a fill's undo writes them by statement, one value after
// another. A database error part-way (here a trigger stands for a lock) rolls all of it back: the
// rows read back as before, the step stays to be tried again, and the rows held still match the
// stored ones, so the retry goes through.
TEST_F(SmEditTest, AnUndoWrittenByStatementFailingPartWayLeavesNothingAndCanBeTriedAgain) {
  raw->exec(
      "UPDATE statuses SET st01_oper = 'old ' || guid;"
      "CREATE TRIGGER locked BEFORE UPDATE OF st01_oper ON statuses "
      "WHEN NEW.st01_oper = 'old w-3' BEGIN SELECT RAISE(ABORT, 'database is locked'); END;");
  q->Refresh();
  click_fill_cell(2);
  ASSERT_EQ(winsys::TypeText(frm->sm_sg->Handle(), u"new"), winsys::input_status::ok);
  key(frm->sm_sg, winsys::VK_RETURN);
  const auto opers = [&] { return raw->rows("SELECT st01_oper FROM statuses ORDER BY guid"); };
  ASSERT_EQ(opers(), (Strings{"new", "new", "new"}));

  trace_statements();
  fake.boxes.clear();
  ASSERT_TRUE(frm->sm_undo->Execute());
  EXPECT_NE(std::find(statements.begin(), statements.end(),
                      "UPDATE statuses SET \"st01_oper\" = ?1 WHERE id BETWEEN ?2 AND ?3;"),
            statements.end())
      << ::testing::PrintToString(statements);
  EXPECT_EQ(box_texts(), (Strings{"Warning | <trelvane.statuses.error>database is locked"}));
  EXPECT_EQ(opers(), (Strings{"new", "new", "new"})) << "w-1 and w-2 rolled back too";
  EXPECT_EQ(undo_stack().size(), 3u);
  EXPECT_TRUE(redo_stack().empty());
  EXPECT_TRUE(frm->sm_undo->Enabled());

  raw->exec("DROP TRIGGER locked;");
  q->Refresh();
  fake.boxes.clear();
  ASSERT_TRUE(frm->sm_undo->Execute());
  EXPECT_TRUE(fake.boxes.empty());
  EXPECT_EQ(opers(), (Strings{"old w-1", "old w-2", "old w-3"}));
  EXPECT_EQ(redo_stack().size(), 3u);
  ASSERT_TRUE(frm->sm_redo->Execute());
  EXPECT_EQ(opers(), (Strings{"new", "new", "new"}));
  EXPECT_EQ(shown_names(), (Strings{"Wall A", "Wall B", "Wall C"}));
}

TEST_F(SmEditTest, TheFillRowTakesTextOnlyInTextColumnsAndADateThroughItsPicker) {
  click_fill_cell(1);
  ASSERT_EQ(winsys::TypeText(frm->sm_sg->Handle(), u"2024"), winsys::input_status::ok);
  EXPECT_EQ(n(frm->sm_sg->Cells(1, 2)), "") << "no typing into a date column's fill cell";
  key(frm->sm_sg, winsys::VK_RETURN);
  EXPECT_TRUE(undo_stack().empty());

  frm->sm_sg->PaintNow();
  ASSERT_TRUE(frm->sg_dtp->Visible());
  const ui::TRect cell = frm->sm_sg->CellRect(1, 2);
  EXPECT_EQ(frm->sg_dtp->Height(), cell.bottom - cell.top - 2);
  // The user clicks into the picker, picks and presses Enter there.
  ASSERT_EQ(winsys::Focus(frm->sg_dtp->Handle()), winsys::input_status::ok);
  ASSERT_EQ(winsys::PickDate(frm->sg_dtp->Handle(), 2024, 6, 10), winsys::input_status::ok);
  fake.clear_calls();
  key(frm->sg_dtp, winsys::VK_RETURN);
  EXPECT_EQ(raw->rows("SELECT guid, st01_date FROM statuses ORDER BY guid"),
            (Strings{"w-1|2024.06.10", "w-2|2024.06.10", "w-3|2024.06.10"}));
  EXPECT_EQ(undo_stack().size(), 3u);
  // Every element's status goes into the model.
  const Strings calls = property_calls();
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                          [](const std::string& c) { return c.find("Build,Planned") != c.npos; }),
            3);
  fake.clear_calls();
  ASSERT_TRUE(frm->sm_undo->Execute());
  EXPECT_EQ(raw->rows("SELECT DISTINCT st01_date FROM statuses"), (Strings{""}));
  for (const std::string& c : property_calls())
    EXPECT_EQ(c.find("add_or_change"), std::string::npos) << c;
  EXPECT_EQ(property_calls().size(), 3u);
}

// The template list is open only while no row of the group has a date under the template:
// every write of a date decides it anew, and a choice made while it was wrongly open is refused.
TEST_F(SmEditTest, TheTemplateIsFixedOnceADateIsRecorded) {
  const auto changeable = [&] { return frm->cb_tpl->Enabled(); };
  ASSERT_TRUE(changeable());
  focus_cell(1, 1);
  ASSERT_EQ(winsys::PickDate(frm->sm_dtp->Handle(), 2024, 6, 10), winsys::input_status::ok);
  EXPECT_FALSE(changeable()) << "a picked date, not yet posted";
  key(frm->sm_dtp, winsys::VK_ESCAPE);
  EXPECT_TRUE(changeable()) << "the pick cancelled";
  ASSERT_EQ(winsys::PickDate(frm->sm_dtp->Handle(), 2024, 6, 10), winsys::input_status::ok);
  key(frm->sm_dtp, winsys::VK_RETURN);
  EXPECT_FALSE(changeable());
  EXPECT_EQ(winsys::ChooseItem(frm->cb_tpl->Handle(), 1), winsys::input_status::disabled);
  ASSERT_TRUE(frm->sm_undo->Execute());
  EXPECT_TRUE(changeable()) << "undone";
  ASSERT_TRUE(frm->sm_redo->Execute());
  EXPECT_FALSE(changeable()) << "redone";
  ASSERT_TRUE(frm->sm_undo->Execute());

  // A date fill, its undo; a removal of the only dated row.
  click_fill_cell(1);
  frm->sm_sg->PaintNow();
  ASSERT_EQ(winsys::Focus(frm->sg_dtp->Handle()), winsys::input_status::ok);
  ASSERT_EQ(winsys::PickDate(frm->sg_dtp->Handle(), 2024, 6, 10), winsys::input_status::ok);
  key(frm->sg_dtp, winsys::VK_RETURN);
  EXPECT_FALSE(changeable()) << "filled";
  ASSERT_TRUE(frm->sm_undo->Execute());
  EXPECT_TRUE(changeable());
  raw->exec("UPDATE statuses SET st02_date = '2024.05.01' WHERE guid = 'w-3'");
  q->Refresh();
  ASSERT_TRUE(q->Locate(u"guid", u"w-3", false));
  ASSERT_TRUE(frm->sm_rmv->Execute());
  EXPECT_TRUE(changeable()) << "the dated row left the group";

  // Another viewer dates a row while the list is open: the choice is refused and the rows keep
  // their template.
  raw->exec("UPDATE statuses SET st01_date = '2024.05.01' WHERE guid = 'w-1'");
  ASSERT_EQ(winsys::ChooseItem(frm->cb_tpl->Handle(), 1), winsys::input_status::ok);
  EXPECT_EQ(frm->shown_template_id(), 1);
  EXPECT_EQ(frm->cb_tpl->ItemIndex(), 0);
  EXPECT_FALSE(changeable());
  EXPECT_EQ(raw->value("SELECT group_concat(DISTINCT tpl) FROM statuses WHERE grp = 1"), "1");
}

class SmRemoveTest : public SmEditTest {};

TEST_F(SmRemoveTest, AskedOnlyForADatedFirstStatusAndUndoneByGroupId) {
  raw->exec("UPDATE statuses SET st01_date = '2024.05.01', st02_oper = 'x' WHERE guid = 'w-2'");
  q->Refresh();
  q->SetRecNo(1);  // Wall A, w-2
  fake.box_answers = {7};
  ASSERT_TRUE(frm->sm_rmv->Execute());
  ASSERT_EQ(fake.boxes.size(), 1u);
  EXPECT_EQ(fake.boxes[0].flags, 68u);
  EXPECT_EQ(n(fake.boxes[0].text), "<sm_rmv.info>");
  EXPECT_EQ(q->RecordCount(), 3) << "No changes nothing";
  EXPECT_TRUE(undo_stack().empty());
  EXPECT_TRUE(g_changed.empty());

  fake.box_answers = {6};
  ASSERT_TRUE(frm->sm_rmv->Execute());
  EXPECT_EQ(stored("deleted", "w-2"), "-1");
  EXPECT_EQ(core.groups[1].elements.count(u"w-2"), 0u);
  EXPECT_EQ(core.groups[0].elements.count(u"w-2"), 1u) << "back among the ungrouped";
  EXPECT_EQ(q->RecordCount(), 2);
  EXPECT_EQ(g_changed, (std::vector<int32_t>{1, 0}));
  ASSERT_EQ(undo_stack().size(), 1u);
  EXPECT_EQ(undo_stack().back().op, sm_undo_remove);
  EXPECT_EQ(undo_stack().back().group, 1) << "the group's id";

  g_changed.clear();
  ASSERT_TRUE(frm->sm_undo->Execute());
  EXPECT_EQ(stored("deleted", "w-2"), "0");
  EXPECT_EQ(stored("st01_date || st02_oper", "w-2"), "2024.05.01x");
  EXPECT_EQ(core.groups[1].elements.count(u"w-2"), 1u);
  EXPECT_EQ(core.groups[0].elements.count(u"w-2"), 0u);
  EXPECT_EQ(q->RecordCount(), 3);
  EXPECT_EQ(g_changed, (std::vector<int32_t>{1, 0}));
  ASSERT_TRUE(frm->sm_redo->Execute());
  EXPECT_EQ(stored("deleted", "w-2"), "-1");

  // An undated first status asks nothing, even with later statuses dated.
  fake.boxes.clear();
  raw->exec("UPDATE statuses SET st02_date = '2024.05.01' WHERE guid = 'w-3'");
  q->Refresh();
  ASSERT_TRUE(q->Locate(u"guid", u"w-3", false));
  ASSERT_TRUE(frm->sm_rmv->Execute());
  EXPECT_TRUE(fake.boxes.empty());
  EXPECT_EQ(stored("deleted", "w-3"), "-1");
}

TEST_F(SmRemoveTest, ADepartedElementOnlyLosesItsRow) {
  raw->exec("UPDATE statuses SET added = -1 WHERE guid = 'w-3'");
  q->Refresh();
  ASSERT_TRUE(q->Locate(u"guid", u"w-3", false));
  ASSERT_TRUE(frm->sm_rmv->Execute());
  EXPECT_EQ(stored("deleted", "w-3"), "-1");
  EXPECT_EQ(core.groups[1].elements.count(u"w-3"), 1u);
  EXPECT_TRUE(g_changed.empty());
  ASSERT_TRUE(frm->sm_undo->Execute());
  EXPECT_EQ(stored("deleted", "w-3"), "0");
  EXPECT_EQ(q->RecordCount(), 3);
  EXPECT_EQ(g_changed, (std::vector<int32_t>{1}));
}

TEST_F(SmRemoveTest, AFailingStatementLeavesRowsAndGroupsAsTheyWere) {
  raw->exec(
      "CREATE TRIGGER refuse BEFORE UPDATE OF deleted ON statuses "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  q->SetRecNo(1);
  ASSERT_TRUE(frm->sm_rmv->Execute());
  EXPECT_EQ(fake.boxes.size(), 1u) << "one box";
  EXPECT_EQ(stored("deleted", "w-2"), "0");
  EXPECT_EQ(core.groups[1].elements.count(u"w-2"), 1u);
  EXPECT_EQ(core.groups[0].elements.count(u"w-2"), 0u);
  EXPECT_TRUE(core.changed_elements.empty());
  EXPECT_EQ(q->RecordCount(), 3);
  EXPECT_TRUE(undo_stack().empty());
  EXPECT_TRUE(g_changed.empty());
}

TEST_F(SmRemoveTest, NothingToRemoveOnAnEmptyView) {
  ASSERT_EQ(winsys::ChooseItem(frm->cb_grp->Handle(), 1), winsys::input_status::ok);
  EXPECT_FALSE(frm->sm_rmv->Enabled());
  frm->sm_rmvExecute(nullptr);
  EXPECT_TRUE(fake.boxes.empty());
  EXPECT_TRUE(undo_stack().empty());
  EXPECT_EQ(raw->value("SELECT count(*) FROM statuses WHERE deleted <> 0"), "0");
}

// ---- find, filter, model colours, export
// ---------------------------------------------------------

class SmFindTest : public SmEditTest {
 protected:
  void click_row(int recno, winsys::key_modifiers mods = 0) {
    const ui::TRect r = frm->sm_dbg->CellRect(0, recno);
    ASSERT_FALSE(r.Empty());
    ASSERT_EQ(winsys::Click(frm->sm_dbg->Handle(), winsys::mouse_button::left, r.left + 5,
                            r.top + 5, mods),
              winsys::input_status::ok);
  }
  std::string marked() {
    return raw->value(
        "SELECT group_concat(guid) FROM (SELECT guid FROM statuses "
        "WHERE \"select\" <> 0 ORDER BY guid)");
  }
};

TEST_F(SmFindTest, TheFilterMarksTheHighlightedRowsAndSwitchingItOffUnmarksThemAll) {
  focus_cell(2, 2);
  ASSERT_EQ(winsys::TypeText(frm->sm_dbg->Handle(), u"x"), winsys::input_status::ok);
  key(frm->sm_dbg, winsys::VK_RETURN);
  ASSERT_EQ(undo_stack().size(), 1u);
  click_row(1, winsys::MK_CONTROL);
  click_row(3, winsys::MK_CONTROL);
  ASSERT_EQ(frm->sm_dbg->SelectedRows().Count(), 2);
  q->SetRecNo(2);

  ASSERT_TRUE(frm->sm_flt->Execute());
  EXPECT_EQ(marked(), "w-1,w-2");
  EXPECT_EQ(q->RecordCount(), 2);
  EXPECT_EQ(shown_names(), (Strings{"Wall A", "Wall C"}));
  EXPECT_EQ(frm->sm_dbg->SelectedRows().Count(), 0);
  EXPECT_EQ(n(frm->l_rec->Caption()), "2 / 2") << "on the last row marked";
  EXPECT_TRUE(undo_stack().empty());
  EXPECT_FALSE(frm->sm_undo->Enabled());

  ASSERT_TRUE(frm->sm_flt->Execute());
  EXPECT_EQ(marked(), "~");
  EXPECT_FALSE(q->Filtered());
  EXPECT_EQ(q->RecordCount(), 3);
  EXPECT_EQ(q->RecNo(), 2) << "back at the remembered record";
  EXPECT_EQ(n(frm->l_rec->Caption()), "2 / 3");
}

TEST_F(SmFindTest, TheHostSelectionMarksRowsOnlyWhileShownInFindMode) {
  fake.selection = {23, 21};
  frm->sync_model_selection();
  EXPECT_EQ(marked(), "~") << "find mode off";

  ASSERT_TRUE(frm->sm_fnd->Execute());
  ASSERT_TRUE(frm->sm_fnd->Checked());
  frm->sync_model_selection();
  EXPECT_EQ(marked(), "w-1,w-3");
  EXPECT_EQ(frm->sm_dbg->SelectedRows().Count(), 2) << "highlighted while the filter is off";

  fake.selection = {22};
  frm->Close();
  frm->sync_model_selection();
  EXPECT_EQ(marked(), "w-1,w-3") << "the window is hidden";

  frm->Show();
  ASSERT_TRUE(frm->sm_flt->Execute());
  fake.selection = {21, 22};
  frm->sync_model_selection();
  EXPECT_EQ(marked(), "w-1,w-2");
  EXPECT_EQ(shown_names(), (Strings{"Wall A", "Wall C"}));
  EXPECT_EQ(frm->sm_dbg->SelectedRows().Count(), 0) << "no highlight under the filter";
}

// Another viewer changes a row after this one read the rows: marking or unmarking that row is
// refused with one box, and then no mark of the step stays, the highlight stays as it was and
// the filter is off. (Rows by name: Wall A w-2, Wall B w-3, Wall C w-1.)
TEST_F(SmFindTest, ARefusedMarkLeavesEveryMarkAsItWas) {
  int change = 0;
  const auto theirs = [&](const char* guid) {
    raw->exec("UPDATE statuses SET st01_cont = 'theirs " + std::to_string(++change) +
              "' WHERE guid = '" + guid + "'");
  };
  const auto refused_once = [&](const char* what) {
    EXPECT_EQ(box_texts(),
              (Strings{"Warning | <trelvane.statuses.error>Update command updated 0 instead of 1 "
                       "record."}))
        << what;
    fake.boxes.clear();
  };
  ASSERT_TRUE(frm->sm_fnd->Execute());
  fake.selection = {21, 23};
  frm->sync_model_selection();
  ASSERT_EQ(marked(), "w-1,w-3");
  ASSERT_EQ(frm->sm_dbg->SelectedRows().Count(), 2);

  // The host's selection moves on; Wall C, to be unmarked, was changed meanwhile.
  theirs("w-1");
  fake.selection = {22};
  frm->sync_model_selection();
  refused_once("unmarking");
  EXPECT_EQ(marked(), "w-1,w-3");
  EXPECT_EQ(frm->sm_dbg->SelectedRows().Count(), 2);

  // The rows were read again; now Wall A, to be marked, was changed meanwhile.
  theirs("w-2");
  fake.selection = {22, 23};
  frm->sync_model_selection();
  refused_once("marking");
  EXPECT_EQ(marked(), "w-1,w-3");
  EXPECT_EQ(frm->sm_dbg->SelectedRows().Count(), 2);

  // The filter switched on over highlighted rows, one of them changed meanwhile.
  ASSERT_TRUE(frm->sm_fnd->Execute());
  raw->exec("UPDATE statuses SET \"select\" = 0");
  q->Refresh();
  frm->sm_dbg->SelectedRows().Clear();
  click_row(1, winsys::MK_CONTROL);
  click_row(2, winsys::MK_CONTROL);
  ASSERT_EQ(frm->sm_dbg->SelectedRows().Count(), 2);
  theirs("w-3");
  ASSERT_TRUE(frm->sm_flt->Execute());
  refused_once("filter on");
  EXPECT_EQ(marked(), "~");
  EXPECT_FALSE(frm->sm_flt->Checked());
  EXPECT_FALSE(q->Filtered());
  EXPECT_EQ(q->RecordCount(), 3);
  EXPECT_EQ(frm->sm_dbg->SelectedRows().Count(), 2) << "the highlight stays";

  // Switched on again it goes through; switched off, Wall A was changed meanwhile.
  ASSERT_TRUE(frm->sm_flt->Execute());
  ASSERT_EQ(marked(), "w-2,w-3");
  ASSERT_EQ(q->RecordCount(), 2);
  theirs("w-2");
  ASSERT_TRUE(frm->sm_flt->Execute());
  refused_once("filter off");
  EXPECT_EQ(marked(), "w-2,w-3");
  EXPECT_FALSE(frm->sm_flt->Checked());
  EXPECT_FALSE(q->Filtered());
  EXPECT_EQ(q->RecordCount(), 3);
}

TEST_F(SmFindTest, MovesInFindModeSelectTheRowsElementInTheModel) {
  fake.selection = {21};
  q->SetRecNo(1);
  ASSERT_EQ(winsys::Focus(frm->sm_dbg->Handle()), winsys::input_status::ok);
  fake.clear_calls();
  key(frm->sm_dbg, winsys::VK_DOWN);
  EXPECT_TRUE(fake.calls_of({"select", "invalidate"}).empty()) << "find mode off";

  ASSERT_TRUE(frm->sm_fnd->Execute());
  struct move_t {
    const char* what;
    std::function<void()> move;
    Strings calls;
  };
  const std::vector<move_t> moves = {
      {"Down",
       [&] { key(frm->sm_dbg, winsys::VK_DOWN); },  // Wall C
       {"select(21,0)", "invalidate()", "select(21,1)", "invalidate()"}},
      {"Shift+Up",
       [&] { key(frm->sm_dbg, winsys::VK_UP, winsys::MK_SHIFT); },  // Wall B
       {"select(23,1)", "invalidate()"}},
      {"Left", [&] { key(frm->sm_dbg, winsys::VK_LEFT); }, {}},
      {"click",
       [&] { click_row(1); },  // Wall A
       {"select(21,0)", "invalidate()", "select(22,1)", "invalidate()"}},
      {"Ctrl+click", [&] { click_row(3, winsys::MK_CONTROL); }, {"select(21,1)", "invalidate()"}},
      {"find off", [&] { ASSERT_TRUE(frm->sm_fnd->Execute()); }, {"select(21,0)", "invalidate()"}},
      {"Down without find", [&] { key(frm->sm_dbg, winsys::VK_DOWN); }, {}},
  };
  for (const move_t& m : moves) {
    fake.clear_calls();
    m.move();
    EXPECT_EQ(fake.calls_of({"select", "invalidate"}), m.calls) << m.what;
  }
}

TEST_F(SmFindTest, DrawingColoursEachDatedRowsElementOnceAndKeepsTheRecord) {
  raw->exec(
      "UPDATE statuses SET st01_date = '2024.05.01' WHERE guid = 'w-2';"
      "UPDATE statuses SET st01_date = '2024.05.01', st02_date = '2024.06.01' WHERE guid = 'w-1';"
      "UPDATE statuses SET st01_date = '2024.08.01' WHERE guid = 'w-3';"
      "INSERT INTO statuses (grp, tpl, guid, name, st01_date) "
      "VALUES (1, 1, 'w-9', 'Wall D', '2024.05.01');");
  q->Refresh();
  q->SetRecNo(2);
  fake.clear_calls();
  ASSERT_TRUE(frm->sm_drw->Execute());
  EXPECT_EQ(fake.calls_of({"set_object_color", "invalidate"}),
            (Strings{"set_object_color(22,ff0000ff,0)", "set_object_color(21,ff00ff00,0)",
                     "invalidate()"}));
  EXPECT_EQ(q->RecNo(), 2);
}

class SmExportTest : public SmFindTest {
 protected:
  std::string read(const std::string& name) {
    std::ifstream in(dir.native(name), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  bool export_to(const std::string& name) {
    fake.save_answers.push_back(dir.path(name));
    return frm->sm_csv->Execute();
  }
};

TEST_F(SmExportTest, TheShownRowsAndColumnsAsUtf8Lines) {
  raw->exec(
      "UPDATE statuses SET st01_date = '2024.05.01', st01_oper = 'Анна', st02_cont = NULL "
      "WHERE guid = 'w-2';"
      "UPDATE statuses SET name = 'Стена' WHERE guid = 'w-3';");
  q->Refresh();
  const char* saved_locale = std::setlocale(LC_ALL, nullptr);
  const std::string locale_before = saved_locale != nullptr ? saved_locale : "";
  ASSERT_TRUE(export_to("all.csv"));
  EXPECT_EQ(fake.calls_of({"set_save_dialog_params", "set_save_dialog_default_extension"}),
            (Strings{"set_save_dialog_params(CSV Files|*.csv,,statuses)",
                     "set_save_dialog_default_extension(CSV Files|*.csv)"}));
  const std::string header =
      "<sts.name> ; Planned:<sts.date> ; Planned:<sts.oper> ; Planned:<sts.cont> ; "
      "Planned:<sts.subc> ; Done:<sts.date> ; Done:<sts.oper> ; Done:<sts.cont> ; "
      "Done:<sts.subc>\n";
  EXPECT_EQ(read("all.csv"), header +
                                 "Wall A ; 2024.05.01 ; \xd0\x90\xd0\xbd\xd0\xbd\xd0\xb0 ;  ;  ;  "
                                 ";  ;  ; \n"
                                 "Wall C ;  ;  ;  ;  ;  ;  ;  ; \n"
                                 "\xd0\xa1\xd1\x82\xd0\xb5\xd0\xbd\xd0\xb0 ;  ;  ;  ;  ;  ;  ;  "
                                 "; \n");
  EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), locale_before);

  // A hidden column leaves every line; the filter leaves the unmarked rows out.
  ASSERT_TRUE(frm->sg_pm->Choose(0, 0, u"mi_0/si_0_1"));
  raw->exec("UPDATE statuses SET \"select\" = 1 WHERE guid = 'w-2'");
  q->Refresh();
  ASSERT_TRUE(frm->sm_flt->Execute());
  ASSERT_TRUE(export_to("marked.csv"));
  EXPECT_EQ(read("marked.csv"),
            "<sts.name> ; Planned:<sts.date> ; Planned:<sts.cont> ; Planned:<sts.subc> ; "
            "Done:<sts.date> ; Done:<sts.oper> ; Done:<sts.cont> ; Done:<sts.subc>\n"
            "Wall A ; 2024.05.01 ;  ;  ;  ;  ;  ; \n");
  EXPECT_TRUE(fake.boxes.empty());
}

TEST_F(SmExportTest, NoTemplateWritesNoFileAndAFailedWriteLeavesNothing) {
  // A cancelled dialog writes nothing.
  ASSERT_TRUE(frm->sm_csv->Execute());
  // An unwritable target: the box names it, and no file is left in the folder.
  std::filesystem::create_directory(dir.native("taken"));
  ASSERT_TRUE(export_to("taken"));
  ASSERT_EQ(fake.boxes.size(), 1u);
  EXPECT_EQ(fake.boxes[0].flags, 16u);
  EXPECT_EQ(n(fake.boxes[0].text), "<trelvane.filecantsave>" + n(dir.path("taken")));
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.native("")))
    if (e.is_regular_file() && e.path().extension() != ".sdb") ++files;
  EXPECT_EQ(files, 0u);

  // Rows whose template is not listed: the dialog shows, no file is made.
  core.templates.erase(core.templates.begin());
  frm->Close();
  frm->Show();
  ASSERT_EQ(winsys::ChooseItem(frm->cb_grp->Handle(), 0), winsys::input_status::ok);
  ASSERT_EQ(frm->shown_template_id(), 0);
  fake.clear_calls();
  ASSERT_TRUE(export_to("none.csv"));
  EXPECT_EQ(fake.calls_of({"save_dialog"}).size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(dir.native("none.csv")));
}

// ---- text still in the cell editor ------------------------------------------------------------

// Text typed into a data cell without Enter is still in the grid's cell editor, not in the
// field. Whatever the user does next that stores or leaves the edit stores the text first.
struct typed_path_t {
  const char* what;
  std::function<void(SmExportTest&)> act;
};
void PrintTo(const typed_path_t& path, std::ostream* out) {
  *out << path.what;
}

class SmTypedTextTest : public SmExportTest, public ::testing::WithParamInterface<typed_path_t> {
 public:
  void undo() { ASSERT_TRUE(frm->sm_undo->Execute()); }
  void remove(int answer) {
    fake.box_answers = {answer};
    ASSERT_TRUE(frm->sm_rmv->Execute());
  }
  void csv() { ASSERT_TRUE(export_to("typed.csv")); }
  void colours() { ASSERT_TRUE(frm->sm_drw->Execute()); }
  void filter() { ASSERT_TRUE(frm->sm_flt->Execute()); }
  void host_selection() {
    ASSERT_TRUE(frm->sm_fnd->Execute());
    fake.selection = {23};
    frm->sync_model_selection();
  }
  void close() { frm->Close(); }
};

TEST_P(SmTypedTextTest, IsStoredFirst) {
  // An earlier step the undo must not take: Bob, posted, on Wall B.
  focus_cell(2, 2);
  ASSERT_EQ(winsys::TypeText(frm->sm_dbg->Handle(), u"Bob"), winsys::input_status::ok);
  key(frm->sm_dbg, winsys::VK_RETURN);
  raw->exec("UPDATE statuses SET st01_date = '2024.05.01' WHERE guid = 'w-2'");
  q->Refresh();
  focus_cell(2, 1);  // Wall A, w-2, the first status's operator
  ASSERT_EQ(winsys::TypeText(frm->sm_dbg->Handle(), u"Ann"), winsys::input_status::ok);
  ASSERT_TRUE(frm->sm_dbg->EditorMode());
  ASSERT_EQ(stored("st01_oper", "w-2"), "~");

  GetParam().act(*this);
  EXPECT_EQ(stored("st01_oper", "w-3"), "Bob");
  if (std::string(GetParam().what) == "undo") {
    // The typed text was the newest step: the undo takes it back, and a redo restores it.
    EXPECT_EQ(stored("st01_oper", "w-2"), "");
    ASSERT_EQ(undo_stack().size(), 1u);
    EXPECT_EQ(n(undo_stack().back().new_value), "Bob");
    ASSERT_TRUE(frm->sm_redo->Execute());
    EXPECT_EQ(stored("st01_oper", "w-2"), "Ann");
  } else {
    EXPECT_EQ(stored("st01_oper", "w-2"), "Ann");
  }
  if (std::string(GetParam().what) == "CSV") {
    EXPECT_NE(read("typed.csv").find("Wall A ; 2024.05.01 ; Ann"), std::string::npos)
        << read("typed.csv");
  }
  // Nothing is left pending that would hold the refresh back.
  EXPECT_EQ(q->State(), db::TDataSetState::dsBrowse);
  EXPECT_FALSE(frm->sm_dbg->EditorMode());
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SmTypedTextTest,
    ::testing::Values(
        typed_path_t{"undo", [](SmExportTest& t) { static_cast<SmTypedTextTest&>(t).undo(); }},
        typed_path_t{"remove_no",
                     [](SmExportTest& t) { static_cast<SmTypedTextTest&>(t).remove(7); }},
        typed_path_t{"remove_yes",
                     [](SmExportTest& t) { static_cast<SmTypedTextTest&>(t).remove(6); }},
        typed_path_t{"CSV", [](SmExportTest& t) { static_cast<SmTypedTextTest&>(t).csv(); }},
        typed_path_t{"colours",
                     [](SmExportTest& t) { static_cast<SmTypedTextTest&>(t).colours(); }},
        typed_path_t{"filter", [](SmExportTest& t) { static_cast<SmTypedTextTest&>(t).filter(); }},
        typed_path_t{"host_selection",
                     [](SmExportTest& t) { static_cast<SmTypedTextTest&>(t).host_selection(); }},
        typed_path_t{"close", [](SmExportTest& t) { static_cast<SmTypedTextTest&>(t).close(); }}),
    [](const ::testing::TestParamInfo<typed_path_t>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace kqtest
