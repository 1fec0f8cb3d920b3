// Failures of the status module: the boxes, the failure values, refused posts, actions that
// fail midway, and the rules of the refresh timer.
#include <gtest/gtest.h>
#include <unistd.h>

#include "dm_sm/dm_sm_fixture.h"
#include "winsys/winsys.h"

namespace {

using kqtest::DmSmFixture;
using Rows = std::vector<std::string>;

// Adds nothing to the fixture: each test starts from its nine rows and an open database.
class DmSmFailureTest : public DmSmFixture {};

TEST_F(DmSmFailureTest, AFailingStatementShowsItAndTheMessageAndGivesTheFailureValue) {
  // An unknown column fails the UPDATE, giving the first box, and fdu_sm is left inactive.
  dm->set_group_column(1, 2, u"nosuch", u"v");
  EXPECT_FALSE(dm->fdu_sm->Active());
  // With the table renamed away each statement below fails with no such table, one box each in
  // call order; the table comes back at the end and its count of 9 shows nothing was written.
  raw->exec("ALTER TABLE statuses RENAME TO gone;");
  EXPECT_FALSE(dm->delete_group_rows(1));
  // group_has_rows reports the failure as check_t::failed rather than as an answer about the rows.
  EXPECT_EQ(dm->group_has_rows(1), check_t::failed);
  EXPECT_EQ(dm->open_group_rows(1, u"name", u"ASC"), 0);
  EXPECT_FALSE(dm->fdq_sm->Active());
  EXPECT_FALSE(dm->add_element_row(1, {u"x", u"", u""}));  // a failed check inserts nothing
  std::vector<current_status_t> list;
  EXPECT_FALSE(dm->read_element_statuses(u"a", list, {}));
  // Each box reads title, the SQL error prefix, the statement, a newline and SQLite's message,
  // with the same flags on all; the delete statement turns a live row (0) into -1 and a detached
  // one, such as 4, into -5.
  EXPECT_EQ(
      box_texts(),
      (Rows{"Warning | SQL error: UPDATE statuses SET nosuch='v' WHERE grp = 1 AND tpl = 2 "
            "AND deleted >= 0;\nno such column: nosuch | 48",
            "Warning | SQL error: UPDATE statuses SET deleted = CASE WHEN deleted > 0 THEN "
            "-deleted - 1 WHEN deleted = 0 THEN -1 ELSE deleted END WHERE grp = 1 AND deleted "
            ">= 0;\nno such table: statuses | 48",
            "Warning | SQL error: SELECT id FROM statuses WHERE deleted >= 0 AND grp = 1;\nno "
            "such table: statuses | 48",
            "Warning | SQL error: SELECT * FROM statuses WHERE deleted >= 0 AND grp = 1 ORDER "
            "BY name ASC;\nno such table: statuses | 48",
            "Warning | SQL error: SELECT id FROM statuses WHERE guid = 'x' AND grp = 1;\nno "
            "such table: statuses | 48",
            "Warning | SQL error: SELECT * FROM statuses WHERE guid = 'a' AND deleted >= 0 "
            "ORDER BY id;\nno such table: statuses | 48"}));
  raw->exec("ALTER TABLE gone RENAME TO statuses;");
  EXPECT_EQ(raw->value("SELECT count(*) FROM statuses"), "9");
}

// The SELECT itself succeeds on a table holding only st01_date; the read then fails looking up
// st02_date, and that field's message replaces SQLite's in the box.
TEST_F(DmSmFailureTest, ATableWithoutTheDateColumnsFailsTheStatusRead) {
  raw->exec(
      "CREATE TABLE narrow (id INTEGER PRIMARY KEY, guid TEXT, tpl INTEGER, deleted INTEGER,"
      " st01_date TEXT); DROP TABLE statuses; ALTER TABLE narrow RENAME TO statuses;"
      "INSERT INTO statuses VALUES (1, 'a', 2, 0, '2024.01.01');");
  std::vector<current_status_t> list;
  EXPECT_FALSE(dm->read_element_statuses(u"a", list, {}));
  // Nothing is appended when the read fails.
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(box_texts(),
            Rows{"Warning | SQL error: SELECT * FROM statuses WHERE guid = 'a' AND deleted >= 0 "
                 "ORDER BY id;\nField 'st02_date' not found. | 48"});
}

TEST_F(DmSmFailureTest, OpeningAMissingFileOrANonDatabaseFailsWithTheCantOpenBox) {
  dm->close_database();
  EXPECT_FALSE(dm->open_database(dir.path("missing.sdb")));
  // The failed open does not create the missing file.
  EXPECT_FALSE(dir.exists("missing.sdb"));
  dir.write("text.sdb", std::string(1000, 'x'));
  EXPECT_FALSE(dm->open_database(dir.path("text.sdb")));
  // After the failed opens the connection stays closed, not reconnected to w.sdb.
  EXPECT_FALSE(dm->fdc_sm->Connected());
  EXPECT_EQ(box_texts(), (Rows{"Warning | Cannot open: " + dir.native("missing.sdb") +
                                   "\nunable to open database file | 48",
                               "Warning | Cannot open: " + dir.native("text.sdb") +
                                   "\nfile is not a database | 48"}));
  // Statements on the closed connection fail through the same box.
  fake.boxes.clear();
  // A statement on the closed connection gets the SQL error box with the connection's own message
  // instead of SQLite's.
  EXPECT_FALSE(dm->delete_group_rows(1));
  EXPECT_EQ(box_texts(),
            Rows{"Warning | SQL error: UPDATE statuses SET deleted = CASE WHEN deleted > 0 THEN "
                 "-deleted - 1 WHEN deleted = 0 THEN -1 ELSE deleted END WHERE grp = 1 AND "
                 "deleted >= 0;\nThe connection is not open. | 48"});
}

TEST_F(DmSmFailureTest, OpeningTheOpenPathKeepsTheRowsAndAnotherSpellingReconnects) {
  ASSERT_NE(dm->open_group_rows(1, u"name", u"ASC"), 0);
  ASSERT_TRUE(dm->fdq_sm->SetRecNo(2));
  // The same path text keeps the connection and the open grid rows at record 2.
  EXPECT_TRUE(dm->open_database(dir.path("w.sdb")));
  EXPECT_TRUE(dm->fdq_sm->Active());
  EXPECT_EQ(dm->fdq_sm->RecNo(), 2);
  // W.sdb links to the same file, yet its other spelling makes open_database reconnect, closing
  // the grid rows and changing the DataBase parameter, so paths are compared as text.
  ASSERT_EQ(::symlink(dir.native("w.sdb").c_str(), dir.native("W.sdb").c_str()), 0);
  EXPECT_TRUE(dm->open_database(dir.path("W.sdb")));
  EXPECT_FALSE(dm->fdq_sm->Active());
  EXPECT_EQ(dm->fdc_sm->Param(u"DataBase"), dir.path("W.sdb"));
  EXPECT_TRUE(fake.boxes.empty());
}

TEST_F(DmSmFailureTest, APostThatChangesNoRowIsRefusedReportedCancelledAndReread) {
  ASSERT_NE(dm->open_group_rows(1, u"id", u"ASC"), 0);
  db::TFDQuery& q = *dm->fdq_sm;
  ASSERT_TRUE(q.Edit());
  ASSERT_TRUE(q.FieldByName(u"st01_oper").SetAsString(u"mine"));
  // Another connection changes row 1 after the edit began, so the post's UPDATE matches no row, as
  // the box's message reports.
  raw->exec("UPDATE statuses SET st02_oper = 'theirs' WHERE id = 1;");
  EXPECT_FALSE(q.Post().ok);
  EXPECT_EQ(box_texts(),
            Rows{"Warning | Cannot save: Update command updated 0 instead of 1 record. | 48"});
  // After the refusal the edit is cancelled and row 1 is read again: the typed value is gone, the
  // other writer's value shows, and the file still holds NULL.
  EXPECT_EQ(q.State(), db::TDataSetState::dsBrowse);
  EXPECT_EQ(q.FieldByName(u"id").AsInteger(), 1);
  EXPECT_EQ(q.FieldByName(u"st01_oper").AsString(), u"");
  EXPECT_EQ(q.FieldByName(u"st02_oper").AsString(), u"theirs");  // re-read
  EXPECT_EQ(raw->value("SELECT ifnull(st01_oper, '~') FROM statuses WHERE id = 1"), "~");

  // Rows are never inserted through the grid: silently, without a box.
  EXPECT_FALSE(q.Insert().ok);
  EXPECT_FALSE(q.Append().ok);
  // Group 1 has rows 1, 2, 3 and 9; row 3 is deleted (-1), so the grid still holds 3.
  EXPECT_EQ(q.RecordCount(), 3);
  // Still only the refusal's box.
  EXPECT_EQ(fake.boxes.size(), 1u);
}

TEST_F(DmSmFailureTest, ClosingPostsAPendingEdit) {
  ASSERT_NE(dm->open_group_rows(1, u"id", u"ASC"), 0);
  ASSERT_TRUE(dm->fdq_sm->Edit());
  ASSERT_TRUE(dm->fdq_sm->FieldByName(u"st01_date").SetAsString(u"2024.05.01"));
  // close_database posts the edit before disconnecting, as the raw read of row 1 shows.
  dm->close_database();
  EXPECT_FALSE(dm->fdc_sm->Connected());
  EXPECT_EQ(raw->value("SELECT st01_date FROM statuses WHERE id = 1"), "2024.05.01");
}

TEST_F(DmSmFailureTest, AnActionThatFailsMidwayLeavesTheDatabaseAsItWas) {
  ASSERT_NE(dm->open_group_rows(1, u"id", u"ASC"), 0);
  const Rows before = raw->rows("SELECT * FROM statuses ORDER BY id");
  trace_statements();
  bool committed = true;
  {
    Tdm_sm::action_t action(*dm);
    EXPECT_TRUE(dm->mark_element_missing(1, u"a"));
    // A walk that posts rows belongs to the action too (here row b, which no statement of the
    // action touched: the grid rows are re-read only when the action ends).
    EXPECT_TRUE(dm->fdq_sm->SetRecNo(2));
    EXPECT_TRUE(dm->fdq_sm->Edit());
    EXPECT_TRUE(dm->fdq_sm->FieldByName(u"st01_oper").SetAsString(u"walked"));
    EXPECT_TRUE(dm->fdq_sm->Post());
    EXPECT_TRUE(dm->delete_element_row(1, u"h"));
    // This failing UPDATE gives the one box and fails the action.
    dm->set_group_column(1, 2, u"nosuch", u"v");
    EXPECT_FALSE(dm->mark_element_missing(1, u"h"));  // skipped: the action already failed
    // commit returns false, and afterwards the file equals the rows saved before the action, the
    // grid post included.
    committed = action.commit();
  }
  EXPECT_FALSE(committed);
  EXPECT_EQ(raw->rows("SELECT * FROM statuses ORDER BY id"), before);
  EXPECT_EQ(fake.boxes.size(), 1u);
  // Counts the traced statements that start with SELECT * FROM statuses, the grid's read.
  const auto rereads = std::count_if(statements.begin(), statements.end(), [](const auto& s) {
    return s.rfind("SELECT * FROM statuses", 0) == 0;
  });
  EXPECT_EQ(rereads, 1);  // once, at the end
  // Since deleting h was rolled back the grid still holds rows 1, 2 and 9, stays on b by id, and
  // shows b's post undone.
  EXPECT_EQ(dm->fdq_sm->RecordCount(), 3);
  EXPECT_EQ(dm->fdq_sm->FieldByName(u"guid").AsString(), u"b");
  EXPECT_EQ(dm->fdq_sm->FieldByName(u"st01_oper").AsString(), u"");
  EXPECT_FALSE(dm->fdc_sm->InTransaction());
}

TEST_F(DmSmFailureTest, AnActionThatSucceedsCommitsEveryWriteAndRereadsOnce) {
  ASSERT_NE(dm->open_group_rows(1, u"id", u"ASC"), 0);
  trace_statements();
  {
    Tdm_sm::action_t action(*dm);
    {
      Tdm_sm::action_t inner(*dm);  // nested actions join the outer one
      EXPECT_TRUE(dm->mark_element_missing(1, u"a"));
      // The inner commit succeeds but, as the open transaction below shows, only the outer commit
      // ends it.
      EXPECT_TRUE(inner.commit());
    }
    EXPECT_TRUE(dm->mark_element_missing(1, u"b"));
    EXPECT_TRUE(dm->fdc_sm->InTransaction());
    EXPECT_TRUE(action.commit());
  }
  // Rows 1 (a) and 2 (b) are now -1; row 3 keeps 0 and row 9 keeps 1.
  EXPECT_EQ(raw->rows("SELECT added FROM statuses WHERE grp = 1 ORDER BY id"),
            (Rows{"-1", "-1", "0", "1"}));
  EXPECT_EQ(std::count_if(statements.begin(), statements.end(),
                          [](const auto& s) { return s.rfind("SELECT * FROM statuses", 0) == 0; }),
            1);
  // The grid is on row 1 after its single re-read and shows the committed value.
  EXPECT_EQ(dm->fdq_sm->FieldByName(u"added").AsInteger(), -1);
  EXPECT_TRUE(fake.boxes.empty());
}

// The timer's tick: 10 seconds of the window system's clock.
void tick() {
  winsys::advance_timers(10000);
}

TEST_F(DmSmFailureTest, TheTimerRereadsTheGridRowsEveryTenSeconds) {
  tick();  // no group loaded yet: nothing to do
  ASSERT_NE(dm->open_group_rows(1, u"id", u"ASC"), 0);
  ASSERT_TRUE(dm->fdq_sm->SetRecNo(2));
  raw->exec("INSERT INTO statuses (id, grp, tpl, guid) VALUES (0, 1, 2, 'new');");
  // One millisecond short of ten seconds: no read yet.
  winsys::advance_timers(9999);
  EXPECT_EQ(dm->fdq_sm->RecordCount(), 3);
  winsys::advance_timers(1);
  EXPECT_EQ(dm->fdq_sm->RecordCount(), 4);
  EXPECT_EQ(dm->fdq_sm->FieldByName(u"guid").AsString(), u"b");  // the row is kept by id
  // Row 0 sorts first by id, so b moves from record 2 to 3.
  EXPECT_EQ(dm->fdq_sm->RecNo(), 3);
  dm->close_database();
  // After close_database a tick does nothing and shows no box.
  tick();
  EXPECT_TRUE(fake.boxes.empty());
}

TEST_F(DmSmFailureTest, TheTimerRereadsOnlyAfterAChangeByAnotherInstanceOrThisOne) {
  ASSERT_NE(dm->open_group_rows(1, u"id", u"ASC"), 0);
  trace_statements();
  // Counts the grid reads since the last call and clears the record, so each check sees one
  // interval.
  const auto reads = [this] {
    const auto n = std::count_if(statements.begin(), statements.end(), [](const std::string& s) {
      return s.rfind("SELECT * FROM statuses", 0) == 0;
    });
    statements.clear();
    return n;
  };
  tick();
  tick();
  EXPECT_EQ(reads(), 0);  // nothing changed since the rows were read
  raw->exec("INSERT INTO statuses (id, grp, tpl, guid) VALUES (30, 1, 2, 'n1');");
  tick();
  EXPECT_EQ(reads(), 1);  // another instance's commit shows at the next tick
  EXPECT_EQ(dm->fdq_sm->RecordCount(), 4);
  tick();
  EXPECT_EQ(reads(), 0);
  dm->purge_deleted_rows();  // a write of this instance that does not refresh the rows itself
  tick();
  EXPECT_EQ(reads(), 1);
  // A post through the grid changes the table too: the next tick reads the rows once.
  ASSERT_TRUE(dm->fdq_sm->Edit());
  ASSERT_TRUE(dm->fdq_sm->FieldByName(u"st01_oper").SetAsString(u"crew"));
  ASSERT_TRUE(dm->fdq_sm->Post());
  // Drops the statements of the post itself so only the ticks' reads are counted.
  statements.clear();
  tick();
  tick();
  // The two ticks after the post read the rows once in all, not once each.
  EXPECT_EQ(reads(), 1);
  EXPECT_TRUE(fake.boxes.empty());
}

TEST_F(DmSmFailureTest, NoTickWhileARowIsEditedOrTheModuleIsBusy) {
  ASSERT_NE(dm->open_group_rows(1, u"id", u"ASC"), 0);
  raw->exec("INSERT INTO statuses (id, grp, tpl, guid) VALUES (30, 1, 2, 'n1');");
  ASSERT_TRUE(dm->fdq_sm->Edit());
  ASSERT_TRUE(dm->fdq_sm->FieldByName(u"st01_oper").SetAsString(u"typing"));
  // Skipped while editing: row 30 waits until the post.
  tick();
  EXPECT_EQ(dm->fdq_sm->State(), db::TDataSetState::dsEdit);
  EXPECT_EQ(dm->fdq_sm->RecordCount(), 3);
  EXPECT_EQ(dm->fdq_sm->FieldByName(u"st01_oper").AsString(), u"typing");
  ASSERT_TRUE(dm->fdq_sm->Post());
  // The tick after the post picks up row 30: 4 rows.
  tick();
  EXPECT_EQ(dm->fdq_sm->RecordCount(), 4);

  raw->exec("INSERT INTO statuses (id, grp, tpl, guid) VALUES (31, 1, 2, 'n2');");
  {
    // While busy_t is alive ticks are skipped; leaving its scope lets the next tick read row 31.
    Tdm_sm::busy_t busy(*dm);
    tick();
    EXPECT_EQ(dm->fdq_sm->RecordCount(), 4);
  }
  tick();
  EXPECT_EQ(dm->fdq_sm->RecordCount(), 5);
}

TEST_F(DmSmFailureTest, AFailedTimerRefreshReportsOnceAndWaitsForTheNextGoodRead) {
  ASSERT_NE(dm->open_group_rows(1, u"id", u"ASC"), 0);
  raw->exec("ALTER TABLE statuses RENAME TO gone;");
  tick();
  // The second failing tick shows no further box.
  tick();
  EXPECT_EQ(box_texts(), Rows{"Warning | SQL error: SELECT * FROM statuses WHERE deleted >= 0 AND "
                              "grp = 1 ORDER BY id ASC;\nno such table: statuses | 48"});
  EXPECT_TRUE(dm->fdq_sm->Active());  // the rows read before stay
  raw->exec(
      "ALTER TABLE gone RENAME TO statuses;"
      "INSERT INTO statuses (id, grp, tpl, guid) VALUES (30, 1, 2, 'n1');");
  // The timer stays stopped after a failure even once the table is back, so row 30 is not read.
  tick();
  EXPECT_EQ(dm->fdq_sm->RecordCount(), 3);  // still held back
  // An explicit read succeeds (rows 1, 2, 9, 30) and restarts the timer, whose next tick picks up
  // row 31 for 5 rows.
  ASSERT_NE(dm->open_group_rows(1, u"id", u"ASC"), 0);
  raw->exec("INSERT INTO statuses (id, grp, tpl, guid) VALUES (31, 1, 2, 'n2');");
  tick();
  EXPECT_EQ(dm->fdq_sm->RecordCount(), 5);
  EXPECT_EQ(fake.boxes.size(), 1u);
}

}  // namespace
