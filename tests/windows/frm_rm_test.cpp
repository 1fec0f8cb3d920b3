// The removed-elements report: its rows, its first show and the saved CSV file.
#include "windows/frm_rm.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <string>

#include "kq_core/kq_core.h"
#include "support/fake_host.h"
#include "support/temp_dir.h"

namespace {

using kqtest::narrow;
using Lines = std::vector<std::string>;

class FrmRmTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so fake comes before core, which is made from fake's
  // api, and core comes before rm, which is given a pointer to it.
  FrmRmTest() : core(fake.api()), rm(nullptr, &core) {}

  void SetUp() override {
    // The model folder is the temp directory, which the save dialog is later given as its starting
    // folder.
    core.model_folder = dir.path("");
    core.removed_elements = {{u"R1", u"IfcWall", u"Old wall"}, {u"R2", u"IfcDoor", u"Old door"}};
  }

  // Joins a row's three cells with " ; ", the same layout the saved CSV uses, so grid and file
  // compare alike; row 0 is the header.
  Lines grid() const {
    Lines out;
    for (int r = 0; r < rm.rm_sg->RowCount(); ++r)
      out.push_back(narrow(rm.rm_sg->Cells(0, r)) + " ; " + narrow(rm.rm_sg->Cells(1, r)) + " ; " +
                    narrow(rm.rm_sg->Cells(2, r)));
    return out;
  }

  kqtest::FakeHost fake;
  kqtest::TempDir dir;
  kq_core_t core;
  Tfrm_rm rm;
};

TEST_F(FrmRmTest, EveryShowListsTheCoresRemovedElementsUnderTheTitles) {
  fake.view_rect = {-1001, 10, 0, 0};
  rm.Show();
  EXPECT_EQ(grid(), (Lines{"<rm_sg.col_0> ; <rm_sg.col_1> ; <rm_sg.col_2>",
                           "R1 ; IfcWall ; Old wall", "R2 ; IfcDoor ; Old door"}));
  EXPECT_EQ(rm.Width(), 500);
  EXPECT_EQ(rm.Height(), 400);
  EXPECT_EQ(rm.Left(), -750);
  EXPECT_EQ(rm.Top(), 10);
  EXPECT_EQ(narrow(rm.Caption()), "<rm_frm.caption>");
  EXPECT_EQ(narrow(rm.b_save->Caption()), "<b_save.caption>");
  EXPECT_EQ(narrow(rm.b_close->Caption()), "<b_close.caption>");
  EXPECT_EQ(rm.rm_sg->ColWidths(0), 150);
  EXPECT_EQ(rm.rm_sg->ColWidths(1), 120);
  // The third column takes what the first two leave: the client width minus 150 and 120.
  EXPECT_EQ(rm.rm_sg->ColWidths(2), rm.rm_sg->ClientWidth() - 270);

  // A later load gave a shorter list: the next show lists it alone, in place and size kept.
  rm.b_close->Click();
  EXPECT_FALSE(rm.Visible());
  // Bounds set by hand between shows must survive the next Show, so only the first show sizes and
  // places the window.
  rm.SetBounds(5, 6, 450, 420);
  core.removed_elements = {{u"R9", u"IfcSlab", u"Old slab"}};
  rm.Show();
  EXPECT_EQ(grid(),
            (Lines{"<rm_sg.col_0> ; <rm_sg.col_1> ; <rm_sg.col_2>", "R9 ; IfcSlab ; Old slab"}));
  EXPECT_EQ(rm.Left(), 5);
  EXPECT_EQ(rm.Height(), 420);

  core.removed_elements.clear();
  rm.Hide();
  rm.Show();
  // With an empty list only the header row remains.
  EXPECT_EQ(rm.rm_sg->RowCount(), 1);
}

TEST_F(FrmRmTest, SavingWritesTheListAndClosesTheWindow) {
  // The locale is recorded here and compared after the save, which must leave it as it found it.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  rm.Show();
  const std::u16string path = dir.path("removed.csv");
  // Answers are used one per dialog, in order: the empty one is taken as a cancel, then the real
  // path.
  fake.save_answers = {u"", path};

  // Cancelled: nothing written, the window stays.
  rm.b_save->Click();
  EXPECT_TRUE(rm.Visible());
  EXPECT_FALSE(dir.exists("removed.csv"));
  EXPECT_EQ(
      fake.calls_of({"set_save_dialog_params", "set_save_dialog_default_extension"}),
      (Lines{"set_save_dialog_params(CSV Files|*.csv," + narrow(core.model_folder) + ",removed)",
             "set_save_dialog_default_extension(CSV Files|*.csv)"}));

  rm.b_save->Click();
  EXPECT_FALSE(rm.Visible());
  // The file holds the data rows only, without the header row.
  EXPECT_EQ(dir.read("removed.csv"), "R1 ; IfcWall ; Old wall\nR2 ; IfcDoor ; Old door\n");
  EXPECT_TRUE(fake.boxes.empty());
  EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
}

TEST_F(FrmRmTest, AFileThatCannotBeWrittenIsReportedAndTheWindowStays) {
  rm.Show();
  const std::u16string path = dir.path("no/such/folder/removed.csv");
  fake.save_answers = {path};
  rm.b_save->Click();
  EXPECT_TRUE(rm.Visible());
  ASSERT_EQ(fake.boxes.size(), 1u);
  EXPECT_EQ(narrow(fake.boxes[0].title), "<trelvane.error>");
  EXPECT_EQ(narrow(fake.boxes[0].text), "<trelvane.filecantsave>" + narrow(path));
  EXPECT_EQ(fake.boxes[0].flags, 16u);
  // The failed save does not create the missing folders.
  EXPECT_FALSE(std::filesystem::exists(dir.native("no")));
}

}  // namespace
