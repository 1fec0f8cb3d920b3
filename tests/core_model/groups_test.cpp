// The core's groups: ids, deleting and restoring, single elements, the host selection, the
// group import and the elements that left the model, each with the status rows it changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "core_model/core_model_fixture.h"
#include "kq_core/kq_core.h"

namespace {

using kqtest::CoreModelFixture;
using kqtest::Lines;
using kqtest::narrow;

// Fixture for single group operations. After arrange_groups, group 0 holds g-d, Walls (id 1) holds
// g-a and g-b, and Doors (id 2) holds g-a and g-c, as the expected texts in the tests below show.
class CoreGroupsTest : public CoreModelFixture {
 protected:
  // The base SetUp runs first so the core, the fake host and the database exist before
  // arrange_groups fills them.
  void SetUp() override {
    CoreModelFixture::SetUp();
    arrange_groups();
  }

  // Everything a group operation may change in memory, as text.
  Lines state() const {
    // The lines come in a fixed order: groups, then index entries, then changed, removed and the
    // flag. Every whole-state expectation must list them all and in this order.
    Lines out = groups_text();
    for (const std::string& line : index_text()) out.push_back("index " + line);
    // An empty list still leaves the prefix and its space, which is why the expectations read
    // "changed " and "removed ".
    out.push_back("changed " + guids(core.changed_elements));
    out.push_back("removed " + guids(core.removed_elements));
    out.push_back("flag " + std::to_string(core.groups_changed));
    return out;
  }

  // A refusal of every row write that matches `when` (an SQL condition on NEW).
  void refuse(const std::string& event, const std::string& when) {
    // The trigger fires before the write, and RAISE(ABORT) fails that statement, so the core sees
    // an SQL error. The trigger name is fixed, so a test drops it before creating another.
    raw->exec("CREATE TRIGGER refuse BEFORE " + event + " ON statuses WHEN " + when +
              " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  }

  // The text groups_text gives for group 0 once it holds no element.
  static constexpr const char* kGroupZero = "0 <gm_grp_0.caption>:";
};

// Starts from group 0 alone, with no index and highest_group_id 0. That makes every id given here
// traceable from 1.
TEST_F(CoreGroupsTest, NewIdsFollowTheHighestIdGivenSinceTheLoad) {
  // With the database closed no statement runs, so only memory is checked.
  core.db_open = 0;
  core.groups.resize(1);
  core.element_groups.clear();
  core.highest_group_id = 0;
  // add_group returns the group count after the addition, not the new id. The edit tests subtract
  // one from it to get the new group's position.
  EXPECT_EQ(core.add_group(u"a"), 2);
  EXPECT_EQ(core.groups[1].id, 1);
  EXPECT_EQ(core.groups_changed, 1);
  EXPECT_EQ(groups_text(), (Lines{"0 <gm_grp_0.caption>: g-d", "1 a:"}));
  // Adding an empty group adds nothing to the element index.
  EXPECT_TRUE(core.element_groups.empty());

  // Deleting the newest group does not give its id out again.
  core.delete_group(1);
  // Id 1 is free again, yet b gets 2. delete_group does not lower highest_group_id.
  EXPECT_EQ(core.add_group(u"b"), 2);
  EXPECT_EQ(core.groups[1].id, 2);
  core.add_group(u"c");
  core.delete_group(1);
  // Trace: c takes id 3, deleting b at position 1 leaves c there, and d takes id 4, making three
  // groups.
  EXPECT_EQ(core.add_group(u"d"), 3);
  EXPECT_EQ(groups_text(), (Lines{"0 <gm_grp_0.caption>: g-d", "3 c:", "4 d:"}));
}

// The highest id a group file may carry still has a next one; at the int32 limit a new id
// never overflows but takes the smallest id no group holds.
TEST_F(CoreGroupsTest, NewIdsNeverOverflow) {
  core.db_open = 0;
  // Ids stay within int32, so 16777216 plus one is still an ordinary next id.
  core.highest_group_id = 16777216;
  core.add_group(u"after the highest a file carries");
  EXPECT_EQ(core.groups.back().id, 16777217);
  // At the limit the next id would overflow, so the core searches for the smallest unused one.
  // Group 0 holds 0, Walls 1 and Doors 2.
  core.highest_group_id = std::numeric_limits<int32_t>::max();
  core.add_group(u"at the limit");
  EXPECT_EQ(core.groups.back().id, 3);  // 1 and 2 are held
}

TEST_F(CoreGroupsTest, ANewGroupNeverRevivesTheRowsOfADeletedOne) {
  // Deleting Doors marks both of its rows deleted. g-c, held nowhere else, goes back to group 0.
  ASSERT_TRUE(core.delete_group(2));  // g-a stays in Walls; g-c goes back to group 0
  const auto before = rows();
  // The new group is given id 4, not the deleted group's 2, so rows left with grp = 2 can never be
  // matched to it.
  EXPECT_EQ(core.add_group(u"New"), 3);
  EXPECT_EQ(core.groups[2].id, 4);
  core.add_element(2, element(u"g-c"));
  // The new group has no rows yet, so none is made; the old group's rows stay deleted.
  EXPECT_EQ(changes(before, rows()), Lines{});
  // Both of Doors' rows, for g-a and g-c, are still at -1.
  EXPECT_EQ(raw->value("SELECT count(*) FROM statuses WHERE grp = 2 AND deleted = -1"), "2");
}

TEST_F(CoreGroupsTest, DeleteGroupReturnsElementsHeldNowhereElseToGroupZero) {
  const auto before = rows();
  // g-b was only in Walls, so it returns to group 0 and the call returns true. Unlike
  // remove_element, delete_group records nothing in changed_elements.
  EXPECT_TRUE(core.delete_group(1));
  EXPECT_EQ(state(), (Lines{"0 <gm_grp_0.caption>: g-b g-d", "2 Doors: g-a g-c", "index g-a=2",
                            "index g-b=", "index g-c=2", "changed ", "removed ", "flag 1"}));
  EXPECT_EQ(changes(before, rows()),
            (Lines{"1: 1 2 g-a 0 0 -> 1 2 g-a 0 -1", "2: 1 2 g-b 0 0 -> 1 2 g-b 0 -1"}));

  // A group whose every element is also elsewhere sends nothing back.
  core.groups.push_back(make_group(3, u"Copy", {u"g-a"}));
  // The group is pushed directly, so the element index must be updated by hand to match it.
  core.element_groups[u"g-a"].push_back(3);
  // Position 2 is now Copy, since deleting Walls moved Doors to position 1. Copy's only element is
  // also in Doors, so nothing returns and the result is false.
  EXPECT_FALSE(core.delete_group(2));
  EXPECT_EQ(groups_text(), (Lines{"0 <gm_grp_0.caption>: g-b g-d", "2 Doors: g-a g-c"}));
  EXPECT_EQ(index_text(), (Lines{"g-a=2", "g-b=", "g-c=2"}));
  EXPECT_TRUE(fake.boxes.empty());
}

TEST_F(CoreGroupsTest, DeleteGroupChangesNothingWhenItsRowsCannotBeDeleted) {
  // Every update of Walls' rows fails, so deleting the group must roll back the memory too.
  refuse("UPDATE", "NEW.grp = 1");
  const Lines before = state();
  const auto before_rows = rows();
  EXPECT_FALSE(core.delete_group(1));
  EXPECT_EQ(state(), before);
  EXPECT_EQ(rows(), before_rows);
  // The statement marks live rows deleted without losing their value: 0 becomes -1 and 2 becomes
  // -3. The restore statement below maps them back: -1 becomes 0 and -3 becomes 2. Rows already
  // negative stay as they are.
  EXPECT_EQ(box_texts(), Lines{"<trelvane.warning> | <trelvane.sqlerror>UPDATE statuses SET "
                               "deleted = CASE WHEN deleted > 0 THEN -deleted - 1 WHEN deleted "
                               "= 0 THEN -1 ELSE deleted END WHERE grp = 1 AND deleted >= "
                               "0;\nrefused | 48"});

  // Positions outside the list change nothing either.
  EXPECT_FALSE(core.delete_group(3));
  // Valid positions run from 0 to count minus one, and both out-of-range values are rejected
  // before any statement.
  EXPECT_FALSE(core.delete_group(-1));
  EXPECT_EQ(state(), before);

  // With the database closed the list changes and no statement runs.
  core.db_open = 0;
  // The box count stays at the single earlier one, since a closed database gives no error to
  // report.
  EXPECT_TRUE(core.delete_group(1));
  EXPECT_EQ(core.group_count(), 2);
  EXPECT_EQ(rows(), before_rows);
  EXPECT_EQ(fake.boxes.size(), 1u);
}

TEST_F(CoreGroupsTest, RestoreGroupPutsTheSnapshotBackWithTheRowsOfItsOwnElements) {
  // The snapshot is a copy taken before the deletion, so it still lists g-a and g-b.
  const group_t snapshot = core.groups[1];
  const Lines groups_before = groups_text();
  const auto rows_before = rows();
  ASSERT_TRUE(core.delete_group(1));
  // The flag is cleared so the check below shows that restore_group itself does not set it.
  core.groups_changed = 0;

  EXPECT_TRUE(core.restore_group(1, snapshot));
  EXPECT_EQ(groups_text(), groups_before);  // g-b left group 0 again
  // The restored group's id is appended, so g-a lists Doors' 2 before Walls' 1.
  EXPECT_EQ(index_text(), (Lines{"g-a=2,1", "g-b=1", "g-c=2"}));
  EXPECT_EQ(rows(), rows_before);  // g-x, removed before the deletion, stays deleted
  EXPECT_EQ(core.groups_changed, 0);

  // A group equal to one present is refused, and so is a position beyond the end.
  EXPECT_FALSE(core.restore_group(1, snapshot));
  // With three groups, positions 0 to 3 are accepted. Position 3 appends at the end, position 4 is
  // refused.
  EXPECT_FALSE(core.restore_group(4, make_group(7, u"Far", {})));
  EXPECT_EQ(core.group_count(), 3);
  EXPECT_TRUE(core.restore_group(3, make_group(7, u"Tail", {})));
  EXPECT_EQ(groups_text().back(), "7 Tail:");
  EXPECT_TRUE(fake.boxes.empty());
}

// An element that returns from group 0 takes the snapshot's entry, not the one group 0 holds for it
// when the two differ.
TEST_F(CoreGroupsTest, RestoreGroupTakesTheSnapshotsEntriesOverGroupZeros) {
  const group_t snapshot = core.groups[1];
  const Lines groups_before = groups_text();
  ASSERT_TRUE(core.delete_group(1));
  // g-b's entry in group 0 is altered so that it differs from the snapshot's entry for the same
  // guid.
  element_t& left = core.groups[0].elements.at(u"g-b");
  left.name = u"Renamed";
  left.type = u"IfcColumn";

  EXPECT_TRUE(core.restore_group(1, snapshot));
  EXPECT_EQ(groups_text(), groups_before);
  EXPECT_EQ(index_text(), (Lines{"g-a=2,1", "g-b=1", "g-c=2"}));
  EXPECT_TRUE(fake.boxes.empty());
}

TEST_F(CoreGroupsTest, RestoreGroupChangesNothingWhenItsRowsCannotBeRestored) {
  const group_t snapshot = core.groups[1];
  ASSERT_TRUE(core.delete_group(1));
  // The refusal is set after the deletion, so only the revival statement fails.
  refuse("UPDATE", "NEW.grp = 1");
  const Lines before = state();
  const auto before_rows = rows();
  EXPECT_FALSE(core.restore_group(1, snapshot));
  EXPECT_EQ(state(), before);
  EXPECT_EQ(rows(), before_rows);
  ASSERT_EQ(box_texts().size(), 1u);
  // Only the start of the message is compared. It shows that the revival picks rows by max(d.id)
  // among group 1's deleted rows.
  EXPECT_EQ(box_texts()[0].rfind("<trelvane.warning> | <trelvane.sqlerror>UPDATE statuses SET "
                                 "deleted = CASE WHEN deleted < -1 THEN -deleted - 1 WHEN "
                                 "deleted = -1 THEN 0 ELSE deleted END WHERE id IN (SELECT "
                                 "max(d.id) FROM statuses d WHERE d.grp = 1 AND",
                                 0),
            0u);

  core.db_open = 0;
  // With the database closed the snapshot goes back in memory and no row changes.
  EXPECT_TRUE(core.restore_group(1, snapshot));
  EXPECT_EQ(core.group_count(), 3);
  EXPECT_EQ(rows(), before_rows);
}

TEST_F(CoreGroupsTest, AddElementToAUserGroupGroupsItAndGivesItARow) {
  const auto before = rows();
  // Doors' rows carry grp 2 and tpl 4, Walls' rows grp 1 and tpl 2. The row columns read id, grp,
  // tpl, guid, added, deleted.
  core.add_element(2, element(u"g-d"));               // from group 0
  core.add_element(2, element(u"g-b"));               // also in Walls
  // An element already held keeps its stored entry. The different type and name are ignored.
  core.add_element(1, {u"g-a", u"Other", u"Other"});  // held already: stays as it was
  // g-x's deleted row 3 is revived from -1 to 0 instead of a new row being inserted.
  core.add_element(1, element(u"g-x"));               // removed earlier: its row comes back
  EXPECT_EQ(state(), (Lines{kGroupZero, "1 Walls: g-a g-b g-x", "2 Doors: g-a g-b g-c g-d",
                            "index g-a=1,2", "index g-b=1,2", "index g-c=2", "index g-d=2",
                            "index g-x=1", "changed ", "removed ", "flag 1"}));
  EXPECT_EQ(changes(before, rows()),
            (Lines{"3: 1 2 g-x 0 -1 -> 1 2 g-x 0 0", "7: 2 4 g-d 1 0", "8: 2 4 g-b 1 0"}));
  // Type and name are written from the element, and the apostrophe is stored as is.
  EXPECT_EQ(raw->value("SELECT type || '|' || name FROM statuses WHERE id = 7"), "IfcRoof|O'Brien");

  // Group 0 takes the element alone: no membership, no statement.
  core.groups_changed = 0;
  const auto before_zero = rows();
  // Group 0 is not in the element index, so g-c's entry stays Doors' alone. Only the flag records
  // the change.
  core.add_element(0, element(u"g-c"));
  EXPECT_EQ(groups_text()[0], "0 <gm_grp_0.caption>: g-c");
  EXPECT_EQ(index_text()[2], "g-c=2");
  EXPECT_EQ(core.groups_changed, 1);
  EXPECT_EQ(rows(), before_zero);
  EXPECT_TRUE(fake.boxes.empty());
}

TEST_F(CoreGroupsTest, RemoveElementLeavesTheGroupAndDeletesItsRow) {
  // Each case gives a position and a guid, the expected return, the whole state, and the row
  // changes.
  struct Case {
    int32_t position;
    std::u16string guid;
    bool result;
    Lines state;
    Lines rows;
  };
  const Case cases[] = {
      {1,
       u"g-b",
       true,
       {"0 <gm_grp_0.caption>: g-b g-d", "1 Walls: g-a", "2 Doors: g-a g-c", "index g-a=1,2",
        "index g-b=", "index g-c=2", "changed g-b", "removed ", "flag 1"},
       {"2: 1 2 g-b 0 0 -> 1 2 g-b 0 -1"}},
      // Still in Doors: group 0 does not receive it.
      {1,
       u"g-a",
       false,
       {"0 <gm_grp_0.caption>: g-d", "1 Walls: g-b", "2 Doors: g-a g-c", "index g-a=2",
        "index g-b=1", "index g-c=2", "changed g-a", "removed ", "flag 1"},
       {"1: 1 2 g-a 0 0 -> 1 2 g-a 0 -1"}},
      // Group 0 only loses the element.
      {0,
       u"g-d",
       false,
       {kGroupZero, "1 Walls: g-a g-b", "2 Doors: g-a g-c", "index g-a=1,2", "index g-b=1",
        "index g-c=2", "changed ", "removed ", "flag 0"},
       {}},
      // Not in the group, or unknown: it is still recorded as changed.
      {2,
       u"g-b",
       false,
       {"0 <gm_grp_0.caption>: g-d", "1 Walls: g-a g-b", "2 Doors: g-a g-c", "index g-a=1,2",
        "index g-b=1", "index g-c=2", "changed g-b", "removed ", "flag 1"},
       {}},
      {1,
       u"g-q",
       false,
       {"0 <gm_grp_0.caption>: g-d", "1 Walls: g-a g-b", "2 Doors: g-a g-c", "index g-a=1,2",
        "index g-b=1", "index g-c=2", "changed g-q", "removed ", "flag 1"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.position) + " " + narrow(c.guid));
    // Each case starts from a fresh arrangement, so the cases do not see one another's removals.
    arrange_groups();
    const auto before = rows();
    // The result is true only when the element is held nowhere else afterwards and so returns to
    // group 0.
    EXPECT_EQ(core.remove_element(c.position, element(c.guid)), c.result);
    EXPECT_EQ(state(), c.state);
    EXPECT_EQ(changes(before, rows()), c.rows);
    EXPECT_TRUE(fake.boxes.empty());
  }
}

TEST_F(CoreGroupsTest, AddSelectionAddsEachNewSelectedObjectOnce) {
  // The four objects move the bar by a quarter each: object i reports 100 * i / 4, giving 0, 25,
  // 50 and 75.
  fake.selection = {14, 11, 13, 16};  // g-c (in Doors), g-a (held), no GUID, g-d (group 0)
  const auto before = rows();
  // The selection is read twice, first with 0 and then with the selection's size of 4. Properties
  // are read only for objects not already in the group.
  core.add_selection(1);
  EXPECT_EQ(
      host_calls(),
      (Lines{"show_progress_bar(1,1,<trelvane.wait>)",
             "update_progress_bar(0,<trelvane.load.objects>,0,<trelvane.load.params>)",
             "get_selected(0)", "get_selected(4)", "get_object_info2(4)",
             "update_progress_bar(0,(null),0,(null))", "get_object_properties(14,0,0)",
             "get_object_properties(14,0,2)", "update_progress_bar(0,(null),0,(null))",
             "update_progress_bar(0,(null),0,(null))",
             // g-a is held already: only the bar moves.
             "update_progress_bar(25,(null),0,(null))", "update_progress_bar(50,(null),0,(null))",
             "update_progress_bar(50,(null),0,(null))", "get_object_properties(16,0,0)",
             "get_object_properties(16,0,2)", "update_progress_bar(50,(null),0,(null))",
             "update_progress_bar(75,(null),0,(null))", "show_progress_bar(0,1,<trelvane.wait>)"}));
  EXPECT_EQ(state(), (Lines{kGroupZero, "1 Walls: g-a g-b g-c g-d", "2 Doors: g-a g-c",
                            "index g-a=1,2", "index g-b=1", "index g-c=2,1", "index g-d=1",
                            "changed g-c g-d", "removed ", "flag 1"}));
  // The second changed entry is g-d, carrying the type and name read from the host's properties.
  EXPECT_EQ(core.changed_elements[1].type, u"IfcRoof");
  EXPECT_EQ(core.changed_elements[1].name, u"O'Brien");
  // Walls has no row for either element, so both get new rows with added 1.
  EXPECT_EQ(changes(before, rows()), (Lines{"7: 1 2 g-c 1 0", "8: 1 2 g-d 1 0"}));
  EXPECT_TRUE(fake.boxes.empty());
}

TEST_F(CoreGroupsTest, AddSelectionReadsAnObjectSelectedTwiceOnce) {
  // g-d (group 0) twice around g-c (in Doors), g-a (held) twice.
  fake.selection = {16, 11, 14, 16, 11};
  const auto before = rows();
  core.add_selection(1);
  Lines reads;
  for (const std::string& call : host_calls())
    if (call.rfind("get_object_properties", 0) == 0) reads.push_back(call);
  EXPECT_EQ(reads, (Lines{"get_object_properties(16,0,0)", "get_object_properties(16,0,2)",
                          "get_object_properties(14,0,0)", "get_object_properties(14,0,2)"}));
  EXPECT_EQ(state(), (Lines{kGroupZero, "1 Walls: g-a g-b g-c g-d", "2 Doors: g-a g-c",
                            "index g-a=1,2", "index g-b=1", "index g-c=2,1", "index g-d=1",
                            "changed g-d g-c", "removed ", "flag 1"}));
  EXPECT_EQ(changes(before, rows()), (Lines{"7: 1 2 g-d 1 0", "8: 1 2 g-c 1 0"}));
  EXPECT_TRUE(fake.boxes.empty());
}

TEST_F(CoreGroupsTest, AddSelectionWritesTheGroupsIdAndRevivesARemovedRow) {
  // Row 7 is a deleted row of Doors for g-d, also carrying the -1 added mark of an element that
  // left the model.
  raw->exec(
      "INSERT INTO statuses (id, grp, tpl, guid, added, deleted) VALUES (7, 2, 4, 'g-d', -1, -1);");
  ASSERT_TRUE(core.delete_group(1));  // Doors (id 2) moves to position 1
  const auto before = rows();
  fake.selection = {12, 16};
  // Position 1 is now Doors, so its id 2, not the position, goes into the rows.
  core.add_selection(1);
  EXPECT_EQ(groups_text(), (Lines{kGroupZero, "2 Doors: g-a g-b g-c g-d"}));
  // The element is in the model again, so its row loses the missing mark.
  EXPECT_EQ(changes(before, rows()), (Lines{"7: 2 4 g-d -1 -1 -> 2 4 g-d 0 0", "8: 2 4 g-b 1 0"}));
}

// Neither case reaches the property reads. When no model is loaded the selection is not read at
// all.
TEST_F(CoreGroupsTest, AddSelectionWithoutModelOrSelectionStillSetsTheFlag) {
  struct Case {
    uint8_t model_loaded;
    std::vector<uint64_t> selection;
    Lines calls;
  };
  const Case cases[] = {
      {0,
       {11},
       {"show_progress_bar(1,1,<trelvane.wait>)",
        "update_progress_bar(0,<trelvane.load.objects>,0,<trelvane.load.params>)",
        "get_object_info2(0)", "show_progress_bar(0,1,<trelvane.wait>)"}},
      {1,
       {},
       {"show_progress_bar(1,1,<trelvane.wait>)",
        "update_progress_bar(0,<trelvane.load.objects>,0,<trelvane.load.params>)",
        "get_selected(0)", "get_object_info2(0)", "show_progress_bar(0,1,<trelvane.wait>)"}},
  };
  for (const Case& c : cases) {
    // The two cases differ in their call count, so it serves as their trace label.
    SCOPED_TRACE(c.calls.size());
    arrange_groups();
    const Lines before = groups_text();
    core.model_loaded = c.model_loaded;
    fake.selection = c.selection;
    core.add_selection(2);
    EXPECT_EQ(host_calls(), c.calls);
    EXPECT_EQ(groups_text(), before);
    // The flag is set even though no group changed.
    EXPECT_EQ(core.groups_changed, 1);
    EXPECT_TRUE(core.changed_elements.empty());
  }
}

TEST_F(CoreGroupsTest, AddSelectionFailingMidwayLeavesRowsAndGroupsAsTheyWere) {
  // g-c's insert succeeds first, then g-d's is refused. This shows that the selection's rows are
  // written as one unit.
  refuse("INSERT", "NEW.guid = 'g-d'");
  fake.selection = {14, 16};
  const Lines before = state();
  const auto before_rows = rows();
  core.add_selection(1);
  EXPECT_EQ(rows(), before_rows);  // g-c's row is rolled back with the refused one
  EXPECT_EQ(box_texts(),
            Lines{"<trelvane.warning> | <trelvane.sqlerror>INSERT INTO 'statuses' ('grp', 'tpl', "
                  "'guid', 'type', 'name', 'added') VALUES (1,   2,  'g-d', 'IfcRoof', "
                  "'O''Brien', 1);\nrefused | 48"});
  Lines after = state();
  // The flag is the last state line, and it is taken from before so that the rest must match
  // exactly.
  after.back() = before.back();  // the flag may be set
  EXPECT_EQ(after, before);
  // The progress bar is closed even after the failure.
  EXPECT_EQ(host_calls().back(), "show_progress_bar(0,1,<trelvane.wait>)");
}

TEST_F(CoreGroupsTest, AddSelectionByButtonTakesUserGroupsOnly) {
  struct Case {
    int32_t button;
    std::string doors;  // group 2 afterwards
  };
  // Button 7 reaches Doors. Button 0 matches no entry even though Walls' button_id is 0.
  const Case cases[] = {
      {7, "2 Doors: g-a g-c g-d"},
      {0, "2 Doors: g-a g-c"},   // Walls was added after the menu was built: its id is 0
      {5, "2 Doors: g-a g-c"},   // group 0 is never a target
      {99, "2 Doors: g-a g-c"},  // no such entry
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    arrange_groups();
    core.groups[0].button_id = 5;
    core.groups[2].button_id = 7;
    fake.selection = {16};
    core.add_selection_by_button(c.button);
    EXPECT_EQ(groups_text()[2], c.doors);
    // Only the button 7 case reaches the host. The others must make no call and leave the flag at
    // 0.
    if (c.button != 7) {
      EXPECT_TRUE(fake.calls.empty());
      EXPECT_EQ(core.groups_changed, 0);
    }
  }
}

TEST_F(CoreGroupsTest, RenameGroupIgnoresPositionsOutsideTheList) {
  // Valid positions run from 0 to 2, so 3 and -1 are ignored without touching the flag.
  for (int32_t position : {3, -1}) {
    core.rename_group(position, u"x");
    EXPECT_EQ(core.groups_changed, 0);
  }
  EXPECT_EQ(groups_text()[1], "1 Walls: g-a g-b");
  // An empty name is accepted and shown as an empty caption.
  core.rename_group(1, u"");
  EXPECT_EQ(groups_text()[1], "1 : g-a g-b");
  EXPECT_EQ(core.groups_changed, 1);
}

// ---- import, export and the elements that left the model ----

class CoreGroupFileTest : public CoreGroupsTest {
 protected:
  // The file's Walls holds g-a and g-z, which the model lacks. Roof takes id 2, and Empty has no
  // items.
  static constexpr const char* kFile =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<root type=\"GROUP\" file=\"groups.grp\">\n"
      "  <group id=\"1\" name=\"Walls\" count=\"2\">\n"
      "    <item guid=\"g-a\" type=\"IfcWall\" name=\"Wall A\" />\n"
      "    <item guid=\"g-z\" type=\"IfcStair\" name=\"Gone\" />\n"
      "  </group>\n"
      "  <group id=\"2\" name=\"Roof\" count=\"1\">\n"
      "    <item guid=\"g-d\" type=\"IfcRoof\" name=\"O'Brien\" />\n"
      "  </group>\n"
      "  <group id=\"3\" name=\"Empty\" count=\"0\" />\n"
      "</root>\n";
};

TEST_F(CoreGroupFileTest, ImportReadsTheModelAgainAndCollectsElementsThatLeftIt) {
  dir.write("in.grp", kFile);
  // g-z has a row in group 1 and one in group 2, but only the file's Walls holds it.
  raw->exec("INSERT INTO statuses (id, grp, tpl, guid) VALUES (7, 1, 2, 'g-z'), (8, 2, 4, 'g-z');");
  // Index 3 of the fake's objects is g-c, so the model read during the import no longer has it.
  fake.objects.erase(fake.objects.begin() + 3);  // g-c has left the model
  core.changed_elements = {element(u"g-c")};
  core.highest_group_id = 0;
  const auto before = rows();

  EXPECT_TRUE(core.import_groups(dir.path("in.grp")));
  // The import rebuilds group 0 from the model minus grouped elements, leaving g-b. g-z moves to
  // the removed list, yet its index entry stays. changed_elements keeps the g-c it had.
  EXPECT_EQ(state(), (Lines{"0 <gm_grp_0.caption>: g-b", "1 Walls: g-a", "2 Roof: g-d",
                            "3 Empty:", "index g-a=1", "index g-d=2", "index g-z=1", "changed g-c",
                            "removed g-z", "flag 1"}));
  EXPECT_EQ(core.groups_loaded, 1);
  // The model is read again, and its three objects replace the four of the arrangement.
  EXPECT_EQ(core.object_index.size(), 3u);
  // Only the row of the group that held the element is marked.
  EXPECT_EQ(changes(before, rows()), Lines{"7: 1 2 g-z 0 0 -> 1 2 g-z -1 0"});
  EXPECT_TRUE(fake.boxes.empty());
  EXPECT_EQ(host_calls().front(), "show_progress_bar(1,1,<trelvane.wait>)");
  EXPECT_EQ(host_calls().back(), "show_progress_bar(0,1,<trelvane.wait>)");

  // The ids read count as given: deleting the last group does not free its id.
  core.delete_group(3);
  core.add_group(u"Next");
  EXPECT_EQ(core.groups.back().id, 4);
}

TEST_F(CoreGroupFileTest, ImportThatFailsChangesNothing) {
  struct Case {
    std::string bytes;  // empty: no file
    std::string key;
  };
  const std::string head = "<?xml version=\"1.0\"?>\n";
  // The cases cover no file, a wrong root type, a non-numeric id, id 0, a duplicate id, and XML
  // cut short. Each is expected to raise its own message key.
  const Case cases[] = {
      {"", "trelvane.filenotfound"},
      {head + "<root type=\"TEMPLATE\"><group id=\"1\" name=\"a\"/></root>",
       "trelvane.filenotvalid"},
      {head + "<root type=\"GROUP\"><group id=\"1\" name=\"a\"/><group id=\"x\"/></root>",
       "trelvane.filecantopen"},
      {head + "<root type=\"GROUP\"><group id=\"0\" name=\"a\"/></root>", "trelvane.filecantopen"},
      {head + "<root type=\"GROUP\"><group id=\"1\"/><group id=\"1\"/></root>",
       "trelvane.filecantopen"},
      {head + "<root type=\"GROUP\"><group id=\"1\">", "trelvane.filecantopen"},
  };
  // With one object fewer, a new read of the model would change object_ids. The unchanged ids
  // therefore show that no failing case read the model.
  fake.objects.pop_back();  // a new read of the model would differ
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " " + c.bytes);
    arrange_groups();
    core.removed_elements = {element(u"g-q")};
    core.groups_loaded = 0;
    core.groups_changed = 1;
    // Any file from an earlier case is removed, so the empty-bytes case finds none.
    std::filesystem::remove(dir.native("in.grp"));
    if (!c.bytes.empty()) dir.write("in.grp", c.bytes);
    const Lines before = state();
    const auto before_rows = rows();
    const std::vector<uint64_t> ids = core.object_ids;

    EXPECT_FALSE(core.import_groups(dir.path("in.grp")));
    EXPECT_EQ(state(), before);
    EXPECT_EQ(rows(), before_rows);
    EXPECT_EQ(core.object_ids, ids);
    EXPECT_EQ(core.object_index.size(), 4u);
    EXPECT_EQ(core.groups_loaded, 0);
    // The box names the key and the path.
    EXPECT_EQ(box_texts(),
              Lines{"<trelvane.error> | <" + c.key + ">" + dir.native("in.grp") + " | 16"});
    EXPECT_EQ(host_calls().back(), "show_progress_bar(0,1,<trelvane.wait>)");
    core.add_group(u"Next");
    // A failed import leaves highest_group_id as arranged, so the next id is still 4.
    EXPECT_EQ(core.groups.back().id, 4);
  }
}

TEST_F(CoreGroupFileTest, ReconcileMovesMissingElementsOutAndMarksTheirRows) {
  struct Case {
    uint8_t db_open;
    bool missing;
    Lines state;
    Lines rows;
  };
  const Case cases[] = {
      {1,
       true,
       {"0 <gm_grp_0.caption>: g-b g-d", "1 Walls: g-a", "2 Doors: g-c", "index g-a=1",
        "index g-c=2", "index g-z1=1", "index g-z2=2", "changed ", "removed g-z1 g-z2", "flag 1"},
       {"7: 1 2 g-z1 0 0 -> 1 2 g-z1 -1 0", "8: 2 4 g-z2 0 0 -> 2 4 g-z2 -1 0"}},
      {0,
       true,
       {"0 <gm_grp_0.caption>: g-b g-d", "1 Walls: g-a", "2 Doors: g-c", "index g-a=1",
        "index g-c=2", "index g-z1=1", "index g-z2=2", "changed ", "removed g-z1 g-z2", "flag 1"},
       {}},
      {1,
       false,
       {"0 <gm_grp_0.caption>: g-b g-d", "1 Walls: g-a", "2 Doors: g-c", "index g-a=1",
        "index g-c=2", "changed ", "removed ", "flag 0"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.db_open) + (c.missing ? " missing" : ""));
    arrange_groups();
    // Group 0 as built from the model, before the grouped elements were taken out.
    core.groups[0] = make_group(0, u"<gm_grp_0.caption>", {u"g-a", u"g-b", u"g-c", u"g-d"});
    core.groups[1] = make_group(1, u"Walls", {u"g-a"});
    core.groups[2] = make_group(2, u"Doors", {u"g-c"});
    core.element_groups = {{u"g-a", {1}}, {u"g-c", {2}}};
    if (c.missing) {
      core.groups[1].elements.emplace(u"g-z1", element(u"g-z1"));
      core.groups[2].elements.emplace(u"g-z2", element(u"g-z2"));
      core.element_groups[u"g-z1"] = {1};
      core.element_groups[u"g-z2"] = {2};
    }
    // Row 9 is group 2's row for g-z1, which Doors does not hold. It must stay unmarked.
    raw->exec(
        "INSERT INTO statuses (id, grp, tpl, guid) VALUES (7, 1, 2, 'g-z1'), (8, 2, 4, 'g-z2'),"
        " (9, 2, 4, 'g-z1');");
    // With the database closed, memory changes just as with it open, but no row is marked.
    core.db_open = c.db_open;
    const auto before = rows();
    core.reconcile_groups();
    EXPECT_EQ(state(), c.state);
    EXPECT_EQ(changes(before, rows()), c.rows);
    EXPECT_TRUE(fake.boxes.empty());
  }
}

TEST_F(CoreGroupFileTest, MarkingMissingElementsFailingMidwayLeavesRowsAndGroupsAsTheyWere) {
  core.groups[0] = make_group(0, u"<gm_grp_0.caption>", {u"g-a", u"g-b", u"g-c", u"g-d"});
  core.groups[1].elements.emplace(u"g-z1", element(u"g-z1"));
  core.groups[2].elements.emplace(u"g-z2", element(u"g-z2"));
  core.element_groups[u"g-z1"] = {1};
  core.element_groups[u"g-z2"] = {2};
  raw->exec(
      "INSERT INTO statuses (id, grp, tpl, guid) VALUES (7, 1, 2, 'g-z1'), (8, 2, 4, 'g-z2');");
  // g-z1's row is marked first, then g-z2's update is refused.
  refuse("UPDATE", "NEW.guid = 'g-z2'");
  const Lines before = state();
  const auto before_rows = rows();
  // The removed list, the groups and row 7 must all be as they were.
  core.collect_removed_elements();
  EXPECT_EQ(state(), before);
  EXPECT_EQ(rows(), before_rows);  // g-z1's mark is rolled back with the refused one
  EXPECT_EQ(box_texts(), Lines{"<trelvane.warning> | <trelvane.sqlerror>UPDATE statuses SET "
                               "added = -1 WHERE grp = 2 AND guid = 'g-z2';\nrefused | 48"});
}

TEST_F(CoreGroupFileTest, ExportWritesTheGroupsThatAnImportGivesBack) {
  const Lines before = state();
  // Export uses the host only for the progress bar and leaves the state as it was.
  EXPECT_TRUE(core.export_groups(dir.path("out.grp")));
  EXPECT_EQ(host_calls(), (Lines{"show_progress_bar(1,1,<trelvane.wait>)",
                                 "show_progress_bar(0,1,<trelvane.wait>)"}));
  EXPECT_EQ(state(), before);
  ASSERT_TRUE(core.import_groups(dir.path("out.grp")));
  // Only the first three state lines are the groups, which is all the round trip is compared on.
  EXPECT_EQ(groups_text(), Lines(before.begin(), before.begin() + 3));
  EXPECT_EQ(index_text(), (Lines{"g-a=1,2", "g-b=1", "g-c=2"}));

  // No folder to write into: false, and the groups window reports it.
  fake.clear_calls();
  // The export fails without creating the folder and without a box.
  EXPECT_FALSE(core.export_groups(dir.path("none/out.grp")));
  EXPECT_TRUE(fake.boxes.empty());
  EXPECT_FALSE(dir.exists("none"));
}

TEST_F(CoreGroupFileTest, ExportWithoutAPathWritesTheArchiveEntryName) {
  const std::filesystem::path previous = std::filesystem::current_path();
  // The current directory is switched so the default file lands in the test folder. It is restored
  // before any check, so a failure cannot leave the process there.
  std::filesystem::current_path(dir.native());
  const bool written = core.export_groups(u"");
  std::filesystem::current_path(previous);
  EXPECT_TRUE(written);
  // With an empty path the file is named groups.grp, and the root's file attribute carries the
  // same name.
  EXPECT_NE(dir.read("groups.grp").find("file=\"groups.grp\""), std::string::npos);
}

}  // namespace
