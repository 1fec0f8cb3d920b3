// The status manager window on House.ifc, driven through the stand-in viewer as a user would:
// the status manager button, a group of elements with Cyrillic names and a template chosen, the
// name column sorted both ways from the header, a column hidden through the status-column
// picker, the windows with their owners and a picture of the window. What the viewer prints is
// checked against the stored expected output (tests/e2e/expected/status_manager_house.txt).
#include <gtest/gtest.h>

#include "e2e_fixture.h"
#include "ui/picture.h"

namespace kqtest {
namespace {

// Elements of House.ifc with different names: walls of three thicknesses, a column and two
// storeys.
const std::vector<std::array<std::string, 3>> kMixed = {
    {kWall5, "IfcWallStandardCase", kWallName},
    {"0nLp$gy1z1URHrXm8SKOGW", "IfcWallStandardCase",
     "\u0421\u0442\u0435\u043d\u0430: 300\u043c\u043c"},
    {"2MRq5ehsHDMwdXWXD_fJcJ", "IfcWallStandardCase",
     "\u0421\u0442\u0435\u043d\u0430: 100\u043c\u043c"},
    {"1AgoL55gfDHfQHQ0SooxRY", "IfcColumn",
     "\u041a\u043e\u043b\u043e\u043d\u043d\u0430 - \u043f\u0440\u044f\u043c\u043e\u0443\u0433\u043e"
     "\u043b\u044c\u043d\u0430\u044f: 200x200 \u043c\u043c"},
    {"0qX4WUUKH20BFk1BtcwaLU", "IfcBuildingStorey", "\u041a\u0440\u043e\u0432\u043b\u044f"},
    {"33oTHjbMv9ufltiG0nvExY", "IfcBuildingStorey", "\u0423\u0440\u043e\u0432\u0435\u043d\u044c 2"},
};

std::string mixed_groups_xml() {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root type=\"GROUP\" file=\"groups.grp\">\n"
      "    <group id=\"1\" name=\"\u0420\u0430\u0437\u043d\u043e\u0435\" count=\"6\">\n";
  for (const auto& [guid, type, name] : kMixed)
    xml += "        <item guid=\"" + guid + "\" type=\"" + type + "\" name=\"" + name + "\" />\n";
  return xml + "    </group>\n</root>\n";
}

// What the run shows of the status manager: the data grid's record, columns and cells, the
// header grid's cells and widths, the windows (the top-level ones with their owners, and the
// status manager's controls) and the boxes.
std::string observed(const std::string& out) {
  std::istringstream in(out);
  std::string result, block;
  bool keep_controls = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("  ")) {
      block = line;
      keep_controls = false;
      if (line.starts_with("control ") || line == "windows:" || line.starts_with("boxes:") ||
          line.starts_with("picture "))
        result += line + "\n";
      continue;
    }
    if (block.starts_with("control frm_sm/sm_dbg")) {
      if (line.starts_with("  record:") || line.starts_with("  column ") ||
          line.starts_with("  cells "))
        result += line + "\n";
    } else if (block.starts_with("control frm_sm/sm_sg")) {
      if (line.starts_with("  cells ") || line.starts_with("  widths:")) result += line + "\n";
    } else if (block == "windows:") {
      if (!line.starts_with("    ")) {
        keep_controls = line.starts_with("  Tfrm_sm ");
        result += line + "\n";
      } else if (keep_controls) {
        result += line + "\n";
      }
    } else if (block == "boxes:") {
      result += line + "\n";
    }
  }
  return result;
}

class StatusManagerWindowRoadTest : public RoadFixture {
 protected:
  void SetUp() override {
    RoadFixture::SetUp();
    if (IsSkipped()) return;
    copy_sample("House.ifc");
    project_t project;
    project.groups = mixed_groups_xml();
    project.rows.clear();
    make_archive("House.kqf", "House", project);
  }
};

TEST_F(StatusManagerWindowRoadTest, GroupTemplateSortPickerAndPicture) {
  const standin_run r =
      run("load House.ifc\n"
          "click Statuses\n"
          "window choose frm_sm/cb_grp 0\n"
          "window choose frm_sm/cb_tpl 0\n"
          "print control frm_sm/sm_dbg\n"
          "# the name's title: descending, then ascending again\n"
          "window click frm_sm/sm_sg at 50 30\n"
          "print control frm_sm/sm_dbg\n"
          "window click frm_sm/sm_sg at 50 30\n"
          "print control frm_sm/sm_dbg\n"
          "# the picker: the first status's operator column unmarked, then OK\n"
          "modal click frm_st/st_sg at 41 47\n"
          "modal click frm_st/b_ok\n"
          "window click frm_sm/sm_sg at 50 10\n"
          "print control frm_sm/sm_sg\n"
          "print control frm_sm/sm_dbg\n"
          "print windows\n"
          "picture frm_sm sm.png\n"
          "print boxes\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string expected_path =
      std::string(KQ_SOURCE_DIR) + "/tests/e2e/expected/status_manager_house.txt";
  const std::string expected = read_file(expected_path);
  const std::string seen = observed(r.out);
  EXPECT_EQ(seen, expected) << "the run printed:\n" << r.out;

  // The picture: the window's size; the first status's name over its colour (silver), the
  // second's over yellow, right of the first status's three shown columns.
  const auto picture = ui::read_png(dir.path("sm.png"));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->width, 600);
  EXPECT_EQ(picture->height, 600);
  EXPECT_EQ(ui::pixel_color(*picture, 110, 33), 0xC0C0C0);
  EXPECT_EQ(ui::pixel_color(*picture, 390, 33), 0x00FFFF);
}

// Opening another model while the window is shown resets it through its close path: it is hidden,
// and the status manager shows the next model's lists with no group chosen.
TEST_F(StatusManagerWindowRoadTest, AnotherModelResetsTheShownWindow) {
  copy_sample("SmallModelIfc2x3.ifc");
  const standin_run r =
      run("load House.ifc\n"
          "click Statuses\n"
          "window choose frm_sm/cb_grp 0\n"
          "load SmallModelIfc2x3.ifc\n"
          "print windows\n"
          "load House.ifc\n"
          "click Statuses\n"
          "print control frm_sm/cb_grp\n"
          "print control frm_sm/l_rec\n"
          "print windows\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<std::string> first = block(r.out, "windows:", 0);
  EXPECT_NE(std::find(first.begin(), first.end(),
                      "  Tfrm_sm \"frm_sm\" caption \"Status manager\", owner main window, hidden"),
            first.end())
      << r.out;
  const std::vector<std::string> combo = block(r.out, "control frm_sm/cb_grp:", 0);
  EXPECT_NE(std::find(combo.begin(), combo.end(), "  item index: -1"), combo.end()) << r.out;
  const std::vector<std::string> label = block(r.out, "control frm_sm/l_rec:", 0);
  EXPECT_NE(std::find(label.begin(), label.end(), "  caption: \"0 / 0\""), label.end()) << r.out;
  const std::vector<std::string> second = block(r.out, "windows:", 1);
  EXPECT_NE(std::find(second.begin(), second.end(),
                      "    TScrollBox \"sb_main\" caption \"\", hidden, enabled"),
            second.end())
      << r.out;
}

}  // namespace
}  // namespace kqtest
