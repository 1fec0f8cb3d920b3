// Project archives under conditions a user meets now and then: a model whose name is as long as
// a file name can be, a save that fails, an archive that is damaged.
#include <gtest/gtest.h>

#include "e2e_fixture.h"

namespace kqtest {
namespace {

// The archive's name is the model's name and ".kqf": 248 characters here. The save writes its
// container under a short name of its own and only renames the finished one. (A status database
// cannot live beside such a model: its journal's name would be too long.)
TEST_F(RoadFixture, AModelWithALongNameSaves) {
  const std::string name(244, 'h');
  copy_sample("House.ifc", name + ".ifc");
  project_t project;
  project.rows.clear();
  make_archive(name + ".kqf", name, project);

  const standin_run r = run("load " + name + ".ifc\nselect #8\nmenu\nmenu click " + kWalls +
                            "\nclose\nprint boxes\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(r.prints("boxes: none")) << r.out;
  const std::vector<std::string> members = group_members(entry_bytes(name + ".kqf", "groups.grp"));
  ASSERT_EQ(members.size(), 2u);
  EXPECT_NE(members[0].find(kWall8), std::string::npos) << members[0];
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// The demo house: the kitchen window joins "Walls" through the context menu, and the save at the
// close fails. The next session finds the window in "Walls" with its row, and its save writes an
// archive that other tools read alike.
TEST_F(RoadFixture, AFailedSaveKeepsTheSessionsGroupsForTheNextOne) {
  for (const char* tool : {"unzip", "sqlite3", "xmllint"})
    if (!have_tool(tool))
      GTEST_SKIP() << tool << " is not installed (scripts/setup.sh installs it)";
  for (const char* file : {"demo_house.ifc", "demo_house.kqf"})
    fs::copy_file(kStage + "/demo/" + file, dir.native(file));
  const std::string kitchen = "0W1nd0wKitchen00000001";

  const standin_run first =
      run("answer yes\nload demo_house.ifc\nselect #10\nmenu\nmenu click Walls\n"
          "fail zq_zip_add\nclose\nprint boxes\n");
  ASSERT_EQ(first.exit_code, 0) << first.err;
  EXPECT_NE(first.out.find("Cannot save the file: " + dir.native("demo_house.kqf")),
            std::string::npos)
      << first.out;
  ASSERT_TRUE(dir.exists("demo_house.sdb"));

  const standin_run second = run("answer yes\nload demo_house.ifc\nclose\nprint boxes\n");
  ASSERT_EQ(second.exit_code, 0) << second.err;
  EXPECT_EQ(block(second.out, "boxes:"),
            (std::vector<std::string>{"boxes:", box("Information", kStatusesQuestion, 68, "Yes")}))
      << "the second session reports nothing";
  EXPECT_FALSE(dir.exists("demo_house.sdb"));
  EXPECT_EQ(leftovers(), std::vector<std::string>{});

  const std::string archive = quoted_shell(dir.native("demo_house.kqf"));
  EXPECT_EQ(shell("unzip -tq " + archive).status, 0);
  fs::create_directory(dir.native("out"));
  for (const char* entry : {"groups.grp", "demo_house.sdb"}) {
    const shell_result extract = shell("unzip -p " + archive + " " + entry + " > " +
                                       quoted_shell(dir.native("out/") + entry));
    ASSERT_EQ(extract.status, 0) << entry << ": " << extract.out;
  }
  const shell_result walls = shell("xmllint --xpath \"string(/root/group[item/@guid='" + kitchen +
                                   "']/@id)\" " + quoted_shell(dir.native("out/groups.grp")));
  EXPECT_EQ(walls.out, "1\n");
  const shell_result named = shell("xmllint --xpath \"string(/root/group[@id='1']/@name)\" " +
                                   quoted_shell(dir.native("out/groups.grp")));
  EXPECT_EQ(named.out, "Walls\n");
  const shell_result row =
      shell("sqlite3 " + quoted_shell(dir.native("out/demo_house.sdb")) +
            " \"SELECT grp, deleted FROM statuses WHERE guid = '" + kitchen + "'\"");
  EXPECT_EQ(row.out, "1|0\n") << row.out;
}

// A project archive cut short (a copy that broke off): the load says the file cannot be opened,
// and the save keeps it under another name beside the new archive.
TEST_F(RoadFixture, ATruncatedArchiveIsReportedAndKept) {
  copy_sample("House.ifc");
  make_archive("House.kqf", "House");
  const std::string whole = read_file(dir.native("House.kqf"));
  const std::string cut = whole.substr(0, whole.size() / 2);
  write_file(dir.native("House.kqf"), cut);

  const standin_run r = run("load House.ifc\nprint boxes\nclose\nprint boxes\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(
      block(r.out, "boxes:"),
      (std::vector<std::string>{
          "boxes:", box("Warning", "Cannot open the file: " + dir.native("House.kqf"), 48, "OK")}))
      << r.out;
  EXPECT_EQ(read_file(dir.native("House.kqf.damaged")), cut);
  EXPECT_EQ(entries("House.kqf"), (std::vector<std::string>{"groups.grp", "templates.sts"}));
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// Two viewers on one model whose groups are numbered 1 and 3: A (which extracts the working
// database) and B (which finds it) load; A adds a wall to a group and closes; B closes. The
// archive's groups and rows then use one numbering: every group's elements have their dated rows
// under the group's id.
TEST_F(RoadFixture, TwoViewersOnOneModelLeaveOneNumbering) {
  copy_sample("House.ifc");
  project_t project;
  const std::string windows_two = "<group id=\"2\"";
  project.groups.replace(project.groups.find(windows_two), windows_two.size(), "<group id=\"3\"");
  for (size_t at; (at = project.rows.find("(2, 1, '")) != std::string::npos;)
    project.rows.replace(at, 8, "(3, 1, '");
  make_archive("House.kqf", "House", project);

  auto wait_for = [&](const std::string& name) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!dir.exists(name) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return dir.exists(name);
  };
  auto finish = [](pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  std::string error;
  const pid_t a = start_standin(dir, {"--today", kToday},
                                "answer no\nload House.ifc\ntouch a-loaded\nwait a-go\n"
                                "select #8\nmenu\nmenu click " +
                                    kWalls + "\nclose\n",
                                {}, error);
  ASSERT_NE(a, 0) << error;
  ASSERT_TRUE(wait_for("a-loaded"));
  const pid_t b =
      start_standin(dir, {"--today", kToday},
                    "answer no\nload House.ifc\ntouch b-loaded\nwait b-go\nclose\n", {}, error);
  ASSERT_NE(b, 0) << error;
  ASSERT_TRUE(wait_for("b-loaded"));
  dir.write("a-go", "");
  EXPECT_EQ(finish(a), 0);
  EXPECT_TRUE(dir.exists("House.sdb")) << "B still works on it";
  dir.write("b-go", "");
  EXPECT_EQ(finish(b), 0);
  EXPECT_FALSE(dir.exists("House.sdb"));

  // Per group of the archive's group file: its id and its elements; the rows under that id.
  const std::string groups = entry_bytes("House.kqf", "groups.grp");
  static const std::regex group("<group id=\"(\\d+)\"");
  static const std::regex item("<item guid=\"([^\"]*)\"");
  std::istringstream in(groups);
  std::string id;
  std::vector<std::string> members, rows;
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, group)) id = m[1].str();
    if (std::regex_search(line, m, item)) members.push_back(id + "|" + m[1].str());
  }
  for (const std::string& row :
       archive_rows("House.kqf", "House.sdb", "SELECT grp || '|' || guid FROM statuses"))
    rows.push_back(row);
  std::sort(members.begin(), members.end());
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, members) << groups;
  EXPECT_EQ(members.size(), 6u);
  EXPECT_EQ(
      archive_rows("House.kqf", "House.sdb",
                   "SELECT grp || '|' || st01_date FROM statuses WHERE guid = '" + kWindow92 + "'"),
      std::vector<std::string>{id + "|2026.04.01"});
}

}  // namespace
}  // namespace kqtest
