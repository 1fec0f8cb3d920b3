// A save at the main window's close that cannot complete: the user is told, the archive stays as
// it was byte for byte, and the working database stays beside the model with the session's
// lists, so the next session works on both (in user mode: a working file that exists is used).
#include <gtest/gtest.h>

#include "e2e_fixture.h"

namespace kqtest {
namespace {

struct failing_save_case {
  const char* name;
  const char* fail;       // a scenario line that makes a host call fail, or ""
  bool damaged_database;  // the working database is garbage while the main window closes
};

class FailingSaveRoadTest : public RoadFixture,
                            public ::testing::WithParamInterface<failing_save_case> {};

TEST_P(FailingSaveRoadTest, ReportsAndKeepsTheArchiveAndTheWorkingDatabase) {
  const failing_save_case& c = GetParam();
  copy_sample("House.ifc");
  make_archive("House.kqf", "House");
  const std::string archive_before = read_file(dir.native("House.kqf"));

  // The session adds a wall to "Стены": a new row in the working database.
  std::string scenario =
      "answer yes\nload House.ifc\nselect #8\nmenu\nmenu click " + kWalls + "\n" + c.fail + "\n";
  const std::string working = dir.native("House.sdb");
  std::string readable;  // the working database before it was damaged
  const std::string garbage(16384, '\x5a');
  standin_run r;
  if (c.damaged_database) {
    // The viewer pauses while the file is overwritten in place: the plug-in keeps its
    // connection, and the save finds garbage.
    scenario += "touch paused\nwait resume\nclose\nprint boxes\n";
    bool stopped = false;
    r = run_standin_paused(
        dir, {"--today", kToday}, scenario,
        [&] {
          readable = read_file(working);
          write_file(working, garbage);  // the same file, truncated and rewritten
        },
        stopped);
    ASSERT_TRUE(stopped) << "the viewer did not pause\n" << r.out << r.err;
  } else {
    r = run(scenario + "close\nprint boxes\n");
  }
  ASSERT_EQ(r.exit_code, 0) << r.err;

  const std::vector<std::string> boxes = block(r.out, "boxes:", 0);
  const std::string cannot_save =
      box("Error", "Cannot save the file: " + dir.native("House.kqf"), 16, "OK");
  EXPECT_NE(std::find(boxes.begin(), boxes.end(), cannot_save), boxes.end()) << r.out;
  if (c.damaged_database) {
    // The database's own box names the working file the user knows, not the plug-in's copy.
    const std::string cannot_open = "  box \"Warning\" \"Cannot open the status database: " +
                                    working + "\\nfile is not a database\" flags 48 -> OK";
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), cannot_open), boxes.end()) << r.out;
  }
  EXPECT_EQ(read_file(dir.native("House.kqf")), archive_before) << "the archive changed";
  ASSERT_TRUE(dir.exists("House.sdb")) << "the working database was deleted";
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
  if (c.damaged_database) {
    EXPECT_EQ(read_file(working), garbage) << "the plug-in rewrote the damaged file";
    // The fault passes (the disk reads again): the session's data is all in the working file.
    write_file(working, readable);
  }
  {
    RawDb db(working);
    EXPECT_EQ(db.value("SELECT grp || '|' || tpl || '|' || added FROM statuses WHERE guid = '" +
                       kWall8 + "'"),
              "1|1|1");
  }

  // The next session uses the working file as it is (the archive's older database is not
  // extracted over it), finds the statuses, and its save puts the file into the archive.
  const standin_run next = run("answer yes\nload House.ifc\nprint objects\nclose\nprint boxes\n");
  ASSERT_EQ(next.exit_code, 0) << next.err;
  EXPECT_EQ(block(next.out, "boxes:"),
            (std::vector<std::string>{"boxes:", box("Information", kStatusesQuestion, 68, "Yes")}))
      << "the next session reports nothing";
  status_sets expected;
  for (const auto& [guid, status] : kHouseStatuses) expected[guid] = status_set(status);
  EXPECT_EQ(object_sets(next.out), expected) << next.out;
  // The session's lists were kept with the working file and come back with it: the wall is in
  // "Стены" with its row. Where the file could not keep them (it was damaged at the close), the
  // archive's groups stand and the row of the wall they do not hold is gone.
  const std::vector<std::string> members = group_members(entry_bytes("House.kqf", "groups.grp"));
  ASSERT_FALSE(members.empty());
  EXPECT_EQ(members[0].find(kWall8) != std::string::npos, !c.damaged_database) << members[0];
  EXPECT_EQ(archive_rows("House.kqf", "House.sdb",
                         "SELECT grp || '|' || added FROM statuses WHERE guid = '" + kWall8 + "'"),
            c.damaged_database ? std::vector<std::string>{} : std::vector<std::string>{"1|1"});
  EXPECT_FALSE(dir.exists("House.sdb"));
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

const failing_save_case kFailingSaves[] = {
    {"ZipWriteFails", "fail zq_zip_write_buffer", false},
    {"ZipAddFails", "fail zq_zip_add", false},
    {"DatabaseDamaged", "", true},
};

INSTANTIATE_TEST_SUITE_P(Faults, FailingSaveRoadTest, ::testing::ValuesIn(kFailingSaves),
                         [](const ::testing::TestParamInfo<failing_save_case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kqtest
