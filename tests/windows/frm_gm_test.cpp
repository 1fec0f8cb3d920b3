// The groups window: first show, the frame list kept in step with the core's groups, the steps
// recorded for added and deleted groups with their undo and redo, import, export and the
// refresh requests.
#include <gtest/gtest.h>

#include <filesystem>

#include "ui/dispatch.h"
#include "windows/gm_window_fixture.h"

namespace {

using kqtest::GmWindowFixture;
using kqtest::Lines;
using kqtest::narrow;
using kqtest::RecordingGm;

class FrmGmTest : public GmWindowFixture {
 protected:
  // Runs an action the way a click on its button does: inside one event dispatch, so that a
  // frame released by its own action is freed only afterwards.
  static void click(ui::TAction* action) {
    ui::dispatch_scope scope;
    action->Execute();
  }
};

TEST_F(FrmGmTest, TheFirstShowSizesPlacesAndCaptionsTheWindowOnce) {
  struct Case {
    RECT view;
    uint8_t admin;
    int left;
    std::string caption;
  };
  const Case cases[] = {
      {{0, 0, 1600, 900}, 1, 500, "<gm_frm.caption> - <trelvane.admin>"},
      {{-1001, 0, 0, 0}, 0, -800, "<gm_frm.caption> - <trelvane.user>"},
      {{100, 40, 301, 700}, 1, -99, "<gm_frm.caption> - <trelvane.admin>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    fake.view_rect = c.view;
    core.admin_mode = c.admin;
    RecordingGm w(&core, nullptr);
    EXPECT_EQ(narrow(w.Caption()), "gm_frm.caption");
    w.Show();
    EXPECT_EQ(w.Width(), 600);
    EXPECT_EQ(w.Height(), 600);
    EXPECT_EQ(w.Left(), c.left);
    EXPECT_EQ(w.Top(), c.view.top);
    EXPECT_EQ(narrow(w.Caption()), c.caption);
    EXPECT_EQ(narrow(w.gm_undo->Caption()), "<gm_undo.caption>");
    EXPECT_EQ(narrow(w.gm_exp->Hint()), "<gm_xpr.hint>");
    EXPECT_EQ(w.frames().size(), 3u);
    EXPECT_EQ(w.gm_add->Enabled(), c.admin != 0);
    EXPECT_FALSE(w.gm_imp->Enabled());  // the database is open
    EXPECT_TRUE(w.gm_exp->Enabled());

    // Later shows keep size, place and caption.
    w.Hide();
    w.SetBounds(10, 20, 300, 400);
    fake.view_rect = {0, 0, 50, 50};
    w.Show();
    EXPECT_EQ(w.Left(), 10);
    EXPECT_EQ(w.Height(), 400);
    EXPECT_EQ(narrow(w.Caption()), c.caption);
  }
  core.admin_mode = 1;
}

TEST_F(FrmGmTest, EveryShowSetsTheColoursAndTheExportRule) {
  fake.gui_colors = {{4, 0x111111}, {5, 0x222222}, {2, 0x333333}, {3, 0x444444}};
  gm->Hide();
  core.groups.resize(1);  // group 0 alone: nothing to export
  core.db_open = 0;
  gm->Show();
  EXPECT_EQ(gm->Color, 0x222222);
  EXPECT_EQ(gm->gm_tb->Color, 0x222222);
  EXPECT_EQ(gm->sb_main->Color, 0x111111);
  EXPECT_EQ(frame(1).p_top->Color, 0x333333);
  EXPECT_EQ(frame(0).p_top->Color, 0x444444);
  EXPECT_EQ(frame(0).e_name->Font.Color, ui::clNavy);
  EXPECT_FALSE(gm->gm_exp->Enabled());
  EXPECT_TRUE(gm->gm_imp->Enabled());
}

TEST_F(FrmGmTest, AnAddedGroupCanBeUndoneAndRedone) {
  click(gm->gm_add);
  EXPECT_EQ(gm->messages, Lines{"1027(3,0)"});
  EXPECT_EQ(groups_text().back(), "4 <gm_grp_n.caption>:");
  EXPECT_EQ(frame_names(), (Lines{"frm_0", "frm_1", "frm_2", "frm_3"}));
  EXPECT_EQ(narrow(frame(3).e_name->Text()), "<GM_GRP_N.CAPTION>");
  EXPECT_TRUE(gm->gm_undo->Enabled());

  click(gm->gm_undo);
  EXPECT_EQ(core.group_count(), 3);
  EXPECT_EQ(frame_names(), (Lines{"frm_0", "frm_1", "frm_2"}));
  EXPECT_FALSE(gm->gm_undo->Enabled());
  EXPECT_TRUE(gm->gm_redo->Enabled());

  click(gm->gm_redo);
  EXPECT_EQ(groups_text().back(), "4 <gm_grp_n.caption>:");
  EXPECT_EQ(gm->frames().size(), 4u);
  EXPECT_FALSE(frame(3).is_expanded());
  EXPECT_EQ(gm->messages, Lines{"1027(3,0)"});  // undo and redo record nothing
  EXPECT_TRUE(gm->gm_exp->Enabled());
}

TEST_F(FrmGmTest, AnExpandedGroupDeletedFromItsOwnFrameComesBackExpanded) {
  const auto rows_before = rows();
  const Lines groups_before = groups_text();
  frame(1).expand();
  frame(2).expand();
  click(frame(1).gm_del);
  EXPECT_EQ(gm->messages, Lines{"1025(1,1)"});
  EXPECT_EQ(groups_text(), (Lines{"0 <gm_grp_0.caption>: g-b g-d", "2 Doors: g-a g-c"}));
  EXPECT_EQ(frame_names(), (Lines{"frm_0", "frm_1"}));
  EXPECT_EQ(frame(1).group_index(), 1);
  EXPECT_EQ(grid_guids(frame(0)), "g-b g-d");
  EXPECT_EQ(ui::pending_frees(), 0);
  ASSERT_EQ(gm->history().undo_stack().size(), 1u);
  const gm_undo_rec_t& rec = gm->history().undo_stack()[0];
  EXPECT_EQ(rec.type, gm_group_deleted);
  EXPECT_TRUE(rec.expanded);
  EXPECT_EQ(rec.group.elements.size(), 2u);

  click(gm->gm_undo);
  EXPECT_EQ(groups_text(), groups_before);
  EXPECT_EQ(rows(), rows_before);  // g-x, removed before, stays removed
  EXPECT_EQ(gm->frames().size(), 3u);
  EXPECT_TRUE(frame(1).is_expanded());
  EXPECT_FALSE(frame(2).is_expanded());  // every other frame is new
  EXPECT_EQ(grid_guids(frame(0)), "g-d");

  click(gm->gm_redo);
  EXPECT_EQ(core.group_count(), 2);
  EXPECT_EQ(frame_names(), (Lines{"frm_0", "frm_1"}));
  EXPECT_TRUE(fake.boxes.empty());
}

TEST_F(FrmGmTest, ADeletionTheCoreRefusesLeavesGroupsFramesAndHistory) {
  raw->exec(
      "CREATE TRIGGER refuse BEFORE UPDATE ON statuses WHEN NEW.grp = 1 BEGIN SELECT "
      "RAISE(ABORT, 'refused'); END;");
  const Lines before = groups_text();
  click(frame(1).gm_del);
  EXPECT_EQ(groups_text(), before);
  EXPECT_EQ(frame_names(), (Lines{"frm_0", "frm_1", "frm_2"}));
  EXPECT_EQ(frame(1).group_index(), 1);
  EXPECT_FALSE(gm->history().can_undo());
  EXPECT_FALSE(gm->gm_undo->Enabled());
  EXPECT_EQ(box_texts().size(), 1u);

  // Requests for group 0 or for no group delete nothing.
  for (winsys::WPARAM i : {winsys::WPARAM{0}, winsys::WPARAM{3}, static_cast<winsys::WPARAM>(-1)})
    winsys::SendMessageW(gm->Handle(), WM_GM_GROUP_DELETE, i, 0);
  EXPECT_EQ(groups_text(), before);
  EXPECT_EQ(gm->frames().size(), 3u);
  EXPECT_FALSE(gm->history().can_undo());
}

TEST_F(FrmGmTest, AGroupAddedAfterDeletingTheLastGetsAFreshId) {
  click(frame(2).gm_del);
  click(gm->gm_add);
  EXPECT_EQ(groups_text(),
            (Lines{"0 <gm_grp_0.caption>: g-c g-d", "1 Walls: g-a g-b", "4 <gm_grp_n.caption>:"}));
  // Undo the addition, then the deletion: Doors takes its place again.
  click(gm->gm_undo);
  click(gm->gm_undo);
  EXPECT_EQ(groups_text().back(), "2 Doors: g-a g-c");
  EXPECT_EQ(frame_names(), (Lines{"frm_0", "frm_1", "frm_2"}));
}

TEST_F(FrmGmTest, ImportAsksFirstAndRebuildsOnlyAfterAFileWasRead) {
  core.db_open = 0;
  gm->Hide();
  gm->Show();  // offers the import now
  const std::u16string file = dir.path("g.grp");
  ASSERT_TRUE(core.export_groups(file));
  click(gm->gm_add);  // a step and a fourth group
  settle();

  // Answered no: no file dialog, nothing changes.
  fake.box_answers = {7};
  click(gm->gm_imp);
  EXPECT_EQ(fake.calls_of({"set_open_dialog_params", "message_box", "open_file_dialog"}),
            (Lines{"set_open_dialog_params(GRP Files|*.grp," + narrow(core.model_folder) + ")",
                   "message_box(<trelvane.info>,<gm_imp.info>,68)"}));
  EXPECT_EQ(core.group_count(), 4);
  EXPECT_TRUE(gm->gm_undo->Enabled());

  // A file that cannot be read: the core reports it; frames and history stay.
  fake.box_answers = {6};
  fake.open_answers = {dir.path("missing.grp")};
  click(gm->gm_imp);
  EXPECT_EQ(core.group_count(), 4);
  EXPECT_EQ(gm->frames().size(), 4u);
  EXPECT_TRUE(gm->history().can_undo());

  // Cancelled file dialog: nothing.
  fake.box_answers = {6};
  fake.open_answers = {u""};
  click(gm->gm_imp);
  EXPECT_EQ(core.group_count(), 4);

  // Yes and a good file: the file's groups, new frames, no history.
  fake.box_answers = {6};
  fake.open_answers = {file};
  Tframe_gm* old_first = gm->frames()[0];
  click(gm->gm_imp);
  EXPECT_EQ(core.group_count(), 3);
  EXPECT_EQ(frame_names(), (Lines{"frm_0", "frm_1", "frm_2"}));
  EXPECT_NE(gm->frames()[0], old_first);
  EXPECT_FALSE(gm->gm_undo->Enabled());
  EXPECT_FALSE(gm->gm_redo->Enabled());
  EXPECT_FALSE(gm->history().can_undo());
  EXPECT_TRUE(gm->gm_exp->Enabled());

  // With the database open the action does nothing, whatever its button shows.
  core.db_open = 1;
  settle();
  click(gm->gm_imp);
  EXPECT_TRUE(fake.calls.empty());
}

TEST_F(FrmGmTest, ExportWritesTheChosenFileAndReportsAFailedWrite) {
  fake.save_answers = {dir.path("out.grp"), dir.path("no/such/folder/g.grp"), u""};
  click(gm->gm_exp);
  EXPECT_EQ(
      fake.calls_of({"set_save_dialog_params", "set_save_dialog_default_extension"}),
      (Lines{"set_save_dialog_params(GRP Files|*.grp," + narrow(core.model_folder) + ",groups)",
             "set_save_dialog_default_extension(GRP Files|*.grp)"}));
  EXPECT_TRUE(std::filesystem::exists(dir.native("out.grp")));
  EXPECT_TRUE(fake.boxes.empty());

  click(gm->gm_exp);
  EXPECT_EQ(box_texts(), Lines{"<trelvane.error> | <trelvane.filecantsave>" +
                               narrow(dir.path("no/such/folder/g.grp")) + " | 16"});
  click(gm->gm_exp);  // cancelled
  EXPECT_EQ(box_texts().size(), 1u);
}

TEST_F(FrmGmTest, RefreshRequestsRefillFramesAndIgnoreWhatNoFrameHas) {
  // Changed behind the frames' back.
  core.groups[1].elements.erase(u"g-b");
  core.groups[2].elements.erase(u"g-c");
  winsys::SendMessageW(gm->Handle(), WM_GM_REFRESH_GROUP, 1, 0);
  EXPECT_EQ(grid_guids(frame(1)), "g-a");
  EXPECT_EQ(grid_guids(frame(2)), "g-a g-c");
  winsys::SendMessageW(gm->Handle(), WM_GM_REFRESH_GROUP, 3, 0);
  winsys::SendMessageW(gm->Handle(), WM_GM_REFRESH_GROUP, static_cast<winsys::WPARAM>(-1), 0);
  EXPECT_EQ(grid_guids(frame(2)), "g-a g-c");
  winsys::SendMessageW(gm->Handle(), WM_GM_REFRESH_ALL, 0, 0);
  EXPECT_EQ(grid_guids(frame(2)), "g-a");

  // After a reset the window holds no frames: requests do nothing.
  gm->free_frames();
  EXPECT_TRUE(gm->frames().empty());
  winsys::SendMessageW(gm->Handle(), WM_GM_REFRESH_GROUP, 0, 0);
  winsys::SendMessageW(gm->Handle(), WM_GM_REFRESH_ALL, 0, 0);
  EXPECT_FALSE(gm->gm_exp->Enabled());
}

TEST_F(FrmGmTest, AResetClosesAVisibleWindowAndTheNextShowBuildsTheNewGroups) {
  click(gm->gm_add);
  ASSERT_TRUE(gm->Visible());
  gm->free_frames();
  EXPECT_FALSE(gm->Visible());
  EXPECT_EQ(closes(), 1);  // through the close path, so the glue re-enables its buttons
  EXPECT_FALSE(gm->gm_undo->Enabled());
  EXPECT_FALSE(gm->history().can_undo());

  core.groups.resize(2);
  gm->Show();
  EXPECT_EQ(frame_names(), (Lines{"frm_0", "frm_1"}));
  // A hidden window is only emptied.
  gm->Hide();
  gm->free_frames();
  EXPECT_EQ(closes(), 1);
}

TEST_F(FrmGmTest, UserModeOffersNoStructuralEditButNamesStayEditable) {
  gm->free_frames();
  core.admin_mode = 0;
  gm->Show();
  EXPECT_FALSE(gm->gm_add->Enabled());
  for (size_t i = 1; i < 3; ++i) {
    EXPECT_FALSE(frame(i).gm_del->Enabled());
    EXPECT_FALSE(frame(i).gi_add->Enabled());
    EXPECT_FALSE(frame(i).gi_rmv->Enabled());
    EXPECT_FALSE(frame(i).e_name->ReadOnly);
  }
  frame(1).fill_grid();
  EXPECT_FALSE(frame(1).gi_rmv->Enabled());
  char16_t key = u'q';
  frame(1).e_name->KeyPress(key);
  EXPECT_EQ(gm->messages, Lines{"1026(1,0)"});
  EXPECT_TRUE(gm->history().can_undo());

  // Group 0's frame: a fixed name, and only expand, collapse, select all and find.
  Tframe_gm& zero = frame(0);
  EXPECT_TRUE(zero.e_name->ReadOnly);
  EXPECT_FALSE(zero.gm_del->Visible());
  EXPECT_FALSE(zero.gi_add->Visible());
  EXPECT_FALSE(zero.gi_rmv->Visible());
  EXPECT_FALSE(zero.gi_qms->Visible());
  EXPECT_TRUE(zero.gm_sel->Visible());
  EXPECT_TRUE(frame(1).gi_qms->Visible());
  EXPECT_FALSE(frame(1).gi_qms->Enabled());
  core.admin_mode = 1;
}

}  // namespace
