// End-to-end tests of the viewer's model commands: the built quillex-standin opens IFC models
// (the shared samples and small models written here), sets the user's selection, opens the
// context menu and prints objects, archives and files, with the built plug-in loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "demo_project.h"
#include "standin_process.h"
#include "support/ifc_samples.h"
#include "zip_container.h"

namespace kqtest {
namespace {

namespace fs = std::filesystem;

// Copies a sample into the test's folder, so that whatever the plug-in writes beside the model
// lands there.
std::string copy_sample(const TempDir& dir, const std::string& sample) {
  const std::string name = fs::path(sample).filename().string();
  fs::copy_file(kSamples + "/" + sample, dir.native(name));
  return name;
}

std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(prefix)) lines.push_back(line);
  return lines;
}

// The lines of `text` from the line `first` on, up to (not including) the next line that does
// not start with two blanks.
std::vector<std::string> block(const std::string& text, const std::string& first) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (inside && !line.starts_with("  ")) break;
    if (line == first) inside = true;
    if (inside) lines.push_back(line);
  }
  return lines;
}

// A small model of three products: a wall with a Cyrillic name, a slab without a name and a
// door; the owner history and the property set are no products.
const std::string kModel =
    "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
    "FILE_NAME('model.ifc','2024-01-01T00:00:00',(''),(''),'','','');\n"
    "FILE_SCHEMA(('IFC2X3'));\nENDSEC;\nDATA;\n"
    "#1=IFCOWNERHISTORY(#2,#3,$,.ADDED.,$,$,$,1454504353);\n"
    "#10=IFCWALL('2O2Fr$t4X7Zf8NOew3FLOH',#1,'\\X2\\042104420435043D0430\\X0\\ 1',$,$,$,$,$);\n"
    "#11=IFCPROPERTYSET('4Pset00000000000000000',#1,'Pset_WallCommon',$,());\n"
    "#12=IFCSLAB('1Slab00000000000000000',#1,$,$,$,$,$,$,.FLOOR.);\n"
    "#13=IFCDOOR('3Door00000000000000000',#1,'Door ''D1''',$,$,$,$,$,$,$);\n"
    "ENDSEC;\nEND-ISO-10303-21;\n";

using sample_case = ifc_sample;

class SampleModelTest : public ::testing::TestWithParam<sample_case> {};

TEST_P(SampleModelTest, LoadsWithEveryProductAsAnObject) {
  KQ_SKIP_WITHOUT_SAMPLES();
  const sample_case& c = GetParam();
  TempDir dir;
  const std::string name = copy_sample(dir, c.file);
  const standin_run run = run_standin(dir, {"--trace"}, "load " + name + "\nprint model\n");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string count = std::to_string(c.objects);
  EXPECT_TRUE(run.prints("loaded " + name + ": " + count + " objects")) << run.out;
  const std::vector<std::string> model = lines_starting(run.out, "model: ");
  ASSERT_EQ(model.size(), 1u) << run.out;
  EXPECT_TRUE(model[0].starts_with("model: " + name + ", " + count + " objects, 0 selected"))
      << model[0];
  // The plug-in hears of the model after the viewer has read it.
  EXPECT_NE(run.err.find("> on_model_load_v2()"), std::string::npos) << run.err;
}

const auto& kSampleCases = kIfcSamples;

INSTANTIATE_TEST_SUITE_P(Samples, SampleModelTest, ::testing::ValuesIn(kSampleCases),
                         [](const ::testing::TestParamInfo<sample_case>& info) {
                           std::string name = fs::path(info.param.file).stem().string();
                           std::replace_if(
                               name.begin(), name.end(),
                               [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
                               '_');
                           return name;
                         });

// A sample added to the folder without a case here would go untested.
TEST(SampleModelListTest, EverySampleFileHasACase) {
  KQ_SKIP_WITHOUT_SAMPLES();
  for (const std::string folder : {"", "escapes/"}) {
    for (const fs::directory_entry& entry : fs::directory_iterator(kSamples + "/" + folder)) {
      if (entry.path().extension() != ".ifc") continue;
      const std::string file = folder + entry.path().filename().string();
      EXPECT_TRUE(std::any_of(std::begin(kSampleCases), std::end(kSampleCases),
                              [&](const sample_case& c) { return file == c.file; }))
          << file;
    }
  }
}

TEST(HouseModelTest, CyrillicNamesPrintInUtf8) {
  KQ_SKIP_WITHOUT_SAMPLES();
  TempDir dir;
  const std::string name = copy_sample(dir, "House.ifc");
  const standin_run run = run_standin(dir, {}, "load " + name + "\nprint objects\n");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::vector<std::string> objects = block(run.out, "objects: 201");
  ASSERT_EQ(objects.size(), 202u) << run.out;
  EXPECT_EQ(objects[5],
            "  #5 id 5 \"2ScB0b_Z1FQRFCzNdZeouf\" IfcWallStandardCase "
            "\"\u0421\u0442\u0435\u043d\u0430: 400\u043c\u043c\" colour default");
  EXPECT_EQ(objects[2],
            "  #2 id 2 \"1bZ4JAGS57BRc29tuQeGlP\" IfcBuildingStorey "
            "\"\u0423\u0440\u043e\u0432\u0435\u043d\u044c 1\" colour default");
  // 54 of its names are Cyrillic: every one is whole UTF-8 (two bytes, lead D0 or D1).
  const std::regex cyrillic("\xD0[\x80-\xBF]|\xD1[\x80-\xBF]");
  EXPECT_EQ(
      std::count_if(objects.begin(), objects.end(),
                    [&](const std::string& line) { return std::regex_search(line, cyrillic); }),
      54);
}

class ModelScenarioTest : public ::testing::Test {
 protected:
  void SetUp() override { dir.write("model.ifc", kModel); }
  TempDir dir;
};

TEST_F(ModelScenarioTest, PrintsObjectsAndTheUsersSelection) {
  const standin_run run = run_standin(dir, {"--trace"},
                                      "print model\n"
                                      "load model.ifc\n"
                                      "print objects\n"
                                      "select #3 1Slab00000000000000000\n"
                                      "print selection\n"
                                      "print object 2O2Fr$t4X7Zf8NOew3FLOH\n"
                                      "select none\n"
                                      "print selection\n"
                                      "print model\n");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string wall =
      "#1 id 1 \"2O2Fr$t4X7Zf8NOew3FLOH\" IfcWall \"\u0421\u0442\u0435\u043d\u0430 1\" colour "
      "default";
  const std::string slab = "#2 id 2 \"1Slab00000000000000000\" IfcSlab \"\" colour default";
  const std::string door =
      "#3 id 3 \"3Door00000000000000000\" IfcDoor \"Door 'D1'\" colour default";
  const std::vector<std::string> expected = {
      "model: none, 0 objects, 0 selected, 0 redraws",
      "loaded model.ifc: 3 objects",
      "objects: 3",
      "  " + wall,
      "  " + slab,
      "  " + door,
      "selection: 2",
      "  " + door,
      "  " + slab,
      "object:",
      "  " + wall,
      "selection: none",
  };
  std::vector<std::string> lines = run.out_lines();
  lines.erase(lines.begin(), std::find(lines.begin(), lines.end(), expected.front()));
  ASSERT_GE(lines.size(), expected.size() + 1) << run.out;
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected.size()), expected);
  EXPECT_TRUE(lines[expected.size()].starts_with("model: model.ifc, 3 objects, 0 selected"))
      << lines[expected.size()];
}

// Only a change the user makes reaches the plug-in's selection callback, once per change.
TEST_F(ModelScenarioTest, EachUserSelectionChangeRunsTheSelectionCallbackOnce) {
  const standin_run run = run_standin(dir, {"--trace"},
                                      "load model.ifc\n"
                                      "select none\n"      // no change
                                      "select #1 #2\n"     // change
                                      "select #1 #2 #1\n"  // the same selection
                                      "select #2 #1\n"     // the same objects, another order
                                      "select none\n"      // change
                                      "close\n"
                                      "select #1\n");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("test.scenario:8: the main window is closed"), std::string::npos)
      << run.err;
  EXPECT_EQ(lines_starting(run.err, "> "),
            (std::vector<std::string>{
                "> dlopen(\"" + kPlugins + "/ketvar.so\")", "> get_api_verion(5.47)",
                "> get_plugin_info()", "> on_plugin_load(host, 0, main window)",
                "> on_model_load_v2()", "> selection change", "> selection change",
                "> selection change", "> main form close", "> on_plugin_unload()", "> dlclose"}));
}

// The plug-in adds nothing to the context menu while the model has no user group; the menu is
// then open and empty, and stays so until the next opening.
TEST_F(ModelScenarioTest, ContextMenuIsBuiltByThePlugInAtEveryOpening) {
  const standin_run run = run_standin(dir, {"--trace"},
                                      "load model.ifc\n"
                                      "print menu\n"
                                      "menu\n"
                                      "print menu\n"
                                      "menu\n"
                                      "menu click Nothing\n");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(run.prints("menu: none")) << run.out;
  EXPECT_TRUE(run.prints("menu: empty")) << run.out;
  EXPECT_NE(run.err.find("test.scenario:6: there is no entry \"Nothing\" in the context menu"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(lines_starting(run.err, "> context menu").size(), 2u) << run.err;
}

TEST_F(ModelScenarioTest, ModelOptionLoadsBeforeTheScenario) {
  const standin_run run =
      run_standin(dir, {"--model", dir.native("model.ifc")}, "print model\nprint selection\n");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::vector<std::string> lines = run.out_lines();
  auto loaded = std::find(lines.begin(), lines.end(), "loaded model.ifc: 3 objects");
  ASSERT_NE(loaded, lines.end()) << run.out;
  ASSERT_NE(loaded + 1, lines.end());
  EXPECT_TRUE(loaded[1].starts_with("model: model.ifc, 3 objects")) << run.out;
}

// A model the reader refuses fails the command with the reader's error; the viewer does not
// crash, and closes and unloads as always.
TEST_F(ModelScenarioTest, AMalformedModelFailsWithTheReadersError) {
  dir.write("broken.ifc", "ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\n#1=IFCWALL('open;\n");
  for (const bool by_option : {false, true}) {
    SCOPED_TRACE(by_option ? "--model" : "load");
    const standin_run run =
        by_option ? run_standin(dir, {"--trace", "--model", dir.native("broken.ifc")},
                                "echo scenario runs\n")
                  : run_standin(dir, {"--trace"}, "load broken.ifc\necho scenario runs\n");
    EXPECT_EQ(run.exit_code, 1);
    const std::string prefix = by_option ? "quillex-standin: " : "test.scenario:1: ";
    EXPECT_NE(run.err.find(prefix + "cannot load " + dir.native("broken.ifc") + ": line "),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(run.prints("scenario runs")) << run.out;
    EXPECT_EQ(run.err.find("> on_model_load_v2()"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("> on_plugin_unload()"), std::string::npos) << run.err;
  }
}

TEST_F(ModelScenarioTest, PrintsArchivesFilesAndFolders) {
  standin::zip_container zip;
  ASSERT_TRUE(zip.write(dir.native("model.kqf"), "groups.grp", "<groups/>\n", 10));
  ASSERT_TRUE(zip.write(dir.native("model.kqf"), "model.sdb", "", 0));
  fs::create_directory(dir.native("out"));
  ASSERT_TRUE(zip.extract(dir.native("model.kqf"), "groups.grp", dir.native("out/")));
  dir.write("out/notes.txt", "first\nsecond");
  const standin_run run = run_standin(dir, {},
                                      "print archive model.kqf\n"
                                      "print file out/groups.grp\n"
                                      "print file out/notes.txt\n"
                                      "print folder out\n");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::vector<std::string> expected = {
      "archive model.kqf: 2 entries",
      "  groups.grp 10",
      "  model.sdb 0",
      "file out/groups.grp: 10 bytes",
      "<groups/>",
      "file out/notes.txt: 12 bytes",
      "first",
      "second",
      "folder out:",
      "  groups.grp 10",
      "  notes.txt 12",
  };
  std::vector<std::string> lines = run.out_lines();
  lines.erase(lines.begin(), std::find(lines.begin(), lines.end(), expected.front()));
  ASSERT_GE(lines.size(), expected.size()) << run.out;
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected.size()), expected);
}

// The whole road a user takes: open a model whose project archive holds groups, templates and a
// status database, let the plug-in write the statuses into the model, add a selection to a group
// through the context menu, and close the main window, which writes the archive back.
TEST(ProjectFlowTest, SelectionAddedThroughTheContextMenuIsSavedWithTheProject) {
  TempDir dir;
  put_demo_project(dir);
  if (HasFatalFailure()) return;
  standin::zip_container zip;
  const std::string archive = dir.native("demo_house.kqf");

  const standin_run run = run_standin(dir, {"--trace", "--today", "2026.12.12"},
                                      "answer yes\n"
                                      "load demo_house.ifc\n"
                                      "print object 1Xc1D8E6r9v8xWLp0Qz1a1\n"
                                      "select 2Fl0or0Slab0Ground0001 0W1nd0wKitchen00000001\n"
                                      "menu\n"
                                      "print menu\n"
                                      "menu click Openings\n"
                                      "print menu\n"
                                      "close\n"
                                      "print archive demo_house.kqf\n");
  ASSERT_EQ(run.exit_code, 0) << run.err;

  // The plug-in asked whether to write the statuses, and on the yes wrote them as a property set.
  EXPECT_TRUE(
      run.prints("box \"Information\" \"Write the current statuses into the model's "
                 "element properties?\" flags 68 -> Yes"))
      << run.out;
  const std::vector<std::string> wall = block(run.out, "object:");
  ASSERT_GE(wall.size(), 4u) << run.out;
  EXPECT_TRUE(wall[1].starts_with("  #4 id 4 \"1Xc1D8E6r9v8xWLp0Qz1a1\" IfcWall \"Wall north\""))
      << wall[1];
  EXPECT_TRUE(wall[2].starts_with("    set \"")) << wall[2];
  EXPECT_TRUE(wall[3].starts_with("      \"Construction\" = \"")) << wall[3];

  // The submenu holds the archive's groups in order; the click runs with the entry's id as the
  // clicked button and closes the menu.
  const std::vector<std::string> menu = block(run.out, "menu:");
  ASSERT_EQ(menu.size(), 4u) << run.out;
  EXPECT_TRUE(menu[1].starts_with("  menu ")) << menu[1];
  EXPECT_TRUE(menu[2].starts_with("    button ")) << menu[2];
  EXPECT_NE(menu[2].find(" \"Walls\" enabled, hint \"\""), std::string::npos) << menu[2];
  EXPECT_NE(menu[3].find(" \"Openings\" enabled, hint \"\""), std::string::npos) << menu[3];
  const std::string openings_id = menu[3].substr(11, menu[3].find(' ', 11) - 11);
  EXPECT_NE(
      run.err.find("> click " + openings_id + " \"Openings\"\nclicked_button() -> " + openings_id),
      std::string::npos)
      << run.err;
  EXPECT_TRUE(run.prints("menu: none")) << run.out;
  EXPECT_TRUE(run.prints("archive demo_house.kqf: 3 entries")) << run.out;

  // The closed main window saved the project: the group now holds the two selected objects.
  const int64_t length = zip.file_length(archive, "groups.grp");
  std::string groups(static_cast<size_t>(length), '\0');
  ASSERT_EQ(zip.read(archive, "groups.grp", groups.data(), length), length);
  const size_t openings = groups.find("name=\"Openings\"");
  ASSERT_NE(openings, std::string::npos) << groups;
  for (const char* guid : {"2Fl0or0Slab0Ground0001", "0W1nd0wKitchen00000001"})
    EXPECT_GT(groups.find(guid), openings) << guid << "\n" << groups;
}

// A command that names what is not there stops the scenario with the reason.
TEST_F(ModelScenarioTest, CommandsOnMissingThingsFailWithTheReason) {
  const std::pair<const char*, const char*> cases[] = {
      {"load missing.ifc\n", "test.scenario:1: cannot load "},
      {"select #1\n", "test.scenario:1: there is no object #1 (the model has 0)"},
      {"load model.ifc\nselect #4\n", "test.scenario:2: there is no object #4 (the model has 3)"},
      {"load model.ifc\nselect 0000\n",
       "test.scenario:2: there is no object with the GUID \"0000\""},
      {"load model.ifc\nprint object #9\n", "test.scenario:2: there is no object #9"},
      {"menu click A\n", "test.scenario:1: no context menu is open"},
      {"print archive none.kqf\n", "test.scenario:1: cannot read the archive none.kqf"},
      {"print archive model.ifc\n", "test.scenario:1: cannot read the archive model.ifc"},
      {"print file none.txt\n", "test.scenario:1: there is no file none.txt"},
      {"print folder nowhere\n", "test.scenario:1: cannot list the folder nowhere"},
      {"close\nload model.ifc\n", "test.scenario:2: the main window is closed"},
      {"close\nmenu\n", "test.scenario:2: the main window is closed"},
  };
  for (const auto& [scenario, message] : cases) {
    SCOPED_TRACE(scenario);
    const standin_run run = run_standin(dir, {}, std::string(scenario) + "echo after\n");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    EXPECT_FALSE(run.prints("after")) << run.out;
  }
}

}  // namespace
}  // namespace kqtest
