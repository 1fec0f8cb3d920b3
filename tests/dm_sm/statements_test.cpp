// Every statement of the status module: its exact text, and what each write does to the rows.
#include <gtest/gtest.h>

#include <functional>

#include "dm_sm/dm_sm_fixture.h"

namespace {

using kqtest::DmSmFixture;
using Rows = std::vector<std::string>;

class DmSmTest : public DmSmFixture {};

// Keyed by guid, so std::map iterates g1 before g2 whatever the initializer order; that is why the
// expected texts list 'g1' first. The name O'Brien checks that a quote inside a value is doubled
// in the SQL.
const std::map<ustring, element_t> kTwoElements = {
    {u"g2", {u"g2", u"IfcSlab", u"Slab 2"}},
    {u"g1", {u"g1", u"IfcWall", u"O'Brien"}},
};

// Builds the expected text of the undated check rather than spelling it out: the twenty date
// columns are zero-padded to two digits (k = 9 gives st09_date, k = 10 gives st10_date) and joined
// with OR, with no OR before the first.
std::string undated_select(int grp, int tpl) {
  std::string sql = "SELECT id FROM statuses WHERE deleted >= 0 AND grp = " + std::to_string(grp) +
                    " AND tpl = " + std::to_string(tpl) + " AND (";
  for (int k = 1; k <= 20; ++k) {
    if (k > 1) sql += " OR ";
    sql += std::string("st") + (k < 10 ? "0" : "") + std::to_string(k) + "_date <> ''";
  }
  return sql + ");";
}

// Runs each statement once and compares the exact list of SQL texts it issued, so any change in
// spacing, quoting or order of statements fails here.
TEST_F(DmSmTest, EveryStatementHasItsExactText) {
  struct Case {
    const char* what;
    std::function<void(Tdm_sm&)> call;
    Rows expected;
  };
  // Read by the read_element_statuses case's lambda, which captures it by reference, so it must
  // outlive the cases array.
  std::vector<current_status_t> list;
  // Several cases pin down the deleted column's encoding: 0 is live, -1 is deleted, a positive
  // value is a row detached from that template, and a value below -1 is a detached row that was
  // then deleted, stored as -tpl - 1 (template 4 gives -5, and -(-5) - 1 gives 4 back).
  const Case cases[] = {
      {"delete_added_rows",
       [](Tdm_sm& d) { d.delete_added_rows(); },
       {"DELETE FROM statuses WHERE added = 1;"}},
      {"undo_row_changes",
       [](Tdm_sm& d) { d.undo_row_changes(); },
       {"UPDATE statuses SET tpl = CASE WHEN deleted > 0 THEN deleted ELSE -deleted - 1 END, "
        "deleted = 0 WHERE deleted > 0 OR deleted < -1;",
        "UPDATE statuses SET deleted = 0 WHERE deleted = -1;"}},
      {"purge_deleted_rows",
       [](Tdm_sm& d) { d.purge_deleted_rows(); },
       {"DELETE FROM statuses WHERE deleted < 0;"}},
      {"renumber_group",
       [](Tdm_sm& d) { d.renumber_group(-7, 1); },
       {"UPDATE statuses SET grp = -7 WHERE grp = 1;"}},
      {"renumber_template",
       [](Tdm_sm& d) { d.renumber_template(5, 2); },
       {"UPDATE statuses SET tpl = 5 WHERE tpl = 2;"}},
      {"release_detached_rows",
       [](Tdm_sm& d) { d.release_detached_rows(); },
       {"UPDATE statuses SET deleted = 0 WHERE deleted > 0;"}},
      {"delete_group_rows",
       [](Tdm_sm& d) { d.delete_group_rows(1); },
       {"UPDATE statuses SET deleted = CASE WHEN deleted > 0 THEN -deleted - 1 WHEN deleted = 0 "
        "THEN -1 ELSE deleted END WHERE grp = 1 AND deleted >= 0;"}},
      {"restore_group_rows",
       [](Tdm_sm& d) { d.restore_group_rows(1, kTwoElements); },
       {"UPDATE statuses SET deleted = CASE WHEN deleted < -1 THEN -deleted - 1 WHEN deleted = -1 "
        "THEN 0 ELSE deleted END WHERE id IN (SELECT max(d.id) FROM statuses d WHERE d.grp = 1 "
        "AND d.deleted < 0 AND d.guid IN ('g1', 'g2') AND d.guid NOT IN (SELECT l.guid FROM "
        "statuses l WHERE l.grp = 1 AND l.deleted >= 0 AND l.guid IS NOT NULL) GROUP BY d.guid);"}},
      {"mark_element_missing",
       [](Tdm_sm& d) { d.mark_element_missing(2, u"it's"); },
       {"UPDATE statuses SET added = -1 WHERE grp = 2 AND guid = 'it''s';"}},
      {"delete_element_row",
       [](Tdm_sm& d) { d.delete_element_row(1, u"b"); },
       {"UPDATE statuses SET deleted = CASE WHEN deleted > 0 THEN -deleted - 1 WHEN deleted = 0 "
        "THEN -1 ELSE deleted END WHERE grp = 1 AND guid = 'b' AND deleted >= 0;"}},
      {"restore_element_row",
       [](Tdm_sm& d) { d.restore_element_row(1, u"c"); },
       {"UPDATE statuses SET deleted = CASE WHEN deleted < -1 THEN -deleted - 1 WHEN deleted = -1 "
        "THEN 0 ELSE deleted END WHERE id = (SELECT id FROM statuses WHERE grp = 1 AND guid = 'c' "
        "ORDER BY deleted >= 0 DESC, id DESC LIMIT 1);"}},
      {"add_element_row, new element",
       [](Tdm_sm& d) {
         // A new guid: after finding no row, it reads the group's binding and inserts with that
         // template (2 here), and the name's quote is doubled.
         d.add_element_row(1, {u"x", u"IfcWall", u"O'Brien"});
       },
       {"SELECT id FROM statuses WHERE guid = 'x' AND grp = 1;",
        "SELECT tpl, deleted FROM statuses WHERE grp = 1 ORDER BY deleted DESC LIMIT 1;",
        "INSERT INTO 'statuses' ('grp', 'tpl', 'guid', 'type', 'name', 'added') VALUES (1,   2,  "
        "'x', 'IfcWall', 'O''Brien', 1);"}},
      {"add_element_row, detached group",
       [](Tdm_sm& d) {
         // Group 3 is detached, so the insert carries tpl 0 and the detach mark 4 in an extra
         // deleted column.
         d.add_element_row(3, {u"y", u"IfcBeam", u"B"});
       },
       {"SELECT id FROM statuses WHERE guid = 'y' AND grp = 3;",
        "SELECT tpl, deleted FROM statuses WHERE grp = 3 ORDER BY deleted DESC LIMIT 1;",
        "INSERT INTO 'statuses' ('grp', 'tpl', 'guid', 'type', 'name', 'added', 'deleted') VALUES "
        "(3,   0,  'y', 'IfcBeam', 'B', 1, 4);"}},
      {"add_element_row, existing row",
       [](Tdm_sm& d) {
         // Guid c already has a row in group 1, so the existence check is followed by the revival
         // statement and no insert.
         d.add_element_row(1, {u"c", u"", u""});
       },
       {"SELECT id FROM statuses WHERE guid = 'c' AND grp = 1;",
        "UPDATE statuses SET deleted = CASE WHEN deleted < -1 THEN -deleted - 1 WHEN deleted = -1 "
        "THEN 0 ELSE deleted END WHERE id = (SELECT id FROM statuses WHERE grp = 1 AND guid = 'c' "
        "ORDER BY deleted >= 0 DESC, id DESC LIMIT 1);"}},
      {"add_element_row, existing row of an element in the model",
       [](Tdm_sm& d) {
         // The third argument also clears a missing mark (added = -1) in the same UPDATE.
         d.add_element_row(2, {u"d", u"", u""}, true);
       },
       {"SELECT id FROM statuses WHERE guid = 'd' AND grp = 2;",
        "UPDATE statuses SET deleted = CASE WHEN deleted < -1 THEN -deleted - 1 WHEN deleted = -1 "
        "THEN 0 ELSE deleted END, added = CASE WHEN added = -1 THEN 0 ELSE added END WHERE id = "
        "(SELECT id FROM statuses WHERE grp = 2 AND guid = 'd' ORDER BY deleted >= 0 DESC, id "
        "DESC LIMIT 1);"}},
      {"add_element_row, group without rows",
       [](Tdm_sm& d) {
         // Group 9 has no rows, so after the binding read finds nothing no insert follows.
         d.add_element_row(9, {u"z", u"", u""});
       },
       {"SELECT id FROM statuses WHERE guid = 'z' AND grp = 9;",
        "SELECT tpl, deleted FROM statuses WHERE grp = 9 ORDER BY deleted DESC LIMIT 1;"}},
      {"insert_group_rows",
       [](Tdm_sm& d) { d.insert_group_rows(3, kTwoElements); },
       {"INSERT INTO 'statuses' ('grp', 'guid', 'type', 'name') SELECT * FROM (VALUES (3, 'g1', "
        "'IfcWall', 'O''Brien'),(3, 'g2', 'IfcSlab', 'Slab 2')) WHERE NOT EXISTS (SELECT 1 FROM "
        "statuses WHERE grp = 3 AND deleted >= 0);"}},
      {"detach_template_rows",
       [](Tdm_sm& d) { d.detach_template_rows(4); },
       {"UPDATE statuses SET tpl = 0, deleted = tpl WHERE tpl = 4 AND deleted = 0;"}},
      {"reattach_template_rows",
       [](Tdm_sm& d) { d.reattach_template_rows(4); },
       {"UPDATE statuses SET tpl = 4, deleted = CASE WHEN deleted > 0 THEN 0 ELSE -1 END WHERE "
        "deleted = 4 OR deleted = -5;"}},
      {"set_group_template",
       [](Tdm_sm& d) { d.set_group_template(3, 5); },
       {"UPDATE statuses SET tpl = 5, deleted = CASE WHEN deleted > 0 THEN 0 WHEN deleted < -1 "
        "THEN -1 ELSE deleted END WHERE grp = 3;"}},
      {"set_group_column",
       [](Tdm_sm& d) { d.set_group_column(1, 2, u"st01_oper", u" \t it's \r\n"); },
       {"UPDATE statuses SET st01_oper='it''s' WHERE grp = 1 AND tpl = 2 AND deleted >= 0;"}},
      {"group_has_rows",
       [](Tdm_sm& d) { d.group_has_rows(1); },
       {"SELECT id FROM statuses WHERE deleted >= 0 AND grp = 1;"}},
      {"open_group_rows",
       [](Tdm_sm& d) { d.open_group_rows(1, u"name", u"ASC"); },
       {"SELECT * FROM statuses WHERE deleted >= 0 AND grp = 1 ORDER BY name ASC;"}},
      {"element_row_exists",
       [](Tdm_sm& d) { d.element_row_exists(1, u"it's"); },
       {"SELECT id FROM statuses WHERE guid = 'it''s' AND grp = 1;"}},
      {"group_template",
       [](Tdm_sm& d) { d.group_template(1); },
       {"SELECT tpl, deleted FROM statuses WHERE grp = 1 ORDER BY deleted DESC LIMIT 1;"}},
      {"group_rows_undated", [](Tdm_sm& d) { d.group_rows_undated(1, 2); }, {undated_select(1, 2)}},
      {"read_element_statuses",
       [&](Tdm_sm& d) { d.read_element_statuses(u"a", list, {}); },
       {"SELECT * FROM statuses WHERE guid = 'a' AND deleted >= 0 ORDER BY id;"}},
  };
  // Each case gets its own trace, and the expected list is the whole list, so a case that issues
  // an extra statement fails.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    trace_statements();
    c.call(*dm);
    EXPECT_EQ(statements, c.expected);
    // The table is reset to the fixture rows after every case, so a write in one case cannot
    // change what the next case sees.
    raw->exec("DELETE FROM statuses;");
    raw->exec(kRows);
  }
  // The streamed message is only evaluated when the expectation fails, so front() is never called
  // on an empty list.
  EXPECT_TRUE(fake.boxes.empty()) << box_texts().front();
}

// Compares every row before and after each write, so a write that touches a row it should not
// shows up as an extra entry in changed.
TEST_F(DmSmTest, EachWriteChangesTheRowsItShould) {
  struct Case {
    const char* what;
    std::function<bool(Tdm_sm&)> call;
    bool result;
    Rows changed;  // rows that differ from the fixture afterwards
  };
  // Wraps a write whose result is not checked into the bool form the cases need, always reporting
  // true.
  const auto ok = [](auto f) {
    return [f](Tdm_sm& d) {
      f(d);
      return true;
    };
  };
  // Each changed entry is a row as id, grp, tpl, guid, added and deleted followed by two further
  // columns, with ~ for an empty value; "gone" means the row no longer exists.
  const Case cases[] = {
      {"delete_added_rows", ok([](Tdm_sm& d) { d.delete_added_rows(); }), true, {"9 gone"}},
      {"undo_row_changes",
       ok([](Tdm_sm& d) { d.undo_row_changes(); }),
       true,
       {"3 1 2 c 0 0 ~ ~", "6 3 4 e 0 0 ~ ~", "8 5 4 g 0 0 ~ ~"}},
      {"purge_deleted_rows",
       ok([](Tdm_sm& d) { d.purge_deleted_rows(); }),
       true,
       {"3 gone", "8 gone"}},
      {"renumber_group",
       ok([](Tdm_sm& d) { d.renumber_group(7, 2); }),
       true,
       {"4 7 2 a 0 0 ~ ~", "5 7 2 d -1 0 ~ ~"}},
      {"renumber_template",
       ok([](Tdm_sm& d) { d.renumber_template(6, 4); }),
       true,
       {"8 5 6 g 0 -1 ~ ~"}},
      {"release_detached_rows",
       [](Tdm_sm& d) { return d.release_detached_rows(); },
       true,
       {"6 3 0 e 0 0 ~ ~"}},
      {"delete_group_rows",
       [](Tdm_sm& d) { return d.delete_group_rows(2); },
       true,
       {"4 2 2 a 0 -1 ~ ~", "5 2 2 d -1 -1 ~ ~"}},
      {"restore_group_rows brings back the snapshot's rows only",
       [](Tdm_sm& d) {
         // Deleting the group turns its live rows a, b and h to -1; row c was already deleted and
         // the WHERE deleted >= 0 leaves it alone.
         d.delete_group_rows(1);
         // Only guids in the snapshot come back, so a and h return to 0 and b alone stays deleted.
         return d.restore_group_rows(1, {{u"a", {u"a", u"", u""}}, {u"h", {u"h", u"", u""}}});
       },
       true,
       {"2 1 2 b 0 -1 ~ ~"}},  // c was removed before the group was deleted and stays so
      {"mark_element_missing",
       [](Tdm_sm& d) { return d.mark_element_missing(1, u"b"); },
       true,
       {"2 1 2 b -1 0 ~ ~"}},
      {"delete_element_row",
       [](Tdm_sm& d) { return d.delete_element_row(2, u"a"); },
       true,
       {"4 2 2 a 0 -1 ~ ~"}},
      {"restore_element_row",
       [](Tdm_sm& d) { return d.restore_element_row(1, u"c"); },
       true,
       {"3 1 2 c 0 0 ~ ~"}},
      {"add_element_row restores a deleted row with its marks",
       [](Tdm_sm& d) {
         // Deleting and re-adding d revives the same row; its missing mark stays, so no row
         // differs from the fixture.
         d.delete_element_row(2, u"d");
         return d.add_element_row(2, {u"d", u"", u""});
       },
       true,
       {}},
      {"add_element_row of an element in the model clears its missing mark",
       [](Tdm_sm& d) {
         // With the in-model flag the revival also clears d's added = -1, which is the one
         // difference left.
         d.delete_element_row(2, u"d");
         return d.add_element_row(2, {u"d", u"", u""}, true);
       },
       true,
       {"5 2 2 d 0 0 ~ ~"}},
      {"add_element_row inserts with the group's template",
       [](Tdm_sm& d) {
         // A new row takes the next id, 10, the group's template 2, and added = 1.
         return d.add_element_row(1, {u"x", u"IfcWall", u"X"});
       },
       true,
       {"10 1 2 x 1 0 ~ ~"}},
      {"add_element_row inserts into a group without a template",
       [](Tdm_sm& d) {
         return d.add_element_row(4, {u"x", u"IfcWall", u"X"});
       },
       true,
       {"10 4 0 x 1 0 ~ ~"}},
      {"add_element_row inserts a detached row into a detached group",
       [](Tdm_sm& d) {
         // The new row inherits group 3's detach mark, deleted = 4, rather than being live.
         return d.add_element_row(3, {u"x", u"IfcWall", u"X"});
       },
       true,
       {"10 3 0 x 1 4 ~ ~"}},
      {"add_element_row refuses a group without rows",
       [](Tdm_sm& d) {
         // With no row to take a binding from, the call returns false and nothing is inserted.
         return d.add_element_row(9, {u"x", u"IfcWall", u"X"});
       },
       false,
       {}},
      {"insert_group_rows",
       [](Tdm_sm& d) { return d.insert_group_rows(6, kTwoElements); },
       true,
       {"10 6 0 g1 0 0 ~ ~", "11 6 0 g2 0 0 ~ ~"}},
      {"detach_template_rows detaches live rows only",
       [](Tdm_sm& d) { return d.detach_template_rows(2); },
       true,
       {"1 1 0 a 0 2 ~ ~", "2 1 0 b 0 2 ~ ~", "4 2 0 a 0 2 ~ ~", "5 2 0 d -1 2 ~ ~",
        "9 1 0 h 1 2 ~ ~"}},
      {"reattach_template_rows",
       [](Tdm_sm& d) { return d.reattach_template_rows(4); },
       true,
       {"6 3 4 e 0 0 ~ ~"}},
      {"detaching and reattaching gives every row back",
       [](Tdm_sm& d) { return d.detach_template_rows(2) && d.reattach_template_rows(2); },
       true,
       {}},
      {"set_group_template also clears a detach mark",
       [](Tdm_sm& d) { return d.set_group_template(3, 5); },
       true,
       {"6 3 5 e 0 0 ~ ~"}},
      {"set_group_template binds deleted rows too",
       [](Tdm_sm& d) { return d.set_group_template(5, 1); },
       true,
       {"8 5 1 g 0 -1 ~ ~"}},
      {"set_group_column writes the group's live rows under the template",
       ok([](Tdm_sm& d) { d.set_group_column(1, 2, u"st01_oper", u"  done\n"); }),
       true,
       {"1 1 2 a 0 0 ~ done", "2 1 2 b 0 0 ~ done", "9 1 2 h 1 0 ~ done"}},
  };
  // The fixture's rows, captured once and reused as the baseline after each reset.
  const std::map<std::string, std::string> fixture = rows();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(*dm), c.result);
    EXPECT_EQ(changes(fixture, rows()), c.changed);
    raw->exec("DELETE FROM statuses;");
    raw->exec(kRows);
  }
  EXPECT_TRUE(fake.boxes.empty());
}

// Group 3's row was detached from the deleted template 4. Deleted, it keeps the mark (-5); every
// way back gives the mark back, and the template's restore re-attaches it even while deleted.
TEST_F(DmSmTest, ADeletedRowKeepsItsDetachMark) {
  struct Case {
    const char* what;
    std::function<bool(Tdm_sm&)> call;
    Rows changed;
  };
  // The element used to revive e in group 3, where its row carries the detach mark of template 4.
  const element_t e{u"e", u"", u""};
  const Case cases[] = {
      {"delete_group_rows", [](Tdm_sm& d) { return d.delete_group_rows(3); }, {"6 3 0 e 0 -5 ~ ~"}},
      {"delete_element_row",
       [](Tdm_sm& d) { return d.delete_element_row(3, u"e"); },
       {"6 3 0 e 0 -5 ~ ~"}},
      {"delete_rows_of_nonmembers",
       [](Tdm_sm& d) { return d.delete_rows_of_nonmembers(3, {}); },
       {"6 3 0 e 0 -5 ~ ~"}},
      {"delete_rows_outside",
       [](Tdm_sm& d) { return d.delete_rows_outside({1, 2, 4, 5}); },
       {"6 3 0 e 0 -5 ~ ~"}},
      {"a second deletion keeps the mark",
       [](Tdm_sm& d) { return d.delete_element_row(3, u"e") && d.delete_group_rows(3); },
       {"6 3 0 e 0 -5 ~ ~"}},
      {"restore_group_rows",
       [&](Tdm_sm& d) {
         // Deleting turns 4 into -5, and the revival computes -(-5) - 1 = 4, so the row ends
         // exactly as in the fixture.
         return d.delete_group_rows(3) && d.restore_group_rows(3, {{u"e", e}});
       },
       {}},
      {"restore_element_row",
       [](Tdm_sm& d) { return d.delete_element_row(3, u"e") && d.restore_element_row(3, u"e"); },
       {}},
      {"add_element_row",
       [&](Tdm_sm& d) { return d.delete_element_row(3, u"e") && d.add_element_row(3, e, true); },
       {}},
      {"reattach_template_rows while deleted",
       [](Tdm_sm& d) { return d.delete_group_rows(3) && d.reattach_template_rows(4); },
       {"6 3 4 e 0 -1 ~ ~"}},
      {"revived after the template's restore",
       [&](Tdm_sm& d) {
         // The reattach turns -5 into -1 with tpl 4, so the later revival takes -1 to 0 and the
         // row comes back live under template 4.
         return d.delete_group_rows(3) && d.reattach_template_rows(4) &&
                d.restore_group_rows(3, {{u"e", e}});
       },
       {"6 3 4 e 0 0 ~ ~"}},
      {"set_group_template binds the deleted row and drops the mark",
       [](Tdm_sm& d) { return d.delete_group_rows(3) && d.set_group_template(3, 2); },
       {"6 3 2 e 0 -1 ~ ~"}},
      {"purge_deleted_rows",
       [](Tdm_sm& d) {
         // The purge removes every row with deleted < 0, so the detached-and-deleted row 6 at -5
         // goes with rows 3 and 8.
         d.delete_group_rows(3);
         d.purge_deleted_rows();
         return true;
       },
       {"3 gone", "6 gone", "8 gone"}},
  };
  const std::map<std::string, std::string> fixture = rows();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(c.call(*dm));
    EXPECT_EQ(changes(fixture, rows()), c.changed);
    raw->exec("DELETE FROM statuses;");
    raw->exec(kRows);
  }
  // A group whose rows are all deleted still tells new rows the template they were detached from.
  ASSERT_TRUE(dm->delete_group_rows(3));
  // group_template takes the row with the highest deleted value; when all rows are deleted that is
  // -5 here, and -(-5) - 1 gives 4.
  EXPECT_EQ(dm->group_template(3).detached, 4);
  // The new row is inserted detached, deleted = 4, beside the deleted row 6 that keeps -5.
  ASSERT_TRUE(dm->add_element_row(3, {u"x", u"IfcWall", u"X"}));
  EXPECT_EQ(changes(fixture, rows()), (Rows{"6 3 0 e 0 -5 ~ ~", "10 3 0 x 1 4 ~ ~"}));
  // The number a deleted row keeps counts among the template numbers the rows hold.
  raw->exec("UPDATE statuses SET deleted = -10 WHERE id = 6;");
  // Both outputs are written by highest_row_ids; they start at 0 only so a failed call shows
  // clearly.
  int32_t grp = 0, tpl = 0;
  ASSERT_TRUE(dm->highest_row_ids(grp, tpl));
  EXPECT_EQ(grp, 5);
  // 9 comes from row 6's deleted = -10, read as -(-10) - 1, and is the highest template number
  // among the rows.
  EXPECT_EQ(tpl, 9);
  EXPECT_TRUE(fake.boxes.empty());
}

// One element never gets two live rows in one group: a revival uses the element's live row (one
// another instance made meanwhile) and else revives only its latest deleted row; an insert into
// a group that another instance filled meanwhile inserts nothing.
TEST_F(DmSmTest, NoWriteLeavesTwoLiveRowsForOneElementInAGroup) {
  struct Case {
    const char* what;
    const char* setup;
    std::function<bool(Tdm_sm&)> call;
    // Rows are read as "id deleted" strings, so a second live row for c would show as a second
    // entry with 0.
    Rows live_c;  // group 1's rows of c afterwards, "id deleted"
  };
  // Element c of group 1, whose fixture row 3 is deleted.
  const element_t c{u"c", u"", u""};
  const Case cases[] = {
      {"restore_element_row beside a live row",
       "INSERT INTO statuses (id, grp, tpl, guid) VALUES (10, 1, 2, 'c');",
       [](Tdm_sm& d) { return d.restore_element_row(1, u"c"); },
       {"3 -1", "10 0"}},
      {"add_element_row beside a live row",
       "INSERT INTO statuses (id, grp, tpl, guid) VALUES (10, 1, 2, 'c');",
       [&](Tdm_sm& d) { return d.add_element_row(1, c, true); },
       {"3 -1", "10 0"}},
      {"restore_group_rows beside a live row",
       "INSERT INTO statuses (id, grp, tpl, guid) VALUES (10, 1, 2, 'c');",
       [&](Tdm_sm& d) { return d.restore_group_rows(1, {{u"c", c}}); },
       {"3 -1", "10 0"}},
      {"restore_element_row with two deleted rows",
       "INSERT INTO statuses (id, grp, tpl, guid, deleted) VALUES (10, 1, 2, 'c', -1);",
       [](Tdm_sm& d) { return d.restore_element_row(1, u"c"); },
       {"3 -1", "10 0"}},
      {"restore_group_rows with two deleted rows",
       "INSERT INTO statuses (id, grp, tpl, guid, deleted) VALUES (10, 1, 2, 'c', -1);",
       [&](Tdm_sm& d) { return d.restore_group_rows(1, {{u"c", c}}); },
       {"3 -1", "10 0"}},
  };
  // Each setup adds a second row 10 for c, either live or deleted at -1, before the revival runs.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    raw->exec(k.setup);
    // The revival picks the row with ORDER BY deleted >= 0 DESC, id DESC: a live row 10 wins and
    // is left as it is, otherwise the deleted row with the highest id, 10, is revived and row 3
    // stays deleted.
    EXPECT_TRUE(k.call(*dm));
    EXPECT_EQ(raw->rows("SELECT id || ' ' || deleted FROM statuses WHERE grp = 1 AND guid = 'c' "
                        "ORDER BY id"),
              k.live_c);
    raw->exec("DELETE FROM statuses;");
    raw->exec(kRows);
  }
  // Group 6 had no live row when it was looked at; another instance filled it since.
  raw->exec("INSERT INTO statuses (id, grp, guid) VALUES (10, 6, 'g1');");
  ASSERT_TRUE(dm->insert_group_rows(6, kTwoElements));
  EXPECT_EQ(raw->rows("SELECT id || ' ' || guid FROM statuses WHERE grp = 6 ORDER BY id"),
            Rows{"10 g1"});
  EXPECT_TRUE(fake.boxes.empty());
}

// Reads the stored values back, so doubled quotes in the SQL must come back as single quotes.
TEST_F(DmSmTest, InsertedTextsAreStoredAsGiven) {
  ASSERT_TRUE(dm->insert_group_rows(6, kTwoElements));
  ASSERT_TRUE(dm->add_element_row(6, {u"q'", u"Ifc'Type", u"it's"}));
  // select is quoted because it is an SQL keyword; ifnull shows a NULL date as ~.
  EXPECT_EQ(raw->rows("SELECT guid, type, name, tpl, added, deleted, \"select\","
                      " ifnull(st01_date, '~') FROM statuses WHERE grp = 6 ORDER BY id"),
            (Rows{"g1|IfcWall|O'Brien|0|0|0|0|~", "g2|IfcSlab|Slab 2|0|0|0|0|~",
                  "q'|Ifc'Type|it's|0|1|0|0|~"}));
}

TEST_F(DmSmTest, ChecksAnswerYesOrNo) {
  EXPECT_EQ(dm->group_has_rows(1), check_t::yes);
  EXPECT_EQ(dm->group_has_rows(5), check_t::no);             // only a deleted row
  EXPECT_EQ(dm->element_row_exists(1, u"c"), check_t::yes);  // deleted rows count
  EXPECT_EQ(dm->element_row_exists(2, u"b"), check_t::no);

  // Group 1 is bound to template 2 with no detach mark.
  const group_binding_t one = dm->group_template(1);
  EXPECT_EQ(one.has_rows, check_t::yes);
  EXPECT_EQ(one.tpl, 2);
  EXPECT_EQ(one.detached, 0);
  // Group 3 reads as template 0, with the template it was detached from given separately as 4.
  const group_binding_t three = dm->group_template(3);
  EXPECT_EQ(three.tpl, 0);
  EXPECT_EQ(three.detached, 4);
  EXPECT_EQ(dm->group_template(9).has_rows, check_t::no);

  // yes means no live row of that group and template has any date; a NULL date fails <> '' and
  // does not count as dated.
  EXPECT_EQ(dm->group_rows_undated(1, 2), check_t::yes);
  raw->exec(
      "UPDATE statuses SET st01_date = '' WHERE id = 1; "
      "UPDATE statuses SET st20_date = '2024.01.01' WHERE id = 3;");  // row 3 is deleted
  // An empty date is not a date, and the dated row 3 is deleted, so the answer stays yes.
  EXPECT_EQ(dm->group_rows_undated(1, 2), check_t::yes);
  raw->exec("UPDATE statuses SET st12_date = '2024.01.01' WHERE id = 2;");
  EXPECT_EQ(dm->group_rows_undated(1, 2), check_t::no);
  // With no rows the SELECT finds nothing, which reads as undated.
  EXPECT_EQ(dm->group_rows_undated(7, 2), check_t::yes);  // no rows at all
  // Rows detached from a deleted template keep their dates under template 0.
  raw->exec("UPDATE statuses SET st03_date = '2024.01.01' WHERE id = 6;");
  // Detached rows hold tpl 0, so they are checked under 0, not under the template they came from.
  EXPECT_EQ(dm->group_rows_undated(3, 0), check_t::no);
  EXPECT_TRUE(fake.boxes.empty());
}

// open_group_rows returns the group's template and leaves the live rows in fdq_sm in the requested
// order.
TEST_F(DmSmTest, OpenGroupRowsShowsTheLiveRowsAndGivesTheirTemplate) {
  // Group 1 has three live rows under template 2, and DESC puts Window H first.
  EXPECT_EQ(dm->open_group_rows(1, u"name", u"DESC"), 2);
  EXPECT_TRUE(dm->fdq_sm->Active());
  EXPECT_EQ(dm->fdq_sm->RecordCount(), 3);
  EXPECT_EQ(dm->fdq_sm->FieldByName(u"name").AsString(), u"Window H");
  EXPECT_EQ(dm->open_group_rows(3, u"name", u"ASC"), 0);  // detached rows show, tpl 0
  EXPECT_EQ(dm->fdq_sm->RecordCount(), 1);
  // With no live row the result is 0, yet the dataset is still open, with no records.
  EXPECT_EQ(dm->open_group_rows(5, u"name", u"ASC"), 0);  // no live row
  EXPECT_TRUE(dm->fdq_sm->Active());
  EXPECT_EQ(dm->fdq_sm->RecordCount(), 0);
}

// Counts the SELECT * statements a write issues to find whether it reread the open grid.
TEST_F(DmSmTest, WritesRereadTheGridRowsWhenTheirTableSaysSo) {
  ASSERT_NE(dm->open_group_rows(1, u"name", u"ASC"), 0);
  // rfind with position 0 only matches at the start, so this is a prefix test.
  const auto reads_after = [&](const std::function<void()>& write) {
    trace_statements();
    write();
    return std::count_if(statements.begin(), statements.end(),
                         [](const std::string& s) { return s.rfind("SELECT *", 0) == 0; });
  };
  // The delete touches group 1, which is open, so the grid is reread once and loses row b.
  EXPECT_EQ(reads_after([&] { dm->delete_element_row(1, u"b"); }), 1);
  EXPECT_EQ(dm->fdq_sm->RecordCount(), 2);
  EXPECT_EQ(reads_after([&] { dm->set_group_column(1, 2, u"st01_oper", u"x"); }), 1);
  EXPECT_EQ(dm->fdq_sm->FieldByName(u"st01_oper").AsString(), u"x");
  // Group 1 already has live rows, so nothing is inserted and the grid is not reread.
  EXPECT_EQ(reads_after([&] { dm->insert_group_rows(1, kTwoElements); }), 0);
  EXPECT_EQ(reads_after([&] { dm->renumber_group(8, 7); }), 0);
  // add_element_row into group 9 inserts nothing, so no reread follows.
  EXPECT_EQ(reads_after([&] { dm->add_element_row(9, {u"z", u"", u""}); }), 0);  // no insert
}

// Sorting runs on the open rows without any statement, and the order is kept when the grid is
// reread or another group is opened.
TEST_F(DmSmTest, SortingReordersTheGridRowsInMemoryAndStaysInForce) {
  ASSERT_NE(dm->open_group_rows(1, u"name", u"ASC"), 0);
  trace_statements();
  // "D" gives descending order, as the names below show.
  dm->sort_rows(u"name", u"D");
  EXPECT_TRUE(statements.empty());
  const auto names = [&] {
    std::string out;
    for (dm->fdq_sm->First(); !dm->fdq_sm->Eof(); dm->fdq_sm->Next())
      out += platform::to_utf8(dm->fdq_sm->FieldByName(u"name").AsString()) + ",";
    return out;
  };
  EXPECT_EQ(names(), "Window H,Wall B,Wall A,");
  // The revival of c rereads the grid, and the new row lands in the descending order.
  ASSERT_TRUE(dm->restore_element_row(1, u"c"));  // refreshes
  EXPECT_EQ(names(), "Window H,Wall B,Wall A,Slab C,");
  ASSERT_NE(dm->open_group_rows(2, u"name", u"ASC"), 0);
  // Opened with ASC, yet the names come out descending, because the earlier sort stays in force.
  EXPECT_EQ(names(), "Wall A,Door D,");
}

}  // namespace
