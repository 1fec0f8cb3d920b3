// A plug-in library loaded the way the viewer loads one: dlopen of the file, then its nine
// entry points looked up by name. Loading the library runs its load-time entry, which binds the
// host functions, so the viewer's exports must be in place before open().
#pragma once

#include <cstdint>
#include <string>

#include "host/host_abi.h"
#include "winsys/winsys.h"

namespace standin {

struct plugin_entries_t {
  void (*get_api_verion)(const api_version_t* host_version,
                         api_version_t* plugin_version) = nullptr;
  void (*get_plugin_info)(plugin_info_t* info) = nullptr;
  void (*on_plugin_load)(host_api_t* api, int32_t unused, winsys::HWND host_window) = nullptr;
  void (*on_plugin_unload)() = nullptr;
  bool (*on_model_load_v2)() = nullptr;
  void (*on_model_save_v2)() = nullptr;
  int32_t (*on_drag_enter)() = nullptr;
  int32_t (*on_drag_over)() = nullptr;
  int32_t (*on_drop)() = nullptr;
};

class plugin_library {
 public:
  plugin_library() = default;
  ~plugin_library() { close(); }
  plugin_library(const plugin_library&) = delete;
  plugin_library& operator=(const plugin_library&) = delete;

  // Loads the library and looks up every entry point. False, with the reason in `error`, when
  // the file cannot be loaded or lacks an entry point; nothing stays loaded then.
  bool open(const std::string& path, std::string& error);
  bool is_open() const { return handle_ != nullptr; }
  // REQUIRES: is_open().
  const plugin_entries_t& entries() const { return entries_; }
  // Unloads the library; its code and every pointer into it are gone afterwards.
  void close();
  // Forgets the library without unloading it: it stays in the process until the end.
  void keep_loaded() {
    handle_ = nullptr;
    entries_ = {};
  }

 private:
  void* handle_ = nullptr;
  plugin_entries_t entries_;
};

}  // namespace standin
