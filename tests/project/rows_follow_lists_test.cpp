// The rows of the status database name only the groups and templates the lists hold: a row that
// comes back to life while its template is deleted is detached like its group's other rows, and
// a save leaves no row under a number that the written files give to another group or template.
#include <gtest/gtest.h>

#include <algorithm>

#include "kq_core/kq_core.h"
#include "project/project_fixture.h"

namespace {

class RowsFollowListsTest : public kqtest::ProjectFixture {
 protected:
  void SetUp() override {
    put_house_archive();
    fake.box_answers = {7};
    core.load_model(u"");
    ASSERT_EQ(core.db_open, 1);
  }

  // The working file's rows of one element, "grp tpl guid deleted added st01 st02".
  std::vector<std::string> rows_of(const std::string& guid) const {
    std::vector<std::string> out;
    for (const std::string& row : rows_of_file(dir.native("model/house.sdb")))
      if (row.find(" " + guid + " ") != std::string::npos) out.push_back(row);
    return out;
  }

  // Saves, closes and loads again, answering yes to writing the statuses into the model.
  void save_and_load() {
    ASSERT_TRUE(core.save_model());
    core.close_database();
    fake.box_answers = {6};
    fake.clear_calls();
    core.load_model(u"");
  }

  static const element_t& wall() {
    static const element_t e{u"g-wall", u"IfcWall", u"Wall"};
    return e;
  }

  kq_core_t core{fake.api()};
};

// The wall leaves group A, A's template is deleted, the wall comes back through the context
// menu: its row is detached with the group's other rows and comes back with the template.
TEST_F(RowsFollowListsTest, ARowRevivedWhileItsTemplateIsDeletedIsDetachedWithItsGroup) {
  const template_t phases = core.templates[0];
  core.remove_element(1, wall());
  ASSERT_TRUE(core.delete_template(0));
  fake.selection = {1};
  core.add_selection(1);
  EXPECT_EQ(rows_of("g-wall"), std::vector<std::string>{"2 0 g-wall 1 0 2024.01.10 2024.03.01"});
  EXPECT_EQ(rows_of("g-slab"), std::vector<std::string>{"2 0 g-slab 1 0 2024.02.01 2024.06.01"});

  ASSERT_TRUE(core.restore_template(0, phases));
  EXPECT_EQ(rows_of("g-wall"), std::vector<std::string>{"2 1 g-wall 0 0 2024.01.10 2024.03.01"});

  // The same through the groups window's undo of an element removal, and of a group deletion
  // made before the template's.
  core.remove_element(1, wall());
  ASSERT_TRUE(core.delete_template(0));
  core.add_element(1, wall());
  EXPECT_EQ(rows_of("g-wall"), std::vector<std::string>{"2 0 g-wall 1 0 2024.01.10 2024.03.01"});
  ASSERT_TRUE(core.restore_template(0, phases));
  const group_t a = core.groups[1];
  ASSERT_TRUE(core.delete_group(1));
  ASSERT_TRUE(core.delete_template(0));
  ASSERT_TRUE(core.restore_group(1, a));
  EXPECT_EQ(rows_of("g-wall"), std::vector<std::string>{"2 0 g-wall 1 0 2024.01.10 2024.03.01"});
  EXPECT_EQ(rows_of("g-slab"), std::vector<std::string>{"2 0 g-slab 1 0 2024.02.01 2024.06.01"});
  ASSERT_TRUE(core.restore_template(0, phases));
  EXPECT_EQ(rows_of("g-slab"), std::vector<std::string>{"2 1 g-slab 0 0 2024.02.01 2024.06.01"});
}

// The template is deleted first, then the wall leaves group A and comes back (an undo in the
// groups window), and A is deleted and restored: the wall's row keeps its detach mark while it is
// deleted, so the template's restore re-attaches it with the group's other rows, also when the
// restore comes while the row is still deleted. Its statuses survive the save.
TEST_F(RowsFollowListsTest, ARowDeletedWhileDetachedKeepsItsMarkAndComesBackWithTheTemplate) {
  const template_t phases = core.templates[0];
  ASSERT_TRUE(core.delete_template(0));
  bool returned = false;
  ASSERT_TRUE(core.remove_elements(1, {wall()}, returned));
  EXPECT_EQ(rows_of("g-wall"), std::vector<std::string>{"2 0 g-wall -2 0 2024.01.10 2024.03.01"});
  ASSERT_TRUE(core.add_elements(1, {wall()}));
  EXPECT_EQ(rows_of("g-wall"), std::vector<std::string>{"2 0 g-wall 1 0 2024.01.10 2024.03.01"});
  const group_t a = core.groups[1];
  ASSERT_TRUE(core.delete_group(1));
  ASSERT_TRUE(core.restore_group(1, a));
  ASSERT_TRUE(core.restore_template(0, phases));
  EXPECT_EQ(rows_of("g-wall"), std::vector<std::string>{"2 1 g-wall 0 0 2024.01.10 2024.03.01"});
  EXPECT_EQ(rows_of("g-slab"), std::vector<std::string>{"2 1 g-slab 0 0 2024.02.01 2024.06.01"});

  // Restored while the row is deleted: the row gets its template back and stays deleted until
  // the wall returns.
  ASSERT_TRUE(core.delete_template(0));
  ASSERT_TRUE(core.remove_elements(1, {wall()}, returned));
  ASSERT_TRUE(core.restore_template(0, phases));
  EXPECT_EQ(rows_of("g-wall"), std::vector<std::string>{"2 1 g-wall -1 0 2024.01.10 2024.03.01"});
  ASSERT_TRUE(core.add_elements(1, {wall()}));
  EXPECT_EQ(rows_of("g-wall"), std::vector<std::string>{"2 1 g-wall 0 0 2024.01.10 2024.03.01"});

  save_and_load();
  EXPECT_EQ(written_statuses(),
            (std::vector<std::string>{"1,Statuses,Phases,Built", "2,Statuses,Phases,Planned",
                                      "3,Statuses,Checks,OK"}));
}

// The case above carried through a save: the dates of the deleted template never turn up as
// statuses of another template.
TEST_F(RowsFollowListsTest, ARevivedRowNeverGivesItsDatesToAnotherTemplate) {
  core.remove_element(1, wall());
  ASSERT_TRUE(core.delete_template(0));
  fake.selection = {1};
  core.add_selection(1);
  core.add_template(u"New");
  core.add_status(1, status_t{255, u"Fresh"});

  save_and_load();
  EXPECT_EQ(written_statuses(), std::vector<std::string>{"3,Statuses,Checks,OK"});
  EXPECT_EQ(rows_of("g-wall"), std::vector<std::string>{"1 0 g-wall 0 0 2024.01.10 2024.03.01"});
}

// A template whose statuses were all deleted is left out of the file: its rows keep their dates
// but no template, so a template added after the next load starts without them.
TEST_F(RowsFollowListsTest, RowsOfATemplateLeftOutOfTheFileKeepNoTemplate) {
  ASSERT_TRUE(core.delete_status(1, 0));  // "Checks" loses its only status

  save_and_load();
  ASSERT_EQ(core.templates.size(), 1u);
  // The groups were not changed, so they keep their numbers.
  EXPECT_EQ(rows_of("g-door"), std::vector<std::string>{"5 0 g-door 0 0 2024.04.01 ~"});
  core.add_template(u"Later");
  core.add_status(1, status_t{255, u"One"});
  EXPECT_EQ(core.open_group_rows(5, u"name", u"ASC"), 0);
}

// Rows of a group the file does not list (an imported group file replaced the groups) are
// dropped at the save; the rows of listed groups are renumbered with them.
TEST_F(RowsFollowListsTest, RowsOfGroupsNoLongerListedAreDroppedAtTheSave) {
  dir.write("only-b.grp",
            "<root type=\"GROUP\"><group id=\"5\" name=\"B\"><item guid=\"g-door\"/></group>"
            "</root>");
  core.db_open = 0;  // the import is offered only while the database is closed
  ASSERT_TRUE(core.import_groups(dir.path("only-b.grp")));
  core.db_open = 1;

  save_and_load();
  EXPECT_EQ(rows_of_file(dir.native("model/house.sdb")),
            (std::vector<std::string>{"1 3 g-door 0 0 2024.04.01 ~", "1 3 g-gone 0 0 ~ ~"}));
  EXPECT_EQ(written_statuses(), std::vector<std::string>{"3,Statuses,Checks,OK"});
}

}  // namespace
