// Importing the project archive of another model through the import button: the archive is
// copied beside the open model and loaded as its own; a copy that fails is reported and changes
// nothing.
#include <gtest/gtest.h>

#include "e2e_fixture.h"

namespace kqtest {
namespace {

const std::string kImportQuestion =
    "Import the project of another model? Its groups, templates and statuses are copied to this "
    "model.";

struct import_case {
  const char* name;
  const char* sample;  // the open model
  const char* model;   // its name in the folder
  bool in_model;       // the imported groups' elements are in the model
};

class ProjectImportRoadTest : public RoadFixture,
                              public ::testing::WithParamInterface<import_case> {};

// The archive was written for "House" and lies in another folder; the open model has none.
TEST_P(ProjectImportRoadTest, ImportsTheArchiveOfAnotherModel) {
  const import_case& c = GetParam();
  const std::string model = copy_sample(c.sample, c.model);
  const std::string name = fs::path(model).stem().string();
  make_archive("other/House.kqf", "House");
  const std::string source_before = read_file(dir.native("other/House.kqf"));

  const standin_run r = run("load " + model +
                            "\nprint toolbar\n"
                            "answer yes\nanswer open other/House.kqf\nanswer yes\n"
                            "click Import project\n"
                            "print boxes\nprint dialogs\nprint toolbar\nprint objects\n"
                            "print windows\nclose\nprint boxes\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(toolbar_states(r.out, 0), "Groups on, Templates on, Statuses off, Import project on");
  EXPECT_EQ(block(r.out, "boxes:"),
            (std::vector<std::string>{"boxes:", box("Information", kImportQuestion, 68, "Yes"),
                                      box("Information", kStatusesQuestion, 68, "Yes")}));
  EXPECT_EQ(block(r.out, "dialogs:"),
            (std::vector<std::string>{"dialogs:", "  open dialog \"KQF Files|*.kqf\" in \"" +
                                                      dir.native() + "/\" -> \"" +
                                                      dir.native("other/House.kqf") + "\""}));
  EXPECT_EQ(toolbar_states(r.out, 1), "Groups on, Templates on, Statuses on, Import project off");
  status_sets expected;
  if (c.in_model)
    for (const auto& [guid, status] : kHouseStatuses) expected[guid] = status_set(status);
  EXPECT_EQ(object_sets(r.out), expected) << r.out;
  // The import builds group 0 at once; the grouped elements that the model lacks are reported.
  // (Its first show captions it.)
  const std::string report = c.in_model ? "rm_frm.caption" : "Elements no longer in the model";
  EXPECT_TRUE(r.prints("  Tfrm_rm \"frm_rm\" caption \"" + report + "\", owner main window, " +
                       (c.in_model ? "hidden" : "visible")))
      << r.out;
  EXPECT_TRUE(r.prints("boxes: none")) << "the save reports nothing\n" << r.out;

  EXPECT_EQ(read_file(dir.native("other/House.kqf")), source_before);
  EXPECT_EQ(entries(name + ".kqf"),
            (std::vector<std::string>{"groups.grp", "templates.sts", name + ".sdb"}));
  // Elements that are not in the model leave their groups; their rows stay, marked missing.
  if (c.in_model) {
    EXPECT_EQ(entry_bytes(name + ".kqf", "groups.grp"), house_groups_xml());
  } else {
    EXPECT_EQ(group_members(entry_bytes(name + ".kqf", "groups.grp")),
              (std::vector<std::string>{kWalls + " (0):", kWindows + " (0):"}));
  }
  EXPECT_EQ(archive_rows(name + ".kqf", name + ".sdb",
                         "SELECT count(*), sum(st01_date IS NOT NULL), min(added), max(added) "
                         "FROM statuses"),
            std::vector<std::string>{c.in_model ? "5|4|0|0" : "5|4|-1|-1"});
  EXPECT_FALSE(dir.exists(name + ".sdb"));
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

const import_case kImports[] = {
    {"NextVersionOfTheModel", "House.ifc", "House_v2.ifc", true},
    {"AnotherModel", "SampleHouse4.ifc", "SampleHouse4.ifc", false},
};

INSTANTIATE_TEST_SUITE_P(Imports, ProjectImportRoadTest, ::testing::ValuesIn(kImports),
                         [](const ::testing::TestParamInfo<import_case>& info) {
                           return std::string(info.param.name);
                         });

// The chosen file cannot be copied to the model's archive path: the user is told, and the
// model, its buttons and its folder stay as they were.
TEST(ProjectImportFailureRoadTest, CopyThatFailsIsReportedAndChangesNothing) {
  KQ_SKIP_WITHOUT_SAMPLES();
  const std::pair<const char*, const char*> cases[] = {
      {"a file that is not there", "missing.kqf"},
      {"a folder", "folder.kqf"},
  };
  for (const auto& [what, chosen] : cases) {
    SCOPED_TRACE(what);
    TempDir dir;
    fs::copy_file(kSamples + "/House.ifc", dir.native("House.ifc"));
    fs::create_directory(dir.native("folder.kqf"));
    const standin_run r =
        run_standin(dir, {"--today", kToday},
                    std::string("load House.ifc\nprint toolbar\nprint folder .\n"
                                "answer yes\nanswer open ") +
                        chosen +
                        "\nclick Import project\n"
                        "print boxes\nprint toolbar\nprint objects\nprint folder .\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(block(r.out, "boxes:"),
              (std::vector<std::string>{
                  "boxes:", box("Information", kImportQuestion, 68, "Yes"),
                  box("Error", "Cannot save the file: " + dir.native("House.kqf"), 16, "OK")}));
    EXPECT_EQ(toolbar_states(r.out, 1), toolbar_states(r.out, 0));
    EXPECT_EQ(toolbar_states(r.out, 1), "Groups on, Templates on, Statuses off, Import project on");
    EXPECT_TRUE(object_sets(r.out).empty()) << r.out;
    // The viewer's own output files grow meanwhile; nothing else may change.
    auto model_folder = [&](int nth) {
      std::vector<std::string> lines = block(r.out, "folder .:", nth);
      std::erase_if(lines, [](const std::string& l) { return l.starts_with("  std"); });
      return lines;
    };
    EXPECT_EQ(model_folder(1), model_folder(0)) << r.out;
    EXPECT_EQ(model_folder(1).size(), 4u) << r.out;
  }
}

}  // namespace
}  // namespace kqtest
