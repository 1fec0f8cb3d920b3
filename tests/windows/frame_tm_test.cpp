// The template editor frame in the templates window, driven as a user drives it: adding statuses,
// typing a status name into the grid, the colour dialog, the buttons, and what the grid and the
// colour strip draw.
#include <gtest/gtest.h>

#include "windows/tm_window_fixture.h"

namespace {

using kqtest::Lines;
using kqtest::narrow;
using kqtest::TmWindowFixture;

class FrameTmTest : public TmWindowFixture {
 protected:
  // Frames 0 and 1 are expanded before every test, so their grids can be clicked.
  void SetUp() override {
    TmWindowFixture::SetUp();
    click(frame(0).tm_exp);
    click(frame(1).tm_exp);
    settle();
  }
};

TEST_F(FrameTmTest, AddingStatusesTakesTheRandomColoursUpToTwenty) {
  // Adding a template gives a third frame, frame 2, which starts with no statuses.
  click(tm->tm_add);
  Tframe_tm& f = frame(2);
  click(f.tm_exp);
  settle();
  EXPECT_EQ(narrow(f.l_rec->Caption()), "0 / 0");
  EXPECT_EQ(enabled(f), "110001");

  for (int i = 0; i < 3; ++i) click(f.ti_add);

  EXPECT_EQ(tm->messages, (Lines{"1030(2,0)", "1030(2,1)", "1030(2,2)"}));
  // Each click adds a status named "NEW STATUS" with its own colour. The grid shows these numbered
  // and selects the newest row.
  EXPECT_EQ(statuses(2), (Lines{"NEW STATUS " + std::to_string(0x563412),
                                "NEW STATUS " + std::to_string(0xBC9A78),
                                "NEW STATUS " + std::to_string(0x01F0DE)}));
  EXPECT_EQ(grid_rows(f), (Lines{"1 NEW STATUS " + std::to_string(0x563412),
                                 "2 NEW STATUS " + std::to_string(0xBC9A78),
                                 "3 NEW STATUS " + std::to_string(0x01F0DE)}));
  EXPECT_EQ(f.editor().row(), 3);
  EXPECT_EQ(f.tm_sg->Row(), 3);
  EXPECT_EQ(narrow(f.l_rec->Caption()), "3 / 3");
  EXPECT_EQ(enabled(f), "111101");
  EXPECT_EQ(undo_records(), (Lines{"3:2,0", "6:2,0", "6:2,1", "6:2,2"}));

  // Twenty statuses is the limit. The twenty-first click adds nothing, sends no message and shows
  // one box.
  for (int i = 3; i < 20; ++i) click(f.ti_add);
  settle();
  click(f.ti_add);
  EXPECT_EQ(core.templates[2].statuses.size(), 20u);
  EXPECT_TRUE(tm->messages.empty());
  EXPECT_EQ(box_texts(), (Lines{"<trelvane.info> | <tm_ti.maxreached> | 64"}));
}

TEST_F(FrameTmTest, ATypedStatusNameStaysPendingUntilTheCellIsLeft) {
  Tframe_tm& f = frame(0);
  // This is column 1 of row 2, the name cell of the status "Started".
  click_cell(f, 1, 2);
  EXPECT_EQ(f.tm_sg->Row(), 2);
  EXPECT_NE(f.tm_sg->Options & ui::goEditing, 0u);
  type(f, u"Begun");
  // While the cell is still being edited, the core keeps the old name and no message is sent.
  EXPECT_EQ(statuses(0)[1], "Started " + std::to_string(0x00FF00));
  EXPECT_FALSE(f.editor().name_committed());
  EXPECT_TRUE(tm->messages.empty());

  // Leaving the cell commits the name. One message is sent, and the undo record keeps "Started".
  click_cell(f, 1, 3);
  EXPECT_EQ(tm->messages, (Lines{"1029(0,1)"}));
  EXPECT_EQ(tm->history().undo_stack().back().snapshot.statuses[1].name, u"Started");
  EXPECT_EQ(statuses(0)[1], "Begun " + std::to_string(0x00FF00));
  EXPECT_EQ(narrow(f.l_rec->Caption()), "3 / 3");

  // One undo step gives the whole old name back.
  click(tm->tm_undo);
  EXPECT_EQ(statuses(0)[1], "Started " + std::to_string(0x00FF00));
  EXPECT_EQ(narrow(f.tm_sg->Cells(1, 2)), "Started");
}

TEST_F(FrameTmTest, APendingNameIsCommittedOnceWhenTheWindowClosesButNotByADeletion) {
  click_cell(frame(0), 1, 1);
  type(frame(0), u"Draft");
  // Closing the window commits the pending "Draft" exactly once, with one message and one undo
  // record.
  ASSERT_EQ(winsys::CloseBox(tm->Handle()), winsys::input_status::ok);
  EXPECT_FALSE(tm->Visible());
  EXPECT_EQ(closes(), 1);
  EXPECT_EQ(tm->messages, (Lines{"1029(0,0)"}));
  EXPECT_EQ(statuses(0)[0], "Draft 255");
  EXPECT_EQ(undo_records(), (Lines{"5:0,0"}));

  tm->Show();
  settle();
  click_cell(frame(1), 1, 1);
  type(frame(1), u"Lost");
  // Deleting the template does not commit the pending "Lost". The deletion record keeps the stored
  // name "Open".
  winsys::Click(frame(1).sb_del->Handle());
  EXPECT_EQ(tm->messages, (Lines{"1025(1,1)"}));
  EXPECT_EQ(tm->history().undo_stack().back().snapshot.statuses[0].name, u"Open");
  EXPECT_EQ(core.template_count(), 1);
}

TEST_F(FrameTmTest, TheColourDialogStartsFromTheCellAndOkReportsBeforeRecolouring) {
  Tframe_tm& f = frame(1);
  // Sets the colour the dialog will return. Clicking a column-2 cell then opens the dialog.
  answer_color(0x00AA00);
  click_cell(f, 2, 1);
  EXPECT_EQ(f.ti_cd->Color, 0x00AA00);
  EXPECT_EQ(tm->messages, (Lines{"1029(1,0)"}));
  // The record keeps the old colour, which shows the step was recorded before the colour changed.
  EXPECT_EQ(tm->history().undo_stack().back().snapshot.statuses[0].color, 0x123456);
  EXPECT_EQ(statuses(1)[0], "Open " + std::to_string(0x00AA00));
  EXPECT_EQ(narrow(f.tm_sg->Cells(2, 1)), std::to_string(0x00AA00));

  // After a cancelled dialog the status keeps its colour and no further message is sent.
  cancel_color();
  click_cell(f, 2, 2);
  EXPECT_EQ(f.ti_cd->Color, 0xABCDEF);  // offered the cell's colour
  EXPECT_EQ(tm->messages.size(), 1u);
  EXPECT_EQ(statuses(1)[1], "Closed " + std::to_string(0xABCDEF));
}

TEST_F(FrameTmTest, ButtonsReportTheirStepsAndSelectTheMovedRow) {
  Tframe_tm& f = frame(0);
  // Clicking column 0 of row 2 selects row 2. Moving down then makes it row 3, and moving up twice
  // makes it row 1.
  click_cell(f, 0, 2);
  click(f.ti_down);
  EXPECT_EQ(f.editor().row(), 3);
  click(f.ti_up);
  click(f.ti_up);
  EXPECT_EQ(f.editor().row(), 1);
  EXPECT_EQ(enabled(f), "111011");
  click(f.ti_grad);
  click(f.ti_rmv);
  EXPECT_EQ(tm->messages, (Lines{"1032(0,2)", "1031(0,1)", "1031(0,0)", "1029(0,0)", "1029(0,1)",
                                 "1029(0,2)", "1028(0,0)"}));
  // The gradient ran from Started (green) to Done (blue).
  EXPECT_EQ(statuses(0), (Lines{"Planned " + std::to_string(0x7F8000), "Done 16711680"}));

  // Emptied: nothing left to remove or move, and no removal can be reported.
  click(f.ti_rmv);
  // Removing from an empty template sends nothing and leaves no row selected.
  click(f.ti_rmv);
  EXPECT_TRUE(core.templates[0].statuses.empty());
  EXPECT_EQ(f.editor().row(), 0);
  EXPECT_EQ(narrow(f.l_rec->Caption()), "0 / 0");
  EXPECT_EQ(enabled(f), "110001");
  EXPECT_EQ(f.tm_sg->RowCount(), 1);
}

TEST_F(FrameTmTest, TheColourStripPaintsTheStatusesRightToLeft) {
  Tframe_tm& f = frame(0);
  // The strip is first filled with this background colour.
  fake.gui_colors[2] = 0x333333;
  f.apply_colors();
  ASSERT_EQ(f.pb_clr->Width(), 100);
  ASSERT_EQ(f.pb_clr->Height(), 16);
  f.pb_clr->PaintNow();
  Lines ops;
  for (const ui::canvas_op& op : f.pb_clr->Canvas().Ops()) {
    ASSERT_EQ(op.kind, ui::canvas_op_kind::rectangle);
    EXPECT_EQ(op.pen.Color, op.brush.Color);
    ops.push_back(std::to_string(op.rect.left) + "," + std::to_string(op.rect.top) + "," +
                  std::to_string(op.rect.right) + "," + std::to_string(op.rect.bottom) + " " +
                  std::to_string(op.brush.Color));
  }
  // The statuses are painted right to left in equal thirds of the width from 1 to 100, each 33
  // wide: the last status takes 67 to 100 and the first takes 1 to 34.
  EXPECT_EQ(ops, (Lines{"0,0,100,16 " + std::to_string(0x333333), "67,0,100,16 16711680",
                        "34,0,67,16 65280", "1,0,34,16 255"}));
}

TEST_F(FrameTmTest, GridCellsDrawTitlesNumbersAndColours) {
  Tframe_tm& f = frame(1);
  fake.texts["tm_sg.col_1"] = u"Name";
  f.tm_sg->PaintNow();
  bool title = false;
  size_t number_at = 0;
  size_t colour_at = 0;
  const std::vector<ui::canvas_op>& ops = f.tm_sg->Canvas().Ops();
  for (size_t i = 0; i < ops.size(); ++i) {
    const ui::canvas_op& op = ops[i];
    if (op.kind == ui::canvas_op_kind::text && op.text == u"Name") {
      title = true;
      EXPECT_EQ(op.align, ui::TTextAlign::center);
      EXPECT_NE(op.font.Style & ui::fsBold, 0u);
    }
    if (op.kind == ui::canvas_op_kind::text && op.text == platform::int_to_text(0xABCDEF))
      number_at = i;
    if (op.kind == ui::canvas_op_kind::fill_rect && op.brush.Color == 0xABCDEF) colour_at = i;
  }
  // The colour cell is filled with its colour over the number the grid drew.
  EXPECT_GT(colour_at, number_at);
  EXPECT_TRUE(title);
}

TEST_F(FrameTmTest, UserModeLeavesOnlyTheTemplateNameEditable) {
  tm->Hide();
  core.admin_mode = 0;
  tm->free_frames();
  tm->Show();
  Tframe_tm& f = frame(0);
  click(f.tm_exp);
  settle();
  EXPECT_FALSE(tm->tm_add->Enabled());
  // In user mode all six frame controls are disabled.
  EXPECT_EQ(enabled(f), "000000");
  click_cell(f, 1, 2);
  EXPECT_EQ(f.tm_sg->Options & ui::goEditing, 0u);
  // Typing into the grid, leaving the cell and answering the colour dialog must leave the status
  // unchanged, because editing is off.
  type(f, u"zz");
  click_cell(f, 1, 3);
  answer_color(0x00AA00);
  click_cell(f, 2, 2);
  EXPECT_EQ(statuses(0)[1], "Started " + std::to_string(0x00FF00));
  // Only the template name field still accepts text. One name message is sent.
  ASSERT_EQ(winsys::TypeText(f.e_name->Handle(), u"x"), winsys::input_status::ok);
  EXPECT_EQ(narrow(core.templates[0].name), "BUILDX");
  EXPECT_EQ(tm->messages, (Lines{"1026(0,0)"}));
  core.admin_mode = 1;
}

}  // namespace
