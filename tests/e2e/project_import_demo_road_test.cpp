// Importing the demo house's project into a copy of the model that has none, through the import
// button of the stand-in viewer: under another file name than the model it was made for, beside
// a working database file of this viewer, and while another viewer holds that file.
#include <gtest/gtest.h>

#include "e2e_fixture.h"

namespace kqtest {
namespace {

const std::string kImportQuestion =
    "Import the project of another model? Its groups, templates and statuses are copied to this "
    "model.";
const std::string kEveryRow =
    "SELECT grp || '|' || tpl || '|' || guid || '|' || deleted || '|' || ifnull(st01_date, '') "
    "FROM statuses ORDER BY id";
const std::vector<std::string> kDemoRows = {
    "1|1|1Xc1D8E6r9v8xWLp0Qz1a1|0|2026.01.10", "1|1|1Xc1D8E6r9v8xWLp0Qz1a2|0|2026.02.01",
    "1|1|1Xc1D8E6r9v8xWLp0Qz1a3|0|2026.01.01", "1|1|1Xc1D8E6r9v8xWLp0Qz1a4|0|",
    "2|1|0D00r0Entrance00000001|0|2026.04.20"};
// What the demo's statuses write into the model: the current status of three walls and the door.
const status_sets kDemoStatuses = {
    {"1Xc1D8E6r9v8xWLp0Qz1a1", {"set \"Pelmora statuses\"", "\"Construction\" = \"Built\""}},
    {"1Xc1D8E6r9v8xWLp0Qz1a2", {"set \"Pelmora statuses\"", "\"Construction\" = \"Planned\""}},
    {"1Xc1D8E6r9v8xWLp0Qz1a3", {"set \"Pelmora statuses\"", "\"Construction\" = \"Planned\""}},
    {"0D00r0Entrance00000001", {"set \"Pelmora statuses\"", "\"Construction\" = \"Planned\""}}};
// The two windows filed under group 1 by an earlier session of house_v2.
const std::string kWindowRows =
    "INSERT INTO statuses (grp, tpl, guid, type, name, st01_date) VALUES"
    " (1, 1, '0W1nd0wKitchen00000001', 'IfcWindow', 'Kitchen window', '2026.05.05'),"
    " (1, 1, '0W1nd0wLiving000000002', 'IfcWindow', 'Living room window', NULL);";

class ProjectImportDemoRoadTest : public DemoRoadFixture {
 protected:
  // house_v2.ifc (the demo model) without a project, and the demo's archive copied as
  // other/house-copy.kqf: its database entry is still named "demo_house.sdb".
  void SetUp() override {
    copy_demo_model("house_v2.ifc");
    fs::create_directories(dir.native("other"));
    fs::copy_file(kStage + "/demo/demo_house.kqf", dir.native("other/house-copy.kqf"));
  }

  // A working database beside the model, as a failed save of an earlier session keeps it.
  void put_working_file(const std::string& rows) {
    fs::copy_file(kEmptySdb, dir.native("house_v2.sdb"));
    RawDb(dir.native("house_v2.sdb")).exec(rows);
  }

  static std::string import_steps(const std::string& chosen) {
    return "answer yes\nanswer open " + chosen + "\nclick Import project\n";
  }
};

// The archive's only database entry is used whatever its name, and stored under this model's name
// from then on.
TEST_F(ProjectImportDemoRoadTest, TheOnlyDatabaseEntryIsImportedWhateverItsName) {
  const standin_run r = run("load house_v2.ifc\nanswer yes\nanswer open other/house-copy.kqf\n"
                            "answer yes\nclick Import project\nprint boxes\nprint objects\n"
                            "close\nprint boxes\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(block(r.out, "boxes:"),
            (std::vector<std::string>{"boxes:", box("Information", kImportQuestion, 68, "Yes"),
                                      box("Information", kStatusesQuestion, 68, "Yes")}));
  EXPECT_EQ(object_sets(r.out), kDemoStatuses) << r.out;
  EXPECT_TRUE(r.prints("boxes: none")) << r.out;

  EXPECT_EQ(entries("house_v2.kqf"),
            (std::vector<std::string>{"groups.grp", "templates.sts", "house_v2.sdb"}));
  EXPECT_EQ(archive_rows("house_v2.kqf", "house_v2.sdb", kEveryRow), kDemoRows);
  EXPECT_FALSE(dir.exists("house_v2.sdb"));
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// An archive with two database entries, neither named after this model: the user is told, none
// is read, and both reach this model's archive as they were.
TEST_F(ProjectImportDemoRoadTest, SeveralDatabaseEntriesAreReportedAndAllCarriedOver) {
  const std::string source = dir.native("other/house-copy.kqf");
  const int64_t length = zip.file_length(source, "demo_house.sdb");
  std::string database(static_cast<size_t>(length), '\0');
  ASSERT_EQ(zip.read(source, "demo_house.sdb", database.data(), length), length);
  ASSERT_TRUE(zip.write(source, "older_house.sdb", database.data(), length));

  const standin_run r =
      run("load house_v2.ifc\n" + import_steps("other/house-copy.kqf") + "print boxes\nclose\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(block(r.out, "boxes:"),
            (std::vector<std::string>{
                "boxes:", box("Information", kImportQuestion, 68, "Yes"),
                box("Warning",
                    "The project holds several status databases; none of them is read, and the "
                    "project keeps them all: " +
                        dir.native("house_v2.kqf"),
                    48, "OK")}));
  EXPECT_EQ(entries("house_v2.kqf"),
            (std::vector<std::string>{"groups.grp", "templates.sts", "demo_house.sdb",
                                      "older_house.sdb"}));
  EXPECT_EQ(entry_bytes("house_v2.kqf", "demo_house.sdb"), database);
  EXPECT_EQ(entry_bytes("house_v2.kqf", "older_house.sdb"), database);

  // The statuses of this model start in a database of its own; the other two stay, session after
  // session.
  for (const char* session : {"load house_v2.ifc\nclick Statuses\nclose\n",
                              "answer no\nload house_v2.ifc\nclose\nprint boxes\n"}) {
    SCOPED_TRACE(session);
    const standin_run next = run(session);
    ASSERT_EQ(next.exit_code, 0) << next.err;
    EXPECT_EQ(entries("house_v2.kqf"),
              (std::vector<std::string>{"groups.grp", "templates.sts", "demo_house.sdb",
                                        "older_house.sdb", "house_v2.sdb"}));
    EXPECT_EQ(entry_bytes("house_v2.kqf", "demo_house.sdb"), database);
    EXPECT_EQ(entry_bytes("house_v2.kqf", "older_house.sdb"), database);
  }
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// A working file this viewer uses (kept by a failed save of an earlier session) is closed and set
// aside, named in a box, so that the imported groups and statuses are the ones used: the windows
// the file filed under group 1 do not join the imported "Walls", and the walls keep their dates.
TEST_F(ProjectImportDemoRoadTest, AWorkingFileOfThisViewerIsSetAsideForTheImport) {
  put_working_file(kWindowRows);

  const standin_run r = run("load house_v2.ifc\nanswer yes\nanswer open other/house-copy.kqf\n"
                            "answer ok\nanswer yes\nclick Import project\nprint boxes\n"
                            "print objects\nclose\nprint boxes\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(block(r.out, "boxes:"),
            (std::vector<std::string>{
                "boxes:", box("Information", kStatusesQuestion, 68, "No"),
                box("Information", kImportQuestion, 68, "Yes"),
                box("Warning",
                    "The status database was set aside as: " + dir.native("house_v2.sdb.bak"), 48,
                    "OK"),
                box("Information", kStatusesQuestion, 68, "Yes")}))
      << r.out;
  EXPECT_EQ(object_sets(r.out), kDemoStatuses) << r.out;
  EXPECT_TRUE(r.prints("boxes: none")) << r.out;

  EXPECT_EQ(group_members(entry_bytes("house_v2.kqf", "groups.grp")),
            group_members(entry_bytes("other/house-copy.kqf", "groups.grp")));
  EXPECT_EQ(archive_rows("house_v2.kqf", "house_v2.sdb", kEveryRow), kDemoRows);
  EXPECT_FALSE(dir.exists("house_v2.sdb"));
  RawDb aside(dir.native("house_v2.sdb.bak"));
  EXPECT_EQ(aside.rows(kEveryRow),
            (std::vector<std::string>{"1|1|0W1nd0wKitchen00000001|0|2026.05.05",
                                      "1|1|0W1nd0wLiving000000002|0|"}));
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// While another viewer holds the working file, the import is refused with one box, and nothing
// changes: the model, the buttons, and the other viewer's file as it was.
TEST_F(ProjectImportDemoRoadTest, AnImportIsRefusedWhileAnotherViewerHoldsTheWorkingFile) {
  put_working_file(kWindowRows);
  std::string error;
  const pid_t other = start_standin(
      dir, {"--today", kToday}, "load house_v2.ifc\ntouch other-loaded\nwait other-go\nclose\n", {},
      error);
  ASSERT_NE(other, 0) << error;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!dir.exists("other-loaded") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(dir.exists("other-loaded"));

  const standin_run r = run("load house_v2.ifc\nprint toolbar\n" +
                            import_steps("other/house-copy.kqf") +
                            "print boxes\nprint toolbar\nprint objects\n");
  const std::vector<std::string> rows = RawDb(dir.native("house_v2.sdb")).rows(kEveryRow);
  dir.write("other-go", "");
  int status = 0;
  ASSERT_EQ(::waitpid(other, &status, 0), other);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(block(r.out, "boxes:"),
            (std::vector<std::string>{
                "boxes:", box("Information", kStatusesQuestion, 68, "No"),
                box("Information", kImportQuestion, 68, "Yes"),
                box("Warning",
                    "The file is in use by another viewer: " + dir.native("house_v2.sdb"), 48,
                    "OK")}))
      << r.out;
  EXPECT_EQ(toolbar_states(r.out, 1), toolbar_states(r.out, 0));
  EXPECT_TRUE(object_sets(r.out).empty()) << r.out;
  EXPECT_FALSE(dir.exists("house_v2.sdb.bak"));
  EXPECT_EQ(rows, (std::vector<std::string>{"1|1|0W1nd0wKitchen00000001|0|2026.05.05",
                                            "1|1|0W1nd0wLiving000000002|0|"}));
}

}  // namespace
}  // namespace kqtest
