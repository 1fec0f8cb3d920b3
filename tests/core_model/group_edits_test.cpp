// The core's edits of several elements of one group: one action each, all or nothing.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>

#include "core_model/core_model_fixture.h"
#include "kq_core/kq_core.h"

namespace {

using kqtest::CoreModelFixture;
using kqtest::Lines;

class CoreGroupEditsTest : public CoreModelFixture {
 protected:
  void SetUp() override {
    CoreModelFixture::SetUp();
    arrange();
  }

  void arrange() {
    arrange_groups();
    // Walls gets a third element, g-d, with a row of its own (id 7); group 0 is then empty.
    core.add_element(1, element(u"g-d"));
    core.changed_elements.clear();
    core.groups_changed = 0;
    fake.boxes.clear();
  }

  Lines state() const {
    Lines out = groups_text();
    for (const std::string& line : index_text()) out.push_back("index " + line);
    out.push_back("changed " + guids(core.changed_elements));
    out.push_back("flag " + std::to_string(core.groups_changed));
    return out;
  }

  void refuse(const std::string& event, const std::string& when) {
    raw->exec("CREATE TRIGGER refuse BEFORE " + event + " ON statuses WHEN " + when +
              " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  }

  static std::vector<element_t> elements(const std::vector<std::u16string>& guids) {
    std::vector<element_t> out;
    for (const auto& guid : guids) out.push_back(element(guid));
    return out;
  }
};

TEST_F(CoreGroupEditsTest, RemovingSeveralElementsIsOneActionThatReportsReturnsToGroupZero) {
  const auto before = rows();
  bool returned = false;
  // g-a stays in Doors; g-d and g-b were in Walls alone.
  EXPECT_TRUE(core.remove_elements(1, elements({u"g-a", u"g-b", u"g-d"}), returned));
  EXPECT_TRUE(returned);
  EXPECT_EQ(state(),
            (Lines{"0 <gm_grp_0.caption>: g-b g-d", "1 Walls:", "2 Doors: g-a g-c", "index g-a=2",
                   "index g-b=", "index g-c=2", "index g-d=", "changed g-a g-b g-d", "flag 1"}));
  EXPECT_EQ(changes(before, rows()),
            (Lines{"1: 1 2 g-a 0 0 -> 1 2 g-a 0 -1", "2: 1 2 g-b 0 0 -> 1 2 g-b 0 -1",
                   "7: 1 2 g-d 1 0 -> 1 2 g-d 1 -1"}));

  // Elements held elsewhere too send nothing back; `returned` is only ever set.
  returned = false;
  EXPECT_TRUE(core.remove_elements(2, elements({u"g-c"}), returned));
  EXPECT_TRUE(returned);
  returned = false;
  core.groups[1].elements.emplace(u"g-c", element(u"g-c"));
  core.element_groups[u"g-c"] = {1, 2};
  EXPECT_TRUE(core.remove_elements(1, elements({u"g-c"}), returned));
  EXPECT_FALSE(returned);
  EXPECT_TRUE(fake.boxes.empty());
}

TEST_F(CoreGroupEditsTest, ARefusedStatementLeavesRowsAndMemoryAsTheyWere) {
  struct Case {
    const char* name;
    const char* event;
    const char* when;
    std::vector<std::u16string> guids;
    bool remove;
  };
  const Case cases[] = {
      // The second of three rows is refused: the first one's change is rolled back with it.
      {"removal",
       "UPDATE",
       "NEW.guid = 'g-b' AND NEW.deleted = -1",
       {u"g-a", u"g-b", u"g-d"},
       true},
      {"addition", "INSERT", "NEW.guid = 'g-d'", {u"g-c", u"g-d", u"g-b"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    arrange();
    if (!c.remove) {
      // Doors takes g-c (held: nothing happens), then g-d (refused) and g-b.
      bool returned = false;
      ASSERT_TRUE(core.remove_elements(1, elements({u"g-d"}), returned));
      core.changed_elements.clear();
      core.groups_changed = 0;
    }
    refuse(c.event, c.when);
    const Lines before = state();
    const auto before_rows = rows();
    bool returned = false;
    const bool ok = c.remove ? core.remove_elements(1, elements(c.guids), returned)
                             : core.add_elements(2, elements(c.guids));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(returned);
    EXPECT_EQ(state(), before);
    EXPECT_EQ(rows(), before_rows);
    EXPECT_EQ(box_texts().size(), 1u);
    raw->exec("DROP TRIGGER refuse;");
  }
}

TEST_F(CoreGroupEditsTest, AddingSeveralElementsGroupsThemAndTakesThemOutOfGroupZero) {
  bool returned = false;
  ASSERT_TRUE(core.remove_elements(1, elements({u"g-b", u"g-d"}), returned));
  core.changed_elements.clear();
  const auto before = rows();
  EXPECT_TRUE(core.add_elements(1, elements({u"g-b", u"g-d", u"g-a"})));
  EXPECT_EQ(state(), (Lines{"0 <gm_grp_0.caption>:", "1 Walls: g-a g-b g-d", "2 Doors: g-a g-c",
                            "index g-a=1,2", "index g-b=1", "index g-c=2", "index g-d=1",
                            "changed ", "flag 1"}));
  EXPECT_EQ(changes(before, rows()),
            (Lines{"2: 1 2 g-b 0 -1 -> 1 2 g-b 0 0", "7: 1 2 g-d 1 -1 -> 1 2 g-d 1 0"}));

  // With the database closed only the memory changes.
  core.db_open = 0;
  const auto closed = rows();
  EXPECT_TRUE(core.add_elements(2, elements({u"g-b"})));
  EXPECT_EQ(groups_text()[2], "2 Doors: g-a g-b g-c");
  EXPECT_EQ(rows(), closed);
  EXPECT_TRUE(fake.boxes.empty());
}

TEST_F(CoreGroupEditsTest, AListOfElementsTakesAFewStatementsWhateverItsLengthAndAHeldOneNone) {
  std::vector<std::string> run;
  sqlite3_trace_v2(
      core.dm_sm->fdc_sm->Handle(), SQLITE_TRACE_STMT,
      [](unsigned, void* ctx, void* p, void*) -> int {
        const std::string sql = sqlite3_sql(static_cast<sqlite3_stmt*>(p));
        if (sql.find("statuses") != std::string::npos)
          static_cast<std::vector<std::string>*>(ctx)->push_back(sql);
        return 0;
      },
      &run);
  // Doors holds g-a and g-c already: their rows are left alone.
  EXPECT_TRUE(core.add_elements(2, elements({u"g-a", u"g-c"})));
  EXPECT_EQ(run, std::vector<std::string>{});

  bool returned = false;
  EXPECT_TRUE(core.remove_elements(1, elements({u"g-a", u"g-b", u"g-d"}), returned));
  EXPECT_EQ(run.size(), 1u) << ::testing::PrintToString(run);

  // Three rows made live again and one new row: a read, the revival, the binding, the insert
  // and a detach of stale rows after each of the two, not a few statements per element.
  run.clear();
  const auto before = rows();
  EXPECT_TRUE(core.add_elements(1, elements({u"g-a", u"g-b", u"g-d", u"g-c"})));
  EXPECT_LE(run.size(), 6u) << ::testing::PrintToString(run);
  EXPECT_EQ(changes(before, rows()),
            (Lines{"1: 1 2 g-a 0 -1 -> 1 2 g-a 0 0", "2: 1 2 g-b 0 -1 -> 1 2 g-b 0 0",
                   "7: 1 2 g-d 1 -1 -> 1 2 g-d 1 0", "8: 1 2 g-c 1 0"}));
  EXPECT_EQ(groups_text()[1], "1 Walls: g-a g-b g-c g-d");
  sqlite3_trace_v2(core.dm_sm->fdc_sm->Handle(), 0, nullptr, nullptr);
  EXPECT_TRUE(fake.boxes.empty());
}

TEST_F(CoreGroupEditsTest, ALongListSendsNoListToAGroupWithoutRowsAndTheSameRowsToOneWithRows) {
  // A hundred elements beyond the model's g-a, g-b and g-d: a list long enough to be worth
  // asking first whether the group has rows.
  std::vector<std::u16string> guids = {u"g-d", u"g-a", u"g-b"};
  for (int i = 0; i < 100; ++i)
    guids.push_back(u"x-" + std::u16string(1, u'a' + i % 26) + std::u16string(1, u'0' + i / 26));
  std::vector<std::string> run;
  sqlite3_trace_v2(
      core.dm_sm->fdc_sm->Handle(), SQLITE_TRACE_STMT,
      [](unsigned, void* ctx, void* p, void*) -> int {
        static_cast<std::vector<std::string>*>(ctx)->push_back(
            sqlite3_sql(static_cast<sqlite3_stmt*>(p)));
        return 0;
      },
      &run);
  const auto lists = [&run] {
    return std::count_if(run.begin(), run.end(), [](const std::string& sql) {
      return sql.find("guid IN (") != std::string::npos;
    });
  };

  // A new group has no row: the elements join it and leave it, and no statement lists them.
  const int32_t fresh = core.add_group(u"Fresh") - 1;
  const auto before = rows();
  EXPECT_TRUE(core.add_elements(fresh, elements(guids)));
  EXPECT_EQ(core.groups[static_cast<size_t>(fresh)].elements.size(), guids.size());
  bool returned = false;
  EXPECT_TRUE(core.remove_elements(fresh, elements(guids), returned));
  EXPECT_TRUE(core.groups[static_cast<size_t>(fresh)].elements.empty());
  EXPECT_EQ(lists(), 0) << ::testing::PrintToString(run);
  EXPECT_EQ(rows(), before);

  // Walls has rows: they go as a short list's do, and come back as they were after the group
  // held deleted rows alone; the elements without a row get new ones.
  run.clear();
  EXPECT_TRUE(core.remove_elements(1, elements(guids), returned));
  EXPECT_EQ(lists(), 1);
  EXPECT_EQ(changes(before, rows()),
            (Lines{"1: 1 2 g-a 0 0 -> 1 2 g-a 0 -1", "2: 1 2 g-b 0 0 -> 1 2 g-b 0 -1",
                   "7: 1 2 g-d 1 0 -> 1 2 g-d 1 -1"}));
  EXPECT_TRUE(core.add_elements(1, elements(guids)));
  const Lines added = changes(before, rows());
  ASSERT_EQ(added.size(), 100u);
  for (const std::string& row : added) EXPECT_NE(row.find(": 1 2 x-"), std::string::npos) << row;
  sqlite3_trace_v2(core.dm_sm->fdc_sm->Handle(), 0, nullptr, nullptr);
  EXPECT_TRUE(fake.boxes.empty());
}

TEST_F(CoreGroupEditsTest, AddSelectionTellsWhetherItsRowsWereWritten) {
  refuse("INSERT", "1");
  fake.selection = {14};  // g-c: Walls has no row for it
  EXPECT_FALSE(core.add_selection(1));
  EXPECT_EQ(box_texts().size(), 1u);
  raw->exec("DROP TRIGGER refuse;");
  EXPECT_TRUE(core.add_selection(1));
  EXPECT_TRUE(core.add_selection(1));  // held already: no statement at all
  EXPECT_EQ(groups_text()[1], "1 Walls: g-a g-b g-c g-d");
}

}  // namespace
