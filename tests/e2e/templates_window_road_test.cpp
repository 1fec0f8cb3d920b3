// The templates window on House.ifc, driven through the viewer as a user drives it: a new
// template built with statuses, colours chosen in the colour dialog, a gradient, a renamed and a
// moved status, undo and redo; the picture of the window; the archive written at the close and
// read back by a second session.
#include <gtest/gtest.h>

#include "e2e_fixture.h"

namespace kqtest {
namespace {

// The grid of a frame 600 pixels wide: columns of 59, 417 and 119 pixels after the grid lines,
// rows 18 high plus one line. The middle of the name and colour cells of row r.
std::string name_cell(int r) {
  return "at 200 " + std::to_string(19 * r + 9);
}
std::string colour_cell(int r) {
  return "at 530 " + std::to_string(19 * r + 9);
}

TEST_F(RoadFixture, TemplatesWindowBuildsATemplateThatTheNextSessionReadsBack) {
  copy_sample("House.ifc");
  make_archive("House.kqf", "House");
  const std::string frame = "frm_tm/frm_1";
  const std::string grid = frame + "/tm_sg";
  const std::vector<std::string> lines = {
      "answer no",
      "load House.ifc",
      "click Templates",
      "window click frm_tm/tb_add",
      "window click " + frame + "/sb_exp",
      "window click " + frame + "/sb_fnd",
      "window click " + frame + "/sb_fnd",
      "window click " + frame + "/sb_fnd",
      // Red for the first status and blue for the last, then the gradient between them.
      "modal answer ok 0x0000FF",
      "window click " + grid + " " + colour_cell(1),
      "modal answer ok 0xFF0000",
      "window click " + grid + " " + colour_cell(3),
      "window click " + frame + "/sb_grad",
      // The middle status renamed in the grid; leaving the cell commits the name.
      "window click " + grid + " " + name_cell(2),
      "window type " + grid + " Middle",
      "window click " + grid + " " + name_cell(1),
      // The first status moved down, the move undone and redone.
      "window click " + frame + "/sb_down",
      "window click frm_tm/tb_undo",
      "window click frm_tm/tb_redo",
      "print control " + grid,
      "picture frm_tm templates.png",
      "window close frm_tm",
      "close",
  };
  std::string scenario;
  for (const std::string& line : lines) scenario += line + "\n";
  const standin_run first = run(scenario, {"--seed", "7"});
  ASSERT_EQ(first.exit_code, 0) << first.err << first.out;
  EXPECT_EQ(first.out.find("winsys:"), std::string::npos) << first.out;
  EXPECT_TRUE(dir.exists("templates.png"));

  // The archive holds the new template after the old one: Middle (the gradient's middle colour)
  // moved to the top, then the red and the blue status.
  const std::string templates = entry_bytes("House.kqf", "templates.sts");
  const std::string expected =
      "    <group id=\"2\" name=\"New template\" count=\"3\">\n"
      "        <status id=\"1\" name=\"Middle\" color=\"" +
      std::to_string(0x7F0080) +
      "\" />\n"
      "        <status id=\"2\" name=\"New status\" color=\"255\" />\n"
      "        <status id=\"3\" name=\"New status\" color=\"" +
      std::to_string(0xFF0000) +
      "\" />\n"
      "    </group>\n";
  EXPECT_NE(templates.find(expected), std::string::npos) << templates;

  // A second session shows the template as it was saved.
  const standin_run second = run("answer no\nload House.ifc\nclick Templates\nwindow click " +
                                 frame + "/sb_exp\n" + "print control " + grid + "\nclose\n");
  ASSERT_EQ(second.exit_code, 0) << second.err << second.out;
  EXPECT_TRUE(second.prints("  cells 1: 1 | Middle | " + std::to_string(0x7F0080))) << second.out;
  EXPECT_TRUE(second.prints("  cells 2: 2 | New status | 255")) << second.out;
  EXPECT_TRUE(second.prints("  cells 3: 3 | New status | " + std::to_string(0xFF0000)))
      << second.out;
}

// A template made in the templates window colours the status manager's header: the new
// template chosen for a group whose rows have no dates yet.
TEST_F(RoadFixture, StatusManagerDrawsTheHeaderInTheNewTemplatesColours) {
  copy_sample("House.ifc");
  project_t project;
  project.rows.clear();  // no database yet: the status manager makes it, its rows undated
  make_archive("House.kqf", "House", project);
  const std::string frame = "frm_tm/frm_1";
  const std::string grid = frame + "/tm_sg";
  const std::vector<std::string> lines = {
      "answer no",
      "load House.ifc",
      "click Templates",
      "window click frm_tm/tb_add",
      "window click " + frame + "/sb_exp",
      "window click " + frame + "/sb_fnd",
      "window click " + frame + "/sb_fnd",
      "window click " + frame + "/sb_fnd",
      "modal answer ok 0x0000FF",
      "window click " + grid + " " + colour_cell(1),
      "modal answer ok 0xFF0000",
      "window click " + grid + " " + colour_cell(3),
      "window click " + frame + "/sb_grad",
      "picture frm_tm templates.png",
      "window close frm_tm",
      "click Statuses",
      "window choose frm_sm/cb_grp 0",
      "window choose frm_sm/cb_tpl \"2. New template\"",
      "picture frm_sm statuses.png",
      "print control frm_sm/sm_sg",
      "close",
  };
  std::string scenario;
  for (const std::string& line : lines) scenario += line + "\n";
  const standin_run r = run(scenario);
  ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
  EXPECT_EQ(r.out.find("winsys:"), std::string::npos) << r.out;
  EXPECT_TRUE(dir.exists("templates.png"));
  EXPECT_TRUE(dir.exists("statuses.png"));
  // The header fills each status's columns with its colour: red, the gradient's middle, blue.
  const std::vector<std::string> header = block(r.out, "control frm_sm/sm_sg:");
  for (const int32_t colour : {0x0000FF, 0x7F0080, 0xFF0000}) {
    const std::string brush = " brush " + std::to_string(colour);
    EXPECT_TRUE(std::any_of(
        header.begin(), header.end(),
        [&](const std::string& l) { return l.starts_with("    fill ") && l.ends_with(brush); }))
        << colour << "\n"
        << r.out;
  }
}

// The colour of a new status comes from the process's random numbers, which the viewer's
// --seed fixes: the same seed gives the same colour in another session.
TEST_F(RoadFixture, NewStatusColoursFollowTheViewersSeed) {
  copy_sample("House.ifc");
  const std::string scenario =
      "load House.ifc\nclick Templates\nwindow click frm_tm/tb_add\n"
      "window click frm_tm/frm_0/sb_exp\nwindow click frm_tm/frm_0/sb_fnd\n"
      "print control frm_tm/frm_0/tm_sg\nclose\n";
  const auto colour = [&](const std::string& seed) {
    fs::remove(dir.native("House.kqf"));  // each session starts without the last one's template
    const standin_run r = run(scenario, {"--seed", seed});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    for (const std::string& line : block(r.out, "control frm_tm/frm_0/tm_sg:"))
      if (line.starts_with("  cells 1: 1 | New status | ")) return line.substr(line.rfind(' ') + 1);
    return std::string("(none)");
  };
  const std::string first = colour("1");
  EXPECT_NE(first, "(none)");
  EXPECT_EQ(colour("1"), first);
  EXPECT_NE(colour("2"), first);
}

}  // namespace
}  // namespace kqtest
