// The groups window driven as a user drives it, through the stand-in viewer on House.ifc: a new
// group named by typing, the selection added, rows removed, undo and redo, a group deleted and
// restored, an export, the context menu adding to a group while the window is open, and the
// archive written at the close holding what the window showed. And the report of grouped
// elements that left the model, saved as CSV.
#include <gtest/gtest.h>

#include "e2e_fixture.h"

namespace kqtest {
namespace {

// The GUIDs (column 3) of the grid rows in the nth print of the control, top to bottom.
std::vector<std::string> grid_guids(const std::string& out, const std::string& path, int nth) {
  static const std::regex cells("^  cells (\\d+): [^|]* \\| [^|]* \\| [^|]* \\| (.*)$");
  std::vector<std::string> guids;
  for (const std::string& line : block(out, "control " + path + ":", nth)) {
    std::smatch m;
    if (std::regex_match(line, m, cells) && m[1] != "0") guids.push_back(m[2].str());
  }
  return guids;
}

// The value of a "key: value" line in the nth print of the control.
std::string state_of(const std::string& out, const std::string& path, const std::string& key,
                     int nth = 0) {
  for (const std::string& line : block(out, "control " + path + ":", nth))
    if (line.starts_with("  " + key + ": ")) return line.substr(key.size() + 4);
  return "(none)";
}

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// The width and height a PNG file's header gives; 0 x 0 when it is no PNG.
std::pair<int, int> png_size(const std::string& bytes) {
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
  const auto be32 = [&](size_t at) {
    int v = 0;
    for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  return {be32(16), be32(20)};
}

const std::string kGrid = "frm_gm/frm_1/gm_sg";

TEST_F(RoadFixture, TheGroupsWindowEditsGroupsAsTheUserDoes) {
  copy_sample("House.ifc");
  // Rows are chosen by clicking in the grid: row r lies at y = 19 r + 9.
  const std::string scenario =
      "load House.ifc\n"
      "click Groups\n"
      "window click frm_gm/tb_add\n"
      // The new group's name field holds its default name: nine keys take it away.
      "window focus frm_gm/frm_1/e_name\n"
      "window key frm_gm/frm_1/e_name End\n"
      "window key frm_gm/frm_1/e_name Backspace\n"
      "window key frm_gm/frm_1/e_name Backspace\n"
      "window key frm_gm/frm_1/e_name Backspace\n"
      "window key frm_gm/frm_1/e_name Backspace\n"
      "window key frm_gm/frm_1/e_name Backspace\n"
      "window key frm_gm/frm_1/e_name Backspace\n"
      "window key frm_gm/frm_1/e_name Backspace\n"
      "window key frm_gm/frm_1/e_name Backspace\n"
      "window key frm_gm/frm_1/e_name Backspace\n"
      "window type frm_gm/frm_1/e_name Walls\n"
      "window click frm_gm/frm_1/sb_exp\n"
      "select #5 #6 #7\n"
      "window click frm_gm/frm_1/sb_add\n"
      "print control " +
      kGrid +
      "\n"  // 0: the three walls
      "window click " +
      kGrid +
      " at 100 47\n"
      "window click " +
      kGrid +
      " shift at 100 66\n"
      "window click frm_gm/frm_1/sb_rmv\n"
      "print control " +
      kGrid +
      "\n"  // 1: one left
      "print control frm_gm/frm_1/l_rec\n"
      "window click frm_gm/tb_undo\n"
      "print control " +
      kGrid +
      "\n"  // 2: three again
      "window click frm_gm/tb_redo\n"
      "print control " +
      kGrid +
      "\n"  // 3: one again
      // Group 0's frame opened, to see its rows follow the addition below.
      "window click frm_gm/frm_0/sb_exp\n"
      "select #8\n"
      "menu\n"
      "menu click WALLS\n"
      "print control " +
      kGrid +
      "\n"  // 4: the context menu's addition
      "print control frm_gm/frm_0/l_rec\n"
      "answer save groups-out.grp\n"
      "window click frm_gm/tb_exp\n"
      "window click frm_gm/frm_1/sb_del\n"
      "print windows\n"
      "window click frm_gm/tb_undo\n"
      "print control " +
      kGrid +
      "\n"  // 5: restored, expanded
      "print control frm_gm/frm_1\n"
      "picture frm_gm groups.png\n"
      "close\n"
      "print boxes\n";
  const standin_run r = run(scenario);
  ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
  // Every input reached its control (an ignored one prints "window <action> <path>: ...").
  EXPECT_EQ(r.out.find("\nwindow "), std::string::npos) << r.out;

  const std::vector<std::string> walls = sorted({kWall5, kWall6, kWall7});
  EXPECT_EQ(grid_guids(r.out, kGrid, 0), walls) << r.out;
  // Rows 2 and 3 (by GUID: #5 and #6) went; #7 stays, and is the selected row.
  EXPECT_EQ(grid_guids(r.out, kGrid, 1), std::vector<std::string>{kWall7});
  EXPECT_EQ(state_of(r.out, "frm_gm/frm_1/l_rec", "caption"), "\"1 / 1\"");
  EXPECT_EQ(grid_guids(r.out, kGrid, 2), walls);
  EXPECT_EQ(grid_guids(r.out, kGrid, 3), std::vector<std::string>{kWall7});
  const std::vector<std::string> shown = sorted({kWall7, kWall8});
  EXPECT_EQ(grid_guids(r.out, kGrid, 4), shown);
  // Group 0's frame was refilled too: every object with a GUID but the two grouped ones.
  std::smatch m;
  const std::string zero = state_of(r.out, "frm_gm/frm_0/l_rec", "caption");
  ASSERT_TRUE(std::regex_match(zero, m, std::regex("\"1 / (\\d+)\"")));
  EXPECT_GT(std::stoi(m[1].str()), 100);

  // The deletion took the frame away; its undo brought the group back, expanded.
  const std::vector<std::string> windows = block(r.out, "windows:");
  // The caption names the user's mode after one blank and a dash.
  EXPECT_TRUE(std::any_of(windows.begin(), windows.end(), [](const std::string& l) {
    return l.find("Tfrm_gm \"frm_gm\" caption \"Groups - (administrator)\"") != std::string::npos;
  })) << r.out;
  EXPECT_EQ(
      std::count_if(windows.begin(), windows.end(),
                    [](const std::string& l) { return l.find("Tframe_gm") != std::string::npos; }),
      1);
  EXPECT_EQ(grid_guids(r.out, kGrid, 5), shown);
  EXPECT_TRUE(state_of(r.out, "frm_gm/frm_1", "bounds").ends_with(" 250"));  // expanded

  // The export is a group file an XML parser reads, with the group as the window showed it.
  const std::string exported = read_file(dir.native("groups-out.grp"));
  ASSERT_FALSE(exported.empty());
  if (have_tool("xmllint")) {
    EXPECT_EQ(
        shell("xmllint --noout " + quoted_shell(dir.native("groups-out.grp")) + " 2>&1").status, 0);
  }
  const std::vector<std::string> exported_groups = group_members(exported);
  ASSERT_EQ(exported_groups.size(), 1u);
  EXPECT_EQ(exported_groups[0], "WALLS (2): " + shown[0] + " " + shown[1]);

  // The close wrote the archive: its group file holds the group the window showed last.
  const std::vector<std::string> saved = group_members(entry_bytes("House.kqf", "groups.grp"));
  ASSERT_EQ(saved.size(), 1u) << entry_bytes("House.kqf", "groups.grp");
  EXPECT_EQ(saved[0], "WALLS (2): " + shown[0] + " " + shown[1]);
  EXPECT_EQ(png_size(read_file(dir.native("groups.png"))), std::make_pair(600, 600));
  EXPECT_TRUE(block(r.out, "boxes:").size() <= 1) << r.out;
}

TEST_F(RoadFixture, TheReportListsGroupedElementsThatLeftTheModelAndSavesThem) {
  copy_sample("House.ifc");
  project_t project;
  const std::string gone =
      "        <item guid=\"R1gone0000000000000001\" type=\"IfcWall\" name=\"Old wall\" />\n"
      "        <item guid=\"R2gone0000000000000002\" type=\"IfcDoor\" name=\"Old door\" />\n";
  project.groups.insert(project.groups.find("    </group>"), gone);
  project.rows.clear();
  make_archive("House.kqf", "House", project);

  const standin_run r =
      run("load House.ifc\n"
          "click Groups\n"
          "print control frm_rm/rm_sg\n"
          "picture frm_rm report.png\n"
          "answer save cancel\n"
          "window click frm_rm/b_save\n"
          "print windows\n"
          "answer save removed.csv\n"
          "window click frm_rm/b_save\n"
          "print windows\n"
          "close\n");
  ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
  std::vector<std::string> rows;
  for (const std::string& line : block(r.out, "control frm_rm/rm_sg:"))
    if (line.starts_with("  cells ")) rows.push_back(line);
  EXPECT_EQ(rows,
            (std::vector<std::string>{"  cells 0: GUID | Entity | Name",
                                      "  cells 1: R1gone0000000000000001 | IfcWall | Old wall",
                                      "  cells 2: R2gone0000000000000002 | IfcDoor | Old door"}));
  const auto report_visible = [&](int nth) {
    for (const std::string& line : block(r.out, "windows:", nth))
      if (line.starts_with("  Tfrm_rm ")) return line.ends_with(", visible");
    return false;
  };
  EXPECT_TRUE(report_visible(0));  // cancelled: still open
  EXPECT_FALSE(report_visible(1));
  EXPECT_EQ(read_file(dir.native("removed.csv")),
            "R1gone0000000000000001 ; IfcWall ; Old wall\n"
            "R2gone0000000000000002 ; IfcDoor ; Old door\n");
  EXPECT_EQ(png_size(read_file(dir.native("report.png"))), std::make_pair(500, 400));
}

}  // namespace
}  // namespace kqtest
