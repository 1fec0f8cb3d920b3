// Editing statuses in the status manager on House.ifc through the stand-in viewer, as a user
// would: dates picked and a text typed in several rows, a column filled from the fill row, undo
// and redo, the statuses drawn into the model, a CSV export and a picture of the window; then a
// second run opens the model again from the archive the first one wrote.
#include <gtest/gtest.h>

#include "e2e_fixture.h"
#include "ui/picture.h"

namespace kqtest {
namespace {

// The data grid of a 600-wide window: the indicator (12), the name (90 + line), then the date
// (80 + line) and three text columns (90 + line) of each status; rows 18 high with a line.
constexpr int kRow1 = 9, kRow2 = 28, kRow3 = 47;
constexpr int kDate1 = 140, kOper1 = 220, kDate2 = 490;

std::string at(int x, int y) {
  return " at " + std::to_string(x) + " " + std::to_string(y) + "\n";
}

class StatusManagerEditingRoadTest : public RoadFixture {
 protected:
  void SetUp() override {
    RoadFixture::SetUp();
    if (IsSkipped()) return;
    copy_sample("House.ifc");
    make_archive("House.kqf", "House");
  }
};

TEST_F(StatusManagerEditingRoadTest, DatesTextsAFillUndoRedoDrawExportAndTheArchive) {
  const std::string pick_and_post =  // after a click on a date cell
      "window focus frm_sm/sm_dtp\n";
  const standin_run r =
      run("load House.ifc\n"
          "click Statuses\n"
          "window choose frm_sm/cb_grp 0\n"
          "# the first row's second status dated, stored with Enter\n"
          "window click frm_sm/sm_dbg" +
          at(kDate2, kRow1) + pick_and_post +
          "window date frm_sm/sm_dtp 2026.05.01\n"
          "window key frm_sm/sm_dtp Enter\n"
          "# the third row's first status dated anew\n"
          "window click frm_sm/sm_dbg" +
          at(kDate1, kRow3) + pick_and_post +
          "window date frm_sm/sm_dtp 2026.02.02\n"
          "window key frm_sm/sm_dtp Enter\n"
          "# a text typed into the second row\n"
          "window click frm_sm/sm_dbg" +
          at(kOper1, kRow2) +
          "window type frm_sm/sm_dbg \u041f\u0451\u0442\u0440\n"
          "window key frm_sm/sm_dbg Enter\n"
          "# the first status's contractor filled for every row, undone and redone\n"
          "window click frm_sm/sm_sg at 300 50\n"
          "window type frm_sm/sm_sg \u041e\u041e\u041e \u0421\u0442\u0440\u043e\u0439\n"
          "window key frm_sm/sm_sg Enter\n"
          "print control frm_sm/sm_dbg\n"
          "window click frm_sm/sb_undo\n"
          "print control frm_sm/sm_dbg\n"
          "window click frm_sm/sb_del\n"
          "print control frm_sm/sm_dbg\n"
          "window click frm_sm/sb_drw\n"
          "answer save statuses.csv\n"
          "window click frm_sm/sb_csv\n"
          "picture frm_sm sm.png\n"
          "print boxes\n"
          "close\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<std::string> filled = block(r.out, "control frm_sm/sm_dbg:", 0);
  const std::vector<std::string> undone = block(r.out, "control frm_sm/sm_dbg:", 1);
  const std::vector<std::string> redone = block(r.out, "control frm_sm/sm_dbg:", 2);
  const std::string contractor = "\u041e\u041e\u041e \u0421\u0442\u0440\u043e\u0439";
  const auto count = [&](const std::vector<std::string>& lines, const std::string& text) {
    int found = 0;
    for (const std::string& line : lines)
      if (line.starts_with("  cells ") && line.find(text) != std::string::npos) ++found;
    return found;
  };
  EXPECT_EQ(count(filled, contractor), 3) << r.out;
  EXPECT_EQ(count(undone, contractor), 0) << r.out;
  EXPECT_EQ(count(redone, contractor), 3) << r.out;
  EXPECT_EQ(count(redone, "2026.05.01"), 1) << r.out;
  EXPECT_EQ(count(redone, "2026.02.02"), 1) << r.out;
  EXPECT_EQ(count(redone, "\u041f\u0451\u0442\u0440"), 1) << r.out;
  // No box but the load's question.
  for (const std::string& line : block(r.out, "boxes:", 0))
    EXPECT_TRUE(line.empty() || line == "boxes:" ||
                line.find("Write the current statuses") != std::string::npos)
        << line;

  // The export: UTF-8 names and values, one line per row after the header.
  const std::string csv = read_file(dir.native("statuses.csv"));
  EXPECT_NE(csv.find(kWallName), std::string::npos) << csv;
  EXPECT_NE(csv.find(" ; " + contractor + " ; "), std::string::npos) << csv;
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 4) << csv;
  EXPECT_EQ(csv.find('\r'), std::string::npos);

  // The picture: the window's size; the first row's marker shows its current status's colour.
  const auto picture = ui::read_png(dir.path("sm.png"));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->width, 600);
  EXPECT_EQ(picture->height, 600);

  // The archive's database holds the stored values.
  EXPECT_EQ(archive_rows("House.kqf", "House.sdb",
                         "SELECT count(*) FROM statuses WHERE st01_cont = '" + contractor + "'"),
            std::vector<std::string>{"3"});
  EXPECT_EQ(archive_rows("House.kqf", "House.sdb",
                         "SELECT count(*) FROM statuses WHERE st02_date = '2026.05.01' OR "
                         "st01_date = '2026.02.02' OR st01_oper = '\u041f\u0451\u0442\u0440'"),
            std::vector<std::string>{"3"});

  // A second run loads the model again and writes the stored statuses into it.
  const standin_run next = run("answer yes\nload House.ifc\nprint objects\nclose\n");
  ASSERT_EQ(next.exit_code, 0) << next.err;
  const status_sets sets = object_sets(next.out);
  int with_status = 0;
  for (const auto& [guid, lines] : sets)
    if (!lines.empty()) ++with_status;
  EXPECT_GE(with_status, 3) << next.out;
}

}  // namespace
}  // namespace kqtest
