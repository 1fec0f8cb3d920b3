// The stand-in viewer: its host, its main window and the plug-in it loads, with the user's
// actions on them. Start-up runs what the viewer runs when it loads a plug-in: the handshake,
// the plug-in's description of itself, the main window and on_plugin_load. The end of every
// run closes the main window (once; its close is final) and then unloads the plug-in.
//
// Thread: one thread, the viewer's UI thread, on which the plug-in's entry points and callbacks
// run too.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "host.h"
#include "plugin_library.h"
#include "winsys/winsys.h"

namespace standin {

struct viewer_options_t {
  std::string plugin_folder;          // holds the plug-in library ketvar.so
  api_version_t host_version{5, 47};  // what the viewer offers in the handshake
  std::u16string language = u"en";    // what get_language answers
};

// The outcome of a user action; `message` says why it did not happen.
struct action_result_t {
  enum kind_t { done, refused, failed } kind = done;
  std::string message;
};

class viewer_t {
 public:
  // Writes what the viewer shows (plug-in description, message boxes, dialogs) to `out`, and
  // installs its system message box handler.
  viewer_t(std::ostream& out, viewer_options_t options);
  ~viewer_t();
  viewer_t(const viewer_t&) = delete;
  viewer_t& operator=(const viewer_t&) = delete;

  // Loads the plug-in and starts it. False, with the reason, when the library cannot be loaded.
  // A plug-in that refuses the host's version ends the process inside the handshake (exit code
  // 0); the viewer then reports the plug-in's version record on its way out.
  bool start(std::string& error);

  host_t& host() { return host_; }
  winsys::HWND main_window() const { return main_window_; }
  bool started() const { return started_; }
  bool closed() const { return closed_; }
  bool unloaded() const { return unloaded_; }

  // Clicks a toolbar or menu button: its callback runs, and clicked_button answers its id
  // meanwhile. Refused while the button is disabled.
  action_result_t click(int32_t button);
  // Opens a model file as the user does: the model is read (a malformed file fails with the
  // reader's error and leaves the model as it was), replaces the objects, the selection and the
  // loaded path, and then the plug-in's on_model_load_v2 runs.
  action_result_t load_model(const std::string& path);
  // The user selects exactly these objects (none: clears the selection). When the selection
  // changed, the plug-in's selection-change callback runs.
  action_result_t select(const std::vector<uint64_t>& ids);
  // The user opens the context menu: the previous menu and its buttons go, and the plug-in's
  // context-menu callback adds its entries to the new one.
  action_result_t open_context_menu();
  // The user clicks an entry of the open context menu; the menu closes, then the entry's click
  // callback runs as for a toolbar button. Refused while the entry is disabled (the menu stays).
  action_result_t click_menu_entry(int32_t button);
  // Closes the main window: the plug-in's main-form-close callback runs. Only once.
  action_result_t close();
  // Closes the main window when still open, then on_plugin_unload and unloading the library.
  action_result_t unload();
  // The end of a run: unloads what is still loaded and destroys the main window.
  void finish();

 private:
  winsys::LRESULT main_window_proc(winsys::UINT message, winsys::WPARAM wparam,
                                   winsys::LPARAM lparam);
  action_result_t usable() const;

  std::ostream& out_;
  viewer_options_t options_;
  host_t host_;
  plugin_library plugin_;
  winsys::HWND main_window_ = nullptr;
  bool started_ = false;
  bool closed_ = false;
  bool unloaded_ = false;
};

}  // namespace standin
