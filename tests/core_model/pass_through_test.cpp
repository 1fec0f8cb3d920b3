// The core's pass-throughs to the status module that the status manager uses: groups named by
// id, the row insertion that looks the group up first, and the current status of a grid row.
#include <gtest/gtest.h>

#include "core_model_fixture.h"

namespace kqtest {
namespace {

class CorePassThroughTest : public CoreModelFixture {};

TEST_F(CorePassThroughTest, InsertingRowsLooksTheGroupUpByIdAndNeedsElements) {
  arrange_groups();
  // The group with id 1 is deleted: id 2 now stands at position 1.
  ASSERT_TRUE(core.delete_group(1));
  ASSERT_EQ(core.group_at(1)->id, 2);
  raw->exec("DELETE FROM statuses WHERE grp = 2;");
  const auto before = rows();

  EXPECT_FALSE(core.insert_group_rows(1));  // no group has id 1 any more
  core.add_group(u"empty");
  EXPECT_FALSE(core.insert_group_rows(core.groups.back().id));  // a group without elements
  EXPECT_EQ(rows(), before);
  EXPECT_TRUE(fake.boxes.empty());

  EXPECT_EQ(core.group_has_rows(2), check_t::no);
  EXPECT_TRUE(core.insert_group_rows(2));
  EXPECT_EQ(core.group_has_rows(2), check_t::yes);
  EXPECT_EQ(raw->rows("SELECT grp || ' ' || guid FROM statuses WHERE grp = 2 ORDER BY guid"),
            (Lines{"2 g-a", "2 g-c"}));
}

TEST_F(CorePassThroughTest, CurrentRowStatusCountsOnlyTheRowsTemplatesStatuses) {
  EXPECT_EQ(core.current_row_status(), 0);  // the grid query is not open

  // Row 4 (group 2, template 4 "Check" with two statuses) is dated in status 2 only.
  raw->exec("UPDATE statuses SET st03_date = '2024.05.01' WHERE id = 4;");
  ASSERT_EQ(core.open_group_rows(2, u"id", u"ASC"), 4);
  db::TFDQuery& query = *core.get_status_query();
  ASSERT_EQ(query.FieldByName(u"id").AsInteger(), 4);
  // A date in a column beyond the template's statuses does not count.
  EXPECT_EQ(core.current_row_status(), 2);

  // With its template gone the row counts every status column.
  core.templates.pop_back();
  EXPECT_EQ(core.current_row_status(), 3);
}

}  // namespace
}  // namespace kqtest
