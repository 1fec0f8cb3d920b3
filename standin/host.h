// The viewer's side of the plug-in interface: the state behind the 45 host functions (text
// table, toolbar, event callbacks, model, message boxes, file dialogs, progress bar, ZIP
// container) and one member per host function. The exported C functions (host_exports.cpp) are
// thin wrappers that find the host through the handle and call these members.
//
// Every host call is recorded in the trace. Message boxes and file dialogs are answered from
// queues the scenario fills; each one shown is recorded and printed as it happens.
//
// Ownership: every text the host returns comes from its text pool and stays valid for the life
// of the host, which is longer than the plug-in's use of it. The plug-in's buffers are its own.
// Thread: one thread, the viewer's UI thread.
#pragma once

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "host/host_abi.h"
#include "model.h"
#include "text_pool.h"
#include "text_table.h"
#include "toolbar.h"
#include "trace.h"
#include "winsys/winsys.h"
#include "zip_container.h"

namespace standin {
class host_t;
}

// The handle the plug-in passes back with every host call; the plug-in never looks inside.
struct host_api_t {
  standin::host_t* host;
};

namespace standin {

struct box_record_t {
  bool system = false;  // shown through the window system's MessageBoxW, not the host
  std::u16string title;
  std::u16string text;
  uint32_t flags = 0;
  int32_t answer = 0;
};

struct dialog_record_t {
  bool save = false;
  std::u16string filter;
  std::u16string folder;
  std::u16string file_name;              // save dialog: the default name
  std::u16string extension;              // save dialog: the default extension
  std::optional<std::u16string> answer;  // none: cancelled
};

struct progress_bar_t {
  bool visible = false;
  int32_t mode = 0;
  std::u16string text;
  int32_t percent = 0;
  int32_t detail_percent = 0;
  std::u16string detail_text;
};

// The colours of the viewer's theme by get_gui_color index (0x00BBGGRR); 0 beyond the table.
uint32_t theme_color(int32_t index);
// The view rectangle the viewer reports, in screen coordinates.
RECT view_rect();

class host_t {
 public:
  // Writes message boxes and dialogs to `out` as they are shown. `language` is what
  // get_language answers.
  host_t(std::ostream& out, std::u16string language);
  ~host_t();
  host_t(const host_t&) = delete;
  host_t& operator=(const host_t&) = delete;

  host_api_t* api() { return &api_; }
  // The host of the running viewer, for the functions that take no handle; null when none.
  static host_t* current();

  trace_t& trace() { return trace_; }
  toolbar_t& toolbar() { return toolbar_; }
  const toolbar_t& toolbar() const { return toolbar_; }
  model_t& model() { return model_; }
  zip_container& zip() { return zip_; }
  const text_table& texts() const { return texts_; }
  const progress_bar_t& progress_bar() const { return progress_; }

  // Answers for the next message boxes and dialogs, in order. An empty queue answers a message
  // box with OK (No for a yes/no box) and cancels a dialog.
  void queue_box_answer(int32_t answer) { box_answers_.push_back(answer); }
  void queue_open_answer(std::optional<std::u16string> path) {
    open_answers_.push_back(std::move(path));
  }
  void queue_save_answer(std::optional<std::u16string> path) {
    save_answers_.push_back(std::move(path));
  }
  size_t unused_answers() const;
  const std::vector<box_record_t>& boxes() const { return boxes_; }
  const std::vector<dialog_record_t>& dialogs() const { return dialogs_; }

  // The callbacks the plug-in registered for the viewer's events; null when none.
  plugin_callback_t main_form_close_callback() const { return main_form_close_; }
  plugin_callback_t context_menu_callback() const { return context_menu_; }
  plugin_callback_t selection_change_callback() const { return selection_change_; }
  // Forgets every callback into the plug-in (after it was unloaded).
  void forget_callbacks();

  // The button whose click callback is running; 0 when none.
  void set_clicked(int32_t button) { clicked_ = button; }

  // The system message box (winsys::MessageBoxW), answered from the same queue.
  int32_t system_message_box(winsys::HWND owner, std::u16string_view text,
                             std::u16string_view caption, uint32_t flags);

  // The host functions.
  const char16_t* get_language();
  bool load_texts(const char16_t* path);
  const char16_t* get_text(const char* key);
  int32_t create_group(int32_t zero, const char16_t* caption);
  int32_t create_button(int32_t group, plugin_callback_t click);
  int32_t create_sub_button(int32_t group, bool holder);
  void add_button(int32_t sub_button, int32_t button);
  void set_button_text(int32_t button, const char16_t* caption, const char16_t* hint);
  void set_button_image(int32_t button, const char16_t* png_path);
  void set_button_small_image(int32_t button, const char16_t* png_path);
  void enable_button(int32_t button, bool enabled);
  int32_t clicked_button();
  void add_context_button(int32_t button);
  void on_main_form_close(plugin_callback_t callback);
  void on_context_menu(plugin_callback_t callback);
  void on_selection_change(plugin_callback_t callback);
  const char16_t* get_loaded_ifc_path();
  int32_t get_all_objects(uint64_t* ids, int32_t count);
  uint64_t get_all_objects_id();
  int32_t get_selected(uint64_t* ids, int32_t count);
  void get_object_info2(const uint64_t* ids, object_info_t* infos, int32_t count);
  int32_t get_object_properties(uint64_t id, int32_t zero, object_property_t* props, int32_t count);
  int32_t delete_object_property_or_set(const property_ref_t* ref);
  void add_or_change_object_property(const property_ref_t* ref, const property_value_t* value);
  void select(uint64_t id, bool selected);
  void set_object_color(uint64_t id, uint32_t color, bool flag);
  void set_object_default_color(uint64_t id, bool flag);
  void invalidate();
  int32_t message_box(const char16_t* title, const char16_t* text, uint32_t flags);
  uint32_t get_gui_color(int32_t index);
  void get_view_rect(RECT* rect);
  void show_progress_bar(bool visible, int32_t mode, const char16_t* text);
  int32_t update_progress_bar(int32_t percent, const char16_t* text, int32_t detail_percent,
                              const char16_t* detail_text);
  void set_open_dialog_params(const char16_t* filter, const char16_t* folder);
  bool open_file_dialog(bool multi);
  const char16_t* get_open_dialog_file_nr(int32_t index);
  void set_save_dialog_params(const char16_t* filter, const char16_t* folder,
                              const char16_t* file_name);
  void set_save_dialog_default_extension(const char16_t* extension);
  bool save_dialog(bool flag);
  const char16_t* get_save_dialog_name();
  int64_t zq_zip_get_file_length(const char16_t* zip, const char16_t* entry);
  int64_t zq_zip_read_buffer(const char16_t* zip, const char16_t* entry, void* buffer,
                             int64_t length);
  bool zq_zip_write_buffer(const char16_t* zip, const char16_t* entry, const void* data,
                           int64_t length);
  bool zq_zip_get(const char16_t* zip, const char16_t* entry, const char16_t* folder);
  void zq_zip_add(const char16_t* zip, const char16_t* file_path);

 private:
  int32_t answer_box(bool system, std::u16string_view title, std::u16string_view text,
                     uint32_t flags);
  int32_t property_record_count(const model_object_t& object) const;

  host_api_t api_{this};
  std::ostream& out_;
  std::u16string language_;
  trace_t trace_;
  text_pool pool_;
  text_table texts_;
  toolbar_t toolbar_;
  model_t model_;
  zip_container zip_;
  progress_bar_t progress_;

  plugin_callback_t main_form_close_ = nullptr;
  plugin_callback_t context_menu_ = nullptr;
  plugin_callback_t selection_change_ = nullptr;
  int32_t clicked_ = 0;

  std::deque<int32_t> box_answers_;
  std::deque<std::optional<std::u16string>> open_answers_;
  std::deque<std::optional<std::u16string>> save_answers_;
  std::vector<box_record_t> boxes_;
  std::vector<dialog_record_t> dialogs_;
  dialog_record_t open_params_;
  dialog_record_t save_params_;
  std::vector<std::u16string> open_chosen_;
  std::u16string save_chosen_;
};

}  // namespace standin
