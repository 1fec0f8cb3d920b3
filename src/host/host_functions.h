// One wrapper per host function the plug-in calls (and the seven with a floating-point default).
// A wrapper calls the bound host function with its arguments unchanged; when the host does not
// export the name it returns the default: 0, false, nothing, 0.0, 1.0 for get_unit_factor, and the
// empty text (never null) for a function that returns a text.
//
// Thread: the host's UI thread, after the binding ran.
#pragma once

#include "host/host_abi.h"

namespace host {

// The text a bound host returns comes from the host. Only the empty fallback is known to live for
// the whole program.
const char16_t* get_language(host_api_t* api);
bool load_texts(host_api_t* api, const char16_t* path);
const char16_t* get_text(host_api_t* api, const char* key);
// The result is what create_button and create_sub_button take as group; it is 0 when unbound.
int32_t create_group(host_api_t* api, int32_t zero, const char16_t* caption);
int32_t create_button(host_api_t* api, int32_t group, plugin_callback_t click);
int32_t create_sub_button(host_api_t* api, int32_t group, bool holder);
// Takes the results of create_sub_button and create_button.
void add_button(host_api_t* api, int32_t sub_button, int32_t button);
void set_button_text(host_api_t* api, int32_t button, const char16_t* caption, const char16_t* hint);
void set_button_image(host_api_t* api, int32_t button, const char16_t* png_path);
void set_button_small_image(host_api_t* api, int32_t button, const char16_t* png_path);
void enable_button(host_api_t* api, int32_t button, bool enabled);
// Unbound gives 0, the same value create_button returns when unbound.
int32_t clicked_button(host_api_t* api);
void add_context_button(host_api_t* api, int32_t button);
void on_main_form_close(host_api_t* api, plugin_callback_t a1);
void on_context_menu(host_api_t* api, plugin_callback_t a1);
void on_selection_change(host_api_t* api, plugin_callback_t a1);
const char16_t* get_loaded_ifc_path(host_api_t* api);
// ids and count reach the host unchanged, and the wrapper checks neither.
int32_t get_all_objects(host_api_t* api, uint64_t* ids, int32_t count);
uint64_t get_all_objects_id(host_api_t* api);
int32_t get_selected(host_api_t* api, uint64_t* ids, int32_t count);
// Writes infos only when bound; otherwise the array keeps its prior contents.
void get_object_info2(host_api_t* api, const uint64_t* ids, object_info_t* infos, int32_t count);
int32_t get_object_properties(host_api_t* api, uint64_t id, int32_t zero, object_property_t* props, int32_t count);
int32_t delete_object_property_or_set(host_api_t* api, const property_ref_t* ref);
void add_or_change_object_property(host_api_t* api, const property_ref_t* ref, const property_value_t* value);
// Shares its name with the C library's select. The namespace keeps the two apart in C++, and the
// binding looks the export up only in the main executable.
void select(host_api_t* api, uint64_t id, bool selected);
void set_object_color(host_api_t* api, uint64_t id, uint32_t color, bool flag);
void set_object_default_color(host_api_t* api, uint64_t id, bool flag);
void invalidate(host_api_t* api);
int32_t message_box(host_api_t* api, const char16_t* title, const char16_t* text, uint32_t flags);
uint32_t get_gui_color(host_api_t* api, int32_t index);
// rect is left unwritten when the host is absent.
void get_view_rect(host_api_t* api, RECT* rect);
void show_progress_bar(host_api_t* api, bool visible, int32_t mode, const char16_t* text);
int32_t update_progress_bar(host_api_t* api, int32_t percent, const char16_t* text, int32_t detail_percent, const char16_t* detail_text);
void set_open_dialog_params(host_api_t* api, const char16_t* filter, const char16_t* folder);
bool open_file_dialog(host_api_t* api, bool multi);
const char16_t* get_open_dialog_file_nr(host_api_t* api, int32_t index);
void set_save_dialog_params(host_api_t* api, const char16_t* filter, const char16_t* folder, const char16_t* file_name);
void set_save_dialog_default_extension(host_api_t* api, const char16_t* extension);
bool save_dialog(host_api_t* api, bool flag);
const char16_t* get_save_dialog_name(host_api_t* api);
// The zq_zip functions name the archive by path and take no api handle, so they can be called
// without one.
int64_t zq_zip_get_file_length(const char16_t* zip, const char16_t* entry);
int64_t zq_zip_read_buffer(const char16_t* zip, const char16_t* entry, void* buffer, int64_t length);
bool zq_zip_write_buffer(const char16_t* zip, const char16_t* entry, const void* data, int64_t length);
// extract_entry treats false as failure, whether the host reported it or is absent.
bool zq_zip_get(const char16_t* zip, const char16_t* entry, const char16_t* folder);
void zq_zip_add(const char16_t* zip, const char16_t* file_path);
// The double results default to 0.0 when unbound, so a zero volume or area may also mean the host
// is absent.
double get_draw_time(host_api_t* api);
double get_volume(host_api_t* api, uint64_t id);
double get_total_area(host_api_t* api, uint64_t id);
double get_solid_volume(host_api_t* api, int32_t solid);
double get_solid_area(host_api_t* api, int32_t solid);
double get_item_value(host_api_t* api, int32_t item);
double get_unit_factor(host_api_t* api);

}  // namespace host
