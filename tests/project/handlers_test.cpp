// The plug-in driven as the host drives it: its exports, its toolbar buttons, the main window
// closing, the context menu and its windows closing, against a model with a project archive.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <functional>

#include "dllmain.h"
#include "host/host_binding.h"
#include "kq_core/kq_core.h"
#include "project/project_fixture.h"
#include "windows/frm_gm.h"
#include "windows/frm_rm.h"
#include "windows/frm_sm.h"
#include "windows/frm_tm.h"
#include "winsys/input.h"

namespace {

using kqtest::kGroupsXml;
using kqtest::kTemplatesXml;
using kqtest::narrow;

class HandlersTest : public kqtest::ProjectFixture {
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
  }

  static const kq::module_state_t& state() { return kq::module_state(); }
  static ui::TForm& gm() { return *state().frm_gm; }
  static ui::TForm& tm() { return *state().frm_tm; }
  static ui::TForm& sm() { return *state().frm_sm; }
  static ui::TForm& rm() { return *state().frm_rm; }

  void click(int32_t button) { fake.button_callbacks.at(button)(); }

  // The enable_button calls since the last clear, as "gm 1", "sm 0" ...
  std::vector<std::string> enables() const {
    std::vector<std::string> out;
    for (const std::string& call : fake.calls_of({"enable_button"})) {
      const int id = std::stoi(call.substr(call.find('(') + 1));
      const std::string name = id == state().gm_btn   ? "gm"
                               : id == state().tm_btn ? "tm"
                               : id == state().sm_btn ? "sm"
                               : id == state().im_btn ? "im"
                                                      : "?";
      out.push_back(name + " " + call.substr(call.find(',') + 1, 1));
    }
    return out;
  }

  // Ends the current model as the host's main window closing does, then removes what that left
  // behind (the archive and a kept working file), so the next step starts from a clean folder.
  void main_form_close_then_forget() {
    fake.main_form_close();
    ::unlink(archive_path().c_str());
    ::unlink(dir.native("model/house.sdb").c_str());
  }

  // The data folder's template database, made from the shipped SQL.
  void put_empty_sdb() { make_database("data/empty.sdb"); }

  // "id name: guid ..." per group, group 0 included.
  std::vector<std::string> groups() const {
    std::vector<std::string> out;
    for (const group_t& g : core->groups) {
      std::string line = std::to_string(g.id) + " " + narrow(g.name) + ":";
      for (const auto& [guid, element] : g.elements) line += " " + narrow(guid);
      out.push_back(line);
    }
    return out;
  }
  std::vector<std::string> templates() const {
    std::vector<std::string> out;
    for (const template_t& t : core->templates)
      out.push_back(std::to_string(t.id) + " " + narrow(t.name));
    return out;
  }

  // The GUIDs a frame of the groups window lists, each after a blank.
  static std::string frame_guids(const Tfrm_gm& window, size_t i) {
    Tframe_gm& f = *window.frames()[i];
    f.build_body();  // made when first shown or needed
    std::string out;
    for (int r = 1; r < f.gm_sg->RowCount(); ++r) out += " " + narrow(f.gm_sg->Cells(3, r));
    return out;
  }

  winsys::HWND host_window = nullptr;
  kq_core_t* core = nullptr;
};

TEST_F(HandlersTest, AFirstLoadWithoutArchiveAsksNothingAndOffersTheImport) {
  EXPECT_TRUE(on_model_load_v2());
  EXPECT_TRUE(fake.boxes.empty());
  EXPECT_EQ(core->db_open, 0);
  EXPECT_EQ(dir.entries("model"), std::set<std::string>{"house.ifc"});
  EXPECT_EQ(enables(), (std::vector<std::string>{"gm 1", "tm 1", "sm 0", "im 1"}));
  EXPECT_FALSE(state().group_zero_built);
}

// The status manager button needs a user group and a template; the import button is offered
// only while the model has no archive.
TEST_F(HandlersTest, ALoadSetsTheButtonsByWhatTheArchiveHolds) {
  struct row {
    const char* name;
    std::map<std::u16string, std::string> entries;  // no entries: no archive
    std::vector<std::string> buttons;
  };
  const row rows[] = {
      {"groups and templates",
       {{u"groups.grp", kGroupsXml}, {u"templates.sts", kTemplatesXml}},
       {"gm 1", "tm 1", "sm 1", "im 0"}},
      {"groups only", {{u"groups.grp", kGroupsXml}}, {"gm 1", "tm 1", "sm 0", "im 0"}},
      {"templates only", {{u"templates.sts", kTemplatesXml}}, {"gm 1", "tm 1", "sm 0", "im 0"}},
      {"no archive", {}, {"gm 1", "tm 1", "sm 0", "im 1"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    main_form_close_then_forget();
    if (!r.entries.empty()) put_archive("model/house.kqf", r.entries);
    fake.clear_calls();
    on_model_load_v2();
    EXPECT_EQ(enables(), r.buttons);
  }
}

TEST_F(HandlersTest, StatusesAreWrittenIntoTheModelOnlyAfterAYes) {
  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    put_house_archive();
    fake.box_answers = {yes ? 6 : 7};
    fake.clear_calls();
    fake.boxes.clear();
    on_model_load_v2();
    EXPECT_EQ(box_texts(), std::vector<std::string>{"Info | Write the statuses? | 68"});
    EXPECT_EQ(written_statuses().size(), yes ? 3u : 0u);
    main_form_close_then_forget();
  }
}

// The button rule of every handler, in the order a user meets them, once with the status
// manager rule met and once without a template.
TEST_F(HandlersTest, EachHandlerSetsItsButtons) {
  struct step {
    const char* name;
    std::function<void()> run;
    std::vector<std::string> rule_met;
    std::vector<std::string> no_template;
  };
  const step steps[] = {
      {"load",
       [] { on_model_load_v2(); },
       {"gm 1", "tm 1", "sm 1", "im 0"},
       {"gm 1", "tm 1", "sm 0", "im 0"}},
      {"groups button",
       [this] { click(state().gm_btn); },
       {"gm 0", "tm 0", "sm 1"},
       {"gm 0", "tm 0", "sm 0"}},
      {"groups window closes",
       [] { gm().Close(); },
       {"gm 1", "tm 1", "sm 1"},
       {"gm 1", "tm 1", "sm 0"}},
      {"templates button",
       [this] { click(state().tm_btn); },
       {"gm 0", "tm 0", "sm 0"},
       {"gm 0", "tm 0", "sm 0"}},
      {"templates window closes",
       [] { tm().Close(); },
       {"gm 1", "tm 1", "sm 1"},
       {"gm 1", "tm 1", "sm 0"}},
      {"status manager button", [this] { click(state().sm_btn); }, {"tm 0"}, {"tm 0"}},
      {"status manager closes", [] { sm().Close(); }, {"tm 1"}, {"tm 1"}},
  };
  put_empty_sdb();
  for (const bool rule : {true, false}) {
    SCOPED_TRACE(rule ? "rule met" : "no template");
    main_form_close_then_forget();
    if (rule)
      put_archive("model/house.kqf",
                  {{u"groups.grp", kGroupsXml}, {u"templates.sts", kTemplatesXml}});
    else
      put_archive("model/house.kqf", {{u"groups.grp", kGroupsXml}});
    for (const step& s : steps) {
      SCOPED_TRACE(s.name);
      fake.clear_calls();
      s.run();
      EXPECT_EQ(enables(), rule ? s.rule_met : s.no_template);
    }
  }
}

TEST_F(HandlersTest, TheGroupsButtonBuildsGroupZeroOnceAndReportsWhatLeftTheModel) {
  put_house_archive();
  on_model_load_v2();
  click(state().gm_btn);
  EXPECT_TRUE(state().group_zero_built);
  EXPECT_TRUE(gm().Visible());
  EXPECT_TRUE(rm().Visible());
  ASSERT_EQ(core->removed_elements.size(), 1u);
  EXPECT_EQ(core->removed_elements[0].guid, u"g-gone");
  EXPECT_EQ(groups()[0], "0 <gm_grp_0.caption>: g-roof");

  rm().Hide();
  gm().Close();
  fake.clear_calls();
  click(state().gm_btn);
  EXPECT_TRUE(fake.calls_of({"get_object_properties", "show_progress_bar"}).empty());
  EXPECT_FALSE(rm().Visible());

  // The next load builds it again at the first use.
  on_model_load_v2();
  EXPECT_FALSE(state().group_zero_built);
}

TEST_F(HandlersTest, TheContextMenuOffersTheUserGroups) {
  // Group 0 only: nothing is added.
  on_model_load_v2();
  fake.clear_calls();
  fake.context_menu();
  EXPECT_TRUE(fake.calls.empty());

  main_form_close_then_forget();
  put_archive("model/house.kqf", {{u"groups.grp", kGroupsXml}});
  on_model_load_v2();
  fake.clear_calls();
  fake.context_menu();
  const std::string menu = std::to_string(fake.next_id - 3);
  const std::string a = std::to_string(fake.next_id - 2);
  const std::string b = std::to_string(fake.next_id - 1);
  const std::string small = narrow(kq::plugin_file_path(u"gm_btn_small.png"));
  EXPECT_EQ(fake.calls, (std::vector<std::string>{
                            "create_sub_button(-1,1)=" + menu,
                            "get_text(gm_btn.caption)",
                            "get_text(gm_btn.hint)",
                            "set_button_text(" + menu + ",<gm_btn.caption>,<gm_btn.hint>)",
                            "set_button_small_image(" + menu + "," + small + ")",
                            "add_context_button(" + menu + ")",
                            "create_button(-1)=" + a,
                            "set_button_text(" + a + ",A,)",
                            "add_button(" + menu + "," + a + ")",
                            "create_button(-1)=" + b,
                            "set_button_text(" + b + ",B,)",
                            "add_button(" + menu + "," + b + ")",
                        }));

  // Opened again: the entries of the newest menu are the ones that count. The groups window is
  // open meanwhile: every frame shows its group as it is afterwards.
  Tfrm_gm& window = *state().frm_gm;
  window.Show();
  ASSERT_EQ(window.frames().size(), 3u);
  EXPECT_EQ(frame_guids(window, 2), " g-door g-gone");
  fake.context_menu();
  const int32_t newest_b = fake.next_id - 1;
  fake.selection = {5};
  fake.clicked = newest_b;
  fake.button_callbacks.at(newest_b)();
  EXPECT_EQ(groups(),
            (std::vector<std::string>{"0 :", "2 A: g-slab g-wall", "5 B: g-door g-gone g-roof"}));
  for (size_t i = 0; i < window.frames().size(); ++i) {
    std::string core_guids;
    for (const auto& [guid, e] : core->groups[i].elements) core_guids += " " + narrow(guid);
    EXPECT_EQ(frame_guids(window, i), core_guids) << i;
  }
}

// A model load while the groups window is open closes it the way the user does (the buttons
// follow), and the next show builds the frames of the new model's groups.
TEST_F(HandlersTest, AModelLoadClosesTheOpenGroupsWindowAndItsNextShowIsNew) {
  put_archive("model/house.kqf", {{u"groups.grp", kGroupsXml}});
  on_model_load_v2();
  click(state().gm_btn);
  Tfrm_gm& window = *state().frm_gm;
  ASSERT_TRUE(window.Visible());
  ASSERT_EQ(window.frames().size(), 3u);
  window.gm_add->Execute();
  ASSERT_TRUE(window.gm_undo->Enabled());

  main_form_close_then_forget();
  fake.clear_calls();
  on_model_load_v2();
  EXPECT_FALSE(window.Visible());
  EXPECT_TRUE(window.frames().empty());
  EXPECT_FALSE(window.gm_undo->Enabled());
  // The close path re-enabled the buttons before the load set them.
  const std::vector<std::string> buttons = enables();
  ASSERT_GE(buttons.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(buttons.begin(), buttons.begin() + 3),
            (std::vector<std::string>{"gm 1", "tm 1", "sm 0"}));

  click(state().gm_btn);
  EXPECT_TRUE(window.Visible());
  EXPECT_EQ(window.frames().size(), static_cast<size_t>(core->group_count()));
}

// What the user did in the session survives the main window closing: the archive holds the
// three entries, and the next load gives back the groups (ids as positions), the templates
// (ids as positions + 1) and the rows numbered to match.
TEST_F(HandlersTest, TheMainWindowClosingSavesAndTheNextLoadRestoresEverything) {
  put_house_archive();
  fake.box_answers = {7};
  on_model_load_v2();
  click(state().gm_btn);  // g-gone leaves group B
  core->rename_template(0, u"Stages");
  gm().Close();

  fake.boxes.clear();
  fake.main_form_close();
  EXPECT_TRUE(fake.boxes.empty());
  EXPECT_EQ(entry_names("model/house.kqf"),
            (std::vector<std::u16string>{u"groups.grp", u"house.sdb", u"templates.sts"}));
  EXPECT_EQ(dir.entries("model"), (std::set<std::string>{"house.ifc", "house.kqf"}));

  fake.box_answers = {6};
  fake.clear_calls();
  EXPECT_TRUE(on_model_load_v2());
  EXPECT_EQ(groups(), (std::vector<std::string>{"0 :", "1 A: g-slab g-wall", "2 B: g-door"}));
  EXPECT_EQ(templates(), (std::vector<std::string>{"1 Stages", "2 Checks"}));
  EXPECT_EQ(rows_of_file(dir.native("model/house.sdb")),
            (std::vector<std::string>{"2 2 g-door 0 0 2024.04.01 ~", "2 2 g-gone 0 -1 ~ ~",
                                      "1 0 g-roof 0 0 ~ ~", "1 1 g-slab 0 0 2024.02.01 2024.06.01",
                                      "1 1 g-wall 0 0 2024.01.10 2024.03.01"}));
  EXPECT_EQ(written_statuses(),
            (std::vector<std::string>{"1,Statuses,Stages,Built", "2,Statuses,Stages,Planned",
                                      "3,Statuses,Checks,OK"}));
  EXPECT_EQ(enables(), (std::vector<std::string>{"gm 1", "tm 1", "sm 1", "im 0"}));
}

// A date typed into the status manager but not yet posted belongs to the model as much as a
// posted one: the main window closing saves it.
TEST_F(HandlersTest, APendingEditIsPostedBeforeTheSave) {
  put_house_archive();
  fake.box_answers = {7};
  on_model_load_v2();
  core->dm_sm->open_group_rows(2, u"name", u"ASC");
  db::TFDQuery& rows = *core->get_status_query();
  ASSERT_TRUE(rows.Locate(u"guid", u"g-slab", false));
  ASSERT_TRUE(rows.Edit());
  ASSERT_TRUE(rows.FieldByName(u"st02_date").SetAsString(u"2024.05.02"));

  fake.boxes.clear();
  fake.main_form_close();
  EXPECT_EQ(box_texts(), std::vector<std::string>{});
  const std::vector<std::string> saved =
      rows_of_bytes(archive_entries("model/house.kqf")[u"house.sdb"]);
  EXPECT_NE(std::find(saved.begin(), saved.end(), "2 1 g-slab 0 0 2024.02.01 2024.05.02"),
            saved.end());
}

// A status name typed into the templates window but not yet committed is saved with the
// project when the main window closes, the window still open.
TEST_F(HandlersTest, APendingStatusNameIsCommittedBeforeTheSave) {
  put_house_archive();
  fake.box_answers = {7};
  on_model_load_v2();
  click(state().tm_btn);
  auto& templates_window = static_cast<Tfrm_tm&>(tm());
  Tframe_tm& frame = *templates_window.frames()[0];
  ASSERT_EQ(winsys::Click(frame.sb_exp->Handle()), winsys::input_status::ok);
  const ui::TRect cell = frame.tm_sg->CellRect(1, 2);
  ASSERT_EQ(winsys::Click(frame.tm_sg->Handle(), winsys::mouse_button::left,
                          (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2),
            winsys::input_status::ok);
  ASSERT_EQ(winsys::TypeText(frame.tm_sg->Handle(), u"Handed over"), winsys::input_status::ok);
  ASSERT_EQ(core->templates[0].statuses[1].name, u"Built");

  fake.boxes.clear();
  fake.main_form_close();
  EXPECT_EQ(box_texts(), std::vector<std::string>{});
  const std::string saved = archive_entries("model/house.kqf")[u"templates.sts"];
  EXPECT_NE(saved.find("name=\"Handed over\""), std::string::npos) << saved;
}

// A save that cannot complete is reported with the archive's path; the archive stays as it was
// and the working database, the only copy of the session's statuses, stays for the next load.
// (A database that can be copied but not compacted does not fail the save: it is stored as it
// is, see the damaged archive tests.)
TEST_F(HandlersTest, AFailedSaveKeepsTheArchiveAndTheWorkingDatabase) {
  struct row {
    const char* name;
    std::function<void()> break_save;
    std::vector<std::string> first_boxes;  // shown before the save's own report
    bool data_readable;
  };
  const row rows[] = {
      {"a ZIP write fails", [this] { fake.failing = {"zq_zip_write_buffer"}; }, {}, true},
      {"the database entry is not stored", [this] { fake.failing = {"zq_zip_add"}; }, {}, true},
      {"the working database is not a database",
       [this] { dir.write("model/house.sdb", "not a database"); },
       {"Warning | Cannot open database: "},
       false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    fake.failing.clear();
    main_form_close_then_forget();
    ::unlink(dir.native("model/house.sdb").c_str());
    put_house_archive();
    const std::string archived = read_file(archive_path());
    fake.box_answers = {7};
    on_model_load_v2();
    ASSERT_EQ(core->db_open, 1);
    // The session dates the slab's second status.
    core->dm_sm->set_group_column(2, 1, u"st02_date", u"2024.05.01");
    r.break_save();
    const std::string working = dir.read("model/house.sdb");

    fake.boxes.clear();
    fake.main_form_close();
    const std::vector<std::string> shown = box_texts();
    ASSERT_EQ(shown.size(), r.first_boxes.size() + 1);
    for (size_t i = 0; i < r.first_boxes.size(); ++i)
      EXPECT_EQ(shown[i].substr(0, r.first_boxes[i].size()), r.first_boxes[i]);
    EXPECT_EQ(shown.back(), "Error | Cannot save: " + archive_path() + " | 16");
    EXPECT_EQ(read_file(archive_path()), archived);
    EXPECT_EQ(dir.read("model/house.sdb"), working);
    EXPECT_EQ(dir.entries("model"), (std::set<std::string>{"house.ifc", "house.kqf", "house.sdb"}));
    if (!r.data_readable) continue;

    // The next load uses the kept file, in user mode, and finds the session's date.
    fake.failing.clear();
    fake.box_answers = {6};
    fake.clear_calls();
    on_model_load_v2();
    EXPECT_EQ(core->admin_mode, 0);
    EXPECT_EQ(written_statuses(),
              (std::vector<std::string>{"1,Statuses,Phases,Built", "2,Statuses,Phases,Built",
                                        "3,Statuses,Checks,OK"}));
    // And now the save goes through with it.
    fake.boxes.clear();
    fake.main_form_close();
    EXPECT_TRUE(fake.boxes.empty());
    const std::vector<std::string> rows_saved =
        rows_of_bytes(archive_entries("model/house.kqf")[u"house.sdb"]);
    EXPECT_NE(
        std::find(rows_saved.begin(), rows_saved.end(), "2 1 g-slab 0 0 2024.02.01 2024.05.01"),
        rows_saved.end());
  }
}

class ImportButtonTest : public HandlersTest {
 protected:
  void SetUp() override {
    HandlersTest::SetUp();
    ::mkdir(dir.native("other").c_str(), 0755);
    make_database("other.sdb", kqtest::kRowsSql);
    put_archive("other/other.kqf", {{u"groups.grp", kGroupsXml},
                                    {u"templates.sts", kTemplatesXml},
                                    {u"other.sdb", dir.read("other.sdb")}});
    on_model_load_v2();  // this model has no archive yet
    fake.clear_calls();
    fake.boxes.clear();
  }
};

TEST_F(ImportButtonTest, AnImportedProjectIsLoadedAndPrepared) {
  fake.box_answers = {6, 7};  // import: yes; write the statuses: no
  fake.open_answers = {dir.path("other/other.kqf")};
  click(state().im_btn);
  EXPECT_EQ(fake.calls_of({"set_open_dialog_params"}),
            std::vector<std::string>{"set_open_dialog_params(KQF Files|*.kqf," +
                                     dir.native("model/") + ")"});
  EXPECT_EQ(box_texts(), (std::vector<std::string>{"Info | Import a project? | 68",
                                                   "Info | Write the statuses? | 68"}));
  EXPECT_EQ(read_file(archive_path()), read_file(dir.native("other/other.kqf")));
  EXPECT_EQ(core->db_open, 1);
  EXPECT_EQ(groups(), (std::vector<std::string>{"0 <gm_grp_0.caption>: g-roof",
                                                "2 A: g-slab g-wall", "5 B: g-door"}));
  EXPECT_EQ(enables(), (std::vector<std::string>{"sm 1", "im 0"}));
  EXPECT_TRUE(state().group_zero_built);
  EXPECT_TRUE(rm().Visible());
}

TEST_F(ImportButtonTest, WhatDoesNotImportChangesNothing) {
  struct row {
    const char* name;
    std::deque<int32_t> answers;
    std::u16string chosen;  // empty: the dialog is cancelled
    std::vector<std::string> boxes;
    bool path_unnamed = false;  // the dialog closes with a file, but the host names no path
  };
  const std::string cannot_save = "Error | Cannot save: " + archive_path() + " | 16";
  const row rows[] = {
      {"the question answered no", {7}, u"other/other.kqf", {"Info | Import a project? | 68"}},
      {"the dialog cancelled", {6}, u"", {"Info | Import a project? | 68"}},
      {"the copy fails", {6}, u"other/missing.kqf", {"Info | Import a project? | 68", cannot_save}},
      {"the dialog names no path",
       {6},
       u"other/other.kqf",
       {"Info | Import a project? | 68"},
       true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    fake.box_answers = r.answers;
    fake.open_answers = {r.chosen.empty() ? u"" : dir.path(narrow(r.chosen))};
    fake.boxes.clear();
    fake.clear_calls();
    if (r.path_unnamed) host::set_function("get_open_dialog_file_nr", nullptr);
    click(state().im_btn);
    EXPECT_EQ(box_texts(), r.boxes);
    EXPECT_TRUE(enables().empty());
    EXPECT_FALSE(state().group_zero_built);
    EXPECT_FALSE(rm().Visible());
    EXPECT_EQ(groups(), std::vector<std::string>{"0 :"});
    EXPECT_FALSE(dir.exists("model/house.kqf"));
    EXPECT_TRUE(fake.calls_of({"zq_zip_get_file_length", "zq_zip_get"}).empty());
  }
}

TEST_F(HandlersTest, TheStatusManagerButtonMakesTheWorkingDatabaseFromTheTemplate) {
  on_model_load_v2();
  fake.clear_calls();
  // Without "empty.sdb" in the data folder: reported, nothing made or shown.
  click(state().sm_btn);
  EXPECT_EQ(box_texts(),
            std::vector<std::string>{"Error | Missing: " + dir.native("data/empty.sdb") + " | 16"});
  EXPECT_FALSE(dir.exists("model/house.sdb"));
  EXPECT_FALSE(sm().Visible());
  EXPECT_TRUE(enables().empty());

  put_empty_sdb();
  fake.boxes.clear();
  click(state().sm_btn);
  EXPECT_TRUE(fake.boxes.empty());
  EXPECT_EQ(dir.read("model/house.sdb"), dir.read("data/empty.sdb"));
  EXPECT_EQ(core->db_open, 1);
  EXPECT_TRUE(sm().Visible());
  EXPECT_EQ(enables(), std::vector<std::string>{"tm 0"});
}

// A database that cannot be opened, made from the template or from the archive by the status
// manager's button, is reported and does not stay behind as a working file.
TEST_F(HandlersTest, AnUnusableDatabaseLeavesNoWorkingFileAfterTheStatusManagerButton) {
  on_model_load_v2();
  dir.write("data/empty.sdb", "not a database");
  fake.boxes.clear();
  click(state().sm_btn);
  ASSERT_EQ(fake.boxes.size(), 1u);
  EXPECT_EQ(narrow(fake.boxes[0].title), "Warning");
  EXPECT_FALSE(dir.exists("model/house.sdb"));
  EXPECT_FALSE(sm().Visible());

  ::unlink(dir.native("data/empty.sdb").c_str());
  put_empty_sdb();
  put_archive("model/house.kqf", {{u"groups.grp", kGroupsXml},
                                  {u"templates.sts", kTemplatesXml},
                                  {u"house.sdb", "not a database either"}});
  on_model_load_v2();
  fake.boxes.clear();
  click(state().sm_btn);
  ASSERT_EQ(fake.boxes.size(), 1u);
  EXPECT_FALSE(dir.exists("model/house.sdb"));
  EXPECT_FALSE(sm().Visible());
}

TEST_F(HandlersTest, WithoutAModelPathNothingIsReadOrWritten) {
  put_house_archive();
  fake.loaded_path = u"";
  EXPECT_TRUE(on_model_load_v2());
  EXPECT_EQ(enables(), (std::vector<std::string>{"gm 0", "tm 0", "sm 0", "im 0"}));
  fake.main_form_close();
  EXPECT_TRUE(fake.boxes.empty());
  EXPECT_TRUE(fake.calls_of({"zq_zip_get_file_length", "zq_zip_read_buffer", "zq_zip_write_buffer",
                             "zq_zip_get", "zq_zip_add"})
                  .empty());
  EXPECT_EQ(dir.entries("model"), (std::set<std::string>{"house.ifc", "house.kqf"}));
}

}  // namespace
