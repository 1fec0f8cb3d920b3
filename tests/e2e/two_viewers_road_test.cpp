// Two viewers on the demo house at the same time, as two stand-in processes that wait for each
// other at the points the test chooses ("touch" and "wait"): whatever order they close in, the
// archive keeps what either saved; a viewer killed after the other saved keeps its statuses.
// The demo project ships with the build: these tests need no sample models.
#include <gtest/gtest.h>
#include <signal.h>

#include "e2e_fixture.h"
#include "support/child_process.h"

namespace kqtest {
namespace {

const std::string kKitchen = "0W1nd0wKitchen00000001";
const std::string kLiving = "0W1nd0wLiving000000002";
const std::string kNorth = "1Xc1D8E6r9v8xWLp0Qz1a1";

class TwoViewersRoadTest : public RoadFixture {
 protected:
  void SetUp() override {
    for (const char* file : {"demo_house.ifc", "demo_house.kqf"})
      fs::copy_file(kStage + "/demo/" + file, dir.native(file));
  }

  // Starts a viewer on its scenario; its output goes to a file of its own.
  pid_t start(const std::string& name, const std::string& scenario) {
    std::string error;
    const std::string file = name + ".scenario";
    dir.write(file, scenario);
    const pid_t pid =
        start_standin(dir, {"--today", kToday, "--scenario", dir.native(file)}, {}, {}, error);
    EXPECT_NE(pid, 0) << error;
    return pid;
  }
  bool wait_for(const std::string& name) const { return wait_for_file(dir, name); }
  static int finish(pid_t pid) { return wait_exit_code(pid); }

  // "grp guid st01_date" of the archive's live rows.
  std::vector<std::string> rows() {
    return archive_rows("demo_house.kqf", "demo_house.sdb",
                        "SELECT grp || ' ' || guid || ' ' || ifnull(st01_date, '~') FROM statuses"
                        " WHERE deleted >= 0 ORDER BY grp, guid");
  }
};

// A adds a group with the kitchen window through the groups window, dates the window in the
// status manager and closes; B, open all the while in user mode, adds the living-room window to
// "Walls" through the context menu and closes. Then the other way round.
TEST_F(TwoViewersRoadTest, NeitherErasesTheOthersWork) {
  const std::string a_work =
      "click Groups\nwindow click frm_gm/tb_add\nwindow click frm_gm/frm_3/sb_exp\n"
      "select " +
      kKitchen +
      "\nwindow click frm_gm/frm_3/sb_add\nwindow close frm_gm\n"
      "click Statuses\nwindow choose frm_sm/cb_grp 2\nwindow choose frm_sm/cb_tpl 0\n"
      "window click frm_sm/sm_dbg at 140 9\nwindow focus frm_sm/sm_dtp\n"
      "window date frm_sm/sm_dtp 2026.05.01\nwindow key frm_sm/sm_dtp Enter\n";
  const std::string b_work = "select " + kLiving + "\nmenu\nmenu click Walls\n";
  for (const bool a_first : {true, false}) {
    SCOPED_TRACE(a_first ? "A closes first" : "B closes first");
    if (!a_first) {
      for (const char* file : {"demo_house.kqf", "a-loaded", "a-go", "b-loaded", "b-go"})
        fs::remove(dir.native(file));
      fs::copy_file(kStage + "/demo/demo_house.kqf", dir.native("demo_house.kqf"));
    }
    const pid_t a = start(
        "a", "answer no\nload demo_house.ifc\ntouch a-loaded\nwait a-go\n" + a_work + "close\n");
    ASSERT_TRUE(wait_for("a-loaded"));
    const pid_t b = start(
        "b", "answer no\nload demo_house.ifc\ntouch b-loaded\nwait b-go\n" + b_work + "close\n");
    ASSERT_TRUE(wait_for("b-loaded"));
    dir.write(a_first ? "a-go" : "b-go", "");
    EXPECT_EQ(finish(a_first ? a : b), 0);
    dir.write(a_first ? "b-go" : "a-go", "");
    EXPECT_EQ(finish(a_first ? b : a), 0);

    const std::vector<std::string> members =
        group_members(entry_bytes("demo_house.kqf", "groups.grp"));
    ASSERT_EQ(members.size(), 3u) << entry_bytes("demo_house.kqf", "groups.grp");
    EXPECT_NE(members[0].find(kLiving), std::string::npos) << members[0];
    EXPECT_EQ(members[2], "New group (1): " + kKitchen);
    const std::vector<std::string> live = rows();
    EXPECT_NE(std::find(live.begin(), live.end(), "3 " + kKitchen + " 2026.05.01"), live.end())
        << ::testing::PrintToString(live);
    EXPECT_NE(std::find(live.begin(), live.end(), "1 " + kLiving + " ~"), live.end())
        << ::testing::PrintToString(live);
    EXPECT_EQ(live.size(), 7u) << ::testing::PrintToString(live);
    EXPECT_FALSE(dir.exists("demo_house.sdb"));
  }
}

// A and B open the house; A closes (its save stamps the shared working file); B dates the north
// wall anew and is killed. The next session finds B's date, and no file was set aside.
TEST_F(TwoViewersRoadTest, AViewerKilledAfterTheOtherSavedKeepsItsStatuses) {
  const pid_t a = start("a", "answer no\nload demo_house.ifc\ntouch a-loaded\nwait a-go\nclose\n");
  ASSERT_TRUE(wait_for("a-loaded"));
  const pid_t b = start("b",
                        "answer no\nload demo_house.ifc\ntouch b-loaded\nwait b-go\n"
                        "click Statuses\nwindow choose frm_sm/cb_grp 0\n"
                        "window click frm_sm/sm_dbg at 140 9\nwindow focus frm_sm/sm_dtp\n"
                        "window date frm_sm/sm_dtp 2026.05.05\nwindow key frm_sm/sm_dtp Enter\n"
                        "touch b-dated\nwait never\n");
  ASSERT_TRUE(wait_for("b-loaded"));
  dir.write("a-go", "");
  EXPECT_EQ(finish(a), 0);
  dir.write("b-go", "");
  ASSERT_TRUE(wait_for("b-dated"));
  ::kill(b, SIGKILL);
  finish(b);
  ASSERT_TRUE(dir.exists("demo_house.sdb"));

  const standin_run next = run("answer no\nload demo_house.ifc\nprint boxes\nclose\n");
  ASSERT_EQ(next.exit_code, 0) << next.err;
  EXPECT_EQ(block(next.out, "boxes:"),
            (std::vector<std::string>{"boxes:", box("Information", kStatusesQuestion, 68, "No")}))
      << next.out;
  for (const std::string& name : dir.entries())
    EXPECT_EQ(name.find(".stale"), std::string::npos) << name;
  const std::vector<std::string> live = rows();
  EXPECT_EQ(std::count_if(
                live.begin(), live.end(),
                [](const std::string& r) { return r.find(" 2026.05.05") != std::string::npos; }),
            1)
      << ::testing::PrintToString(live);
}

}  // namespace
}  // namespace kqtest
