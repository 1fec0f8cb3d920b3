// The statements over a list of elements do what the per-element statements do one element at a
// time: checked on random row states of one group, each run rolled back before the other.
#include <gtest/gtest.h>

#include <iterator>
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
      dm->delete_element_rows(7, guids);
      batch = table();
    }
    EXPECT_EQ(batch, one_by_one);
  }
  EXPECT_TRUE(fake.boxes.empty());
}

}  // namespace
}  // namespace kqtest
