// The plug-in shell: the exported entry points the viewer calls, the start-up and shut-down
// sequence, the toolbar button handlers and the handlers of the host's events.
//
// Thread: every export and callback runs on the host's UI thread; dll_entry_point runs in the
// library's load-time constructor before any export is called.
#pragma once

#include <cstdint>

#include "host/host_abi.h"
#include "rtl/ustring.h"
#include "ui/form.h"
#include "winsys/winsys.h"

#define KQ_EXPORT extern "C" __attribute__((visibility("default")))

// The nine entry points, exported as plain C symbols. No exception leaves any of them.
KQ_EXPORT void get_api_verion(const api_version_t* host_version, api_version_t* plugin_version) noexcept;
KQ_EXPORT void get_plugin_info(plugin_info_t* info) noexcept;
// host UI thread; after get_plugin_info.
KQ_EXPORT void on_plugin_load(host_api_t* api, int32_t unused, winsys::HWND host_window) noexcept;
// host UI thread; after on_plugin_load.
KQ_EXPORT void on_plugin_unload() noexcept;
KQ_EXPORT bool on_model_load_v2() noexcept;
KQ_EXPORT void on_model_save_v2() noexcept;
KQ_EXPORT int32_t on_drag_enter() noexcept;
KQ_EXPORT int32_t on_drag_over() noexcept;
KQ_EXPORT int32_t on_drop() noexcept;

class kq_core_t;
class Tfrm_gm;
class Tfrm_tm;
class Tfrm_sm;
class Tfrm_rm;

namespace kq {

// The library entry: on process attach (reason 1) binds the host functions and keeps the module
// handle, an address inside this library. Returns 1.
int dll_entry_point(void* module, int reason) noexcept;

// The folder of the library file that holds the given address, with the "_x64" rule applied.
platform::ustring plugin_base_folder(void* module);
// The folder part of a library path with the "_x64" rule: the text before the last delimiter
// (the whole text when there is none); when at least 4 characters remain, cut before the last
// "_x64" found in them (case-sensitive).
platform::ustring base_folder_of(platform::ustring_view library_path, char16_t delim);
// plugin_base_folder of this library, then "/trelvane/", then the file name when not null.
platform::ustring plugin_file_path(const char16_t* file_name);

// The module state, one instance. Read-only view for tests and diagnostics.
struct module_state_t {
  void* module_handle = nullptr;
  host_api_t* host_api = nullptr;
  winsys::HWND host_window = nullptr;
  kq_core_t* core = nullptr;
  Tfrm_gm* frm_gm = nullptr;
  Tfrm_tm* frm_tm = nullptr;
  Tfrm_sm* frm_sm = nullptr;
  Tfrm_rm* frm_rm = nullptr;
  int32_t gm_btn = 0;
  int32_t tm_btn = 0;
  int32_t sm_btn = 0;
  int32_t im_btn = 0;
  bool group_zero_built = false;
};
const module_state_t& module_state();

// Button and host-event handlers, and the callbacks the windows are given.
void gm_btn_click() noexcept;
void tm_btn_click() noexcept;
void sm_btn_click() noexcept;
void im_btn_click() noexcept;
void main_form_closing() noexcept;
void context_menu_opening() noexcept;
void selection_changed() noexcept;
void frm_gm_closed(ui::TObject* form, ui::TObject* sender, ui::TCloseAction& action) noexcept;
void frm_tm_closed(ui::TObject* form, ui::TObject* sender, ui::TCloseAction& action) noexcept;
void frm_sm_closed(ui::TObject* form, ui::TObject* sender, ui::TCloseAction& action) noexcept;
void frm_sm_group_changed(int32_t group_position) noexcept;
bool load_current_model();

}  // namespace kq
