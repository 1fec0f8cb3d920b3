// The plug-in's windows used side by side as a user would, through the window system, on the
// house and its project archive: what one window holds unstored while another changes the data,
// what the status manager shows after the groups window deleted its group, and what the archive
// saved at the main window's close holds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dllmain.h"
#include "kq_core/kq_core.h"
#include "project/windows_fixture.h"
#include "windows/frm_gm.h"
#include "windows/frm_rm.h"
#include "windows/frm_sm.h"
#include "windows/frm_tm.h"
#include "winsys/input.h"

namespace kqtest {
namespace {

using Strings = std::vector<std::string>;

// The status manager shows group B (Door, Gone; template Checks) beside the templates window.
class PendingEditTest : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    open_house();
    open_status_manager_and_templates();
    ASSERT_TRUE(choose_group(1));
    ASSERT_NE(sm().shown_template_id(), 0);
  }
};

TEST_F(PendingEditTest, ADatePickedIsStoredBeforeTheTemplatesWindowDeletesItsTemplate) {
  const std::string checks = working_value("tpl", "g-gone");
  pick_date(1, 1, 2024, 5, 3);  // Door, OK
  ASSERT_EQ(working_value("st01_date", "g-door"), "2024.04.01");
  ASSERT_TRUE(click(tm_frame(1).sb_del));  // Checks
  EXPECT_EQ(box_texts(), Strings{});
  EXPECT_EQ(working_value("st01_date", "g-door"), "2024.05.03");

  // A text typed (still in the cell editor) is stored before the templates window's undo.
  ASSERT_TRUE(click_cell(2, 2));  // Gone, OK's operator
  ASSERT_TRUE(type(u"Kim"));
  ASSERT_TRUE(run(tm().tm_undo));
  EXPECT_EQ(box_texts(), Strings{});
  EXPECT_EQ(working_value("st01_oper", "g-gone"), "Kim");
  EXPECT_EQ(working_value("tpl", "g-gone"), checks) << "the template's rows attached again";

  fake.main_form_close();
  EXPECT_EQ(archived_value("st01_date", "g-door"), "2024.05.03");
  EXPECT_EQ(archived_value("st01_oper", "g-gone"), "Kim");
}

TEST_F(PendingEditTest, TextInTheCellEditorIsSavedWhenTheViewerCloses) {
  ASSERT_TRUE(click_cell(2, 1));  // Door, OK's operator
  ASSERT_TRUE(type(u"Lee"));
  ASSERT_TRUE(sm().sm_dbg->EditorMode());
  fake.main_form_close();
  EXPECT_EQ(box_texts(), Strings{});
  EXPECT_EQ(archived_value("st01_oper", "g-door"), "Lee");
}

TEST_F(PendingEditTest, TextInTheCellEditorIsStoredAtOnceWhenTheWindowCloses) {
  ASSERT_TRUE(click_cell(2, 1));
  ASSERT_TRUE(type(u"Lee"));
  sm().Close();
  EXPECT_EQ(working_value("st01_oper", "g-door"), "Lee");
  EXPECT_EQ(core->get_status_query()->State(), db::TDataSetState::dsBrowse)
      << "nothing left pending to hold the refresh back";
}

TEST_F(PendingEditTest, ATextPendingIsStoredBeforeTheGroupsWindowDeletesItsGroup) {
  close_templates_open_groups();
  ASSERT_TRUE(click_cell(2, 1));
  ASSERT_TRUE(type(u"Lee"));
  ASSERT_TRUE(click(gm_frame(2).sb_del));  // group B
  EXPECT_EQ(box_texts(), Strings{});
  EXPECT_EQ(working_value("st01_oper", "g-door"), "Lee");
  ASSERT_TRUE(run(gm().gm_undo));
  EXPECT_EQ(working_value("st01_oper || deleted", "g-door"), "Lee0");
}

// ---- a group deleted while the status manager shows it ----------------------------------------

class WindowsTogetherTest : public WindowsFixture {
 protected:
  // "guid tpl" of the group's rows, by GUID.
  std::string rows_of(const std::string& grp) const {
    RawDb db(dir.native("model/house.sdb"));
    return db.value(
        "SELECT group_concat(r, ', ') FROM (SELECT guid || ' ' || tpl AS r "
        "FROM statuses WHERE grp = " +
        grp + " ORDER BY guid)");
  }
};

TEST_F(WindowsTogetherTest, AGroupDeletedInTheGroupsWindowCountsAtOnceAsNoGroupChosen) {
  open_house();
  toolbar(state().gm_btn);
  toolbar(state().sm_btn);
  ASSERT_TRUE(choose_group(0));  // A: its rows name no template yet, so the list is open
  ASSERT_TRUE(sm().cb_tpl->Enabled());
  const std::string grp = std::to_string(sm().shown_group_id());
  const std::string before = rows_of(grp);

  ASSERT_TRUE(click(gm_frame(1).sb_del));
  EXPECT_EQ(sm().shown_group_id(), 0);
  EXPECT_EQ(sm().cb_grp->ItemIndex(), -1);
  EXPECT_FALSE(sm().cb_tpl->Enabled());
  EXPECT_FALSE(sm().sm_rmv->Enabled());
  EXPECT_FALSE(sm().sm_flt->Enabled());
  EXPECT_EQ(winsys::ChooseItem(sm().cb_tpl->Handle(), 0), winsys::input_status::disabled);

  // The undo brings the group back with its rows as they were.
  ASSERT_TRUE(run(gm().gm_undo));
  EXPECT_EQ(rows_of(grp), before);
}

// The filter's marks are taken off the group's rows before the deletion makes them deleted: no
// box, and the undo brings the rows back unmarked.
TEST_F(WindowsTogetherTest, AGroupShownFilteredIsDeletedWithoutABoxAndComesBackUnmarked) {
  open_house();
  toolbar(state().gm_btn);
  toolbar(state().sm_btn);
  ASSERT_TRUE(choose_group(1));  // B
  const std::string grp = std::to_string(sm().shown_group_id());
  const auto marked = [&] {
    return RawDb(dir.native("model/house.sdb"))
        .value("SELECT count(*) FROM statuses WHERE \"select\" = 1 AND grp = " + grp);
  };
  ASSERT_TRUE(click(sm().sb_fnd));
  fake.selection = {1, 2, 3, 4, 5};
  sm().sync_model_selection();
  ASSERT_TRUE(click(sm().sb_flt));
  ASSERT_TRUE(sm().sm_flt->Checked());
  ASSERT_NE(marked(), "0");

  ASSERT_TRUE(click(gm_frame(2).sb_del));  // group B
  EXPECT_EQ(box_texts(), Strings{});
  EXPECT_EQ(sm().shown_group_id(), 0);
  ASSERT_TRUE(run(gm().gm_undo));
  EXPECT_EQ(marked(), "0");
}

// ---- rows changed while the status manager is closed ------------------------------------------

// A closed status manager does not follow the groups window's changes; its next show reads the
// group's rows as they are then.
TEST_F(WindowsTogetherTest, TheStatusManagerShownAgainShowsTheRowsChangedWhileItWasClosed) {
  const auto shown = [] {
    db::TFDQuery* q = state().core->get_status_query();
    std::string guids;
    for (q->First(); q->Active() && !q->Eof(); q->Next())
      guids += narrow(q->FieldByName(u"guid").AsString()) + " ";
    return guids;
  };
  open_house();
  toolbar(state().gm_btn);
  toolbar(state().sm_btn);
  ASSERT_TRUE(choose_group(0));  // A
  ASSERT_EQ(shown(), "g-roof g-slab g-wall ");
  sm().Close();

  Tframe_gm& a = gm_frame(1);
  ASSERT_TRUE(click(a.sb_exp));
  a.gm_sg->SetRow(1);  // Slab
  a.gm_sg->SetSelection({0, 1, 3, 1});
  ASSERT_TRUE(click(a.sb_rmv));
  ASSERT_EQ(working_value("deleted", "g-slab"), "-1");
  toolbar(state().sm_btn);
  ASSERT_TRUE(sm().Visible());
  EXPECT_EQ(sm().shown_group_id(), 2);
  EXPECT_EQ(shown(), "g-roof g-wall ");
  sm().Close();

  ASSERT_TRUE(run(gm().gm_undo));
  toolbar(state().sm_btn);
  EXPECT_EQ(shown(), "g-roof g-slab g-wall ");
  EXPECT_EQ(box_texts(), Strings{});
}

// ---- the removed-elements report across a load ---------------------------------------------------

TEST_F(WindowsTogetherTest, TheReportLeftOpenAcrossALoadListsTheCurrentModel) {
  const auto listed = [] {
    std::string guids;
    for (int r = 1; r < rm().rm_sg->RowCount(); ++r) guids += narrow(rm().rm_sg->Cells(0, r)) + " ";
    return guids;
  };
  open_house();
  toolbar(state().gm_btn);
  ASSERT_TRUE(rm().Visible());
  ASSERT_EQ(listed(), "g-gone ");
  gm().Close();

  // The door leaves the model too; the report stays open while the model is loaded again.
  fake.objects.erase(fake.objects.begin() + 2);
  fake.box_answers = {7};
  ASSERT_TRUE(on_model_load_v2());
  EXPECT_FALSE(rm().Visible()) << "hidden with the other windows";
  toolbar(state().gm_btn);
  ASSERT_TRUE(rm().Visible());
  EXPECT_EQ(listed(), "g-door ");
}

// ---- a step that failed on the database ---------------------------------------------------------

// Undo and redo steps whose statement fails on the database (here a trigger stands for a lock
// another viewer holds) change nothing and stay where they were, to be tried again.
TEST_F(WindowsTogetherTest, AStepThatFailedOnTheDatabaseCanBeTriedAgain) {
  open_house();
  const auto lock = [&] {
    RawDb(dir.native("model/house.sdb"))
        .exec(
            "CREATE TRIGGER locked BEFORE UPDATE OF deleted ON statuses WHEN NEW.deleted = 0 "
            "BEGIN SELECT RAISE(ABORT, 'database is locked'); END;");
  };
  const auto unlock = [&] {
    RawDb(dir.native("model/house.sdb")).exec("DROP TRIGGER locked;");
  };

  // The groups window: the undo of a group's deletion.
  toolbar(state().gm_btn);
  ASSERT_TRUE(click(gm_frame(2).sb_del));  // B
  ASSERT_EQ(core->group_count(), 2);
  lock();
  ASSERT_TRUE(run(gm().gm_undo));
  EXPECT_EQ(fake.boxes.size(), 1u);
  EXPECT_EQ(core->group_count(), 2);
  EXPECT_TRUE(gm().gm_undo->Enabled()) << "the step is still there";
  unlock();
  ASSERT_TRUE(run(gm().gm_undo));
  EXPECT_EQ(core->group_count(), 3);
  EXPECT_EQ(working_value("deleted", "g-door"), "0");
  gm().Close();

  // The templates window: the undo of a template's deletion.
  toolbar(state().tm_btn);
  const std::string checks = working_value("tpl", "g-door");
  ASSERT_TRUE(click(tm_frame(1).sb_del));
  ASSERT_EQ(working_value("tpl", "g-door"), "0");
  lock();
  fake.boxes.clear();
  ASSERT_TRUE(run(tm().tm_undo));
  EXPECT_EQ(fake.boxes.size(), 1u);
  EXPECT_EQ(core->template_count(), 1);
  EXPECT_TRUE(tm().tm_undo->Enabled());
  unlock();
  ASSERT_TRUE(run(tm().tm_undo));
  EXPECT_EQ(core->template_count(), 2);
  EXPECT_EQ(working_value("tpl", "g-door"), checks);
  tm().Close();

  // The status manager: the undo of a removal.
  toolbar(state().sm_btn);
  ASSERT_TRUE(choose_group(1));
  ASSERT_TRUE(click_cell(0, 1));  // Door
  fake.box_answers = {6};          // yes, though its first status is dated
  ASSERT_TRUE(sm().sm_rmv->Execute());
  ASSERT_EQ(working_value("deleted", "g-door"), "-1");
  lock();
  fake.boxes.clear();
  ASSERT_TRUE(sm().sm_undo->Execute());
  EXPECT_EQ(fake.boxes.size(), 1u);
  EXPECT_EQ(working_value("deleted", "g-door"), "-1");
  EXPECT_TRUE(sm().sm_undo->Enabled());
  unlock();
  ASSERT_TRUE(sm().sm_undo->Execute());
  EXPECT_EQ(working_value("deleted", "g-door"), "0");
}

}  // namespace
}  // namespace kqtest
