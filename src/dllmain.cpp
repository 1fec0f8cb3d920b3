#include "dllmain.h"

#include <dlfcn.h>

#include <cstdlib>
#include <exception>
#include <memory>

#include "host/host_binding.h"
#include "host/host_functions.h"
#include "kq_core/kq_core.h"
#include "kq_core/report.h"
#include "rtl/files.h"
#include "rtl/process.h"
#include "windows/frm_gm.h"
#include "windows/frm_rm.h"
#include "windows/frm_sm.h"
#include "windows/frm_tm.h"
#include "winsys/input.h"

using platform::ustring;

namespace kq {
namespace {

module_state_t state;

// Constant texts of the plug-in record; they live as long as the library.
constexpr char16_t kProductName[] = u"Pelmora";
constexpr char16_t kCompany[] = u"Pelmora Software";
constexpr char16_t kStoreUrl[] = u"https://store.quillex.example/plugins/pelmora";
constexpr char16_t kEmail[] = u"support@pelmora.example";
constexpr char16_t kDescription[] = u"Assigning statuses for elements";

struct toolbar_button_t {
  int32_t module_state_t::*id;
  plugin_callback_t click;
  const char* caption_key;
  const char* hint_key;
  const char16_t* image;
  const char16_t* small_image;
};

const toolbar_button_t kButtons[] = {
    {&module_state_t::gm_btn, gm_btn_click, "gm_btn.caption", "gm_btn.hint", u"gm_btn.png",
     u"gm_btn_small.png"},
    {&module_state_t::tm_btn, tm_btn_click, "tm_btn.caption", "tm_btn.hint", u"tm_btn.png",
     u"tm_btn_small.png"},
    {&module_state_t::sm_btn, sm_btn_click, "sm_btn.caption", "sm_btn.hint", u"sm_btn.png",
     u"sm_btn_small.png"},
    {&module_state_t::im_btn, im_btn_click, "im_btn.caption", "im_btn.hint", u"im_btn.png",
     u"im_btn_small.png"},
};

ustring plugin_folder() {
  return plugin_base_folder(state.module_handle) + platform::kPathDelim + u"trelvane" +
         platform::kPathDelim;
}

// Shows what escaped a handler in one error box, when the host can show one.
void report_exception(const char* what) noexcept {
  try {
    if (state.host_api == nullptr) return;
    const ustring title = text(state.host_api, "trelvane.error");
    const ustring body = platform::from_utf8(what != nullptr ? what : "unknown error");
    host::message_box(state.host_api, title.c_str(), body.c_str(), kBoxError);
  } catch (...) {
  }
}

// Runs a handler body; an exception is reported and the fallback returned instead.
template <class R, class F>
R guarded(R fallback, F&& body) noexcept {
  try {
    return body();
  } catch (const std::exception& e) {
    report_exception(e.what());
  } catch (...) {
    report_exception(nullptr);
  }
  return fallback;
}

template <class F>
void guarded(F&& body) noexcept {
  guarded(0, [&] {
    body();
    return 0;
  });
}

}  // namespace

const module_state_t& module_state() { return state; }

int dll_entry_point(void* module, int reason) noexcept {
  if (reason == 1) {
    guarded([] { host::bind_host_functions(); });
    state.module_handle = module;
  }
  return 1;
}

ustring base_folder_of(platform::ustring_view library_path, char16_t delim) {
  ustring folder(library_path);
  const size_t last = folder.rfind(delim);
  if (last != ustring::npos) folder.resize(last);
  if (folder.size() >= 4) {
    const size_t suffix = folder.rfind(u"_x64");
    if (suffix != ustring::npos) folder.resize(suffix);
  }
  return folder;
}

ustring plugin_base_folder(void* module) {
  Dl_info info{};
  if (module == nullptr || dladdr(module, &info) == 0 || info.dli_fname == nullptr) return {};
  std::unique_ptr<char, decltype(&std::free)> real(realpath(info.dli_fname, nullptr), &std::free);
  const char* path = real ? real.get() : info.dli_fname;
  return base_folder_of(platform::from_utf8(path), platform::kPathDelim);
}

ustring plugin_file_path(const char16_t* file_name) {
  ustring path = plugin_folder();
  if (file_name != nullptr) path += file_name;
  return path;
}

// Handlers of the toolbar, the host's events and the windows. Each does nothing while there is
// no core object (before on_plugin_load and after on_plugin_unload) and holds the status
// module's refresh timer back while it runs.

namespace {

template <class R, class F>
R handler(R fallback, F&& body) noexcept {
  if (state.core == nullptr) return fallback;
  return guarded(fallback, [&] {
    Tdm_sm::busy_t busy(*state.core->dm_sm);
    return body();
  });
}

template <class F>
void handler(F&& body) noexcept {
  handler(0, [&] {
    body();
    return 0;
  });
}

// The door of window events: every input the window system delivers to a window (clicks, keys,
// choices, a modal loop's input, the paints after them) and every timer tick passes here. Input
// gets the same barrier as the host callbacks and holds the refresh timer back while it runs; a
// tick gets only the barrier, since the status refresh is itself a tick.
void window_dispatch(winsys::dispatch_kind kind, winsys::HWND, winsys::dispatch_body body,
                     void* context) noexcept {
  guarded([&] {
    if (kind == winsys::dispatch_kind::timer || state.core == nullptr ||
        state.core->dm_sm == nullptr) {
      body(context);
      return;
    }
    Tdm_sm::busy_t busy(*state.core->dm_sm);
    body(context);
  });
}

// The status manager button is enabled when there are user groups and templates.
bool status_manager_rule() {
  return state.core->group_count() >= 2 && state.core->template_count() >= 1;
}

void enable(int32_t button, bool enabled) { host::enable_button(state.host_api, button, enabled); }

void reset_windows() {
  state.frm_gm->free_frames();
  state.frm_tm->free_frames();
  state.frm_sm->reset();
  // The report lists the model it was shown for: hidden, its next show lists the current one.
  if (state.frm_rm->Visible()) state.frm_rm->Close();
}

void show_removed_report() {
  if (!state.core->get_removed_elements().empty()) state.frm_rm->Show();
}

void group_btn_click() noexcept {
  handler([] {
    state.core->add_selection_by_button(host::clicked_button(state.host_api));
    winsys::SendMessageW(state.frm_gm->Handle(), WM_GM_REFRESH_ALL, 0, 0);
  });
}

}  // namespace

void gm_btn_click() noexcept {
  handler([] {
    if (!state.group_zero_built) {
      state.core->prepare_groups();
      state.group_zero_built = true;
      show_removed_report();
    }
    const bool rule = status_manager_rule();
    enable(state.gm_btn, false);
    enable(state.tm_btn, false);
    enable(state.sm_btn, rule);
    state.frm_gm->Show();
  });
}

void tm_btn_click() noexcept {
  handler([] {
    enable(state.gm_btn, false);
    enable(state.tm_btn, false);
    enable(state.sm_btn, false);
    state.frm_tm->Show();
  });
}

void sm_btn_click() noexcept {
  handler([] {
    if (!state.core->create_database()) return;
    if (!state.core->open_database()) return;
    enable(state.tm_btn, false);
    state.frm_sm->Show();
  });
}

void im_btn_click() noexcept {
  handler([] {
    kq_core_t& core = *state.core;
    if (!ask(state.host_api, "trelvane.info", "trelvane.import")) return;
    host::set_open_dialog_params(state.host_api, u"KQF Files|*.kqf", core.model_folder.c_str());
    if (!host::open_file_dialog(state.host_api, false)) return;
    // A dialog that names no file was cancelled: nothing changes, the windows stay as they are.
    const ustring path = host::get_open_dialog_file_nr(state.host_api, 0);
    if (path.empty()) return;
    // Another viewer works on this model's working database: the import would pull it from
    // under that viewer. Nothing changes.
    if (core.working_file_used_elsewhere()) {
      report(state.host_api, "trelvane.warning", "trelvane.fileinuse", core.db_path, kBoxWarning);
      return;
    }
    reset_windows();
    if (!core.import_project(path)) {
      report(state.host_api, "trelvane.error", "trelvane.filecantsave", core.archive_path,
             kBoxError);
      return;
    }
    const bool archive_exists = platform::file_exists(core.archive_path);
    enable(state.sm_btn, status_manager_rule());
    enable(state.im_btn, !archive_exists);
    state.group_zero_built = true;
    show_removed_report();
  });
}

void main_form_closing() noexcept {
  handler([] {
    kq_core_t& core = *state.core;
    // A date picked but not yet posted, and a status name typed but not yet committed, belong
    // to the model as much as saved ones.
    if (core.db_open) core.dm_sm->post_pending_edit();
    state.frm_tm->commit_pending_edit();
    const bool saved = core.save_model();
    if (!saved)
      report(state.host_api, "trelvane.error", "trelvane.filecantsave", core.archive_path,
             kBoxError);
    // After a failed save the working database is the only copy of this session's statuses.
    core.close_database(!saved);
  });
}

void context_menu_opening() noexcept {
  handler([] {
    kq_core_t& core = *state.core;
    if (core.group_count() == 1) return;
    host_api_t* api = state.host_api;
    const int32_t menu = host::create_sub_button(api, -1, true);
    const char16_t* caption = host::get_text(api, "gm_btn.caption");
    const char16_t* hint = host::get_text(api, "gm_btn.hint");
    host::set_button_text(api, menu, caption, hint);
    host::set_button_small_image(api, menu, plugin_file_path(u"gm_btn_small.png").c_str());
    host::add_context_button(api, menu);
    for (int32_t i = 1; i < core.group_count(); ++i) {
      const int32_t entry = host::create_button(api, -1, group_btn_click);
      group_t* group = core.group_at(i);
      group->button_id = entry;
      host::set_button_text(api, entry, group->name.c_str(), u"");
      host::add_button(api, menu, entry);
    }
  });
}

void selection_changed() noexcept {
  handler([] { state.frm_sm->sync_model_selection(); });
}

void frm_gm_closed(ui::TObject*, ui::TObject*, ui::TCloseAction&) noexcept {
  handler([] {
    const bool rule = status_manager_rule();
    enable(state.gm_btn, true);
    enable(state.tm_btn, true);
    enable(state.sm_btn, rule);
  });
}

void frm_tm_closed(ui::TObject* form, ui::TObject* sender, ui::TCloseAction& action) noexcept {
  frm_gm_closed(form, sender, action);
}

void frm_sm_closed(ui::TObject*, ui::TObject*, ui::TCloseAction&) noexcept {
  handler([] { enable(state.tm_btn, true); });
}

void frm_sm_group_changed(int32_t group_position) noexcept {
  handler([&] {
    winsys::SendMessageW(state.frm_gm->Handle(), WM_GM_REFRESH_GROUP,
                         static_cast<winsys::WPARAM>(static_cast<intptr_t>(group_position)), 0);
  });
}

bool load_current_model() {
  kq_core_t& core = *state.core;
  main_form_closing();
  reset_windows();
  const bool result = core.load_model(u"");
  const bool loaded = core.model_loaded != 0;
  const bool archive_exists = loaded && platform::file_exists(core.archive_path);
  const bool rule = status_manager_rule();
  // Without a model (the host reported no path) there is nothing the buttons could work on.
  enable(state.gm_btn, loaded);
  enable(state.tm_btn, loaded);
  enable(state.sm_btn, loaded && rule);
  enable(state.im_btn, loaded && !archive_exists);
  state.group_zero_built = false;
  return result;
}

}  // namespace kq

using namespace kq;

void get_api_verion(const api_version_t* host_version, api_version_t* plugin_version) noexcept {
  guarded([&] {
    plugin_version->major = 5;
    plugin_version->minor = 47;
    if (host_version->major != 5 || host_version->minor <= 46) {
      winsys::MessageBoxW(state.host_window, u"API Version is not supported!", u"Warning",
                          winsys::MB_OK);
      platform::exit_process(0);
    }
  });
}

void get_plugin_info(plugin_info_t* info) noexcept {
  guarded([&] {
    // Computed once: the host may keep the pointer for as long as the library is loaded.
    static const ustring folder = plugin_folder();
    info->name = kProductName;
    info->company = kCompany;
    info->store_url = kStoreUrl;
    info->email = kEmail;
    info->description = kDescription;
    info->folder = folder.c_str();
  });
}

void on_plugin_load(host_api_t* api, int32_t, winsys::HWND host_window) noexcept {
  guarded([&] {
    state.host_api = api;
    state.host_window = host_window;
    const ustring folder = plugin_folder();

    const ustring language = folder + u"lang." + host::get_language(api);
    if (!host::load_texts(api, language.c_str())) {
      const ustring fallback = folder + u"lang.en";
      host::load_texts(api, fallback.c_str());
    }

    const int32_t group = host::create_group(api, 0, host::get_text(api, "trelvane.name"));
    for (const toolbar_button_t& button : kButtons) {
      const int32_t id = host::create_button(api, group, button.click);
      state.*button.id = id;
      const char16_t* caption = host::get_text(api, button.caption_key);
      const char16_t* hint = host::get_text(api, button.hint_key);
      host::set_button_text(api, id, caption, hint);
      host::set_button_image(api, id, plugin_file_path(button.image).c_str());
      host::set_button_small_image(api, id, plugin_file_path(button.small_image).c_str());
      host::enable_button(api, id, false);
    }

    host::on_main_form_close(api, main_form_closing);
    host::on_context_menu(api, context_menu_opening);
    host::on_selection_change(api, selection_changed);

    // The core and the windows are published together at the end: the handlers take a core
    // for a plug-in whose windows all exist.
    auto core = std::make_unique<kq_core_t>(api);
    auto frm_gm = std::make_unique<Tfrm_gm>(nullptr, core.get(), frm_gm_closed);
    auto frm_tm = std::make_unique<Tfrm_tm>(nullptr, core.get(), frm_tm_closed);
    auto frm_sm =
        std::make_unique<Tfrm_sm>(nullptr, core.get(), frm_sm_closed, frm_sm_group_changed);
    auto frm_rm = std::make_unique<Tfrm_rm>(nullptr, core.get());
    frm_gm->SetParentWindow(host_window);
    frm_tm->SetParentWindow(host_window);
    frm_sm->SetParentWindow(host_window);
    frm_rm->SetParentWindow(host_window);
    core->read_data_folder();
    state.core = core.release();
    state.frm_gm = frm_gm.release();
    state.frm_tm = frm_tm.release();
    state.frm_sm = frm_sm.release();
    state.frm_rm = frm_rm.release();
    // The status manager stores what it holds of a group the groups window deletes while the
    // rows are live, and then no longer shows the group.
    state.frm_gm->on_group_deleting = [](int32_t id) { state.frm_sm->group_deleting(id); };
    state.frm_gm->on_group_deleted = [](int32_t id) { state.frm_sm->forget_group(id); };
    state.group_zero_built = false;
    winsys::SetDispatchHook(window_dispatch);
  });
}

void on_plugin_unload() noexcept {
  guarded([&] {
    // The library may be unloaded next: the window system must not call into it any more.
    const winsys::dispatch_hook previous = winsys::SetDispatchHook(nullptr);
    if (previous != window_dispatch) winsys::SetDispatchHook(previous);
    delete state.frm_rm;
    state.frm_rm = nullptr;
    delete state.frm_sm;
    state.frm_sm = nullptr;
    delete state.frm_tm;
    state.frm_tm = nullptr;
    delete state.frm_gm;
    state.frm_gm = nullptr;
    delete state.core;
    state.core = nullptr;
  });
}

bool on_model_load_v2() noexcept { return handler(true, [] { return load_current_model(); }); }

void on_model_save_v2() noexcept {}
int32_t on_drag_enter() noexcept { return 0; }
int32_t on_drag_over() noexcept { return 0; }
int32_t on_drop() noexcept { return 0; }
