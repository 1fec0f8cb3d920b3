/*
 * open loads the library with every symbol resolved at once and kept local, then looks up the nine
 * entry points into a local table. Only when every lookup succeeds are handle_ and entries_ set;
 * otherwise the library is closed again. close and keep_loaded both empty the table, so no entry
 * pointer outlives the handle.
 */
#include "plugin_library.h"

#include <dlfcn.h>

namespace standin {
namespace {

template <class F>
bool look_up(void* handle, const char* name, F& entry, std::string& error) {
  void* symbol = dlsym(handle, name);
  if (symbol == nullptr) {
    // Only the first missing name is reported, since later misses find error already filled; open
    // clears error first for this reason.
    if (error.empty()) error = std::string("the plug-in has no entry point ") + name;
    return false;
  }
  entry = reinterpret_cast<F>(symbol);
  return true;
}

}  // namespace

bool plugin_library::open(const std::string& path, std::string& error) {
  // A library already open is unloaded first, so a failed open leaves nothing loaded.
  close();
  error.clear();
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    error = "cannot load " + path + ": " + (reason != nullptr ? reason : "unknown error");
    return false;
  }
  plugin_entries_t e;
  bool ok = look_up(handle, "get_api_verion", e.get_api_verion, error);
  // Each lookup runs before "&& ok", so all nine are tried even after a miss.
  ok = look_up(handle, "get_plugin_info", e.get_plugin_info, error) && ok;
  ok = look_up(handle, "on_plugin_load", e.on_plugin_load, error) && ok;
  ok = look_up(handle, "on_plugin_unload", e.on_plugin_unload, error) && ok;
  ok = look_up(handle, "on_model_load_v2", e.on_model_load_v2, error) && ok;
  ok = look_up(handle, "on_model_save_v2", e.on_model_save_v2, error) && ok;
  ok = look_up(handle, "on_drag_enter", e.on_drag_enter, error) && ok;
  ok = look_up(handle, "on_drag_over", e.on_drag_over, error) && ok;
  ok = look_up(handle, "on_drop", e.on_drop, error) && ok;
  if (!ok) {
    dlclose(handle);
    return false;
  }
  handle_ = handle;
  entries_ = e;
  return true;
}

void plugin_library::close() {
  if (handle_ == nullptr) return;
  dlclose(handle_);
  handle_ = nullptr;
  entries_ = {};
}

}  // namespace standin
