// The status manager button: a model whose archive has no database gets its working database
// from "empty.sdb" in the plug-in data folder named by the registry; without that file the
// button reports and shows nothing.
#include <gtest/gtest.h>

#include "e2e_fixture.h"

namespace kqtest {
namespace {

// Its first show captions the window with the text of "sm_frm.caption".
const std::string kStatusManagerShown =
    "  Tfrm_sm \"frm_sm\" caption \"Status manager\", owner main window, visible";
const std::string kStatusManagerHidden =
    "  Tfrm_sm \"frm_sm\" caption \"sm_frm.caption\", owner main window, hidden";

class StatusManagerButtonRoadTest : public RoadFixture {
 protected:
  void SetUp() override {
    RoadFixture::SetUp();
    if (IsSkipped()) return;
    copy_sample("House.ifc");
  }

  static bool lists(const standin_run& r, const std::string& folder_block, int nth,
                    const std::string& file) {
    const std::vector<std::string> lines = block(r.out, folder_block, nth);
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.starts_with("  " + file + " "); });
  }
};

TEST_F(StatusManagerButtonRoadTest, MakesTheWorkingDatabaseFromEmptySdb) {
  project_t project;
  project.rows.clear();
  make_archive("House.kqf", "House", project);
  const standin_run r =
      run("load House.ifc\nprint folder .\n"
          "click Statuses\nprint boxes\nprint windows\nprint toolbar\nprint folder .\n"
          "close\nprint boxes\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(lists(r, "folder .:", 0, "House.sdb")) << r.out;
  EXPECT_TRUE(lists(r, "folder .:", 1, "House.sdb")) << r.out;
  EXPECT_TRUE(r.prints("boxes: none")) << r.out;
  EXPECT_FALSE(r.prints("boxes:")) << "nothing is reported, not even at the close\n" << r.out;
  EXPECT_TRUE(r.prints(kStatusManagerShown)) << r.out;
  EXPECT_EQ(toolbar_states(r.out), "Groups on, Templates off, Statuses on, Import project off");

  // The close puts the new database into the archive: the tables of empty.sdb.
  EXPECT_EQ(entries("House.kqf"),
            (std::vector<std::string>{"groups.grp", "templates.sts", "House.sdb"}));
  const std::string schema = "SELECT type, name, sql FROM sqlite_master ORDER BY name";
  std::vector<std::string> empty_schema;
  {
    RawDb empty(kEmptySdb);
    empty_schema = empty.rows(schema);
  }
  EXPECT_FALSE(empty_schema.empty());
  EXPECT_EQ(archive_rows("House.kqf", "House.sdb", schema), empty_schema);
  EXPECT_FALSE(dir.exists("House.sdb"));
}

// A registry that names a data folder without "empty.sdb": the error names the missing file,
// whether or not a working database exists already, and the status manager stays closed.
TEST_F(StatusManagerButtonRoadTest, ReportsAMissingEmptySdb) {
  const std::string installed = read_file(kStage + "/registry.txt");
  const size_t equals = installed.find('=');
  ASSERT_NE(equals, std::string::npos) << installed;
  fs::create_directories(dir.native("install/plugins/trelvane"));
  dir.write("registry.txt", installed.substr(0, equals + 1) + dir.native("install/") + "\n");
  const std::string missing = dir.native("install/plugins/trelvane/empty.sdb");

  for (const bool with_database : {false, true}) {
    SCOPED_TRACE(with_database ? "the archive holds a database" : "no database");
    fs::remove(dir.native("House.kqf"));
    project_t project;
    if (!with_database) project.rows.clear();
    make_archive("House.kqf", "House", project);
    // The statuses question comes only with a database.
    const standin_run r = run(std::string(with_database ? "answer no\n" : "") +
                                  "load House.ifc\nprint folder .\nprint boxes\n"
                                  "click Statuses\nprint boxes\nprint windows\nprint toolbar\n",
                              {"--registry", dir.native("registry.txt")});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(lists(r, "folder .:", 0, "House.sdb"), with_database) << r.out;
    EXPECT_EQ(
        block(r.out, "boxes:", with_database ? 1 : 0),
        (std::vector<std::string>{
            "boxes:", box("Error", "The template database does not exist: " + missing, 16, "OK")}))
        << r.out;
    EXPECT_TRUE(r.prints(kStatusManagerHidden)) << r.out;
    EXPECT_EQ(toolbar_states(r.out), "Groups on, Templates on, Statuses on, Import project off");
  }
}

}  // namespace
}  // namespace kqtest
