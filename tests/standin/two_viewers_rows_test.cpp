// Two stand-in viewers on the demo house, one working file: an element keeps one live row in its
// group whatever the other viewer did to the rows meanwhile.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "db/sqlite_fixture.h"
#include "demo_project.h"
#include "standin_process.h"
#include "support/child_process.h"
#include "zip_container.h"

namespace kqtest {
namespace {

namespace fs = std::filesystem;

constexpr char kDoor[] = "0D00r0Entrance00000001";

class TwoViewersRowsTest : public ::testing::Test {
 protected:
  void SetUp() override { put_demo_project(dir); }

  bool wait_for(const std::string& name) const { return wait_for_file(dir, name); }
  static int finish(pid_t pid) { return wait_exit_code(pid); }
  // The door's rows in group "Openings" of a database file, "deleted" per row.
  static std::vector<std::string> door_rows(const std::string& path) {
    return RawDb(path).rows(std::string("SELECT deleted FROM statuses WHERE grp = 2 AND guid = '") +
                            kDoor + "' ORDER BY id");
  }

  TempDir dir;
  standin::zip_container zip;
};

// A removes the entrance door in the status manager; B, whose list still holds it, chooses the
// group, which has no live row now, and so gets a new row for it; A undoes its removal. The
// door keeps one live row, and the next session finds it once.
TEST_F(TwoViewersRowsTest, AnUndoneRemovalUsesTheRowTheOtherViewerInserted) {
  std::string error;
  const pid_t a = start_standin(dir, {"--today", "2026.12.12"},
                                "answer no\nload demo_house.ifc\nclick Statuses\n"
                                "window choose frm_sm/cb_grp 1\ntouch a-shown\nwait a-remove\n"
                                "answer yes\nwindow click frm_sm/sb_rmv\ntouch a-removed\nwait a-undo\n"
                                "window click frm_sm/sb_undo\ntouch a-undone\nwait a-close\nclose\n",
                                {}, error);
  ASSERT_NE(a, 0) << error;
  ASSERT_TRUE(wait_for("a-shown")) << dir.read("stderr.txt");
  const pid_t b = start_standin(dir, {"--today", "2026.12.12"},
                                "answer no\nload demo_house.ifc\ntouch b-loaded\nwait b-show\n"
                                "click Statuses\nwindow choose frm_sm/cb_grp 1\ntouch b-shown\n"
                                "wait b-close\nclose\n",
                                {}, error);
  ASSERT_NE(b, 0) << error;
  ASSERT_TRUE(wait_for("b-loaded"));
  dir.write("a-remove", "");
  ASSERT_TRUE(wait_for("a-removed"));
  EXPECT_EQ(door_rows(dir.native("demo_house.sdb")), std::vector<std::string>{"-1"});
  dir.write("b-show", "");
  ASSERT_TRUE(wait_for("b-shown"));
  EXPECT_EQ(door_rows(dir.native("demo_house.sdb")), (std::vector<std::string>{"-1", "0"}));
  dir.write("a-undo", "");
  ASSERT_TRUE(wait_for("a-undone"));
  EXPECT_EQ(door_rows(dir.native("demo_house.sdb")), (std::vector<std::string>{"-1", "0"}));
  dir.write("a-close", "");
  EXPECT_EQ(finish(a), 0);
  dir.write("b-close", "");
  EXPECT_EQ(finish(b), 0);

  // The archive's database: the door once.
  const std::string archive = dir.native("demo_house.kqf");
  const int64_t length = zip.file_length(archive, "demo_house.sdb");
  ASSERT_GT(length, 0);
  std::string bytes(static_cast<size_t>(length), '\0');
  ASSERT_EQ(zip.read(archive, "demo_house.sdb", bytes.data(), length), length);
  dir.write("saved.sdb", bytes);
  EXPECT_EQ(door_rows(dir.native("saved.sdb")), std::vector<std::string>{"0"});
}

}  // namespace
}  // namespace kqtest
