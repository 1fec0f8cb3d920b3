// The plug-in shell: handshake, plug-in record, folder rule, start-up and shut-down.
#include "dllmain.h"

#include <gtest/gtest.h>

#include "host/host_binding.h"
#include "kq_core/kq_core.h"
#include "rtl/process.h"
#include "support/fake_host.h"
#include "windows/frm_gm.h"
#include "winsys/input.h"

namespace {

using kqtest::FakeHost;
using platform::ustring;

// One message box as the stubbed winsys handler saw it: its text, caption and flags, kept so a
// test can check exactly which box the handshake asked for.
struct system_box {
  std::u16string text;
  std::u16string caption;
  winsys::UINT flags;
};

// The parameter is (host major, host minor, whether the plug-in accepts that version). SetUp swaps
// in a box handler and an exit handler, so a rejected version is recorded instead of shown or
// ending the test process.
class HandshakeTest : public ::testing::TestWithParam<std::tuple<int, int, bool>> {
 protected:
  void SetUp() override {
    // Each box is answered with IDOK at once, so the handshake never waits on a user.
    winsys::SetMessageBoxHandler([this](winsys::HWND, std::u16string_view text,
                                        std::u16string_view caption, winsys::UINT flags) {
      boxes.push_back({std::u16string(text), std::u16string(caption), flags});
      return winsys::IDOK;
    });
    // set_exit_handler hands back the handler it replaces; TearDown puts it back, since the lambda
    // installed here holds a pointer to this fixture.
    previous = platform::set_exit_handler([this](int code) { exit_codes.push_back(code); });
  }
  void TearDown() override {
    // Both stubs are removed after each case, so no later test reaches this fixture's vectors.
    winsys::SetMessageBoxHandler(nullptr);
    platform::set_exit_handler(previous);
  }
  std::vector<system_box> boxes;
  std::vector<int> exit_codes;
  std::function<void(int)> previous;
};

TEST_P(HandshakeTest, AcceptsOnlyMajor5WithMinorAbove46) {
  const auto [major, minor, accepted] = GetParam();
  const api_version_t host_version{major, minor};
  // Pre-filled with -1 so the checks below prove get_api_verion wrote the plug-in's version rather
  // than left it alone.
  api_version_t plugin_version{-1, -1};
  get_api_verion(&host_version, &plugin_version);

  // The plug-in's version is written in every case, before anything else.
  EXPECT_EQ(plugin_version.major, 5);
  EXPECT_EQ(plugin_version.minor, 47);
  // An accepted version causes neither a box nor an exit; a rejected one causes exactly one MB_OK
  // warning and one exit with code 0.
  if (accepted) {
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(exit_codes.empty());
  } else {
    // ASSERT, not EXPECT, so boxes[0] is never read when no box was recorded.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"API Version is not supported!");
    EXPECT_EQ(boxes[0].caption, u"Warning");
    EXPECT_EQ(boxes[0].flags, winsys::MB_OK);
    EXPECT_EQ(exit_codes, std::vector<int>{0});
  }
}

// 5.47 is the lowest accepted version and 5.46 the highest rejected one. Any other major is
// rejected whatever its minor, and so is a negative minor, down to INT32_MIN.
INSTANTIATE_TEST_SUITE_P(Versions, HandshakeTest,
                         ::testing::Values(std::tuple{5, 47, true}, std::tuple{5, 200, true},
                                           std::tuple{5, 46, false}, std::tuple{5, 0, false},
                                           std::tuple{4, 99, false}, std::tuple{6, 0, false},
                                           std::tuple{5, -1, false},
                                           std::tuple{5, INT32_MIN, false}),
                         [](const auto& info) {
                           // "5_47", "5_minus1": the host's version as a test name can hold it.
                           const auto number = [](int n) {
                             // Negated as int64_t because -INT32_MIN does not fit in int:
                             // INT32_MIN becomes "minus2147483648" and -1 becomes "minus1". A '-'
                             // cannot appear in a test name.
                             return n < 0 ? "minus" + std::to_string(-static_cast<int64_t>(n))
                                          : std::to_string(n);
                           };
                           return number(std::get<0>(info.param)) + "_" +
                                  number(std::get<1>(info.param));
                         });

TEST(PluginFolderTest, FolderRuleCases) {
  // Each row gives a library path, its folder delimiter and the folder base_folder_of must return.
  // For "C:\Viewer\plugins_x64\ketvar.dll" the file name is cut at the last '\', leaving
  // "C:\Viewer\plugins_x64". The folder is then cut at its last "_x64", dropping everything from
  // there on, which leaves "C:\Viewer\plugins". A path with no delimiter comes back whole.
  struct row {
    const char16_t* library;
    char16_t delim;
    const char16_t* folder;
  };
  const row rows[] = {
      {u"C:\\Viewer\\plugins_x64\\ketvar.dll", u'\\', u"C:\\Viewer\\plugins"},
      {u"C:\\Viewer\\plugins\\ketvar.dll", u'\\', u"C:\\Viewer\\plugins"},
      {u"C:\\A_x64\\B_x64\\ketvar.dll", u'\\', u"C:\\A_x64\\B"},
      {u"C:\\Viewer_x64\\plugins\\ketvar.dll", u'\\', u"C:\\Viewer"},
      // The file name is cut off before the search.
      {u"C:\\Viewer\\plugins\\ketvar_x64.dll", u'\\', u"C:\\Viewer\\plugins"},
      // The search is case-sensitive.
      {u"C:\\Viewer\\plugins_X64\\ketvar.dll", u'\\', u"C:\\Viewer\\plugins_X64"},
      // A folder of fewer than 4 characters is never searched.
      {u"_x6\\ketvar.dll", u'\\', u"_x6"},
      {u"_x64\\ketvar.dll", u'\\', u""},
      {u"ketvar.dll", u'\\', u"ketvar.dll"},
      {u"/opt/quillex/plugins_x64/ketvar.so", u'/', u"/opt/quillex/plugins"},
      {u"/opt/quillex_x64/lib/plugins/ketvar.so", u'/', u"/opt/quillex"},
      {u"/opt/quillex/plugins/ketvar_x64.so", u'/', u"/opt/quillex/plugins"},
  };
  // The narrowed library path names the failing row.
  for (const row& r : rows)
    EXPECT_EQ(kq::base_folder_of(r.library, r.delim), r.folder) << kqtest::narrow(r.library);
}

TEST(PluginFolderTest, BaseFolderOfALoadedModuleIsItsRealFolder) {
  // This test executable is the module that holds the address.
  const ustring folder = kq::plugin_base_folder(reinterpret_cast<void*>(&kq::base_folder_of));
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder[0], u'/');
  EXPECT_EQ(folder.find(u"_x64"), ustring::npos);
  // A null address belongs to no module and gives the empty text.
  EXPECT_EQ(kq::plugin_base_folder(nullptr), u"");
}

// Runs the plug-in's start-up against a fake host and undoes it afterwards.
class StartUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs the plug-in's entry with this executable's address and 1 before every test.
    // plugin_file_path(nullptr) then yields the folder it recorded, and the expected paths are
    // built from that folder.
    kq::dll_entry_point(reinterpret_cast<void*>(&kq::base_folder_of), 1);
    folder = kq::plugin_file_path(nullptr);
    // The owner window handed to on_plugin_load; the plug-in's forms are checked to be owned by
    // it.
    host_window = winsys::CreateWindowW(u"QuillexMain", u"main", nullptr, nullptr);
  }
  void TearDown() override {
    // Unload comes first, so the plug-in's windows owned by host_window go away while their owner
    // still exists. Tests that unload on their own are not affected, because a second unload frees
    // nothing.
    on_plugin_unload();
    winsys::DestroyWindow(host_window);
  }
  // The folder plus a name, in UTF-8, matching how the fake host logs its string arguments.
  std::string f(const char16_t* name) { return kqtest::narrow(folder + name); }

  // The host calls on_plugin_load makes, in order, when the language file is `language_file`.
  std::vector<std::string> expected_calls(std::vector<std::string> language_calls) {
    // Texts the fake host does not know show up in the log as "<key>", so every text the plug-in
    // passes on can be told apart by its key.
    std::vector<std::string> calls = {"get_language()"};
    calls.insert(calls.end(), language_calls.begin(), language_calls.end());
    calls.push_back("get_text(trelvane.name)");
    calls.push_back("create_group(0,<trelvane.name>)");
    // The fake host gives out button ids from 101 in creation order, so gm, tm, sm and im get 101
    // to 104.
    int id = 101;
    for (const char* b : {"gm", "tm", "sm", "im"}) {
      const std::string sid = std::to_string(id++);
      const std::string key = b;
      calls.push_back("create_button(100)=" + sid);
      calls.push_back("get_text(" + key + "_btn.caption)");
      calls.push_back("get_text(" + key + "_btn.hint)");
      calls.push_back("set_button_text(" + sid + ",<" + key + "_btn.caption>,<" + key +
                      "_btn.hint>)");
      // f(u"") is the folder alone. For example, the gm button's images are the folder plus
      // "gm_btn.png" and plus "gm_btn_small.png".
      calls.push_back("set_button_image(" + sid + "," + f(u"") + key + "_btn.png)");
      calls.push_back("set_button_small_image(" + sid + "," + f(u"") + key + "_btn_small.png)");
      // Every button starts disabled.
      calls.push_back("enable_button(" + sid + ",0)");
    }
    // The three host event hooks are registered only after all four buttons exist.
    calls.push_back("on_main_form_close()");
    calls.push_back("on_context_menu()");
    calls.push_back("on_selection_change()");
    // The status manager's constructor: the texts of its statement-progress dialog.
    calls.push_back("get_text(trelvane.fdac.caption)");
    calls.push_back("get_text(trelvane.fdac.prompt)");
    // The report window titles its columns when it is made.
    for (const char* col : {"rm_sg.col_0", "rm_sg.col_1", "rm_sg.col_2"})
      calls.push_back(std::string("get_text(") + col + ")");
    return calls;
  }

  ustring folder;
  winsys::HWND host_window = nullptr;
};

TEST_F(StartUpTest, LoadsTheHostLanguageFileAndBuildsTheToolbar) {
  // With "de" and lang.de loadable, only one load_texts call happens, with no fallback. The module
  // state must then hold the host's api and window and the four button ids.
  FakeHost fake;
  fake.language = u"de";
  fake.loadable_files = {folder + u"lang.de"};
  on_plugin_load(fake.api(), 0, host_window);
  EXPECT_EQ(fake.calls, expected_calls({"load_texts(" + f(u"lang.de") + ")"}));

  const kq::module_state_t& s = kq::module_state();
  EXPECT_EQ(s.host_api, fake.api());
  EXPECT_EQ(s.host_window, host_window);
  EXPECT_EQ(std::vector<int32_t>({s.gm_btn, s.tm_btn, s.sm_btn, s.im_btn}),
            std::vector<int32_t>({101, 102, 103, 104}));
  for (int32_t id : {101, 102, 103, 104}) EXPECT_FALSE(fake.button_enabled[id]);
  EXPECT_NE(fake.main_form_close, nullptr);
  EXPECT_NE(fake.context_menu, nullptr);
  EXPECT_NE(fake.selection_change, nullptr);
  // Loading alone does not build group 0.
  EXPECT_FALSE(s.group_zero_built);
}

TEST_F(StartUpTest, FallsBackToEnglishOnceAndIgnoresItsResult) {
  // No file is loadable, so lang.xx fails and lang.en is tried exactly once. Its failure causes no
  // third attempt, and the calls after it stay the same.
  FakeHost fake;
  fake.language = u"xx";
  on_plugin_load(fake.api(), 0, host_window);
  EXPECT_EQ(fake.calls, expected_calls({"load_texts(" + f(u"lang.xx") + ")",
                                        "load_texts(" + f(u"lang.en") + ")"}));
}

TEST_F(StartUpTest, CreatesFourHiddenWindowsOwnedByTheHostWindow) {
  FakeHost fake;
  // Counting top-level windows before and after shows that loading adds exactly four and unloading
  // removes them again.
  const size_t before = winsys::TopLevelWindows().size();
  on_plugin_load(fake.api(), 0, host_window);
  const kq::module_state_t& s = kq::module_state();
  ASSERT_NE(s.core, nullptr);
  std::vector<ui::TForm*> forms = {
      reinterpret_cast<ui::TForm*>(s.frm_gm), reinterpret_cast<ui::TForm*>(s.frm_tm),
      reinterpret_cast<ui::TForm*>(s.frm_sm), reinterpret_cast<ui::TForm*>(s.frm_rm)};
  EXPECT_EQ(winsys::TopLevelWindows().size(), before + 4);
  std::vector<std::u16string> classes;
  for (winsys::HWND w : winsys::TopLevelWindows()) {
    // Skips the host window itself and any window the plug-in does not own.
    if (w == host_window || winsys::GetWindowOwner(w) != host_window) continue;
    classes.push_back(winsys::GetClassNameW(w));
    EXPECT_FALSE(winsys::IsWindowVisible(w));
    // The forms are owned by the host window, not children of it.
    EXPECT_EQ(winsys::GetParent(w), nullptr);
  }
  EXPECT_EQ(classes, (std::vector<std::u16string>{u"Tfrm_gm", u"Tfrm_tm", u"Tfrm_sm", u"Tfrm_rm"}));

  on_plugin_unload();
  // Unloading clears the core and the form pointers as well as destroying the windows.
  EXPECT_EQ(kq::module_state().core, nullptr);
  EXPECT_EQ(kq::module_state().frm_gm, nullptr);
  EXPECT_EQ(winsys::TopLevelWindows().size(), before);
}

TEST_F(StartUpTest, ReadsTheDataFolderFromTheRegistry) {
  // Writes a one-line key=value file and points KQ_REGISTRY at it before loading. The
  // InstallLocation "/opt/quillex/" must become the data folder "/opt/quillex/plugins/trelvane/".
  const std::string path = ::testing::TempDir() + "kq_registry_startup.txt";
  {
    FILE* file = std::fopen(path.c_str(), "w");
    // Stops before fprintf could be handed a null FILE.
    ASSERT_NE(file, nullptr);
    std::fprintf(file,
                 "HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                 "{3C1F0B9A-52D7-4E86-B0A3-7D9E2C41F658}_is1\\InstallLocation=/opt/quillex/\n");
    std::fclose(file);
  }
  setenv("KQ_REGISTRY", path.c_str(), 1);
  FakeHost fake;
  on_plugin_load(fake.api(), 0, host_window);
  // Removed right after the load, and the data folder is still checked afterwards, so the value is
  // read during on_plugin_load. Later tests do not see the file.
  unsetenv("KQ_REGISTRY");
  EXPECT_EQ(kq::module_state().core->data_folder, u"/opt/quillex/plugins/trelvane/");
}

TEST_F(StartUpTest, AnExceptionInsideAnEntryPointIsReportedNotPropagated) {
  FakeHost fake;
  // The fake host throws from create_group, with the message "host failure". on_plugin_load must
  // not let it escape. It shows one host box titled with the trelvane.error text, carrying the
  // exception's message, with flags 16.
  fake.throw_in = "create_group";
  fake.texts["trelvane.error"] = u"Error";
  on_plugin_load(fake.api(), 0, host_window);
  ASSERT_EQ(fake.boxes.size(), 1u);
  EXPECT_EQ(fake.boxes[0].title, u"Error");
  EXPECT_EQ(fake.boxes[0].text, u"host failure");
  EXPECT_EQ(fake.boxes[0].flags, 16u);
}

TEST_F(StartUpTest, EntryPointsAfterUnloadReturnTheirDefaults) {
  FakeHost fake;
  on_plugin_load(fake.api(), 0, host_window);
  on_plugin_unload();
  // Log entries from the load are cleared, so only calls made after the unload are counted.
  on_plugin_unload();  // a second unload finds nothing to free
  fake.clear_calls();
  // After unload, model load reports true, the drag-and-drop entries return 0, model save does
  // nothing, and no entry point calls the host.
  EXPECT_TRUE(on_model_load_v2());
  EXPECT_EQ(on_drag_enter(), 0);
  EXPECT_EQ(on_drag_over(), 0);
  EXPECT_EQ(on_drop(), 0);
  on_model_save_v2();
  EXPECT_TRUE(fake.calls.empty());
}

TEST_F(StartUpTest, WindowInputPassesTheBarrierWithTheRefreshHeld) {
  FakeHost fake;
  fake.texts["trelvane.error"] = u"Error";
  on_plugin_load(fake.api(), 0, host_window);
  bool fail = true;
  std::vector<bool> busy_seen;
  // The probe's handler records on each left-button release whether the status manager is busy. It
  // throws while fail is set, to see how the plug-in's input barrier handles it.
  winsys::HWND w = winsys::CreateWindowW(u"TTest", u"probe", nullptr,
                                         [&](winsys::UINT m, winsys::WPARAM, winsys::LPARAM) {
                                           if (m == winsys::WM_LBUTTONUP) {
                                             const kq_core_t* core = kq::module_state().core;
                                             // After unload the core is null, so nothing is
                                             // recorded then.
                                             if (core != nullptr)
                                               busy_seen.push_back(core->dm_sm->busy());
                                             if (fail)
                                               throw std::runtime_error("window handler failed");
                                           }
                                           return winsys::LRESULT{1};
                                         });
  winsys::ShowWindow(w, true);
  winsys::Click(w);
  // The first click's throw becomes one error box through the host, and the click returns
  // normally.
  ASSERT_EQ(fake.boxes.size(), 1u);
  EXPECT_EQ(fake.boxes[0].title, u"Error");
  EXPECT_EQ(fake.boxes[0].text, u"window handler failed");
  EXPECT_EQ(fake.boxes[0].flags, 16u);
  fail = false;
  EXPECT_EQ(winsys::Click(w), winsys::input_status::ok);  // the plug-in keeps working
  // Both clicks saw busy() true, so the refresh is held while input passes the barrier. It is
  // released afterwards, even after the throw.
  EXPECT_EQ(busy_seen, (std::vector<bool>{true, true}));
  EXPECT_FALSE(kq::module_state().core->dm_sm->busy());
  EXPECT_EQ(fake.boxes.size(), 1u);

  // After unload the window system no longer calls into the library.
  on_plugin_unload();
  // fail is set again so a throw after unload would show. No new box appears, and the window
  // system records one note instead.
  fail = true;
  winsys::Click(w);
  EXPECT_EQ(fake.boxes.size(), 1u);
  EXPECT_EQ(winsys::TakeNotes().size(), 1u);
  winsys::DestroyWindow(w);
}

TEST_F(StartUpTest, PluginRecordTextsStayReadable) {
  // Zero-initialised so fields the plug-in leaves unset read as null.
  plugin_info_t info{};
  get_plugin_info(&info);
  EXPECT_EQ(std::u16string(info.name), u"Pelmora");
  EXPECT_EQ(std::u16string(info.description), u"Assigning statuses for elements");
  for (const char16_t* text : {info.company, info.store_url, info.email}) {
    ASSERT_NE(text, nullptr);
    EXPECT_GT(platform::text_length(text), 0u);
  }
  // The folder pointer from the first call is read only after a second call. The texts must stay
  // readable across repeated get_plugin_info calls.
  const char16_t* folder_text = info.folder;
  plugin_info_t again{};
  get_plugin_info(&again);
  EXPECT_EQ(std::u16string(folder_text), folder);
  // The last 10 code units, the length of "/trelvane/".
  EXPECT_EQ(folder.substr(folder.size() - 10), u"/trelvane/");
}

}  // namespace
