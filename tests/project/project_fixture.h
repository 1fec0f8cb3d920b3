// A model "house.ifc" in a folder of its own, its project archive and status database as a test
// prepares them, and a fake host whose ZIP containers are files, so that the archive can be
// replaced, copied and compared byte for byte like a real one.
//
// The model's objects (id guid type name): 1 g-wall IfcWall Wall, 2 g-slab IfcSlab Slab,
// 3 g-door IfcDoor Door, 4 without GUID, 5 g-roof IfcRoof Roof.
//
// The standard archive: group 2 "A" {g-wall, g-slab}, group 5 "B" {g-door, g-gone}, where g-gone
// has left the model; template 1 "Phases" (Planned, Built) and template 3 "Checks" (OK); the
// database rows (id grp tpl guid deleted, dates):
//   1 2 1 g-wall  0  Planned 2024.01.10, Built 2024.03.01
//   2 2 1 g-slab  0  Planned 2024.02.01, Built 2024.06.01 (after today, 2024.05.15)
//   3 5 3 g-door  0  OK 2024.04.01
//   4 5 3 g-gone  0
//   5 5 3 g-old  -1  (deleted)
//   6 2 0 g-roof  7  (detached from a deleted template 7)
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "db/sqlite_fixture.h"
#include "rtl/process.h"
#include "support/fake_host.h"
#include "support/temp_dir.h"

namespace kqtest {

inline const std::string kGroupsXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<root type=\"GROUP\" file=\"groups.grp\">\n"
    "    <group id=\"2\" name=\"A\" count=\"2\">\n"
    "        <item guid=\"g-wall\" type=\"IfcWall\" name=\"Wall\" />\n"
    "        <item guid=\"g-slab\" type=\"IfcSlab\" name=\"Slab\" />\n"
    "    </group>\n"
    "    <group id=\"5\" name=\"B\" count=\"2\">\n"
    "        <item guid=\"g-door\" type=\"IfcDoor\" name=\"Door\" />\n"
    "        <item guid=\"g-gone\" type=\"IfcWindow\" name=\"Gone\" />\n"
    "    </group>\n"
    "</root>\n";

inline const std::string kTemplatesXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<root type=\"TEMPLATE\" file=\"templates.sts\">\n"
    "    <group id=\"1\" name=\"Phases\" count=\"2\">\n"
    "        <status id=\"1\" name=\"Planned\" color=\"255\" />\n"
    "        <status id=\"2\" name=\"Built\" color=\"65280\" />\n"
    "    </group>\n"
    "    <group id=\"3\" name=\"Checks\" count=\"1\">\n"
    "        <status id=\"1\" name=\"OK\" color=\"16711680\" />\n"
    "    </group>\n"
    "</root>\n";

inline const std::string kRowsSql =
    "INSERT INTO statuses (id, grp, tpl, guid, type, name, deleted, st01_date, st02_date) VALUES"
    " (1, 2, 1, 'g-wall', 'IfcWall', 'Wall', 0, '2024.01.10', '2024.03.01'),"
    " (2, 2, 1, 'g-slab', 'IfcSlab', 'Slab', 0, '2024.02.01', '2024.06.01'),"
    " (3, 5, 3, 'g-door', 'IfcDoor', 'Door', 0, '2024.04.01', NULL),"
    " (4, 5, 3, 'g-gone', 'IfcWindow', 'Gone', 0, NULL, NULL),"
    " (5, 5, 3, 'g-old', 'IfcWindow', 'Old', -1, NULL, NULL),"
    " (6, 2, 0, 'g-roof', 'IfcRoof', 'Roof', 7, NULL, NULL);";

class ProjectFixture : public ::testing::Test {
 protected:
  ProjectFixture() {
    fake.containers_on_disk = true;
    fake.texts["trelvane.error"] = u"Error";
    fake.texts["trelvane.warning"] = u"Warning";
    fake.texts["trelvane.info"] = u"Info";
    fake.texts["trelvane.filecantsave"] = u"Cannot save: ";
    fake.texts["trelvane.filecantopen"] = u"Cannot open: ";
    fake.texts["trelvane.setaside"] = u"Set aside: ";
    fake.texts["trelvane.emptynotexist"] = u"Missing: ";
    fake.texts["trelvane.sqlcantopen"] = u"Cannot open database: ";
    fake.texts["trelvane.sqlerror"] = u"SQL error: ";
    fake.texts["trelvane.statuses"] = u"Statuses";
    fake.texts["trelvane.statuses.update"] = u"Write the statuses?";
    fake.texts["trelvane.import"] = u"Import a project?";
    fake.objects = {object(1, u"g-wall", u"IfcWall", u"Wall"),
                    object(2, u"g-slab", u"IfcSlab", u"Slab"),
                    object(3, u"g-door", u"IfcDoor", u"Door"),
                    {4, u"", {}},
                    object(5, u"g-roof", u"IfcRoof", u"Roof")};
    ::mkdir(dir.native("model").c_str(), 0755);
    ::mkdir(dir.native("data").c_str(), 0755);
    fake.loaded_path = dir.path("model/house.ifc");
    dir.write("model/house.ifc", "ISO-10303-21;");
    platform::set_today({2024, 5, 15});
  }
  ~ProjectFixture() override { platform::set_today({}); }

  static model_object object(uint64_t id, std::u16string guid, std::u16string type,
                             std::u16string name) {
    return {id, std::move(guid), {{u"IfcEntity", std::move(type)}, {u"Name", std::move(name)}}};
  }

  // A status database file made from the shipped SQL, with the rows of `rows_sql`.
  void make_database(const std::string& name, const std::string& rows_sql = {}) const {
    RawDb db(dir.native(name));
    db.exec(read_file(std::string(KQ_SOURCE_DIR) + "/data/empty_sdb.sql"));
    if (!rows_sql.empty()) db.exec(rows_sql);
  }
  static std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // A container file at `name` (inside the test folder) with these entries.
  void put_archive(const std::string& name, const std::map<std::u16string, std::string>& entries) {
    fake.archives[dir.path(name)] = entries;
    fake.store_archive(dir.path(name));
  }
  // The standard archive of the house, its database entry made from kRowsSql.
  void put_house_archive() {
    make_database("house-archived.sdb", kRowsSql);
    put_archive("model/house.kqf", {{u"groups.grp", kGroupsXml},
                                    {u"templates.sts", kTemplatesXml},
                                    {u"house.sdb", dir.read("house-archived.sdb")}});
    ::unlink(dir.native("house-archived.sdb").c_str());
  }
  // The entries of the container file at `name`, read back from the file; empty without one.
  std::map<std::u16string, std::string> archive_entries(const std::string& name) {
    fake.load_archive(dir.path(name));
    return fake.archives[dir.path(name)];
  }
  std::vector<std::u16string> entry_names(const std::string& name) {
    std::vector<std::u16string> names;
    for (const auto& [entry, bytes] : archive_entries(name)) names.push_back(entry);
    return names;
  }

  // The rows of a database file as "grp tpl guid deleted added st01_date st02_date", nulls as "~",
  // ordered by guid and grp.
  std::vector<std::string> rows_of_file(const std::string& native_path) const {
    RawDb db(native_path);
    return db.rows(
        "SELECT grp || ' ' || tpl || ' ' || guid || ' ' || deleted || ' ' || added || ' ' ||"
        " ifnull(st01_date, '~') || ' ' || ifnull(st02_date, '~') FROM statuses"
        " ORDER BY guid, grp");
  }
  // The rows of a database held as bytes (an archive entry).
  std::vector<std::string> rows_of_bytes(const std::string& bytes) const {
    dir.write("rows-probe.sdb", bytes);
    std::vector<std::string> rows = rows_of_file(dir.native("rows-probe.sdb"));
    ::unlink(dir.native("rows-probe.sdb").c_str());
    return rows;
  }

  // The status properties the plug-in wrote into the model, "object set property value".
  std::vector<std::string> written_statuses() const {
    std::vector<std::string> out;
    for (const std::string& call : fake.calls_of({"add_or_change_object_property"}))
      out.push_back(call.substr(call.find('(') + 1, call.size() - call.find('(') - 2));
    return out;
  }

  std::vector<std::string> box_texts() const {
    std::vector<std::string> out;
    for (const message_box_call& b : fake.boxes)
      out.push_back(narrow(b.title) + " | " + narrow(b.text) + " | " + std::to_string(b.flags));
    return out;
  }

  std::string archive_path() const { return dir.native("model/house.kqf"); }
  std::u16string archive() const { return dir.path("model/house.kqf"); }

  FakeHost fake;
  TempDir dir;
};

}  // namespace kqtest
