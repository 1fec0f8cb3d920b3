// A core object under a fake host with a small model and a working status database made from
// the shipped empty_sdb.sql, opened the way the status manager button leaves it (database open,
// model loaded, group 0 pushed). Today is 2024.05.15.
//
// The model (object id, GUID, properties):
//   11 g-a  IfcEntity IfcWall, Name Wall A      14 g-c  IfcEntity IfcDoor, Name Door C
//   12 g-b  Name Slab B, IfcEntity IfcSlab      15 g-a  IfcEntity IfcBeam, Name Duplicate
//   13 (no GUID)                                16 g-d  IfcEntity IfcRoof, Name O'Brien
// The templates: 2 "Build" (Planned 0x0000FF, Started 0x00FF00, Done 0xFF0000) and
// 4 "Check" (Open 0x123456, Closed 0xABCDEF).
// The rows (id grp tpl guid added deleted, dates):
//   1 1 2 g-a 0  0  st01 2024.01.10, st02 2024.03.01     current: Build Started
//   2 1 2 g-b 0  0  st01 2024.02.01, st03 2024.06.01     current: Build Planned (st03 is later)
//   3 1 2 g-x 0 -1  removed from group 1 earlier
//   4 2 4 g-a 0  0  st02 2024.04.01                      current: Check Closed
//   5 2 4 g-c 0  0  no date
//   6 3 2 g-b 0 -1  st03 2024.01.01                      a row of group 3, deleted since the load
// arrange_groups() adds the user groups those rows belong to: 1 "Walls" {g-a, g-b} and
// 2 "Doors" {g-a, g-c}; group 0 then holds g-d alone.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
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

using Lines = std::vector<std::string>;

class CoreModelFixture : public ::testing::Test {
 protected:
  static constexpr const char* kRows =
      "INSERT INTO statuses (id, grp, tpl, guid, type, name, added, deleted, st01_date, "
      "st02_date, st03_date) VALUES"
      " (1, 1, 2, 'g-a', 'IfcWall', 'Wall A', 0, 0, '2024.01.10', '2024.03.01', NULL),"
      " (2, 1, 2, 'g-b', 'IfcSlab', 'Slab B', 0, 0, '2024.02.01', NULL, '2024.06.01'),"
      " (3, 1, 2, 'g-x', 'IfcStair', 'Gone X', 0, -1, NULL, NULL, NULL),"
      " (4, 2, 4, 'g-a', 'IfcWall', 'Wall A', 0, 0, NULL, '2024.04.01', NULL),"
      " (5, 2, 4, 'g-c', 'IfcDoor', 'Door C', 0, 0, NULL, NULL, NULL),"
      " (6, 3, 2, 'g-b', 'IfcSlab', 'Slab B', 0, -1, NULL, NULL, '2024.01.01');";

  CoreModelFixture() : core(fake.api()) {}

  void SetUp() override {
    platform::set_today({2024, 5, 15});
    fake.objects = {
        {11, u"g-a", {{u"IfcEntity", u"IfcWall"}, {u"Name", u"Wall A"}}},
        {12, u"g-b", {{u"Name", u"Slab B"}, {u"IfcEntity", u"IfcSlab"}}},
        {13, u"", {{u"IfcEntity", u"IfcSpace"}, {u"Name", u"Nowhere"}}},
        {14, u"g-c", {{u"IfcEntity", u"IfcDoor"}, {u"Name", u"Door C"}}},
        {15, u"g-a", {{u"IfcEntity", u"IfcBeam"}, {u"Name", u"Duplicate"}}},
        {16, u"g-d", {{u"IfcEntity", u"IfcRoof"}, {u"Name", u"O'Brien"}}},
    };
    {
      RawDb make(dir.native("w.sdb"));
      make.exec(read_file(std::string(KQ_SOURCE_DIR) + "/data/empty_sdb.sql"));
    }
    raw = std::make_unique<RawDb>(dir.native("w.sdb"));
    raw->exec(kRows);
    ASSERT_TRUE(core.dm_sm->open_database(dir.path("w.sdb")));
    core.db_path = dir.path("w.sdb");
    core.db_open = 1;
    core.model_loaded = 1;
    core.groups.push_back(group_t{});
    core.templates = {
        {2, u"Build", {{0x0000FF, u"Planned"}, {0x00FF00, u"Started"}, {0xFF0000, u"Done"}}},
        {4, u"Check", {{0x123456, u"Open"}, {0xABCDEF, u"Closed"}}},
    };
    fake.clear_calls();
  }

  void TearDown() override { platform::set_today({}); }

  static std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  // Reads the object table and builds group 0 from the model, then forgets the host calls.
  void load_model() {
    core.load_model_objects(false);
    core.build_group_zero();
    fake.clear_calls();
  }

  // The elements of the model as group 0 holds them.
  static element_t element(const std::u16string& guid) {
    static const std::map<std::u16string, element_t> model = {
        {u"g-a", {u"g-a", u"IfcWall", u"Wall A"}},
        {u"g-b", {u"g-b", u"IfcSlab", u"Slab B"}},
        {u"g-c", {u"g-c", u"IfcDoor", u"Door C"}},
        {u"g-d", {u"g-d", u"IfcRoof", u"O'Brien"}}};
    const auto it = model.find(guid);
    return it != model.end() ? it->second : element_t{guid, u"IfcStair", u"Gone"};
  }

  static group_t make_group(int32_t id, const std::u16string& name,
                            const std::vector<std::u16string>& guids) {
    group_t group{id, 0, name, {}};
    for (const auto& guid : guids) group.elements.emplace(guid, element(guid));
    return group;
  }

  // The model loaded, the user groups of the rows in place and the rows as listed above.
  void arrange_groups() {
    if (core.object_ids.empty()) load_model();
    core.groups.resize(1);
    core.groups[0] = make_group(0, u"<gm_grp_0.caption>", {u"g-d"});
    core.groups.push_back(make_group(1, u"Walls", {u"g-a", u"g-b"}));
    core.groups.push_back(make_group(2, u"Doors", {u"g-a", u"g-c"}));
    core.element_groups = {{u"g-a", {1, 2}}, {u"g-b", {1}}, {u"g-c", {2}}};
    core.highest_group_id = 3;
    core.changed_elements.clear();
    core.removed_elements.clear();
    core.groups_changed = 0;
    raw->exec(std::string("DELETE FROM statuses;") + kRows);
    fake.clear_calls();
    fake.boxes.clear();
  }

  // The host calls made so far, without the text look-ups.
  Lines host_calls() const {
    Lines out;
    for (const std::string& call : fake.calls)
      if (call.rfind("get_text(", 0) != 0) out.push_back(call);
    return out;
  }

  Lines box_texts() const {
    Lines out;
    for (const auto& b : fake.boxes)
      out.push_back(narrow(b.title) + " | " + narrow(b.text) + " | " + std::to_string(b.flags));
    return out;
  }

  // Each group as "id name: guid guid ..." (type and name of an element in brackets when they
  // differ from the model's).
  Lines groups_text() const {
    Lines out;
    for (const group_t& g : core.groups) {
      std::string line = std::to_string(g.id) + " " + narrow(g.name) + ":";
      for (const auto& [guid, e] : g.elements) {
        line += " " + narrow(guid);
        const element_t model = element(guid);
        if (e.guid != guid || e.type != model.type || e.name != model.name)
          line += "[" + narrow(e.guid) + "|" + narrow(e.type) + "|" + narrow(e.name) + "]";
      }
      out.push_back(line);
    }
    return out;
  }

  // The membership index as "guid=id,id" (an emptied entry as "guid=").
  Lines index_text() const {
    Lines out;
    for (const auto& [guid, ids] : core.element_groups) {
      std::string line = narrow(guid) + "=";
      for (size_t i = 0; i < ids.size(); ++i) line += (i > 0 ? "," : "") + std::to_string(ids[i]);
      out.push_back(line);
    }
    return out;
  }

  static std::string guids(const std::vector<element_t>& elements) {
    std::string out;
    for (const element_t& e : elements) out += (out.empty() ? "" : " ") + narrow(e.guid);
    return out;
  }

  // The rows as id -> "grp tpl guid added deleted".
  std::map<std::string, std::string> rows() const {
    std::map<std::string, std::string> out;
    for (const std::string& r :
         raw->rows("SELECT id, grp || ' ' || tpl || ' ' || guid || ' ' || added || ' ' || deleted"
                   " FROM statuses ORDER BY id"))
      out[r.substr(0, r.find('|'))] = r.substr(r.find('|') + 1);
    return out;
  }

  // The rows that differ between two states, as "id: row" (a new row) or "id: old -> new".
  static Lines changes(const std::map<std::string, std::string>& before,
                       const std::map<std::string, std::string>& after) {
    Lines out;
    for (const auto& [id, row] : after) {
      const auto it = before.find(id);
      if (it == before.end())
        out.push_back(id + ": " + row);
      else if (it->second != row)
        out.push_back(id + ": " + it->second + " -> " + row);
    }
    for (const auto& [id, row] : before)
      if (after.count(id) == 0) out.push_back(id + ": gone");
    return out;
  }

  FakeHost fake;
  TempDir dir;
  std::unique_ptr<RawDb> raw;
  kq_core_t core;
};

}  // namespace kqtest
