// A core object under a fake host with three walls, the groups "Walls" (all three) and "Empty"
// (none), the templates "Build" (Planned red, Done green) and "Check" (Open), and an empty
// working status database made from the shipped empty_sdb.sql, open as the status manager
// button leaves it. Every statement the status module runs can be recorded.
//
// The walls (object id, GUID, name): 21 w-1 "Wall C", 22 w-2 "Wall A", 23 w-3 "Wall B"; their
// GUID order differs from their name order.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "db/sqlite_fixture.h"
#include "kq_core/kq_core.h"
#include "rtl/process.h"
#include "support/fake_host.h"
#include "support/temp_dir.h"

namespace kqtest {

class SmFixture : public ::testing::Test {
 protected:
  SmFixture() : core(fake.api()) {}

  void SetUp() override {
    platform::set_today({2024, 5, 15});
    fake.texts["trelvane.warning"] = u"Warning";
    fake.texts["trelvane.sqlerror"] = u"SQL error: ";
    fake.objects = {
        {21, u"w-1", {{u"IfcEntity", u"IfcWall"}, {u"Name", u"Wall C"}}},
        {22, u"w-2", {{u"IfcEntity", u"IfcWall"}, {u"Name", u"Wall A"}}},
        {23, u"w-3", {{u"IfcEntity", u"IfcWall"}, {u"Name", u"Wall B"}}},
    };
    {
      RawDb make(dir.native("w.sdb"));
      std::ifstream in(std::string(KQ_SOURCE_DIR) + "/data/empty_sdb.sql", std::ios::binary);
      std::ostringstream sql;
      sql << in.rdbuf();
      make.exec(sql.str());
    }
    raw = std::make_unique<RawDb>(dir.native("w.sdb"));
    ASSERT_TRUE(core.dm_sm->open_database(dir.path("w.sdb")));
    core.db_path = dir.path("w.sdb");
    core.db_open = 1;
    core.model_loaded = 1;
    core.load_model_objects(false);
    core.groups.push_back(group_t{0, 0, u"Ungrouped", {}});
    group_t walls{1, 0, u"Walls", {}};
    for (const auto& [guid, name] : {std::pair<std::u16string, std::u16string>{u"w-1", u"Wall C"},
                                     {u"w-2", u"Wall A"},
                                     {u"w-3", u"Wall B"}})
      walls.elements[guid] = element_t{guid, u"IfcWall", name};
    core.groups.push_back(walls);
    core.groups.push_back(group_t{2, 0, u"Empty", {}});
    core.element_groups = {{u"w-1", {1}}, {u"w-2", {1}}, {u"w-3", {1}}};
    core.highest_group_id = 2;
    core.templates = {
        {1, u"Build", {{0x0000FF, u"Planned"}, {0x00FF00, u"Done"}}},
        {2, u"Check", {{0x808080, u"Open"}}},
    };
    core.highest_template_id = 2;
    fake.clear_calls();
  }

  void TearDown() override { platform::set_today({}); }

  // Records the text of every statement the status module runs from now on, but for the grid
  // query's checks of the data version.
  void trace_statements() {
    statements.clear();
    sqlite3_trace_v2(
        core.dm_sm->fdc_sm->Handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* ctx, void* p, void*) -> int {
          const std::string sql = sqlite3_sql(static_cast<sqlite3_stmt*>(p));
          if (sql != "PRAGMA data_version;")
            static_cast<std::vector<std::string>*>(ctx)->push_back(sql);
          return 0;
        },
        &statements);
  }

  std::vector<std::string> box_texts() const {
    std::vector<std::string> out;
    for (const auto& b : fake.boxes)
      out.push_back(platform::to_utf8(b.title) + " | " + platform::to_utf8(b.text));
    return out;
  }

  // The names of the status query's rows in view order.
  std::vector<std::string> shown_names() {
    std::vector<std::string> out;
    db::TFDQuery* q = core.get_status_query();
    if (!q->Active()) return out;
    const int recno = q->RecNo();
    for (q->First(); !q->Eof(); q->Next())
      out.push_back(platform::to_utf8(q->FieldByName(u"name").AsString()));
    q->SetRecNo(recno);
    return out;
  }

  FakeHost fake;
  TempDir dir;
  std::unique_ptr<RawDb> raw;
  kq_core_t core;
  std::vector<std::string> statements;
};

}  // namespace kqtest
