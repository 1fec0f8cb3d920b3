// The current status of a row, through the clock seam ("today" is 2024.05.15), and the statuses
// read for an element from its live rows.
#include <gtest/gtest.h>

#include "dm_sm/dm_sm_fixture.h"

namespace {

using kqtest::DmSmFixture;

// Each test rewrites the dates of fixture row 1 (guid a, group 1, template 2) and reads it back
// through fdq_sts, so no case depends on another.
class DmSmCurrentStatusTest : public DmSmFixture {
 protected:
  // Puts the dates on row 1 (every other date empty) and positions fdq_sts on it.
  db::TFDQuery& row_with(const std::map<int, std::string>& dates) {
    // Clears each date column the cases use (1 to 5, 19, 20) so a date left by an earlier call
    // cannot win; other date columns are not reset.
    raw->exec(
        "UPDATE statuses SET st01_date = NULL, st02_date = NULL, st03_date = NULL,"
        " st04_date = NULL, st05_date = NULL, st19_date = NULL, st20_date = NULL"
        " WHERE id = 1;");
    for (const auto& [k, date] : dates) {
      // Pads to two digits: k = 4 gives st04, k = 19 gives st19.
      const std::string column = std::string("st") + (k < 10 ? "0" : "") + std::to_string(k);
      raw->exec("UPDATE statuses SET " + column + "_date = '" + date + "' WHERE id = 1;");
    }
    // Closed and reopened so the query reads the values just written through the other connection.
    dm->fdq_sts->Close();
    dm->fdq_sts->SetSQL(u"SELECT * FROM statuses WHERE id = 1;");
    EXPECT_TRUE(dm->fdq_sts->Open());
    return *dm->fdq_sts;
  }
};

TEST_F(DmSmCurrentStatusTest, TheLatestDateNotAfterTodayWinsAndTheHigherNumberAmongEqualDates) {
  struct Case {
    const char* what;
    std::map<int, std::string> dates;
    int status_count;
    int expected;
  };
  // Dates compare as text against 2024.05.15: "1" sorts before it and counts, "garbage" sorts
  // after it since 'g' follows '2', and a leading space sorts below 0000.00.00, which is rejected.
  const Case cases[] = {
      {"no date", {}, 20, 0},
      {"yesterday", {{1, "2024.05.14"}}, 20, 1},
      {"today", {{2, "2024.05.15"}}, 20, 2},
      {"tomorrow only", {{1, "2024.05.16"}}, 20, 0},
      {"the past beats the future", {{1, "2024.05.16"}, {4, "2023.01.01"}}, 20, 4},
      {"equal dates: the higher number", {{3, "2024.05.15"}, {5, "2024.05.15"}}, 20, 5},
      {"equal dates in the past", {{5, "2024.01.02"}, {2, "2024.01.02"}}, 20, 5},
      {"an earlier status may carry the later date", {{1, "2024.05.10"}, {2, "2024.05.01"}}, 20, 1},
      {"last year", {{19, "2023.12.31"}}, 20, 19},
      {"status 20", {{20, "2024.01.01"}, {1, "2023.01.01"}}, 20, 20},
      {"empty text is no date", {{1, ""}, {2, "2024.01.01"}}, 20, 2},
      {"a text below 0000.00.00 never wins", {{1, " 2024.01.01"}}, 20, 0},
      {"malformed but ordered before today counts", {{4, "1"}}, 20, 4},
      {"malformed and ordered after today", {{4, "garbage"}}, 20, 0},
      {"dates beyond the template's statuses do not count",
       {{2, "2024.04.01"}, {5, "2024.05.01"}},
       3,
       2},
      {"a template without statuses", {{1, "2024.04.01"}}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(dm->current_status(row_with(c.dates), c.status_count), c.expected);
  }
}

TEST_F(DmSmCurrentStatusTest, TodayComesFromTheClockAtEachCall) {
  db::TFDQuery& row = row_with({{1, "2024.05.14"}, {2, "2024.05.20"}});
  // With today 2024.05.15 only status 1's date is not after today; at 2024.05.20 status 2's date
  // equals today and wins, and a later day keeps 2 as the latest date not after today.
  EXPECT_EQ(dm->current_status(row), 1);
  platform::set_today({2024, 5, 20});
  EXPECT_EQ(dm->current_status(row), 2);
  platform::set_today({2025, 1, 1});
  EXPECT_EQ(dm->current_status(row), 2);
}

TEST_F(DmSmCurrentStatusTest, AnEditedRowIsJudgedByItsEditedValues) {
  // Row 1 comes first in id order and has no dates; st03_date is set but not posted, so the result
  // 3 shows that current_status reads the values being edited.
  ASSERT_NE(dm->open_group_rows(1, u"id", u"ASC"), 0);
  ASSERT_TRUE(dm->fdq_sm->Edit());
  ASSERT_TRUE(dm->fdq_sm->FieldByName(u"st03_date").SetAsString(u"2024.05.01"));
  EXPECT_EQ(dm->current_status(*dm->fdq_sm), 3);
}

TEST_F(DmSmCurrentStatusTest, AddCurrentStatusBoundsByTheRowsTemplate) {
  const std::vector<template_t> templates = {
      {2, u"Two", {{0, u"s1"}, {0, u"s2"}, {0, u"s3"}}},
  };
  // Starts with a {9, 9} entry so the appended ones land at indices 1 and 2.
  std::vector<current_status_t> list = {{9, 9}};
  dm->add_current_status(row_with({{2, "2024.01.01"}, {5, "2024.02.01"}}), list, templates);
  raw->exec("UPDATE statuses SET tpl = 7 WHERE id = 1;");  // a template not in the list: all 20
  dm->add_current_status(row_with({{2, "2024.01.01"}, {5, "2024.02.01"}}), list, templates);
  dm->add_current_status(row_with({}), list, templates);  // no status: nothing appended
  ASSERT_EQ(list.size(), 3u);
  // Template 2 lists three statuses, so status 5's later date is ignored and 2 is kept; under
  // template 7, absent from the list, status 5 counts.
  EXPECT_EQ(pack(list[1]), pack({2, 2}));
  EXPECT_EQ(pack(list[2]), pack({7, 5}));
}

TEST_F(DmSmCurrentStatusTest, ReadElementStatusesWalksTheElementsLiveRowsInOrder) {
  // The first UPDATE runs before the INSERT, so rows 20 to 22 carry only st02_date, while guid a's
  // fixture rows 1 and 4 both get status 1.
  raw->exec(
      "UPDATE statuses SET st01_date = '2024.01.01' WHERE guid = 'a';"
      "UPDATE statuses SET st04_date = '2024.02.01' WHERE id = 4;"
      "INSERT INTO statuses (id, grp, tpl, guid, deleted, st02_date)"
      " VALUES (20, 7, 2, 'a', -1, '2024.01.01'), (21, 8, 3, 'a', 0, '2030.01.01'),"
      " (22, 9, 0, 'a', 5, '2024.03.01');");
  const std::vector<template_t> templates = {
      {2, u"Two", {{0, u"s1"}, {0, u"s2"}, {0, u"s3"}}},
  };
  std::vector<current_status_t> list;
  EXPECT_TRUE(dm->read_element_statuses(u"a", list, templates));
  // Row 4's status 4 lies beyond template 2; row 20 is deleted; row 21 is dated after today;
  // row 22 is detached from template 5 and still counts, under tpl 0.
  std::vector<uint64_t> packed;
  for (const current_status_t& s : list) packed.push_back(pack(s));
  // One entry per counted row in id order, each as {template, status}: rows 1 and 4 give {2, 1},
  // and row 22 gives {0, 2} since template 0 is not in the list.
  EXPECT_EQ(packed, (std::vector<uint64_t>{pack({2, 1}), pack({2, 1}), pack({0, 2})}));
  EXPECT_TRUE(dm->fdq_sts->Active());  // left open after the walk
  EXPECT_TRUE(fake.boxes.empty());
}

}  // namespace
