#include "dllmain.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <exception>
#include <memory>

#include "host/host_binding.h"
#include "host/host_functions.h"
#include "kq_core/kq_core.h"
#include "kq_core/report.h"
#include "rtl/process.h"
#include "windows/frm_gm.h"
#include "windows/frm_rm.h"
#include "windows/frm_sm.h"
#include "windows/frm_tm.h"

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

// Handlers of the toolbar, the host's events and the windows.

void gm_btn_click() noexcept {}
void tm_btn_click() noexcept {}
void sm_btn_click() noexcept {}
void im_btn_click() noexcept {}
void main_form_closing() noexcept {}
void context_menu_opening() noexcept {}
void selection_changed() noexcept {}
void frm_gm_closed(ui::TObject*, ui::TObject*, ui::TCloseAction&) noexcept {}
void frm_tm_closed(ui::TObject*, ui::TObject*, ui::TCloseAction&) noexcept {}
void frm_sm_closed(ui::TObject*, ui::TObject*, ui::TCloseAction&) noexcept {}
void frm_sm_group_changed(int32_t) noexcept {}
bool load_current_model() { return true; }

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

    state.core = new kq_core_t(api);
    state.frm_gm = new Tfrm_gm(nullptr, state.core, frm_gm_closed);
    state.frm_tm = new Tfrm_tm(nullptr, state.core, frm_tm_closed);
    state.frm_sm = new Tfrm_sm(nullptr, state.core, frm_sm_closed, frm_sm_group_changed);
    state.frm_rm = new Tfrm_rm(nullptr, state.core);
    state.frm_gm->SetParentWindow(host_window);
    state.frm_tm->SetParentWindow(host_window);
    state.frm_sm->SetParentWindow(host_window);
    state.frm_rm->SetParentWindow(host_window);
    state.core->read_data_folder();
    state.group_zero_built = false;
  });
}

void on_plugin_unload() noexcept {
  guarded([&] {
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

bool on_model_load_v2() noexcept {
  return guarded(true, [] { return state.core != nullptr ? load_current_model() : true; });
}

void on_model_save_v2() noexcept {}
int32_t on_drag_enter() noexcept { return 0; }
int32_t on_drag_over() noexcept { return 0; }
int32_t on_drop() noexcept { return 0; }
