// A working status database made from the shipped empty_sdb.sql with a few rows, the status
// module opened on it under a fake host, and a record of every statement the module runs.
//
// The rows (id grp tpl guid added deleted):
//   1 1 2 a  0  0     4 2 2 a  0  0     7 4 0 f 0  0
//   2 1 2 b  0  0     5 2 2 d -1  0     8 5 4 g 0 -1   (deleted before template 4 was)
//   3 1 2 c  0 -1     6 3 0 e  0  4     9 1 2 h 1  0   (added by itself)
// Group 3's rows were detached from the deleted template 4; group 4 has no template yet.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "db/sqlite_fixture.h"
#include "kq_core/dm_sm.h"
#include "rtl/process.h"
#include "support/fake_host.h"
#include "support/temp_dir.h"

namespace kqtest {

inline std::string read_text_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class DmSmFixture : public ::testing::Test {
 protected:
  static constexpr const char* kRows =
      "INSERT INTO statuses (id, grp, tpl, guid, type, name, added, deleted) VALUES"
      " (1, 1, 2, 'a', 'IfcWall', 'Wall A', 0, 0), (2, 1, 2, 'b', 'IfcWall', 'Wall B', 0, 0),"
      " (3, 1, 2, 'c', 'IfcSlab', 'Slab C', 0, -1), (4, 2, 2, 'a', 'IfcWall', 'Wall A', 0, 0),"
      " (5, 2, 2, 'd', 'IfcDoor', 'Door D', -1, 0), (6, 3, 0, 'e', 'IfcBeam', 'Beam E', 0, 4),"
      " (7, 4, 0, 'f', 'IfcRoof', 'Roof F', 0, 0), (8, 5, 4, 'g', 'IfcStair', 'Stair G', 0, -1),"
      " (9, 1, 2, 'h', 'IfcWindow', 'Window H', 1, 0);";

  void SetUp() override {
    fake.texts["trelvane.warning"] = u"Warning";
    fake.texts["trelvane.sqlerror"] = u"SQL error: ";
    fake.texts["trelvane.sqlcantopen"] = u"Cannot open: ";
    fake.texts["trelvane.statuses.error"] = u"Cannot save: ";
    platform::set_today({2024, 5, 15});
    make_database("w.sdb");
    raw = std::make_unique<RawDb>(dir.native("w.sdb"));
    raw->exec(kRows);
    dm = std::make_unique<Tdm_sm>(nullptr, fake.api());
    ASSERT_TRUE(dm->open_database(dir.path("w.sdb")));
    fake.clear_calls();
  }

  void TearDown() override {
    dm.reset();
    platform::set_today({});
  }

  // A new database file from the shipped SQL.
  void make_database(const std::string& name) const {
    RawDb db(dir.native(name));
    db.exec(read_text_file(std::string(KQ_SOURCE_DIR) + "/data/empty_sdb.sql"));
  }

  // Records the text of every statement the module's connection runs from now on, but for the
  // grid query's checks of the data version.
  void trace_statements() {
    statements.clear();
    sqlite3_trace_v2(
        dm->fdc_sm->Handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* ctx, void* p, void*) -> int {
          const std::string sql = sqlite3_sql(static_cast<sqlite3_stmt*>(p));
          if (sql != "PRAGMA data_version;")
            static_cast<std::vector<std::string>*>(ctx)->push_back(sql);
          return 0;
        },
        &statements);
  }

  // The rows as "id grp tpl guid added deleted st01_date st01_oper", nulls as "~".
  std::map<std::string, std::string> rows() const {
    std::map<std::string, std::string> out;
    for (const std::string& r : raw->rows(
             "SELECT id, id || ' ' || grp || ' ' || tpl || ' ' || guid || ' ' || added || ' ' ||"
             " deleted || ' ' || ifnull(st01_date, '~') || ' ' || ifnull(st01_oper, '~')"
             " FROM statuses ORDER BY id"))
      out[r.substr(0, r.find('|'))] = r.substr(r.find('|') + 1);
    return out;
  }

  // The rows that differ between two states: the new row, or "<id> gone".
  static std::vector<std::string> changes(const std::map<std::string, std::string>& before,
                                          const std::map<std::string, std::string>& after) {
    std::vector<std::string> out;
    for (const auto& [id, row] : before) {
      auto it = after.find(id);
      if (it == after.end()) {
        out.push_back(id + " gone");
      } else if (it->second != row) {
        out.push_back(it->second);
      }
    }
    for (const auto& [id, row] : after)
      if (before.count(id) == 0) out.push_back(row);
    return out;
  }

  std::vector<std::string> box_texts() const {
    std::vector<std::string> out;
    for (const auto& b : fake.boxes)
      out.push_back(narrow(b.title) + " | " + narrow(b.text) + " | " + std::to_string(b.flags));
    return out;
  }

  FakeHost fake;
  TempDir dir;
  std::unique_ptr<RawDb> raw;
  std::unique_ptr<Tdm_sm> dm;
  std::vector<std::string> statements;
};

}  // namespace kqtest
