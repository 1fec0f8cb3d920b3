// The templates window: first show, the frames kept in step with the core's templates, a template
// deleted from its own frame with its undo and redo, refused steps, import, export and the reset.
#include <gtest/gtest.h>

#include <filesystem>

#include "windows/tm_window_fixture.h"

namespace {

using kqtest::Lines;
using kqtest::narrow;
using kqtest::RecordingTm;
using kqtest::TmWindowFixture;

using FrmTmTest = TmWindowFixture;

TEST_F(FrmTmTest, TheFirstShowSizesPlacesCaptionsAndBuildsCollapsedFrames) {
  fake.view_rect = {100, 40, 301, 700};
  core.admin_mode = 0;
  RecordingTm w(&core, nullptr);
  // Before Show the caption is still the bare key; Show replaces it with the looked-up title
  // joined to the user text by " - ".
  EXPECT_EQ(narrow(w.Caption()), "tm_frm.caption");
  w.Show();
  EXPECT_EQ(w.Width(), 600);
  EXPECT_EQ(w.Height(), 600);
  EXPECT_EQ(w.Left(), -99);
  EXPECT_EQ(w.Top(), 40);
  EXPECT_EQ(narrow(w.Caption()), "<tm_frm.caption> - <trelvane.user>");
  EXPECT_EQ(narrow(w.tm_exp->Caption()), "<tm_xpr.caption>");
  EXPECT_EQ(narrow(w.tm_exp->Hint()), "<tm_xpr.hint>");
  ASSERT_EQ(w.frames().size(), 2u);
  EXPECT_FALSE(w.frames()[0]->is_expanded());
  // A collapsed frame is 22 pixels high.
  EXPECT_EQ(w.frames()[1]->Height(), 22);
  EXPECT_FALSE(w.tm_add->Enabled());
  EXPECT_FALSE(w.tm_imp->Enabled());  // the database is open
  EXPECT_TRUE(w.tm_exp->Enabled());
  EXPECT_FALSE(w.tm_undo->Enabled());
  core.admin_mode = 1;
}

TEST_F(FrmTmTest, AnExpandedTemplateDeletedFromItsFrameComesBackExpandedWithItsRows) {
  // Frame 1 is expanded and settled first so the undo can be checked to restore the expanded state
  // as well.
  click(frame(1).tm_exp);
  settle();
  const auto before = rows();
  // The delete button is clicked through the window system, so the frame deletes its own template
  // while handling its own click.
  ASSERT_EQ(winsys::Click(frame(1).sb_del->Handle()), winsys::input_status::ok);
  EXPECT_EQ(tm->messages, (Lines{"1025(1,1)"}));
  EXPECT_EQ(ids(), (std::vector<int32_t>{2}));
  EXPECT_EQ(frame_names(), (Lines{"frm_0"}));
  EXPECT_EQ(changes(before, rows()),
            (Lines{"4: 2 4 g-a 0 0 -> 2 0 g-a 0 4", "5: 2 4 g-c 0 0 -> 2 0 g-c 0 4"}));
  // No frees are left pending once the click returns, though the deleted frame was the one that
  // took the click.
  EXPECT_EQ(ui::pending_frees(), 0);

  click(tm->tm_undo);
  EXPECT_EQ(ids(), (std::vector<int32_t>{2, 4}));
  ASSERT_EQ(tm->frames().size(), 2u);
  EXPECT_TRUE(frame(1).is_expanded());
  EXPECT_FALSE(frame(0).is_expanded());
  // Undo brings back template 4 with both statuses and its frame expanded, with frame 0 still
  // collapsed.
  EXPECT_EQ(statuses(1),
            (Lines{"Open " + std::to_string(0x123456), "Closed " + std::to_string(0xABCDEF)}));
  // Every row the delete touched is back at its snapshot value.
  EXPECT_EQ(changes(before, rows()), Lines{});
  EXPECT_TRUE(tm->tm_redo->Enabled());

  click(tm->tm_redo);
  EXPECT_EQ(ids(), (std::vector<int32_t>{2}));
  EXPECT_EQ(tm->frames().size(), 1u);
  EXPECT_EQ(changes(before, rows()).size(), 2u);
}

TEST_F(FrmTmTest, ARefusedStatementLeavesTemplatesFramesAndHistory) {
  // The trigger makes every update of statuses fail, so the delete's statement is refused.
  raw->exec(
      "CREATE TRIGGER refuse BEFORE UPDATE ON statuses BEGIN SELECT RAISE(ABORT, 'refused'); "
      "END;");
  ASSERT_EQ(winsys::Click(frame(0).sb_del->Handle()), winsys::input_status::ok);
  EXPECT_EQ(ids(), (std::vector<int32_t>{2, 4}));
  EXPECT_EQ(frame_names(), (Lines{"frm_0", "frm_1"}));
  // A refused delete records no undo step and shows a single message box.
  EXPECT_TRUE(tm->history().undo_stack().empty());
  EXPECT_FALSE(tm->tm_undo->Enabled());
  EXPECT_EQ(fake.boxes.size(), 1u);
}

TEST_F(FrmTmTest, ATemplateAddedAfterTheLastWasDeletedGetsAFreshId) {
  click(frame(1).tm_del);
  click(tm->tm_add);
  // The new template gets id 5 rather than the freed 4.
  EXPECT_EQ(ids(), (std::vector<int32_t>{2, 5}));
  EXPECT_EQ(narrow(core.templates[1].name), "NEW TEMPLATE");
  EXPECT_EQ(frame_names(), (Lines{"frm_0", "frm_1"}));
  EXPECT_EQ(tm->messages, (Lines{"1025(1,0)", "1027(1,0)"}));
  // Undoing the addition takes it away again; with no template left export goes off.
  click(tm->tm_undo);
  click(frame(0).tm_del);
  // With no template left export is disabled; the undo brings one back and enables it again.
  EXPECT_FALSE(tm->tm_exp->Enabled());
  click(tm->tm_undo);
  EXPECT_TRUE(tm->tm_exp->Enabled());
}

TEST_F(FrmTmTest, AFailedImportChangesNothing) {
  // Hidden and shown again so the window is set up with the database closed.
  core.db_open = 0;  // import is offered only while the database is closed
  tm->Hide();
  tm->Show();
  // The status actions come with the frame's body.
  frame(0).build_body();
  click(frame(0).ti_add);
  settle();
  // A file whose root has type GROUP; the dialog answers below let the import go on to reading it.
  dir.write("bad.sts", "<root type=\"GROUP\"/>");
  fake.box_answers = {6};
  fake.open_answers = {dir.path("bad.sts")};
  click(tm->tm_imp);
  EXPECT_EQ(ids(), (std::vector<int32_t>{2, 4}));
  EXPECT_EQ(statuses(0).size(), 4u);
  EXPECT_EQ(frame_names(), (Lines{"frm_0", "frm_1"}));
  // The status added before the import stays, and the undo history still holds just that one step.
  EXPECT_EQ(undo_records(), (Lines{"6:0,3"}));
  core.db_open = 1;
}

TEST_F(FrmTmTest, AnExportReadBackByImportGivesTheTemplatesWithStatuses) {
  core.db_open = 0;
  tm->Hide();
  tm->Show();
  click(tm->tm_add);  // no statuses: left out of the file
  // Pushed straight into the core with no frame, so the export must read the core's list.
  core.templates.push_back({9, u"Late", {{7, u"One"}}});
  const std::u16string path = dir.path("out.sts");
  fake.save_answers = {path};
  click(tm->tm_exp);
  EXPECT_TRUE(fake.boxes.empty());
  EXPECT_NE(std::find(fake.calls.begin(), fake.calls.end(),
                      "set_save_dialog_params(STS Files|*.sts," + narrow(core.model_folder) +
                          ",template)"),
            fake.calls.end());

  fake.box_answers = {6};
  fake.open_answers = {path};
  click(tm->tm_imp);
  // Import replaces the list with the three templates that had statuses, without the empty new
  // one, and clears the undo history.
  EXPECT_EQ(ids(), (std::vector<int32_t>{1, 2, 4}));
  EXPECT_EQ(statuses(0), (Lines{"Planned 255", "Started 65280", "Done 16711680"}));
  EXPECT_EQ(statuses(1),
            (Lines{"Open " + std::to_string(0x123456), "Closed " + std::to_string(0xABCDEF)}));
  EXPECT_EQ(statuses(2), (Lines{"One 7"}));
  EXPECT_EQ(frame_names(), (Lines{"frm_0", "frm_1", "frm_2"}));
  EXPECT_TRUE(tm->history().undo_stack().empty());
  core.db_open = 1;
}

TEST_F(FrmTmTest, AFailedExportShowsTheFileAndNothingElseChanges) {
  const std::u16string path = dir.path("no/such/folder/t.sts");
  fake.save_answers = {path};
  click(tm->tm_exp);
  // The error box names the file that could not be written.
  EXPECT_EQ(box_texts(),
            (Lines{"<trelvane.error> | <trelvane.filecantsave>" + narrow(path) + " | 16"}));
  // A cancelled dialog does nothing.
  fake.boxes.clear();
  fake.save_answers = {u""};
  click(tm->tm_exp);
  EXPECT_TRUE(fake.boxes.empty());
}

TEST_F(FrmTmTest, AResetWhileShownClosesTheWindowAndDropsFramesAndHistory) {
  frame(0).build_body();
  click(frame(0).ti_add);
  // The ti_add click above left a step in the history, so the empty undo stack afterwards shows
  // that the reset cleared it.
  tm->free_frames();
  EXPECT_FALSE(tm->Visible());
  EXPECT_EQ(closes(), 1);
  EXPECT_TRUE(tm->frames().empty());
  EXPECT_TRUE(tm->history().undo_stack().empty());
  EXPECT_FALSE(tm->tm_undo->Enabled());
  // The next show builds the frames of the core as it is then.
  core.templates.pop_back();
  // pop_back leaves one template, so one frame is built.
  tm->Show();
  EXPECT_EQ(frame_names(), (Lines{"frm_0"}));
}

}  // namespace
