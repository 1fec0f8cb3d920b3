// The group editor frame inside the groups window: removals, additions, renames, finding, sorting
// and drawing, each with the messages the window receives and the undo step it records.
#include <gtest/gtest.h>

#include "windows/gm_window_fixture.h"

namespace {

using kqtest::GmWindowFixture;
using kqtest::Lines;
using kqtest::narrow;

class FrameGmTest : public GmWindowFixture {
 protected:
  // Walls (position 1) holds g-a, g-b and g-c, each in no other group; Doors is gone.
  void three_alone() {
    // ASSERT_TRUE inside a void helper returns only from the helper, so a failed deletion of Doors
    // skips the rest of this setup while the calling test carries on.
    ASSERT_TRUE(gm->delete_group(2));
    core.add_element(1, element(u"g-c"));
    // Emptying the core's changed list and the history leaves only what the test itself does to be
    // checked. This is why the removal test can expect exactly one undo record.
    core.changed_elements.clear();
    gm->clear_history();
    // Both frames are refilled because Doors' deletion changed what group 0 and Walls hold. Walls
    // is then expanded so that its grid rows can be selected.
    frame(0).fill_grid();
    frame(1).fill_grid();
    frame(1).expand();
    settle();
  }

  // Formats the i-th undo record as "type @index name: guid guid". For example, type 4 at position
  // 1 for Walls with g-b and g-c gives "4 @1 Walls: g-b g-c". A record with no changed elements
  // ends at the colon, as in "5 @1 Walls:".
  std::string undo_record(size_t i) const {
    const gm_undo_rec_t& r = gm->history().undo_stack()[i];
    std::string changed;
    for (const element_t& e : r.changed) changed += " " + narrow(e.guid);
    return std::to_string(r.type) + " @" + std::to_string(r.index) + " " + narrow(r.group.name) +
           ":" + changed;
  }
};

TEST_F(FrameGmTest, RemovingRowsReportsAfterTheChangeAndUndoPutsThemBack) {
  three_alone();
  const auto rows_before = rows();
  Tframe_gm& walls = frame(1);
  ASSERT_EQ(grid_guids(walls), "g-a g-b g-c");
  // Rows 2 and 3 of Walls are g-b and g-c. Neither is in another group after three_alone, so both
  // go back to group 0.
  select_rows(walls, 2, 3);
  walls.gi_rmv->Execute();

  // Two messages follow the change: one for group 1 and one for group 0. The second is sent
  // because the removed elements returned to group 0, as the next line shows.
  EXPECT_EQ(gm->messages, (Lines{"1028(1,0)", "1124(0,0)"}));
  EXPECT_EQ(groups_text(), (Lines{"0 <gm_grp_0.caption>: g-b g-c g-d", "1 Walls: g-a"}));
  // index_text lists each element with its groups. g-b and g-c now belong to none.
  EXPECT_EQ(index_text(), (Lines{"g-a=1", "g-b=", "g-c="}));
  EXPECT_EQ(grid_rows(walls), Lines{"1 Wall A|IfcWall|g-a"});
  // The removed rows were 2 and 3, so the row above them, row 1, is selected in both the frame and
  // its grid.
  EXPECT_EQ(walls.selected_row(), 1);
  EXPECT_EQ(walls.gm_sg->Selection().Top, 1);
  EXPECT_EQ(walls.gm_sg->Selection().Bottom, 1);
  // The caption pairs the selected row with the row count. Here one row is left and it is
  // selected.
  EXPECT_EQ(narrow(walls.l_rec->Caption()), "1 / 1");
  EXPECT_TRUE(walls.gi_rmv->Enabled());
  EXPECT_EQ(grid_guids(frame(0)), "g-b g-c g-d");  // group 0's frame was refilled
  ASSERT_EQ(gm->history().undo_stack().size(), 1u);
  // The record of type 4 at position 1 lists exactly the two removed elements, not g-a.
  EXPECT_EQ(undo_record(0), "4 @1 Walls: g-b g-c");

  settle();
  gm->gm_undo->Execute();
  // Undo sends only the group 0 message, not the one for group 1.
  EXPECT_EQ(gm->messages, Lines{"1124(0,0)"});
  EXPECT_EQ(groups_text(), (Lines{"0 <gm_grp_0.caption>: g-d", "1 Walls: g-a g-b g-c"}));
  EXPECT_EQ(index_text(), (Lines{"g-a=1", "g-b=1", "g-c=1"}));
  EXPECT_EQ(grid_guids(walls), "g-a g-b g-c");
  EXPECT_EQ(grid_guids(frame(0)), "g-d");
  // rows() matches its value from before the removal, so undo restored what rows() reports.
  EXPECT_EQ(rows(), rows_before);
  EXPECT_FALSE(gm->gm_undo->Enabled());
  EXPECT_TRUE(gm->gm_redo->Enabled());

  // Redo removes them again, with the refresh of group 0 and no new record.
  settle();
  gm->gm_redo->Execute();
  EXPECT_EQ(gm->messages, Lines{"1124(0,0)"});
  EXPECT_EQ(groups_text()[1], "1 Walls: g-a");
  EXPECT_EQ(gm->history().undo_stack().size(), 1u);
  // No message box was shown during the removal, the undo or the redo.
  EXPECT_TRUE(fake.boxes.empty());
}

TEST_F(FrameGmTest, ARemovalTheDatabaseRefusesChangesNothingAndRecordsNothing) {
  three_alone();
  // The trigger aborts only the update marking g-b deleted. The checks below show that g-a and
  // g-c, selected with it, are left unchanged as well.
  raw->exec(
      "CREATE TRIGGER refuse BEFORE UPDATE ON statuses WHEN NEW.guid = 'g-b' AND NEW.deleted = -1"
      " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  const Lines groups_before = groups_text();
  const Lines index_before = index_text();
  const auto rows_before = rows();
  Tframe_gm& walls = frame(1);
  select_rows(walls, 1, 3);
  walls.gi_rmv->Execute();
  EXPECT_EQ(groups_text(), groups_before);
  EXPECT_EQ(index_text(), index_before);
  EXPECT_EQ(rows(), rows_before);
  // The refusal is reported in one message box, and no message reaches the window.
  EXPECT_EQ(box_texts().size(), 1u);
  EXPECT_TRUE(gm->messages.empty());
  EXPECT_FALSE(gm->history().can_undo());
  EXPECT_EQ(grid_guids(walls), "g-a g-b g-c");
  // A failed removal leaves nothing in the core's changed list.
  EXPECT_TRUE(core.changed_elements.empty());
}

TEST_F(FrameGmTest, ARemovalStepKeepsItsListThroughUndoRedoAndARefusedRedo) {
  three_alone();
  Tframe_gm& walls = frame(1);
  select_rows(walls, 2, 3);
  walls.gi_rmv->Execute();
  // Lists each changed element as guid/name followed by a space, so both the guids and the names
  // kept in the record are checked.
  const auto list = [](const gm_undo_rec_t& r) {
    std::string text;
    for (const element_t& e : r.changed) text += narrow(e.guid) + "/" + narrow(e.name) + " ";
    return text;
  };
  ASSERT_EQ(list(gm->history().undo_stack().at(0)), "g-b/Slab B g-c/Door C ");

  // The redo lends the list to the core and takes it back whole, for the next undo.
  gm->gm_undo->Execute();
  gm->gm_redo->Execute();
  EXPECT_EQ(groups_text()[1], "1 Walls: g-a");
  EXPECT_EQ(list(gm->history().undo_stack().at(0)), "g-b/Slab B g-c/Door C ");
  // After the redo the core's changed list is empty again, so the record did not leave its
  // elements behind in the core.
  EXPECT_TRUE(core.changed_elements.empty());
  gm->gm_undo->Execute();
  EXPECT_EQ(groups_text()[1], "1 Walls: g-a g-b g-c");

  // A redo the database refuses keeps the step and its list to be tried again.
  raw->exec(
      "CREATE TRIGGER refuse BEFORE UPDATE ON statuses BEGIN SELECT RAISE(ABORT, 'no'); END;");
  // This trigger aborts every update of statuses, so the redo below fails.
  const auto rows_before = rows();
  gm->gm_redo->Execute();
  EXPECT_EQ(box_texts().size(), 1u);
  EXPECT_EQ(groups_text()[1], "1 Walls: g-a g-b g-c");
  EXPECT_EQ(rows(), rows_before);
  // The refused step stays on the redo stack with its full list, rather than moving to the undo
  // stack.
  ASSERT_EQ(gm->history().redo_stack().size(), 1u);
  EXPECT_EQ(list(gm->history().redo_stack().at(0)), "g-b/Slab B g-c/Door C ");
  raw->exec("DROP TRIGGER refuse;");
  // With the trigger dropped, the same step now succeeds and moves back to the undo stack.
  gm->gm_redo->Execute();
  EXPECT_EQ(groups_text()[1], "1 Walls: g-a");
  EXPECT_EQ(list(gm->history().undo_stack().at(0)), "g-b/Slab B g-c/Door C ");

  // Group 0 records no list for a removal: its frame keeps the list it lent.
  std::vector<element_t> ungrouped = {element(u"g-b")};
  // ungrouped is passed to remove_items and checked afterwards. It still holds its one element,
  // g-b.
  EXPECT_TRUE(frame(0).remove_items(ungrouped));
  ASSERT_EQ(ungrouped.size(), 1u);
  EXPECT_EQ(ungrouped[0].guid, u"g-b");
}

TEST_F(FrameGmTest, RemovingTheFirstRowsSelectsRowOneAndRemovingLaterRowsTheRowAbove) {
  struct Case {
    int top, bottom;
    std::string left;
    int selected;
    bool refresh;  // an element went back to group 0
  };
  // Case 1 removes g-a, which Doors also holds, so only the group 1 message is sent and row 1
  // stays selected. Case 2 removes g-b, which goes back to group 0, so the refresh message follows
  // and the row above, row 1, is selected.
  const Case cases[] = {
      {1, 1, "g-b g-c", 1, false},  // g-a is also in Doors
      {2, 2, "g-a g-c", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.top);
    // Each case rebuilds the groups and the frames and adds g-c again, so the previous case's
    // removal does not carry over.
    arrange_groups();
    gm->free_frames();
    gm->Show();
    core.add_element(1, element(u"g-c"));
    frame(1).fill_grid();
    settle();
    select_rows(frame(1), c.top, c.bottom);
    frame(1).gi_rmv->Execute();
    EXPECT_EQ(grid_guids(frame(1)), c.left);
    EXPECT_EQ(frame(1).selected_row(), c.selected);
    const Lines expected = c.refresh ? Lines{"1028(1,0)", "1124(0,0)"} : Lines{"1028(1,0)"};
    EXPECT_EQ(gm->messages, expected);
  }
}

TEST_F(FrameGmTest, AFrameEmptiedElsewhereActsOnNoRow) {
  Tframe_gm& doors = frame(2);
  // Both rows of Doors are selected before the core removes their elements behind the frame.
  select_rows(doors, 1, 2);
  bool returned = false;
  ASSERT_TRUE(core.remove_elements(2, {element(u"g-a"), element(u"g-c")}, returned));
  // Only this refresh message tells the frame its group is now empty.
  winsys::SendMessageW(gm->Handle(), WM_GM_REFRESH_GROUP, 2, 0);
  EXPECT_EQ(narrow(doors.l_rec->Caption()), "0 / 0");
  EXPECT_EQ(doors.selected_row(), 0);
  EXPECT_FALSE(doors.gi_rmv->Enabled());
  // A single row remains, which is the header.
  EXPECT_EQ(doors.gm_sg->RowCount(), 1);

  settle();
  // Both handlers are called directly, bypassing the disabled action. On an empty frame they must
  // make no host call, send no message and record no step.
  doors.remove_selected_items();
  doors.gi_fndExecute(nullptr);
  EXPECT_TRUE(fake.calls.empty());
  EXPECT_TRUE(gm->messages.empty());
  EXPECT_FALSE(gm->history().can_undo());
}

TEST_F(FrameGmTest, AddingTheHostSelectionReportsAfterTheChangeAndUndoTakesOnlyTheAdded) {
  Tframe_gm& walls = frame(1);
  fake.selection = {14, 11, 16};  // g-c (new), g-a (held), g-d (from group 0)
  walls.gi_add->Execute();
  // The first message names group 1. The second follows because g-d left group 0.
  EXPECT_EQ(gm->messages, (Lines{"1029(1,0)", "1124(0,0)"}));
  EXPECT_EQ(groups_text()[0], "0 <gm_grp_0.caption>:");
  EXPECT_EQ(groups_text()[1], "1 Walls: g-a g-b g-c g-d");
  EXPECT_EQ(grid_guids(walls), "g-a g-b g-c g-d");
  // The record lists only g-c and g-d. g-a was already in Walls, so it is not a change.
  EXPECT_EQ(undo_record(0), "5 @1 Walls: g-c g-d");

  // A selection the group holds already changes nothing, but is still one (empty) step.
  settle();
  fake.selection = {11, 12};
  walls.gi_add->Execute();
  EXPECT_EQ(gm->messages, (Lines{"1029(1,0)", "1124(0,0)"}));
  // The second record has no elements, yet undo still walks it as a step.
  EXPECT_EQ(undo_record(1), "5 @1 Walls:");

  // The first undo is the empty step and changes nothing. The second takes g-c and g-d out of
  // Walls, which puts g-d back in group 0 and leaves g-c in Doors only.
  gm->gm_undo->Execute();
  EXPECT_EQ(groups_text()[1], "1 Walls: g-a g-b g-c g-d");
  gm->gm_undo->Execute();
  EXPECT_EQ(groups_text(),
            (Lines{"0 <gm_grp_0.caption>: g-d", "1 Walls: g-a g-b", "2 Doors: g-a g-c"}));
  EXPECT_EQ(index_text(), (Lines{"g-a=1,2", "g-b=1", "g-c=2", "g-d="}));
  EXPECT_EQ(grid_guids(frame(0)), "g-d");
  EXPECT_TRUE(fake.boxes.empty());
}

TEST_F(FrameGmTest, AnAdditionTheDatabaseRefusesSendsNothing) {
  raw->exec(
      "CREATE TRIGGER refuse BEFORE INSERT ON statuses BEGIN SELECT RAISE(ABORT, 'no'); END;");
  // The trigger aborts every insert into statuses, so adding this one element fails entirely.
  fake.selection = {14};
  frame(1).gi_add->Execute();
  EXPECT_TRUE(gm->messages.empty());
  EXPECT_EQ(box_texts().size(), 1u);
  EXPECT_FALSE(gm->history().can_undo());
  EXPECT_EQ(groups_text()[1], "1 Walls: g-a g-b");
}

TEST_F(FrameGmTest, EachKeystrokeOfTheNameIsOneStepThatUndoAndRedoWalk) {
  Tframe_gm& walls = frame(1);
  // The window records the group with its name before each change.
  std::vector<std::string> names;
  // Each keystroke comes after its own SetFocus, and the group name in the core is read after
  // every key.
  for (char16_t key : {u'x', u'y'}) {
    walls.e_name->SetFocus();
    char16_t k = key;
    walls.e_name->KeyPress(k);
    names.push_back(narrow(core.group_at(1)->name));
  }
  EXPECT_EQ(gm->messages, (Lines{"1026(1,0)", "1026(1,0)"}));
  // The name field shows and gives its text in capitals.
  EXPECT_EQ(names, (std::vector<std::string>{"WALLSX", "WALLSXY"}));
  ASSERT_EQ(gm->history().undo_stack().size(), 2u);
  // Each record holds the name from before its keystroke: the mixed-case "Walls" first, then
  // "WALLSX".
  EXPECT_EQ(undo_record(0), "2 @1 Walls:");
  EXPECT_EQ(undo_record(1), "2 @1 WALLSX:");

  settle();
  // The counter is reset so that the check below shows undo and redo leave it at zero.
  core.groups_changed = 0;
  gm->gm_undo->Execute();
  EXPECT_EQ(narrow(core.group_at(1)->name), "WALLSX");
  EXPECT_EQ(narrow(walls.e_name->Text()), "WALLSX");
  gm->gm_undo->Execute();
  EXPECT_EQ(narrow(core.group_at(1)->name), "Walls");
  // The core gets back its mixed-case "Walls", while the field shows it in capitals.
  EXPECT_EQ(narrow(walls.e_name->Text()), "WALLS");
  gm->gm_redo->Execute();
  EXPECT_EQ(narrow(walls.e_name->Text()), "WALLSX");
  EXPECT_TRUE(gm->messages.empty());
  EXPECT_EQ(core.groups_changed, 0);
  // Two undos and one redo leave one step still to redo.
  EXPECT_TRUE(gm->gm_redo->Enabled());

  // A keystroke after an undo is a new step: nothing is left to redo.
  char16_t k = u'z';
  // Typing after an undo appends to the current "WALLSX" and clears the redo stack.
  walls.e_name->KeyPress(k);
  EXPECT_FALSE(gm->gm_redo->Enabled());
  EXPECT_FALSE(gm->history().can_redo());
  EXPECT_EQ(narrow(core.group_at(1)->name), "WALLSXZ");
}

TEST_F(FrameGmTest, FindAndSelectAllSelectTheRowsElementsInTheModel) {
  load_model();
  Tframe_gm& doors = frame(2);
  // Row 2 of Doors is g-c. The test that adds a host selection maps g-c to host id 14, the id
  // selected below.
  select_rows(doors, 2, 2);
  settle();
  doors.gi_fnd->Execute();
  // The host's selection is emptied (and redrawn) first.
  EXPECT_EQ(fake.calls_of({"select", "invalidate"}),
            (Lines{"invalidate()", "select(14,1)", "invalidate()"}));

  fake.clear_calls();
  // Group 0 holds only g-d, so select all selects host id 16 alone.
  frame(0).gm_sel->Execute();  // group 0 offers select all too
  EXPECT_EQ(fake.calls_of({"select", "invalidate"}),
            (Lines{"invalidate()", "select(16,1)", "invalidate()"}));
}

TEST_F(FrameGmTest, HeaderClicksSortByKeyThenTheRestOfTheRow) {
  core.db_open = 0;
  group_t& walls = *core.group_at(1);
  // Walls is refilled with the ten elements below, keyed by guid, so that the frame shows exactly
  // these rows.
  walls.elements.clear();
  // Names: a prefix ("Wall" of "Wall A") and two equal keys after the case fold.
  const std::vector<element_t> elements = {
      {u"g-1", u"IfcWall", u"Wall A"}, {u"g-2", u"IfcDoor", u"wall"}, {u"g-3", u"IfcWall", u"door"},
      {u"g-4", u"IfcSlab", u"WALL"},   {u"g-5", u"IfcDoor", u"Door"}, {u"g-6", u"IfcBeam", u"Beam"},
      {u"g-7", u"IfcBeam", u"Roof"},   {u"g-8", u"IfcBeam", u"Roof"}, {u"g-9", u"IfcBeam", u"Roof"},
      {u"g-a", u"IfcBeam", u"Roof"}};
  for (const element_t& e : elements) walls.elements.emplace(e.guid, e);
  Tframe_gm& f = frame(1);
  f.expand();
  f.fill_grid();
  // The grid has eleven rows: one header row and ten element rows.
  ASSERT_EQ(f.gm_sg->RowCount(), 11);

  // Presses and releases the left button at the centre of the header cell of column col.
  const auto click_header = [&](int col) {
    const ui::TRect r = f.gm_sg->CellRect(col, 0);
    const int x = (r.left + r.right) / 2;
    const int y = (r.top + r.bottom) / 2;
    f.gm_sg->MouseDown(ui::TMouseButton::mbLeft, 0, x, y);
    f.gm_sg->MouseUp(ui::TMouseButton::mbLeft, 0, x, y);
  };
  // The numbers of the rows, top to bottom.
  const auto numbers = [&] {
    std::string out;
    for (int r = 1; r < f.gm_sg->RowCount(); ++r) out += narrow(f.gm_sg->Cells(0, r)) + " ";
    return out;
  };
  // The arrow drawn in the header: "col:image" for every image of the last paint.
  const auto arrows = [&] {
    f.gm_sg->PaintNow();
    std::string out;
    for (const ui::canvas_op& op : f.gm_sg->Canvas().Ops()) {
      if (op.kind != ui::canvas_op_kind::image) continue;
      // An image counts as a column's arrow only when it sits 2 pixels from that header cell's
      // left edge and 8 pixels above its middle.
      for (int c = 0; c < 4; ++c) {
        const ui::TRect cell = f.gm_sg->CellRect(c, 0);
        if (op.rect.left == cell.left + 2 && op.rect.top == (cell.top + cell.bottom) / 2 - 8)
          out += std::to_string(c) + ":" + std::to_string(op.index) + " ";
      }
    }
    return out;
  };
  struct Case {
    int click;  // -1: none
    bool ascending;
    std::string numbers;
    std::string arrow;
  };
  // The cases run in order on one frame, so each click acts on the sort the previous case left. In
  // these cases image 8 marks ascending and image 7 descending. Ties fall back to the row's number
  // as text: sorting by type ascending, the five IfcBeam rows come out as 10 6 7 8 9.
  const Case cases[] = {
      {-1, true, "1 2 3 4 5 6 7 8 9 10 ", "0:8 "},
      // The first click on the number column sorts it descending.
      {0, false, "10 9 8 7 6 5 4 3 2 1 ", "0:7 "},
      {0, true, "1 2 3 4 5 6 7 8 9 10 ", "0:8 "},
      // By name: "Roof" four times (10 before 7 as text), "wall" and "WALL" equal (2 before 4),
      // both before "Wall A", which they start.
      {1, true, "6 3 5 10 7 8 9 2 4 1 ", "1:8 "},
      {1, false, "1 4 2 9 8 7 10 5 3 6 ", "1:7 "},
      {2, true, "10 6 7 8 9 2 5 4 1 3 ", "2:8 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.click);
    if (c.click >= 0) click_header(c.click);
    EXPECT_EQ(f.ascending_at(f.sorted_by()), c.ascending);
    EXPECT_EQ(numbers(), c.numbers);
    EXPECT_EQ(arrows(), c.arrow);
  }
  // Every row keeps its own cells.
  for (int r = 1; r < f.gm_sg->RowCount(); ++r) {
    // Column 3 holds the guid, which is used to look up the element and compare its name and type
    // cells.
    const auto& e = walls.elements.at(f.gm_sg->Cells(3, r));
    EXPECT_EQ(f.gm_sg->Cells(1, r), e.name);
    EXPECT_EQ(f.gm_sg->Cells(2, r), e.type);
  }
  // A refill keeps the sort.
  f.fill_grid();
  EXPECT_EQ(numbers(), "10 6 7 8 9 2 5 4 1 3 ");
  EXPECT_EQ(f.selected_row(), 1);
}

TEST_F(FrameGmTest, TheHeaderAndTheNumberColumnAreDrawnBoldOnTheFixedColour) {
  // The fixed colour is set before the window is hidden and shown again, so that the show applies
  // it.
  fake.gui_colors[8] = 0x00C8D0D4;
  gm->Hide();
  gm->Show();
  Tframe_gm& f = frame(1);
  f.expand();
  f.gm_sg->PaintNow();
  const ui::TRect header = f.gm_sg->CellRect(1, 0);
  // This is the number cell of row 2, whose text is "2".
  const ui::TRect number = f.gm_sg->CellRect(0, 2);
  bool title = false;
  bool row_number = false;
  for (const ui::canvas_op& op : f.gm_sg->Canvas().Ops()) {
    if (op.kind != ui::canvas_op_kind::text) continue;
    const bool bold_black = op.font.Style == ui::fsBold && op.font.Color == ui::clBlack;
    if (op.text == u"<gm_sg.col_1>") {
      title = true;
      EXPECT_TRUE(bold_black);
      EXPECT_EQ(op.rect.top, header.top + 2);
      EXPECT_EQ(op.align, ui::TTextAlign::center);
    }
    // The left-edge check makes sure the match is the number column's "2" and not another cell
    // with that text.
    if (op.text == u"2" && op.rect.left == number.left) {
      row_number = true;
      EXPECT_TRUE(bold_black);
      EXPECT_EQ(op.rect.top, number.top + 2);
    }
  }
  EXPECT_TRUE(title);
  EXPECT_TRUE(row_number);
  bool filled = false;
  // The header cell must be filled over exactly its rectangle with the fixed colour set above.
  for (const ui::canvas_op& op : f.gm_sg->Canvas().Ops())
    if (op.kind == ui::canvas_op_kind::fill_rect && op.rect == header &&
        op.brush.Color == static_cast<ui::TColor>(0x00C8D0D4))
      filled = true;
  EXPECT_TRUE(filled);
}

TEST_F(FrameGmTest, ColumnWidthsFollowTheGridAndCollapseKeepsTheHeight) {
  Tframe_gm& f = frame(1);
  EXPECT_FALSE(f.is_expanded());
  // A collapsed frame is 22 high. The first expand gives 250.
  EXPECT_EQ(f.Height(), 22);
  f.expand();
  EXPECT_EQ(f.Height(), 250);
  EXPECT_TRUE(f.p_main->Visible());
  // A height set while expanded is kept through a collapse and restored by the next expand.
  f.SetHeight(300);
  f.collapse();
  EXPECT_EQ(f.Height(), 22);
  EXPECT_FALSE(f.p_main->Visible());
  f.expand();
  EXPECT_EQ(f.Height(), 300);
  const int w = f.gm_sg->Width();
  // The width minus 24 is split into hundredths. Column 0 gets 10 of them and column 3 gets 30,
  // truncated. For example, a width of 324 gives a unit of 3, so the widths are 30 and 90.
  const double unit = (w - 24) / 100.0;
  EXPECT_EQ(f.gm_sg->ColWidths(0), static_cast<int>(10.0 * unit));
  EXPECT_EQ(f.gm_sg->ColWidths(3), static_cast<int>(30.0 * unit));
}

}  // namespace
