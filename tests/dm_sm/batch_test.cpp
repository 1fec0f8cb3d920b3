// The statements over a list of elements do what the per-element statements do one element at a
// time: checked on random row states of one group, each run rolled back before the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "dm_sm/dm_sm_fixture.h"

namespace kqtest {
namespace {

class DmSmBatchTest : public DmSmFixture {
 protected:
  // Group 7 gets 0 to 3 rows for each of the elements p..u: live, detached from template 4 or
  // 9, deleted, or deleted while detached; bound to template 2 or to 6, which is gone (so
  // stale); some marked missing or added.
  void random_rows(std::mt19937& random) {
    raw->exec("PRAGMA synchronous = OFF; DELETE FROM statuses;");
    std::string sql;
    const int deleted[] = {0, 0, 0, -1, -1, 4, -5, 9, -10};
    for (char guid = 'p'; guid <= 'u'; ++guid) {
      const int count = static_cast<int>(random() % 4);
      for (int k = 0; k < count; ++k) {
        const int d = deleted[random() % std::size(deleted)];
        const char* tpl = d > 0 || d < -1 ? "0" : random() % 4 == 0 ? "6" : "2";
        sql += std::string(sql.empty() ? "" : ",") + "(7, " + tpl + ", '" + guid +
               "', 'T', 'N', " + std::to_string(static_cast<int>(random() % 3) - 1) + ", " +
               std::to_string(d) + ")";
      }
    }
    if (!sql.empty())
      raw->exec("INSERT INTO statuses (grp, tpl, guid, type, name, added, deleted) VALUES " + sql +
                ";");
  }

  // Every row, as the module's connection sees it inside its open action.
  std::vector<std::string> table() const {
    std::vector<std::string> out;
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(dm->fdc_sm->Handle(),
                                 "SELECT id || ' ' || grp || ' ' || tpl || ' ' || guid || ' ' || "
                                 "type || ' ' || name || ' ' || added || ' ' || deleted FROM "
                                 "statuses ORDER BY id;",
                                 -1, &s, nullptr),
              SQLITE_OK);
    while (sqlite3_step(s) == SQLITE_ROW)
      out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    return out;
  }
};

TEST_F(DmSmBatchTest, AddingAListOfElementsWritesTheRowsAddingEachOneWrites) {
  std::mt19937 random(1234);
  const std::vector<int32_t> templates{2, 4, 9};
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    random_rows(random);
    std::vector<element_t> elements;
    std::vector<bool> in_model;
    for (char guid = 'p'; guid <= 'w'; ++guid) {
      if (random() % 3 == 0) continue;
      elements.push_back(element_t{std::u16string(1, static_cast<char16_t>(guid)), u"IfcWall",
                                   u"O'Neil"});
      in_model.push_back(random() % 2 == 0);
    }
    // Odd rounds detach stale rows after each element, as a list of the groups window does.
    const bool detaching = round % 2 == 1;
    std::vector<std::string> one_by_one;
    {
      Tdm_sm::action_t action(*dm);
      for (size_t k = 0; k < elements.size(); ++k)
        if (dm->add_element_row(7, elements[k], in_model[k]) && detaching)
          dm->detach_stale_rows(7, templates);
      one_by_one = table();
    }
    std::vector<std::string> batch;
    {
      Tdm_sm::action_t action(*dm);
      dm->add_element_rows(7, elements, in_model, detaching ? &templates : nullptr);
      batch = table();
    }
    EXPECT_EQ(batch, one_by_one);
  }
  EXPECT_TRUE(fake.boxes.empty());
}

TEST_F(DmSmBatchTest, RemovingAListOfElementsDeletesTheRowsRemovingEachOneDeletes) {
  std::mt19937 random(99);
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    random_rows(random);
    std::vector<std::u16string> guids;
    for (char guid = 'p'; guid <= 'w'; ++guid)
      if (random() % 2 == 0) guids.push_back(std::u16string(1, static_cast<char16_t>(guid)));
    std::vector<std::string> one_by_one;
    {
      Tdm_sm::action_t action(*dm);
      for (const std::u16string& guid : guids) dm->delete_element_row(7, guid);
      one_by_one = table();
    }
    std::vector<std::string> batch;
    {
      Tdm_sm::action_t action(*dm);
      std::vector<element_t> elements;
      for (const std::u16string& guid : guids) elements.push_back(element_t{guid, {}, {}});
      dm->delete_element_rows(7, elements);
      batch = table();
    }
    EXPECT_EQ(batch, one_by_one);
  }
  EXPECT_TRUE(fake.boxes.empty());
}

// Inside a transaction the revival of a group's rows reads the group's rows and names the rows it
// revives by id; outside one the statement names the elements' GUIDs. Both revive the same rows:
// checked on random rows of group 7 (several deleted rows of one element, a live row beside
// deleted ones, detach marks, rows of the same GUIDs in group 8), with GUIDs that differ only
// beyond ASCII, one stored as bytes that are not UTF-8, and now and then a GUID stored as a blob,
// which the read leaves to the statement with the list.
TEST_F(DmSmBatchTest, RestoringAGroupInsideATransactionRevivesTheRowsTheListRevives) {
  // As SQL literals, and as the elements' GUIDs.
  const std::vector<std::string> stored = {"'p'",
                                           "'q'''",
                                           "'r\xC3\xA9'",
                                           "'r\xC3\xA8'",
                                           "'\xF0\x9D\x84\x9E'",
                                           "'\xEF\xBF\xBD'",
                                           "CAST(X'80' AS TEXT)",
                                           "'t'"};
  const std::vector<std::u16string> given = {u"p",          u"q'",     u"r\u00E9", u"r\u00E8",
                                             u"\U0001D11E", u"\xD800", u"\u0080",  u"t"};
  std::mt19937 random(4321);
  std::map<std::string, int> kinds;
  // The statement with the list stands alone, so commits: without waiting for the disk.
  sqlite3_exec(dm->fdc_sm->Handle(), "PRAGMA synchronous = OFF;", nullptr, nullptr, nullptr);
  for (int round = 0; round < 120; ++round) {
    SCOPED_TRACE(round);
    raw->exec("PRAGMA synchronous = OFF; DELETE FROM statuses;");
    // A third of the rounds as after a group's deletion: one deleted row per element.
    const bool plain = round % 3 == 0;
    const int deleted[] = {0, -1, -1, -1, 4, -5};
    std::string sql;
    for (size_t g = 0; g < stored.size(); ++g) {
      const int count = plain ? 1 : static_cast<int>(random() % 4);
      for (int k = 0; k < count; ++k) {
        const int d = plain ? -1 : deleted[random() % std::size(deleted)];
        const int grp = !plain && random() % 5 == 0 ? 8 : 7;
        sql += std::string(sql.empty() ? "" : ",") + "(" + std::to_string(grp) + ", " +
               (d > 0 || d < -1 ? "0" : "2") + ", " + stored[g] + ", " + std::to_string(d) + ")";
      }
    }
    if (round % 10 == 9) sql += ", (7, 2, X'70', -1)";  // 'p' as a blob
    raw->exec("INSERT INTO statuses (grp, tpl, guid, deleted) VALUES " + sql + ";");
    std::map<ustring, element_t> elements;
    for (const std::u16string& guid : given)
      if (plain ? random() % 8 != 0 : random() % 3 != 0) elements[guid] = {guid, u"IfcWall", u"W"};

    // The last UPDATE run.
    const auto revival = [this] {
      const auto it = std::find_if(statements.rbegin(), statements.rend(),
                                   [](const auto& s) { return s.rfind("UPDATE", 0) == 0; });
      return it == statements.rend() ? std::string() : *it;
    };
    trace_statements();
    std::vector<std::string> read;
    {
      Tdm_sm::action_t action(*dm);
      EXPECT_TRUE(dm->restore_group_rows(7, elements));
      read = table();
    }
    const std::string inside = revival();
    kinds[inside.find("guid IN (") != std::string::npos     ? "the list"
          : inside.find("id NOT IN (") != std::string::npos ? "the rows kept"
          : inside.find("id IN (") != std::string::npos     ? "the rows revived"
                                                            : "the group's deleted rows"]++;
    EXPECT_TRUE(dm->restore_group_rows(7, elements));
    EXPECT_NE(revival().find("guid IN ("), std::string::npos);
    EXPECT_EQ(read, table());
  }
  sqlite3_trace_v2(dm->fdc_sm->Handle(), 0, nullptr, nullptr);
  EXPECT_EQ(kinds.size(), 4u) << ::testing::PrintToString(kinds);
  EXPECT_TRUE(fake.boxes.empty());
}

}  // namespace
}  // namespace kqtest
