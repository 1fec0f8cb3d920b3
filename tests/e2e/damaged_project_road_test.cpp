// The demo house's project archive with a list or its database entry missing, empty or damaged,
// through the stand-in viewer: what the archive held and the session did not change reaches the
// next archive as it was, and the session's own edits are saved all the same.
#include <gtest/gtest.h>

#include <cstring>

#include "e2e_fixture.h"

namespace kqtest {
namespace {

const std::string kKitchen = "0W1nd0wKitchen00000001";
const std::string kEveryRow =
    "SELECT grp || '|' || tpl || '|' || guid || '|' || deleted || '|' || ifnull(st01_date, '') "
    "FROM statuses ORDER BY id";

uint32_t le32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (size_t i = 4; i-- > 0;) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// Where an entry lies in a ZIP file: its central directory header and its local header.
struct entry_place {
  size_t central = std::string::npos;
  size_t local = std::string::npos;
};

entry_place find_entry(const std::string& zip, const std::string& name) {
  entry_place place;
  for (size_t at = zip.find("PK\x01\x02"); at != std::string::npos;
       at = zip.find("PK\x01\x02", at + 4)) {
    const size_t name_length = le32(zip, at + 28) & 0xFFFF;
    if (zip.compare(at + 46, name_length, name) == 0) {
      place.central = at;
      place.local = le32(zip, at + 42);
      return place;
    }
  }
  return place;
}

// The entry's stored bytes as they lie in the file (compressed), with its CRC in front: equal
// for an entry carried over unchanged, whatever else the container holds.
std::string raw_entry(const std::string& zip, const std::string& name) {
  const entry_place place = find_entry(zip, name);
  if (place.central == std::string::npos) return "(no entry " + name + ")";
  const size_t compressed = le32(zip, place.central + 20);
  const size_t local_extra =
      (le32(zip, place.local + 26) & 0xFFFF) + (le32(zip, place.local + 28) & 0xFFFF);
  return zip.substr(place.central + 16, 4) + zip.substr(place.local + 30 + local_extra, compressed);
}

// Gives the entry a CRC its bytes do not have, in both of its headers.
void spoil_crc(const std::string& path, const std::string& name) {
  std::string zip = read_file(path);
  const entry_place place = find_entry(zip, name);
  ASSERT_NE(place.central, std::string::npos) << name;
  zip[place.central + 16] ^= 0x5A;
  zip[place.local + 14] ^= 0x5A;
  write_file(path, zip);
}

class DamagedProjectRoadTest : public DemoRoadFixture {
 protected:
  // The demo archive rebuilt with these entries changed: a text replaces an entry, nullopt
  // leaves it out.
  void demo_archive_with(const std::map<std::string, std::optional<std::string>>& changes) {
    const std::string demo = kStage + "/demo/demo_house.kqf";
    for (const std::string entry : {"groups.grp", "templates.sts", "demo_house.sdb"}) {
      const auto change = changes.find(entry);
      std::string bytes;
      if (change == changes.end()) {
        const int64_t length = zip.file_length(demo, entry);
        bytes.assign(static_cast<size_t>(length), '\0');
        ASSERT_EQ(zip.read(demo, entry, bytes.data(), length), length);
      } else if (change->second) {
        bytes = *change->second;
      } else {
        continue;
      }
      ASSERT_TRUE(zip.write(dir.native("demo_house.kqf"), entry, bytes.data(),
                            static_cast<int64_t>(bytes.size())));
    }
  }
};

// A list the load could not read whole and the session did not edit goes over as it was, and the
// database's rows, their groups and templates are left alone, in this session and the next.
TEST_F(DamagedProjectRoadTest, AListNotReadWholeAndNotEditedCostsNoRow) {
  struct row {
    const char* name;
    std::map<std::string, std::optional<std::string>> changes;
    const char* damaged_entry;  // given a wrong CRC
    int boxes;                  // "cannot open" boxes at each load
  };
  const row rows[] = {
      {"no group file", {{"groups.grp", std::nullopt}}, nullptr, 0},
      {"an empty group file", {{"groups.grp", ""}}, nullptr, 0},
      {"a group file cut short", {{"groups.grp", "<?xml version=\"1.0\"?>\n<root type=\"GR"}},
       nullptr, 1},
      {"a group file with a wrong CRC", {}, "groups.grp", 1},
      {"no template file", {{"templates.sts", std::nullopt}}, nullptr, 0},
      {"an empty template file", {{"templates.sts", ""}}, nullptr, 0},
  };
  const std::vector<std::string> demo_rows = {
      "1|1|1Xc1D8E6r9v8xWLp0Qz1a1|0|2026.01.10", "1|1|1Xc1D8E6r9v8xWLp0Qz1a2|0|2026.02.01",
      "1|1|1Xc1D8E6r9v8xWLp0Qz1a3|0|2026.01.01", "1|1|1Xc1D8E6r9v8xWLp0Qz1a4|0|",
      "2|1|0D00r0Entrance00000001|0|2026.04.20"};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    fs::remove_all(dir.native());
    fs::create_directories(dir.native());
    copy_demo_model();
    demo_archive_with(r.changes);
    if (r.damaged_entry != nullptr) spoil_crc(dir.native("demo_house.kqf"), r.damaged_entry);
    const std::vector<std::string> names = entries("demo_house.kqf");
    std::map<std::string, std::string> before;
    for (const std::string& name : names)
      before[name] = raw_entry(read_file(dir.native("demo_house.kqf")), name);

    for (int session = 0; session < 2; ++session) {
      SCOPED_TRACE(session);
      const standin_run run_result =
          run("load demo_house.ifc\nclick Groups\nprint boxes\nclose\nprint boxes\n");
      ASSERT_EQ(run_result.exit_code, 0) << run_result.err;
      std::vector<std::string> boxes(static_cast<size_t>(r.boxes),
                                     box("Warning",
                                         "Cannot open the file: " + dir.native("demo_house.kqf"),
                                         48, "OK"));
      boxes.insert(boxes.begin(), "boxes:");
      boxes.push_back(box("Information", kStatusesQuestion, 68, "No"));
      EXPECT_EQ(block(run_result.out, "boxes:"), boxes) << run_result.out;
      EXPECT_TRUE(run_result.prints("boxes: none")) << "the save says nothing\n"
                                                    << run_result.out;

      EXPECT_EQ(entries("demo_house.kqf"), names);
      const std::string archive = read_file(dir.native("demo_house.kqf"));
      for (const std::string& name : names) {
        if (name == "demo_house.sdb") continue;  // compacted: a new file with the same rows
        EXPECT_EQ(raw_entry(archive, name), before[name]) << name;
      }
      EXPECT_EQ(archive_rows("demo_house.kqf", "demo_house.sdb", kEveryRow), demo_rows);
      EXPECT_FALSE(dir.exists("demo_house.kqf.damaged"));
      EXPECT_EQ(leftovers(), std::vector<std::string>{});
    }
  }
}

// Without a template file, an edit of the groups leaves the rows' templates alone: the rows of
// the group the kitchen window joins keep their template, and the window's new row takes none.
TEST_F(DamagedProjectRoadTest, AGroupEditWithoutATemplateFileKeepsTheRowsTemplates) {
  copy_demo_model();
  demo_archive_with({{"templates.sts", std::nullopt}});
  const standin_run r = run("load demo_house.ifc\nselect #10\nmenu\nmenu click Walls\nclose\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(entries("demo_house.kqf"),
            (std::vector<std::string>{"groups.grp", "demo_house.sdb"}));
  EXPECT_EQ(archive_rows("demo_house.kqf", "demo_house.sdb", kEveryRow),
            (std::vector<std::string>{
                "1|1|1Xc1D8E6r9v8xWLp0Qz1a1|0|2026.01.10",
                "1|1|1Xc1D8E6r9v8xWLp0Qz1a2|0|2026.02.01",
                "1|1|1Xc1D8E6r9v8xWLp0Qz1a3|0|2026.01.01", "1|1|1Xc1D8E6r9v8xWLp0Qz1a4|0|",
                "2|1|0D00r0Entrance00000001|0|2026.04.20", "1|1|" + kKitchen + "|0|"}));
  EXPECT_FALSE(dir.exists("demo_house.kqf.damaged"));
}

// The user edits a list the load could not read whole: the old archive is kept beside the new
// one first, and the new group starts above every group the rows name, so it inherits none of
// them; the rows of groups the new list lacks go (they live on in the kept archive).
TEST_F(DamagedProjectRoadTest, EditingAListNotReadWholeKeepsTheOldArchiveAndGivesNoRowAway) {
  const std::pair<const char*, std::map<std::string, std::optional<std::string>>> cases[] = {
      {"no group file", {{"groups.grp", std::nullopt}}},
      {"a group file cut short", {{"groups.grp", "<?xml version=\"1.0\"?>\n<root type=\"GR"}}},
  };
  for (const auto& [what, changes] : cases) {
    SCOPED_TRACE(what);
    fs::remove_all(dir.native());
    fs::create_directories(dir.native());
    copy_demo_model();
    demo_archive_with(changes);
    const std::string old_archive = read_file(dir.native("demo_house.kqf"));

    const standin_run r = run(
        "answer yes\nload demo_house.ifc\nclick Groups\nwindow click frm_gm/tb_add\n"
        "window click frm_gm/frm_1/sb_exp\nselect #10\nwindow click frm_gm/frm_1/sb_add\n"
        "close\nprint boxes\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.find("\nwindow "), std::string::npos) << r.out;
    EXPECT_TRUE(read_file(dir.native("demo_house.kqf.damaged")) == old_archive);
    const std::vector<std::string> members =
        group_members(entry_bytes("demo_house.kqf", "groups.grp"));
    ASSERT_EQ(members.size(), 1u);
    EXPECT_TRUE(members[0].ends_with("(1): " + kKitchen)) << members[0];
    // The new group has no rows yet; the old ones went with the groups the list no longer has.
    EXPECT_EQ(archive_rows("demo_house.kqf", "demo_house.sdb", kEveryRow),
              std::vector<std::string>{});
    EXPECT_EQ(archive_rows("demo_house.kqf.damaged", "demo_house.sdb", kEveryRow).size(), 5u);
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
  }
}

// A database entry that cannot be extracted (its CRC is wrong): the load says so once, the
// session's list edit is saved, and the entry goes over byte for byte, in every later session too.
TEST_F(DamagedProjectRoadTest, ADatabaseEntryThatCannotBeExtractedDoesNotBlockTheSave) {
  copy_demo_model("demo_house.ifc", true);
  spoil_crc(dir.native("demo_house.kqf"), "demo_house.sdb");
  const std::string database = raw_entry(read_file(dir.native("demo_house.kqf")), "demo_house.sdb");
  const std::string cannot_open =
      box("Warning", "Cannot open the file: " + dir.native("demo_house.kqf"), 48, "OK");

  for (int session = 0; session < 2; ++session) {
    SCOPED_TRACE(session);
    const std::string edit = session == 0 ? "select #10\nmenu\nmenu click Walls\n" : "";
    const standin_run r = run("load demo_house.ifc\nprint boxes\n" + edit + "close\nprint boxes\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(block(r.out, "boxes:"), (std::vector<std::string>{"boxes:", cannot_open})) << r.out;
    EXPECT_TRUE(r.prints("boxes: none")) << "the save says nothing\n" << r.out;

    EXPECT_EQ(entries("demo_house.kqf"),
              (std::vector<std::string>{"groups.grp", "templates.sts", "demo_house.sdb"}));
    EXPECT_EQ(raw_entry(read_file(dir.native("demo_house.kqf")), "demo_house.sdb"), database);
    EXPECT_EQ(group_members(entry_bytes("demo_house.kqf", "groups.grp")),
              (std::vector<std::string>{
                  "Walls (5): " + kKitchen +
                      " 1Xc1D8E6r9v8xWLp0Qz1a1 1Xc1D8E6r9v8xWLp0Qz1a2 1Xc1D8E6r9v8xWLp0Qz1a3 "
                      "1Xc1D8E6r9v8xWLp0Qz1a4",
                  "Openings (1): 0D00r0Entrance00000001"}));
    EXPECT_FALSE(dir.exists("demo_house.sdb"));
    EXPECT_FALSE(dir.exists("demo_house.kqf.damaged"));
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
  }
}

// A model whose name holds two dots in a row: its database entry is extracted and saved like any
// other, session after session.
TEST_F(DamagedProjectRoadTest, AModelNamedWithTwoDotsKeepsItsStatuses) {
  copy_demo_model("house..v2.ifc");
  project_t project;
  project.groups = read_file(std::string(KQ_SOURCE_DIR) + "/samples/demo/groups.grp");
  project.templates = read_file(std::string(KQ_SOURCE_DIR) + "/samples/demo/templates.sts");
  project.rows = read_file(std::string(KQ_SOURCE_DIR) + "/samples/demo/demo_statuses.sql");
  make_archive("house..v2.kqf", "house..v2", project);

  const standin_run first = run(
      "answer yes\nload house..v2.ifc\nselect #10\nmenu\nmenu click Walls\nclose\nprint boxes\n");
  ASSERT_EQ(first.exit_code, 0) << first.err;
  EXPECT_EQ(block(first.out, "boxes:"),
            (std::vector<std::string>{"boxes:", box("Information", kStatusesQuestion, 68, "Yes")}))
      << first.out;
  EXPECT_EQ(entries("house..v2.kqf"),
            (std::vector<std::string>{"groups.grp", "templates.sts", "house..v2.sdb"}));
  EXPECT_EQ(archive_rows("house..v2.kqf", "house..v2.sdb", kEveryRow),
            (std::vector<std::string>{
                "1|1|1Xc1D8E6r9v8xWLp0Qz1a1|0|2026.01.10",
                "1|1|1Xc1D8E6r9v8xWLp0Qz1a2|0|2026.02.01",
                "1|1|1Xc1D8E6r9v8xWLp0Qz1a3|0|2026.01.01", "1|1|1Xc1D8E6r9v8xWLp0Qz1a4|0|",
                "2|1|0D00r0Entrance00000001|0|2026.04.20", "1|1|" + kKitchen + "|0|"}));

  const standin_run second =
      run("answer yes\nload house..v2.ifc\nprint objects\nclose\nprint boxes\n");
  ASSERT_EQ(second.exit_code, 0) << second.err;
  EXPECT_EQ(block(second.out, "boxes:"),
            (std::vector<std::string>{"boxes:", box("Information", kStatusesQuestion, 68, "Yes")}))
      << second.out;
  EXPECT_EQ(object_sets(second.out).size(), 4u) << second.out;  // the dated walls and the door
  EXPECT_FALSE(dir.exists("house..v2.sdb"));
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kqtest
