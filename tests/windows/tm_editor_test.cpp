// The template editor without its widgets: adding, naming, recolouring, removing and moving
// statuses, the gradient, the enable rule and the messages each edit sends, in order.
#include <gtest/gtest.h>

#include <algorithm>

#include "tm_fixture.h"

namespace {

using kqtest::TmFixture;

using TmEditorTest = TmFixture;

// Each case gives the mode, the status count n and the selected grid row, where row 0 means no
// status. The expectations show tm_del, ti_add and ti_grad following the mode alone. ti_rmv needs
// a row, ti_up needs a row above 1 and ti_down a row below n: with n 3 and row 3, up is enabled
// but down is not.
TEST(TmEnableTableTest, FollowsModeCountAndRow) {
  struct row_case {
    bool admin;
    int32_t n;
    int32_t row;
    tm_actions_t expected;  // tm_del, ti_add, ti_rmv, ti_up, ti_down, ti_grad
  };
  const row_case cases[] = {
      {true, 0, 0, {true, true, false, false, false, true}},
      {true, 1, 1, {true, true, true, false, false, true}},
      {true, 3, 1, {true, true, true, false, true, true}},
      {true, 3, 2, {true, true, true, true, true, true}},
      {true, 3, 3, {true, true, true, true, false, true}},
      {false, 3, 2, {false, false, false, false, false, false}},
  };
  // The streamed text names the failing case, since all cases share one assertion.
  for (const row_case& c : cases)
    EXPECT_EQ(tm_enabled_actions(c.admin, c.n, c.row), c.expected)
        << "admin " << c.admin << " n " << c.n << " row " << c.row;
}

// Only plain decimal text with an optional leading minus is read. Anything else gives 0: a lone
// sign, trailing letters, hex, a leading space, or a number beyond 32 bits such as 99999999999.
TEST(TmColorTextTest, ReadsDecimalNumbersOnly) {
  EXPECT_EQ(color_of_text(u"16711680"), 16711680);
  EXPECT_EQ(color_of_text(u"-5"), -5);
  for (const char16_t* bad : {u"", u"-", u"12a", u"0xFF", u" 1", u"99999999999"})
    EXPECT_EQ(color_of_text(bad), 0) << kqtest::narrow(bad);
}

// For width 100 and three colours each block is 100 / 3 = 33 wide. They are laid from the right
// edge with the last colour first: x 67..100, 34..67, 1..34, so the one leftover pixel stays at x
// 0. One colour fills the whole width, and no colours give no blocks.
TEST(TmColorStripTest, BlocksLieRightToLeftWithTheRestAtTheLeft) {
  const std::vector<tm_strip_block_t> expected = {
      {67, 0, 100, 16, 3}, {34, 0, 67, 16, 2}, {1, 0, 34, 16, 1}};
  EXPECT_EQ(tm_color_strip(100, 16, {1, 2, 3}), expected);
  EXPECT_TRUE(tm_color_strip(100, 16, {}).empty());
  const std::vector<tm_strip_block_t> one = {{0, 0, 100, 16, 7}};
  EXPECT_EQ(tm_color_strip(100, 16, {7}), one);
}

// The inner width is the given one less 4, and each share is truncated: 300 gives 296, so 29, 207
// and 59; 104 gives exactly 10, 70 and 20.
TEST(TmColumnWidthsTest, TenSeventyTwentyPercentOfTheInnerWidth) {
  EXPECT_EQ(tm_column_widths(300), (std::array<int, 3>{29, 207, 59}));
  EXPECT_EQ(tm_column_widths(104), (std::array<int, 3>{10, 70, 20}));
}

TEST_F(TmEditorTest, AddingStatusesUsesTheRandomColoursUpToTwenty) {
  // One template with no statuses: the grid sits on row 0 with "0 / 0", and there is nothing to
  // remove.
  set_templates({{}});
  EXPECT_EQ(ed().row(), 0);
  EXPECT_EQ(ed().rec_text(), u"0 / 0");
  EXPECT_FALSE(ed().actions().ti_rmv);

  // Each expected colour is the low bytes of three successive fixture random numbers, the first in
  // the lowest byte: 0x112, 0x234 and 0x356 give 0x563412. The report's lparam is the new status's
  // index.
  for (int i = 0; i < 3; ++i) ed().add_status();

  EXPECT_EQ(colors(), (std::vector<int32_t>{0x563412, 0xBC9A78, 0x01F0DE}));
  EXPECT_EQ(names(), (std::vector<std::u16string>(3, u"NEW STATUS")));
  EXPECT_EQ(sent(), (std::vector<std::string>{"1030 0 0", "1030 0 1", "1030 0 2"}));
  // Each message follows the addition it reports.
  EXPECT_EQ(messages[1].at_send.statuses.size(), 2u);
  // The grid keeps a heading row, so three statuses make four rows. cell takes the column, then
  // the row: column 0 holds the number, 1 the name and 2 the colour as decimal text.
  ASSERT_EQ(ed().row_count(), 4);
  EXPECT_EQ(ed().cell(0, 3), u"3");
  EXPECT_EQ(ed().cell(1, 3), u"NEW STATUS");
  EXPECT_EQ(ed().cell(2, 1), platform::int_to_text(0x563412));
  // Each addition selects the new last row, which is why ti_down is off below.
  EXPECT_EQ(ed().row(), 3);
  EXPECT_EQ(ed().selected_row(), 3);
  EXPECT_EQ(ed().rec_text(), u"3 / 3");
  EXPECT_EQ(ed().actions(), (tm_actions_t{true, true, true, true, false, true}));
  // One undo record per addition, made from each report.
  EXPECT_EQ(history.undo_stack().size(), 3u);

  for (int i = 3; i < 20; ++i) ed().add_status();
  EXPECT_EQ(core.templates[0].statuses.size(), 20u);
  messages.clear();
  // The twenty-first addition is refused before any report is sent; the user gets only an
  // information box.
  ed().add_status();
  EXPECT_EQ(core.templates[0].statuses.size(), 20u);
  EXPECT_TRUE(messages.empty());
  ASSERT_EQ(fake.boxes.size(), 1u);
  EXPECT_EQ(fake.boxes[0].title, u"<trelvane.info>");
  EXPECT_EQ(fake.boxes[0].text, u"<tm_ti.maxreached>");
  EXPECT_EQ(fake.boxes[0].flags, 64u);
}

TEST_F(TmEditorTest, ATypedNameStaysPendingUntilTheCellIsLeft) {
  set_templates({{1, 2, 3}});
  // A click on the name cell of row 2: the grid moves there, then the editor opens.
  ed().select_cell(1, 2);
  // The editor opens only after select_cell has moved the grid to the cell. While it is open,
  // row-select mode is off.
  ed().mouse_down(true, 1, 2);
  EXPECT_TRUE(ed().editing());
  EXPECT_FALSE(ed().row_select());
  EXPECT_EQ(ed().rec_text(), u"2 / 3");
  // Each keystroke is a key_press followed by the whole text so far. None of them reaches the core
  // or sends a message.
  for (const char16_t* text : {u"D", u"DO", u"DONE"}) {
    ed().key_press();
    ed().edit_text(1, 2, text);
  }
  EXPECT_FALSE(ed().name_committed());
  EXPECT_EQ(names()[1], u"S2");
  EXPECT_TRUE(messages.empty());

  // Leaving the cell commits. The report for status index 1 (grid row 2) goes out while the core
  // still holds S2, so the record it makes can restore the old name; the name changes only
  // afterwards.
  ed().select_cell(1, 3);
  EXPECT_EQ(sent(), (std::vector<std::string>{"1029 0 1"}));
  EXPECT_EQ(messages[0].at_send.statuses[1].name, u"S2");  // sent before the rename
  EXPECT_EQ(names()[1], u"DONE");
  EXPECT_TRUE(ed().name_committed());
  EXPECT_EQ(ed().row(), 3);
  EXPECT_EQ(ed().rec_text(), u"3 / 3");

  // Selecting another cell again commits nothing more.
  ed().select_cell(1, 1);
  EXPECT_EQ(messages.size(), 1u);
}

// Each action gets the same pending edit set up afresh, since set_templates rebuilds the core's
// templates and the editors.
TEST_F(TmEditorTest, EveryActionCommitsAPendingNameFirst) {
  using action_t = void (*)(tm_editor_t&);
  const std::pair<const char*, action_t> actions[] = {
      {"add", [](tm_editor_t& e) { e.add_status(); }},
      {"remove", [](tm_editor_t& e) { e.delete_selected_status(); }},
      {"up", [](tm_editor_t& e) { e.move_selected_up(); }},
      {"down", [](tm_editor_t& e) { e.move_selected_down(); }},
      {"gradient", [](tm_editor_t& e) { e.fill_gradient(); }},
  };
  for (const auto& [name, action] : actions) {
    set_templates({{1, 2, 3}});
    messages.clear();
    ed().select_cell(1, 2);
    ed().mouse_down(true, 1, 2);
    ed().key_press();
    ed().edit_text(1, 2, u"X");
    // The action must first send the rename's report with the old name and close the editor. Only
    // then does it send its own report, whose snapshot already holds X.
    action(ed());
    ASSERT_FALSE(messages.empty()) << name;
    EXPECT_EQ(sent()[0], "1029 0 1") << name;
    EXPECT_EQ(messages[0].at_send.statuses[1].name, u"S2") << name;
    EXPECT_FALSE(ed().editing()) << name;
    EXPECT_TRUE(ed().name_committed()) << name;
    // The action's own change comes after the rename.
    ASSERT_GE(messages.size(), 2u) << name;
    const std::vector<status_t>& later = messages[1].at_send.statuses;
    EXPECT_TRUE(std::any_of(later.begin(), later.end(), [](const status_t& s) {
      return s.name == u"X";
    })) << name;
  }
}

// A pending name is discarded when its template goes. Only the 1025 report is sent, its lparam 1
// matching the true argument. The undo snapshot still holds S1, with expanded set.
TEST_F(TmEditorTest, DeletingTheTemplateCommitsNothing) {
  set_templates({{1, 2}});
  ed().select_cell(1, 1);
  ed().mouse_down(true, 1, 1);
  ed().key_press();
  ed().edit_text(1, 1, u"LOST");
  ed().delete_template(true);
  EXPECT_EQ(sent(), (std::vector<std::string>{"1025 0 1"}));
  EXPECT_EQ(core.template_count(), 0);
  ASSERT_EQ(history.undo_stack().size(), 1u);
  EXPECT_EQ(history.undo_stack()[0].snapshot.statuses[0].name, u"S1");
  EXPECT_TRUE(history.undo_stack()[0].expanded);
}

TEST_F(TmEditorTest, ColourDialogStartsFromTheCellAndReportsBeforeRecolouring) {
  set_templates({{0x123456, 0xFF}});
  // The first answer recolours. The negative second one makes the fixture's dialog return false,
  // which cancels.
  dialog_answers = {0xABCDEF, -1};
  // A left click on the colour column of grid row 1 offers that cell's colour. It then reports
  // status 0 with its old colour before the core changes it.
  ed().mouse_down(true, 2, 1);
  EXPECT_EQ(dialog_offered, (std::vector<int32_t>{0x123456}));
  EXPECT_EQ(sent(), (std::vector<std::string>{"1029 0 0"}));
  EXPECT_EQ(messages[0].at_send.statuses[0].color, 0x123456);
  EXPECT_EQ(colors(), (std::vector<int32_t>{0xABCDEF, 0xFF}));
  EXPECT_EQ(ed().cell(2, 1), platform::int_to_text(0xABCDEF));

  // Cancel sends nothing and changes nothing.
  ed().mouse_down(true, 2, 2);
  EXPECT_EQ(dialog_offered.back(), 0xFF);
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_EQ(colors(), (std::vector<int32_t>{0xABCDEF, 0xFF}));

  // Right clicks, the number column and user mode open nothing.
  ed().mouse_down(false, 2, 1);
  ed().mouse_down(true, 0, 1);
  core.admin_mode = 0;
  ed().mouse_down(true, 2, 1);
  ed().mouse_down(true, 1, 1);
  EXPECT_FALSE(ed().editing());
  // No answers remain, yet the count stays at two, so none of these four clicks opened the dialog.
  EXPECT_EQ(dialog_offered.size(), 2u);
}

TEST_F(TmEditorTest, RemoveMoveAndGradientReportAndSelect) {
  set_templates({{255, 0x123456, 0xFF0000}});

  // Every status is reported, the unchanged ends included. The third report still sees status 1 at
  // 0x123456, so all reports precede the changes. The middle colour lies halfway per byte with
  // truncation: the low byte gives 255 + (0 - 255) / 2 = 128 = 0x80, and the high byte gives 0 +
  // 255 / 2 = 0x7F.
  ed().fill_gradient();
  EXPECT_EQ(sent(), (std::vector<std::string>{"1029 0 0", "1029 0 1", "1029 0 2"}));
  EXPECT_EQ(messages[2].at_send.statuses[1].color, 0x123456);  // reported before the change
  EXPECT_EQ(colors(), (std::vector<int32_t>{255, 0x7F0080, 0xFF0000}));
  EXPECT_EQ(ed().cell(2, 2), platform::int_to_text(0x7F0080));

  messages.clear();
  ed().move_selected_down();  // row 1
  // The lparam is the status's index after the move: S1 goes from 0 to 1, and the report, sent
  // afterwards, finds it at index 1. The selection follows it to grid row 2.
  EXPECT_EQ(sent(), (std::vector<std::string>{"1032 0 1"}));
  EXPECT_EQ(messages[0].at_send.statuses[1].name, u"S1");  // reported after the move
  EXPECT_EQ(names(), (std::vector<std::u16string>{u"S2", u"S1", u"S3"}));
  EXPECT_EQ(ed().row(), 2);

  messages.clear();
  ed().move_selected_up();
  // In the same way, moving from index 1 up to 0 reports index 0.
  EXPECT_EQ(sent(), (std::vector<std::string>{"1031 0 0"}));
  EXPECT_EQ(names(), (std::vector<std::u16string>{u"S1", u"S2", u"S3"}));
  EXPECT_EQ(ed().row(), 1);

  // At the edge a move is refused and reports nothing.
  messages.clear();
  ed().move_selected_up();
  EXPECT_TRUE(messages.empty());

  // Removing the last status selects the one above it.
  ed().select_cell(1, 3);
  ed().delete_selected_status();
  EXPECT_EQ(sent(), (std::vector<std::string>{"1028 0 2"}));
  EXPECT_EQ(messages[0].at_send.statuses.size(), 3u);  // reported before the removal
  EXPECT_EQ(ed().row(), 2);
  EXPECT_EQ(ed().rec_text(), u"2 / 2");
  // Removing the first selects the one now first.
  ed().select_cell(1, 1);
  ed().delete_selected_status();
  EXPECT_EQ(names(), (std::vector<std::u16string>{u"S2"}));
  EXPECT_EQ(ed().row(), 1);
  EXPECT_EQ(ed().rec_text(), u"1 / 1");
}

TEST_F(TmEditorTest, AnEmptiedTemplateOffersNoStatusAction) {
  set_templates({{5}});
  // With no status left the grid keeps only its heading row, and the actions match the enable
  // table's n 0 case.
  ed().delete_selected_status();
  EXPECT_TRUE(core.templates[0].statuses.empty());
  EXPECT_EQ(ed().row(), 0);
  EXPECT_EQ(ed().row_count(), 1);
  EXPECT_EQ(ed().rec_text(), u"0 / 0");
  EXPECT_EQ(ed().actions(), (tm_actions_t{true, true, false, false, false, true}));
  // Even when asked, the removal has no status to name: no 1028 arises.
  messages.clear();
  ed().delete_selected_status();
  ed().fill_gradient();
  ed().move_selected_down();
  EXPECT_TRUE(messages.empty());
  // A gradient over one status still reports its one step.
  ed().add_status();
  messages.clear();
  ed().fill_gradient();
  EXPECT_EQ(sent(), (std::vector<std::string>{"1029 0 0"}));
}

TEST_F(TmEditorTest, TemplateNameChangesReportEachKey) {
  set_templates({{}});
  // Each call reports before applying its name, so every keystroke makes its own undo record
  // holding the name before it.
  ed().rename_template(u"A");
  ed().rename_template(u"AB");
  EXPECT_EQ(sent(), (std::vector<std::string>{"1026 0 0", "1026 0 0"}));
  EXPECT_EQ(messages[1].at_send.name, u"A");
  EXPECT_EQ(core.templates[0].name, u"AB");
  // Undo gives the old name back one key at a time.
  ASSERT_TRUE(undo());
  EXPECT_EQ(core.templates[0].name, u"A");
  ASSERT_TRUE(undo());
  EXPECT_EQ(core.templates[0].name, u"T1");
  // Each undo asks the window to refresh the name of template 0.
  EXPECT_EQ(refreshed_names, (std::vector<int32_t>{0, 0}));
  ASSERT_TRUE(redo());
  ASSERT_TRUE(redo());
  EXPECT_EQ(core.templates[0].name, u"AB");
}

}  // namespace
