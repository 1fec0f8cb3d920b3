// The stand-in viewer killed in the middle of a session on the demo house: the next session
// finds the working file it left and loses none of the statuses the archive's groups hold.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "db/sqlite_fixture.h"
#include "demo_project.h"
#include "standin_process.h"
#include "zip_container.h"

namespace kqtest {
namespace {

namespace fs = std::filesystem;

// The viewer deletes the group "Walls" in the groups window and is killed before any save.
// The next session takes the archive's groups: the walls' rows are live again, their statuses
// are written into the model, and its save keeps them.
TEST(KilledViewerTest, TheNextSessionKeepsTheRowsOfTheArchivesMembers) {
  TempDir dir;
  put_demo_project(dir);
  std::string error;
  const pid_t viewer = start_standin(dir, {"--today", "2026.12.12"},
                                     "answer no\n"
                                     "load demo_house.ifc\n"
                                     "click Groups\n"
                                     "window click frm_gm/frm_1/sb_del\n"
                                     "touch deleted\n"
                                     "wait never\n",
                                     {}, error);
  ASSERT_NE(viewer, 0) << error;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!dir.exists("deleted") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(dir.exists("deleted")) << dir.read("stderr.txt");
  ::kill(viewer, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(viewer, &status, 0), viewer);
  ASSERT_TRUE(dir.exists("demo_house.sdb"));
  // The session did delete the walls' rows before it was killed.
  EXPECT_EQ(RawDb(dir.native("demo_house.sdb"))
                .rows("SELECT count(*) FROM statuses WHERE grp = 1 AND deleted < 0"),
            std::vector<std::string>{"4"});

  const std::string print_wall = "print object 1Xc1D8E6r9v8xWLp0Qz1a1\n";
  const standin_run next = run_standin(dir, {"--today", "2026.12.12"},
                                       "answer yes\nload demo_house.ifc\n" + print_wall + "close\n");
  ASSERT_EQ(next.exit_code, 0) << next.err;
  EXPECT_NE(next.out.find("\"Construction\" = \"Built\""), std::string::npos) << next.out;
  EXPECT_FALSE(dir.exists("demo_house.sdb"));

  const standin_run after = run_standin(dir, {"--today", "2026.12.12"},
                                        "answer yes\nload demo_house.ifc\n" + print_wall + "close\n");
  ASSERT_EQ(after.exit_code, 0) << after.err;
  EXPECT_NE(after.out.find("\"Construction\" = \"Built\""), std::string::npos) << after.out;
}

}  // namespace
}  // namespace kqtest
