/*
 * Drives a viewer run. The constructor routes system message boxes to the host. start loads the
 * library and calls its entries in order: version handshake, plug-in info, main window,
 * on_plugin_load. Each user action first checks through usable that the plug-in is started and not
 * unloaded and that the window is not closed. Closing sends WM_CLOSE to main_window_proc, which
 * runs the plug-in's close callback once. unload closes first, calls on_plugin_unload, forgets the
 * host's callbacks and closes the library unless the plug-in left windows open. The destructor
 * calls finish. started_, closed_ and unloaded_ are only ever set to true.
 */
#include "viewer.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <ostream>

#include "model_file.h"
#include "rtl/ustring.h"

namespace standin {
namespace {

// The handshake in progress: a plug-in that refuses the host ends the process through the C
// runtime's exit, so the viewer reports the plug-in's version record from an exit handler.
std::ostream* g_handshake_out = nullptr;
// Points at a local of start only while get_api_verion runs and is reset right after, so the exit
// handler stays silent outside the handshake.
const api_version_t* g_handshake_plugin_version = nullptr;

// Registered with atexit; it writes only when the process ends while both pointers are set.
void report_exit_in_handshake() {
  if (g_handshake_out == nullptr || g_handshake_plugin_version == nullptr) return;
  *g_handshake_out << "the plug-in ended the process during the handshake (plug-in API version "
                   << g_handshake_plugin_version->major << '.' << g_handshake_plugin_version->minor
                   << ")\n"
                   << std::flush;
}

std::string version_text(const api_version_t& version) {
  return std::to_string(version.major) + "." + std::to_string(version.minor);
}

}  // namespace

viewer_t::viewer_t(std::ostream& out, viewer_options_t options)
    : out_(out), options_(std::move(options)), host_(out, options_.language) {
  // The handler captures this; the destructor removes it so that no message box reaches a
  // destroyed viewer.
  winsys::SetMessageBoxHandler(
      [this](winsys::HWND owner, std::u16string_view text, std::u16string_view caption,
             winsys::UINT flags) { return host_.system_message_box(owner, text, caption, flags); });
}

viewer_t::~viewer_t() {
  finish();
  winsys::SetMessageBoxHandler(nullptr);
}

bool viewer_t::start(std::string& error) {
  const std::string path = options_.plugin_folder + "/ketvar.so";
  host_.trace().mark("dlopen(" + quote(std::string_view(path)) + ")");
  if (!plugin_.open(path, error)) return false;
  const plugin_entries_t& plugin = plugin_.entries();

  const api_version_t host_version = options_.host_version;
  api_version_t plugin_version{0, 0};
  host_.trace().mark("get_api_verion(" + version_text(host_version) + ")");
  // The static flag registers the exit handler once per process, however many viewers start; if
  // atexit fails it stays false, and a later start tries again.
  static bool exit_report_installed = false;
  if (!exit_report_installed) exit_report_installed = std::atexit(report_exit_in_handshake) == 0;
  // Flushing here gets earlier output out before the plug-in may end the process inside the call.
  out_ << std::flush;
  g_handshake_out = &out_;
  g_handshake_plugin_version = &plugin_version;
  plugin.get_api_verion(&host_version, &plugin_version);
  g_handshake_plugin_version = nullptr;
  out_ << "handshake: host " << version_text(host_version) << ", plug-in "
       << version_text(plugin_version) << '\n';

  plugin_info_t info{};
  host_.trace().mark("get_plugin_info()");
  plugin.get_plugin_info(&info);
  out_ << "plug-in: " << platform::to_utf8(platform::text_or_empty(info.name)) << '\n'
       << "description: " << platform::to_utf8(platform::text_or_empty(info.description)) << '\n';

  // The lambda forwards the window's messages to main_window_proc; close reaches it through
  // SendMessageW.
  main_window_ = winsys::CreateWindowW(
      u"TQuillexMainForm", u"main", nullptr,
      [this](winsys::UINT message, winsys::WPARAM wparam, winsys::LPARAM lparam) {
        return main_window_proc(message, wparam, lparam);
      });
  winsys::SetWindowTextW(main_window_, u"Quillex");
  winsys::ShowWindow(main_window_, true);

  host_.trace().mark("on_plugin_load(host, 0, main window)");
  plugin.on_plugin_load(host_.api(), 0, main_window_);
  started_ = true;
  return true;
}

winsys::LRESULT viewer_t::main_window_proc(winsys::UINT message, winsys::WPARAM, winsys::LPARAM) {
  // Messages other than WM_CLOSE, and every WM_CLOSE after the first, are ignored with 0.
  if (message != winsys::WM_CLOSE || closed_) return 0;
  // The close is final: the plug-in saves its project here, and nothing runs afterwards but
  // the unload.
  closed_ = true;
  if (plugin_callback_t callback = host_.main_form_close_callback()) {
    host_.trace().mark("main form close");
    callback();
  }
  winsys::ShowWindow(main_window_, false);
  return 0;
}

action_result_t viewer_t::usable() const {
  if (!started_) return {action_result_t::failed, "the plug-in is not loaded"};
  if (unloaded_) return {action_result_t::failed, "the plug-in is unloaded"};
  if (closed_) return {action_result_t::failed, "the main window is closed"};
  return {};
}

action_result_t viewer_t::click(int32_t id) {
  if (action_result_t state = usable(); state.kind != action_result_t::done) return state;
  const button_t* button = host_.toolbar().find(id);
  if (button == nullptr)
    return {action_result_t::failed, "there is no button " + std::to_string(id)};
  if (button->click == nullptr)
    return {action_result_t::failed, "button " + std::to_string(id) + " has no click action"};
  if (!button->enabled) return {action_result_t::refused, "the button is disabled"};
  const plugin_callback_t callback = button->click;
  host_.trace().mark("click " + std::to_string(id) + " " + quote(button->caption));
  // clicked_button answers this id only while the callback runs; it is 0 before and after.
  host_.set_clicked(id);
  callback();
  host_.set_clicked(0);
  return {};
}

action_result_t viewer_t::load_model(const std::string& path) {
  if (action_result_t state = usable(); state.kind != action_result_t::done) return state;
  std::string error;
  if (!load_model_file(path, host_.model(), error))
    return {action_result_t::failed, "cannot load " + path + ": " + error};
  const std::u16string& loaded = host_.model().path();
  // With no '/', rfind gives npos, and npos + 1 wraps to 0, so the whole path is shown;
  // u"/m/a.ifc" shows "a.ifc".
  out_ << "loaded " << platform::to_utf8(loaded.substr(loaded.rfind(u'/') + 1)) << ": "
       << host_.model().objects().size() << " objects\n";
  host_.trace().mark("on_model_load_v2()");
  // A false answer is only reported; the model stays loaded.
  if (!plugin_.entries().on_model_load_v2()) out_ << "on_model_load_v2 answered false\n";
  return {};
}

action_result_t viewer_t::select(const std::vector<uint64_t>& ids) {
  if (action_result_t state = usable(); state.kind != action_result_t::done) return state;
  // An unchanged selection counts as done, but the callback does not run.
  if (!host_.model().set_selection(ids)) return {};
  if (plugin_callback_t callback = host_.selection_change_callback()) {
    host_.trace().mark("selection change");
    callback();
  }
  return {};
}

action_result_t viewer_t::open_context_menu() {
  if (action_result_t state = usable(); state.kind != action_result_t::done) return state;
  toolbar_t& toolbar = host_.toolbar();
  // Beginning before the callback makes buttons created in it count as menu buttons and lets
  // add_context_button accept entries; the menu opens even with no callback, then empty.
  toolbar.begin_context_menu();
  if (plugin_callback_t callback = host_.context_menu_callback()) {
    host_.trace().mark("context menu");
    callback();
  }
  toolbar.end_context_menu();
  return {};
}

action_result_t viewer_t::click_menu_entry(int32_t id) {
  if (action_result_t state = usable(); state.kind != action_result_t::done) return state;
  toolbar_t& toolbar = host_.toolbar();
  if (!toolbar.context_menu_open()) return {action_result_t::failed, "no context menu is open"};
  const std::vector<menu_entry_t> entries = toolbar.context_menu_tree();
  // Any entry reachable from the top entries may be clicked, including ones inside holders.
  if (std::none_of(entries.begin(), entries.end(),
                   [&](const menu_entry_t& entry) { return entry.button->id == id; }))
    return {action_result_t::failed,
            "button " + std::to_string(id) + " is not in the context menu"};
  const button_t* button = toolbar.find(id);
  // The menu closes only when click will run a callback; for a disabled entry or a holder it stays
  // open, and click reports why.
  if (button != nullptr && button->click != nullptr && button->enabled)
    toolbar.close_context_menu();
  return click(id);
}

action_result_t viewer_t::close() {
  if (!started_) return {action_result_t::failed, "the plug-in is not loaded"};
  if (closed_) return {action_result_t::failed, "the main window is closed already"};
  // The close takes the window's own message path, the same one a user's close takes.
  winsys::SendMessageW(main_window_, winsys::WM_CLOSE, 0, 0);
  return {};
}

action_result_t viewer_t::unload() {
  if (!started_) return {action_result_t::failed, "the plug-in is not loaded"};
  if (unloaded_) return {action_result_t::failed, "the plug-in is unloaded already"};
  // Closing first makes the main-form-close callback run before on_plugin_unload.
  if (!closed_) close();
  unloaded_ = true;
  host_.trace().mark("on_plugin_unload()");
  plugin_.entries().on_plugin_unload();
  // Forgetting the callbacks keeps later actions from calling into the plug-in's code after
  // unload.
  host_.forget_callbacks();

  // A window the plug-in left behind still runs the plug-in's code; keep the library then.
  size_t left = 0;
  // Every top-level window other than the main one counts; a single dialog left open keeps the
  // library loaded.
  for (winsys::HWND window : winsys::TopLevelWindows())
    if (window != main_window_) ++left;
  if (left != 0) {
    std::cerr << "quillex-standin: the plug-in left " << left
              << " window(s) after on_plugin_unload; the library stays loaded\n";
    plugin_.keep_loaded();
    return {};
  }
  host_.trace().mark("dlclose");
  plugin_.close();
  return {};
}

void viewer_t::finish() {
  if (started_ && !unloaded_) unload();
  // Resetting the handle lets finish run twice, once directly and once from the destructor,
  // without destroying the window again; unload is guarded by unloaded_.
  if (main_window_ != nullptr) {
    winsys::DestroyWindow(main_window_);
    main_window_ = nullptr;
  }
}

}  // namespace standin
