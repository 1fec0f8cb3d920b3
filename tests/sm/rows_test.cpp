// Choosing a group through the core: the statements, in order, and what a failed check leaves.
#include <gtest/gtest.h>

#include "sm/sm_fixture.h"
#include "windows/sm_rows.h"

namespace kqtest {
namespace {

using SmRowsTest = SmFixture;

// The statement template_changeable is expected to run for group 1 and template 0: it looks for
// any row of the group on that template that carries a date in any of the twenty status slots.
const std::string kUndatedCheck =
    "SELECT id FROM statuses WHERE deleted >= 0 AND grp = 1 AND tpl = 0 AND (st01_date <> '' OR "
    "st02_date <> '' OR st03_date <> '' OR st04_date <> '' OR st05_date <> '' OR st06_date <> '' "
    "OR st07_date <> '' OR st08_date <> '' OR st09_date <> '' OR st10_date <> '' OR st11_date <> "
    "'' OR st12_date <> '' OR st13_date <> '' OR st14_date <> '' OR st15_date <> '' OR st16_date "
    "<> '' OR st17_date <> '' OR st18_date <> '' OR st19_date <> '' OR st20_date <> '');";

// The rows are inserted from the group's elements in GUID order (w-1, w-2, w-3) but read back
// sorted by name, so the order Wall A, B, C shows that the ORDER BY was applied.
TEST_F(SmRowsTest, ChoosingAGroupInsertsItsRowsOnceThenOpensThemByName) {
  trace_statements();
  const int32_t tpl = sm::open_group(core, 1);
  EXPECT_TRUE(sm::template_changeable(core, 1, tpl));
  EXPECT_EQ(tpl, 0);
  // The NOT EXISTS guard makes the insert add nothing if rows are already there; the existence
  // check before it decides whether it runs at all.
  EXPECT_EQ(statements,
            (std::vector<std::string>{
                "SELECT id FROM statuses WHERE deleted >= 0 AND grp = 1;",
                "INSERT INTO 'statuses' ('grp', 'guid', 'type', 'name') SELECT * FROM (VALUES "
                "(1, 'w-1', 'IfcWall', 'Wall C'),(1, 'w-2', 'IfcWall', 'Wall A'),(1, 'w-3', "
                "'IfcWall', 'Wall B')) WHERE NOT EXISTS (SELECT 1 FROM statuses WHERE grp = 1 "
                "AND deleted >= 0);",
                "SELECT * FROM statuses WHERE deleted >= 0 AND grp = 1 ORDER BY name ASC;",
                kUndatedCheck}));
  EXPECT_EQ(shown_names(), (std::vector<std::string>{"Wall A", "Wall B", "Wall C"}));
  // After opening, the query stands on its first record.
  EXPECT_EQ(core.get_status_query()->RecNo(), 1);
  EXPECT_EQ(core.get_status_query()->RecordCount(), 3);

  // The second time the rows exist: no insert.
  trace_statements();
  sm::open_group(core, 1);
  // There are only two statements here, the existence check and the ordered select. Neither the
  // insert nor the undated check runs, since template_changeable is not called this time.
  ASSERT_EQ(statements.size(), 2u);
  EXPECT_EQ(statements[1],
            "SELECT * FROM statuses WHERE deleted >= 0 AND grp = 1 ORDER BY name ASC;");
  // Three rows, as before: the second opening added no duplicates.
  EXPECT_EQ(raw->rows("SELECT count(*) FROM statuses")[0], "3");
  EXPECT_TRUE(fake.boxes.empty());
}

// Renaming the column makes the existence check fail. open_group has to treat that as an error
// rather than as "no rows", or it would go on to insert.
TEST_F(SmRowsTest, AFailedExistenceCheckInsertsNothing) {
  // The check fails when its column is gone; the rows must not be inserted twice over.
  raw->exec("ALTER TABLE statuses RENAME COLUMN deleted TO gone;");
  trace_statements();
  EXPECT_EQ(sm::open_group(core, 1), 0);
  for (const std::string& s : statements) EXPECT_EQ(s.find("INSERT"), std::string::npos) << s;
  EXPECT_EQ(raw->rows("SELECT count(*) FROM statuses")[0], "0");
  ASSERT_FALSE(box_texts().empty());
  // The box joins the host's warning title, the SQL error prefix, the failed statement and
  // SQLite's message.
  EXPECT_EQ(box_texts()[0],
            "Warning | SQL error: SELECT id FROM statuses WHERE deleted >= 0 AND grp = 1;\n"
            "no such column: deleted");
  // A failed undated check does not let the template change.
  EXPECT_FALSE(sm::template_changeable(core, 1, 0));
}

// Group 2 has no elements, so its query stays empty. Group 1's template stays changeable until any
// of its rows gets a date.
TEST_F(SmRowsTest, AGroupWithoutElementsGetsNoRowsAndDatedRowsFixTheTemplate) {
  trace_statements();
  EXPECT_EQ(sm::open_group(core, 2), 0);
  EXPECT_EQ(core.get_status_query()->RecordCount(), 0);
  for (const std::string& s : statements) EXPECT_EQ(s.find("INSERT"), std::string::npos) << s;

  sm::open_group(core, 1);
  ASSERT_TRUE(core.set_group_template(1, 1));
  EXPECT_TRUE(sm::template_changeable(core, 1, 1));
  // One dated row (st02_date on w-2) is enough to fix the template.
  raw->exec("UPDATE statuses SET st02_date = '2024.01.01' WHERE guid = 'w-2';");
  EXPECT_FALSE(sm::template_changeable(core, 1, 1));
}

// group_position returns the index in core.groups, not the id. "Empty" (id 2) sits at index 2
// behind "Ungrouped" and "Walls", and at index 1 once "Walls" is erased.
TEST_F(SmRowsTest, GroupsAndTemplatesAreFoundById) {
  EXPECT_EQ(sm::group_position(core, 2), 2);
  // Id 0 yields -1 even though the "Ungrouped" entry at index 0 carries it.
  EXPECT_EQ(sm::group_position(core, 0), -1);
  core.groups.erase(core.groups.begin() + 1);
  EXPECT_EQ(sm::group_position(core, 2), 1);
  EXPECT_EQ(sm::group_position(core, 1), -1);
  EXPECT_EQ(sm::template_by_id(core, 2)->name, u"Check");
  // template_by_id gives nullptr for id 0 and for id 3, which is beyond the two templates.
  EXPECT_EQ(sm::template_by_id(core, 0), nullptr);
  EXPECT_EQ(sm::template_by_id(core, 3), nullptr);
}

}  // namespace
}  // namespace kqtest
