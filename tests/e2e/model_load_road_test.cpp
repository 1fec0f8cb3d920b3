// The core road through the viewer: a model opened without and with a project archive, the
// toolbar the plug-in then offers, the context menu adding the user's selection to a group, the
// main window's close writing the archive, and a second session finding everything again.
#include <gtest/gtest.h>

#include "e2e_fixture.h"

namespace kqtest {
namespace {

const std::string kAllOnButStatuses = "Groups on, Templates on, Statuses off, Import project on";
const std::string kProjectLoaded = "Groups on, Templates on, Statuses on, Import project off";

status_sets house_status_sets() {
  status_sets sets;
  for (const auto& [guid, status] : kHouseStatuses) sets[guid] = status_set(status);
  return sets;
}

class FirstLoadRoadTest : public RoadFixture, public ::testing::WithParamInterface<const char*> {};

// Without an archive there is nothing to ask about and nothing to manage yet: the user may
// group, define templates or import another model's project.
TEST_P(FirstLoadRoadTest, AsksNothingAndOffersImport) {
  const std::string model = copy_sample(GetParam());
  const std::string name = fs::path(model).stem().string();
  const standin_run r = run("load " + model +
                            "\n"
                            "print boxes\nprint toolbar\nprint objects\nprint folder .\n"
                            "close\nprint boxes\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(block(r.out, "boxes: none").size(), 1u) << r.out;
  EXPECT_EQ(block(r.out, "boxes: none", 1).size(), 1u) << r.out;
  EXPECT_EQ(toolbar_states(r.out), kAllOnButStatuses) << r.out;
  EXPECT_TRUE(object_sets(r.out).empty()) << r.out;
  const std::vector<std::string> folder = block(r.out, "folder .:");
  for (const std::string& line : folder) {
    EXPECT_FALSE(line.starts_with("  " + name + ".sdb ")) << r.out;
    EXPECT_FALSE(line.starts_with("  " + name + ".kqf ")) << r.out;
  }
  // The close writes a project of empty lists (every save writes the archive), and no database,
  // as none was made.
  EXPECT_EQ(entries(name + ".kqf"), (std::vector<std::string>{"groups.grp", "templates.sts"}));
  EXPECT_FALSE(dir.exists(name + ".sdb"));
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Samples, FirstLoadRoadTest,
                         ::testing::Values("House.ifc", "SampleHouse4.ifc"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return fs::path(info.param).stem().string();
                         });

class ArchiveLoadRoadTest : public RoadFixture {
 protected:
  void SetUp() override {
    RoadFixture::SetUp();
    if (IsSkipped()) return;
    copy_sample("House.ifc");
  }
};

// The database of the archive becomes the working database beside the model; the plug-in asks
// once whether to write the current statuses, and writes them only after a yes.
TEST_F(ArchiveLoadRoadTest, WritesTheCurrentStatusesOnlyAfterAYes) {
  make_archive("House.kqf", "House");
  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    const standin_run r = run(std::string("answer ") + (yes ? "yes" : "no") +
                              "\nload House.ifc\n"
                              "print boxes\nprint toolbar\nprint objects\nprint folder .\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(block(r.out, "boxes:"),
              (std::vector<std::string>{
                  "boxes:", box("Information", kStatusesQuestion, 68, yes ? "Yes" : "No")}));
    EXPECT_EQ(toolbar_states(r.out), kProjectLoaded);
    const status_sets none;
    EXPECT_EQ(object_sets(r.out), yes ? house_status_sets() : none) << r.out;
    const std::vector<std::string> folder = block(r.out, "folder .:");
    EXPECT_TRUE(std::any_of(folder.begin(), folder.end(), [](const std::string& line) {
      return line.starts_with("  House.sdb ");
    })) << r.out;
    EXPECT_FALSE(dir.exists("House.sdb")) << "the close removes the working database";
  }
}

// The status manager is offered with at least one user group and one template; the import only
// while the model has no archive, whatever the archive holds.
TEST_F(ArchiveLoadRoadTest, ButtonsFollowWhatTheArchiveHolds) {
  struct button_case {
    const char* name;
    project_t project;
    const char* states;
  };
  project_t no_database;
  no_database.rows.clear();
  project_t no_template = no_database;
  no_template.templates.clear();
  project_t no_group = no_database;
  no_group.groups.clear();
  const button_case cases[] = {
      {"groups and a template", no_database, kProjectLoaded.c_str()},
      {"groups only", no_template, "Groups on, Templates on, Statuses off, Import project off"},
      {"a template only", no_group, "Groups on, Templates on, Statuses off, Import project off"},
  };
  for (const button_case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir.native("House.kqf"));
    make_archive("House.kqf", "House", c.project);
    const standin_run r = run("load House.ifc\nprint boxes\nprint toolbar\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(toolbar_states(r.out), c.states) << r.out;
    // Without a database there is no question.
    EXPECT_EQ(block(r.out, "boxes: none").size(), 1u) << r.out;
  }
}

// Session one adds two walls to the group "Стены" through the context menu and closes the main
// window; session two finds the groups, the template and the dated rows again, and a change it
// makes is written on top of them.
class ProjectRoadTest : public ArchiveLoadRoadTest {
 protected:
  standin_run first_session() {
    make_archive("House.kqf", "House");
    return run(
        "answer yes\nload House.ifc\n"
        "select #8 #9\nmenu\nprint menu\nmenu click " +
        kWalls +
        "\n"
        "close\nprint boxes\nprint archive House.kqf\nprint folder .\n");
  }

  static constexpr const char* kRowsQuery =
      "SELECT grp, tpl, guid, added, deleted, st01_date, st02_date, st03_date FROM statuses "
      "ORDER BY grp, guid";
};

TEST_F(ProjectRoadTest, SecondSessionRestoresWhatTheFirstSaved) {
  const standin_run first = first_session();
  ASSERT_EQ(first.exit_code, 0) << first.err;
  const std::vector<std::string> menu = block(first.out, "menu:");
  ASSERT_EQ(menu.size(), 4u) << first.out;
  EXPECT_TRUE(menu[1].starts_with("  menu ")) << menu[1];
  EXPECT_NE(menu[2].find(" \"" + kWalls + "\" enabled"), std::string::npos) << menu[2];
  EXPECT_NE(menu[3].find(" \"" + kWindows + "\" enabled"), std::string::npos) << menu[3];
  EXPECT_EQ(block(first.out, "boxes:"),
            (std::vector<std::string>{"boxes:", box("Information", kStatusesQuestion, 68, "Yes")}))
      << "the save reports nothing";

  // The archive holds its three entries; the working database is gone.
  EXPECT_EQ(entries("House.kqf"),
            (std::vector<std::string>{"groups.grp", "templates.sts", "House.sdb"}));
  EXPECT_TRUE(first.prints("archive House.kqf: 3 entries")) << first.out;
  EXPECT_FALSE(dir.exists("House.sdb"));
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
  const std::string groups = entry_bytes("House.kqf", "groups.grp");
  EXPECT_EQ(group_members(groups),
            (std::vector<std::string>{kWalls + " (5): " + kWall8 + " " + kWall7 + " " + kWall5 +
                                          " " + kWall9 + " " + kWall6,
                                      kWindows + " (2): " + kWindow90 + " " + kWindow92}))
      << groups;
  EXPECT_EQ(entry_bytes("House.kqf", "templates.sts"), house_templates_xml())
      << "a list nobody edited is carried over as it was";
  const std::vector<std::string> saved_rows = {
      "1|1|" + kWall8 + "|1|0|~|~|~",
      "1|1|" + kWall7 + "|0|0|2026.01.01|~|2027.01.01",
      "1|1|" + kWall5 + "|0|0|2026.01.10|2026.03.05|~",
      "1|1|" + kWall9 + "|1|0|~|~|~",
      "1|1|" + kWall6 + "|0|0|2026.02.01|~|~",
      "2|1|" + kWindow90 + "|0|0|~|~|~",
      "2|1|" + kWindow92 + "|0|0|2026.04.01|~|2026.05.20",
  };
  EXPECT_EQ(archive_rows("House.kqf", "House.sdb", kRowsQuery), saved_rows);

  // Session two: a window joins "Окна", which makes the plug-in write the groups from memory.
  const standin_run second =
      run("answer yes\nload House.ifc\n"
          "print boxes\nprint toolbar\nprint objects\n"
          "select #94\nmenu\nprint menu\nmenu click " +
          kWindows + "\nclose\nprint boxes\n");
  ASSERT_EQ(second.exit_code, 0) << second.err;
  EXPECT_EQ(block(second.out, "boxes:"),
            (std::vector<std::string>{"boxes:", box("Information", kStatusesQuestion, 68, "Yes")}));
  EXPECT_TRUE(second.prints("boxes: none")) << "the second save reports nothing either";
  EXPECT_EQ(toolbar_states(second.out), kProjectLoaded);
  EXPECT_EQ(object_sets(second.out), house_status_sets()) << second.out;
  EXPECT_EQ(block(second.out, "menu:").size(), 4u) << second.out;
  EXPECT_EQ(
      group_members(entry_bytes("House.kqf", "groups.grp")),
      (std::vector<std::string>{
          kWalls + " (5): " + kWall8 + " " + kWall7 + " " + kWall5 + " " + kWall9 + " " + kWall6,
          kWindows + " (3): " + kWindow90 + " " + kWindow92 + " 3ML$TiXIXDnxmwVDPWKTVK"}));
  std::vector<std::string> rows = saved_rows;
  rows.push_back("2|1|3ML$TiXIXDnxmwVDPWKTVK|1|0|~|~|~");
  EXPECT_EQ(archive_rows("House.kqf", "House.sdb", kRowsQuery), rows);
  EXPECT_FALSE(dir.exists("House.sdb"));
}

// Opening another model first saves the open one and removes its working database; the new
// model starts without a project of its own.
TEST_F(ProjectRoadTest, OpeningAnotherModelSavesTheOpenOne) {
  make_archive("House.kqf", "House");
  copy_sample("SampleHouse4.ifc");
  const standin_run r =
      run("answer no\nload House.ifc\nselect #8\nmenu\nmenu click " + kWalls +
          "\nload SampleHouse4.ifc\nprint boxes\nprint toolbar\nprint folder .\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(block(r.out, "boxes:"),
            (std::vector<std::string>{"boxes:", box("Information", kStatusesQuestion, 68, "No")}));
  EXPECT_EQ(toolbar_states(r.out), kAllOnButStatuses);
  const std::vector<std::string> folder = block(r.out, "folder .:");
  EXPECT_FALSE(std::any_of(folder.begin(), folder.end(), [](const std::string& line) {
    return line.find(".sdb ") != std::string::npos;
  })) << r.out;
  EXPECT_EQ(group_members(entry_bytes("House.kqf", "groups.grp")).front(),
            kWalls + " (4): " + kWall8 + " " + kWall7 + " " + kWall5 + " " + kWall6);
  EXPECT_EQ(archive_rows("House.kqf", "House.sdb",
                         "SELECT count(*) FROM statuses WHERE guid = '" + kWall8 + "'"),
            std::vector<std::string>{"1"});
}

// The archive is an ordinary ZIP: other tools list and test it, read its database and parse its
// group and template files.
TEST_F(ProjectRoadTest, OtherToolsReadTheWrittenArchive) {
  for (const char* tool : {"unzip", "sqlite3", "xmllint"})
    if (!have_tool(tool))
      GTEST_SKIP() << tool << " is not installed (scripts/setup.sh installs it)";
  ASSERT_EQ(first_session().exit_code, 0);
  const std::string archive = quoted_shell(dir.native("House.kqf"));

  const shell_result list = shell("unzip -l " + archive);
  ASSERT_EQ(list.status, 0) << list.out;
  static const std::regex listed("^\\s*(\\d+)\\s+\\S+\\s+\\S+\\s+(\\S+)$");
  std::vector<std::string> names;
  std::istringstream in(list.out);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_match(line, m, listed)) names.push_back(m[2].str());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"groups.grp", "templates.sts", "House.sdb"}))
      << list.out;
  const shell_result test = shell("unzip -tq " + archive);
  EXPECT_EQ(test.status, 0) << test.out;

  fs::create_directory(dir.native("out"));
  for (const char* entry : {"groups.grp", "templates.sts", "House.sdb"}) {
    const shell_result extract = shell("unzip -p " + archive + " " + entry + " > " +
                                       quoted_shell(dir.native("out/") + entry));
    ASSERT_EQ(extract.status, 0) << entry << ": " << extract.out;
  }
  const shell_result count =
      shell("sqlite3 " + quoted_shell(dir.native("out/House.sdb")) +
            " 'SELECT count(*) FROM statuses; SELECT count(*) FROM statuses WHERE grp = 1'");
  EXPECT_EQ(count.status, 0) << count.out;
  EXPECT_EQ(count.out, "7\n5\n");
  const shell_result xml = shell("xmllint --noout " + quoted_shell(dir.native("out/groups.grp")) +
                                 " " + quoted_shell(dir.native("out/templates.sts")));
  EXPECT_EQ(xml.status, 0) << xml.out;
  EXPECT_EQ(xml.out, "");
  const shell_result root =
      shell("xmllint --xpath 'string(/root/@type)' " + quoted_shell(dir.native("out/groups.grp")));
  EXPECT_EQ(root.out.substr(0, root.out.find_last_not_of('\n') + 1), "GROUP") << root.out;
}

}  // namespace
}  // namespace kqtest
