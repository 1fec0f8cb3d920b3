// The whole plug-in loaded under the fake host on the house and its standard project archive
// (see project_fixture.h), its windows driven through the window system as a user drives them:
// toolbar buttons, clicks on buttons and cells, typed text, picked dates and chosen items.
// Values are read back from the working database and from the archive a save wrote, without
// going through the code under test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dllmain.h"
#include "kq_core/kq_core.h"
#include "project/project_fixture.h"
#include "ui/buttons.h"
#include "windows/frm_gm.h"
#include "windows/frm_rm.h"
#include "windows/frm_sm.h"
#include "windows/frm_tm.h"
#include "winsys/input.h"

namespace kqtest {

class WindowsFixture : public ProjectFixture {
 protected:
  void SetUp() override {
    kq::dll_entry_point(reinterpret_cast<void*>(&kq::base_folder_of), 1);
    host_window = winsys::CreateWindowW(u"QuillexMain", u"main", nullptr, nullptr);
    on_plugin_load(fake.api(), 0, host_window);
    core = kq::module_state().core;
    ASSERT_NE(core, nullptr);
    core->data_folder = dir.path("data/");
    fake.clear_calls();
  }
  void TearDown() override {
    on_plugin_unload();
    winsys::DestroyWindow(host_window);
    winsys::ClearModalQueue();
    winsys::TakeNotes();
  }

  static const kq::module_state_t& state() { return kq::module_state(); }
  static Tfrm_gm& gm() { return *state().frm_gm; }
  static Tfrm_tm& tm() { return *state().frm_tm; }
  static Tfrm_sm& sm() { return *state().frm_sm; }
  static Tfrm_rm& rm() { return *state().frm_rm; }
  static Tframe_gm& gm_frame(size_t i) { return *gm().frames()[i]; }
  static Tframe_tm& tm_frame(size_t i) { return *tm().frames()[i]; }

  // The house with its archive loaded, "write the statuses into the model?" answered No; the
  // user is the administrator.
  void open_house() {
    make_database("data/empty.sdb");
    put_house_archive();
    fake.box_answers = {7};
    ASSERT_TRUE(on_model_load_v2());
    core->admin_mode = 1;
    fake.boxes.clear();
    fake.clear_calls();
  }

  void toolbar(int32_t button) { fake.button_callbacks.at(button)(); }

  // The groups window opened and closed again (its close enables the other buttons), the status
  // manager shown, then the templates window beside it.
  void open_status_manager_and_templates() {
    toolbar(state().gm_btn);
    toolbar(state().sm_btn);
    ASSERT_TRUE(sm().Visible()) << ::testing::PrintToString(box_texts());
    gm().Close();
    toolbar(state().tm_btn);
    ASSERT_TRUE(tm().Visible());
  }
  void close_templates_open_groups() {
    tm().Close();
    toolbar(state().gm_btn);
    ASSERT_TRUE(gm().Visible());
  }

  // A click on the control's middle.
  static bool click(ui::TControl* control) {
    return winsys::Click(control->Handle(), winsys::mouse_button::left, control->Width() / 2,
                         control->Height() / 2) == winsys::input_status::ok;
  }
  // An action run as a click on the tool button that carries it.
  static bool run(ui::TAction* action) {
    ui::TForm* form = action == gm().gm_undo || action == gm().gm_redo || action == gm().gm_add
                          ? static_cast<ui::TForm*>(&gm())
                          : static_cast<ui::TForm*>(&tm());
    for (const char16_t* name : {u"tb_undo", u"tb_redo", u"tb_add"}) {
      auto* button = dynamic_cast<ui::TToolButton*>(form->FindComponent(name));
      if (button != nullptr && button->Action() == action) return click(button);
    }
    ADD_FAILURE() << "no tool button carries the action";
    return false;
  }

  // The status manager: a group chosen by its item; a data cell clicked (and painted, which
  // places the date picker over a date cell); text typed; a date picked in the picker.
  static bool choose_group(int item) {
    return winsys::ChooseItem(sm().cb_grp->Handle(), item) == winsys::input_status::ok;
  }
  static bool click_cell(int column, int recno) {
    ui::TDBGrid& grid = *sm().sm_dbg;
    grid.PaintNow();
    const ui::TRect r = grid.CellRect(column, recno);
    if (r.Empty()) {
      ADD_FAILURE() << "cell " << column << "," << recno << " not in view; grid " << grid.Width()
                    << "x" << grid.Height() << ", " << grid.Columns().Count() << " columns, "
                    << core_rows() << " rows";
      return false;
    }
    const bool ok = winsys::Click(grid.Handle(), winsys::mouse_button::left, r.left + 3,
                                  r.top + 3) == winsys::input_status::ok;
    grid.PaintNow();
    return ok;
  }
  static int core_rows() { return state().core->get_status_query()->RecordCount(); }
  static bool type(std::u16string_view text) {
    return winsys::TypeText(sm().sm_dbg->Handle(), text) == winsys::input_status::ok;
  }
  static bool pick(int y, int m, int d) {
    return sm().sm_dtp->Visible() &&
           winsys::PickDate(sm().sm_dtp->Handle(), y, m, d) == winsys::input_status::ok;
  }
  void pick_date(int column, int recno, int y, int m, int d) {
    ASSERT_TRUE(click_cell(column, recno));
    ASSERT_TRUE(pick(y, m, d));
  }

  // A column of the element's live row in the working database ("~" for null, "(none)" for no
  // row).
  std::string working_value(const std::string& column, const std::string& guid) const {
    RawDb db(dir.native("model/house.sdb"));
    return db.value("SELECT " + column + " FROM statuses WHERE guid = '" + guid +
                    "' ORDER BY deleted <> 0, id");
  }
  // The same in the database the archive holds.
  std::string archived_value(const std::string& column, const std::string& guid) {
    dir.write("archived-probe.sdb", archive_entries("model/house.kqf")[u"house.sdb"]);
    std::string value;
    {
      RawDb db(dir.native("archived-probe.sdb"));
      value = db.value("SELECT " + column + " FROM statuses WHERE guid = '" + guid +
                       "' ORDER BY deleted <> 0, id");
    }
    ::unlink(dir.native("archived-probe.sdb").c_str());
    return value;
  }

  winsys::HWND host_window = nullptr;
  kq_core_t* core = nullptr;
};

}  // namespace kqtest
