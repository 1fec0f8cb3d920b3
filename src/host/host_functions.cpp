/*
 * Forwards each call to the host function bound under the same name, reading the pointer from the
 * binding table on every call, so an entry changed with set_function takes effect on the next
 * call. When the entry is null, the wrapper skips the call and returns a fixed fallback. Text
 * results pass through text_or_empty, so a caller never receives null even when the host itself
 * returns null. Arguments, including buffers and callbacks, reach the host unchecked.
 */
#include "host/host_functions.h"

#include "host/host_binding.h"

namespace host {
namespace {

// Converts the stored untyped address to the host_sig signature. The caller must pass the fn whose
// host_sig type matches; a mismatch is not detected here, and the call would then use the wrong
// signature.
template <class Sig>
Sig* bound(fn id) {
  return reinterpret_cast<Sig*>(function_pointer(id));
}

// The fallback literal has static storage, so it stays valid for the whole program. A non-null
// host text is returned exactly as the host gave it.
const char16_t* text_or_empty(const char16_t* text) { return text != nullptr ? text : u""; }

}  // namespace

// Both the unbound case and a null host result end in u"", so the return value cannot tell them
// apart. A non-null function_pointer(fn::get_language) shows that the host exports the function.
const char16_t* get_language(host_api_t* api) {
  auto* f = bound<host_sig::get_language>(fn::get_language);
  return f != nullptr ? text_or_empty(f(api)) : u"";
}

// With no host, false is returned and path is never read.
bool load_texts(host_api_t* api, const char16_t* path) {
  auto* f = bound<host_sig::load_texts>(fn::load_texts);
  return f != nullptr ? f(api, path) : false;
}

// key is a narrow string passed unchanged, while the result is UTF-16. A null answer from the host
// also yields u"".
const char16_t* get_text(host_api_t* api, const char* key) {
  auto* f = bound<host_sig::get_text>(fn::get_text);
  return f != nullptr ? text_or_empty(f(api, key)) : u"";
}

// 0 is both the unbound fallback and a value the host itself may return, so a 0 result alone does
// not prove the host is absent.
int32_t create_group(host_api_t* api, int32_t zero, const char16_t* caption) {
  auto* f = bound<host_sig::create_group>(fn::create_group);
  return f != nullptr ? f(api, zero, caption) : 0;
}

// click goes to the host as is. With no host it is never handed over, so the host can never call
// it.
int32_t create_button(host_api_t* api, int32_t group, plugin_callback_t click) {
  auto* f = bound<host_sig::create_button>(fn::create_button);
  return f != nullptr ? f(api, group, click) : 0;
}

int32_t create_sub_button(host_api_t* api, int32_t group, bool holder) {
  auto* f = bound<host_sig::create_sub_button>(fn::create_sub_button);
  return f != nullptr ? f(api, group, holder) : 0;
}

// Wrappers without a result simply skip the call when unbound; nothing signals that the call was
// dropped.
void add_button(host_api_t* api, int32_t sub_button, int32_t button) {
  auto* f = bound<host_sig::add_button>(fn::add_button);
  if (f != nullptr) f(api, sub_button, button);
}

void set_button_text(host_api_t* api, int32_t button, const char16_t* caption, const char16_t* hint) {
  auto* f = bound<host_sig::set_button_text>(fn::set_button_text);
  if (f != nullptr) f(api, button, caption, hint);
}

void set_button_image(host_api_t* api, int32_t button, const char16_t* png_path) {
  auto* f = bound<host_sig::set_button_image>(fn::set_button_image);
  if (f != nullptr) f(api, button, png_path);
}

void set_button_small_image(host_api_t* api, int32_t button, const char16_t* png_path) {
  auto* f = bound<host_sig::set_button_small_image>(fn::set_button_small_image);
  if (f != nullptr) f(api, button, png_path);
}

void enable_button(host_api_t* api, int32_t button, bool enabled) {
  auto* f = bound<host_sig::enable_button>(fn::enable_button);
  if (f != nullptr) f(api, button, enabled);
}

int32_t clicked_button(host_api_t* api) {
  auto* f = bound<host_sig::clicked_button>(fn::clicked_button);
  return f != nullptr ? f(api) : 0;
}

void add_context_button(host_api_t* api, int32_t button) {
  auto* f = bound<host_sig::add_context_button>(fn::add_context_button);
  if (f != nullptr) f(api, button);
}

// When unbound, a1 is dropped and never reaches the host.
void on_main_form_close(host_api_t* api, plugin_callback_t a1) {
  auto* f = bound<host_sig::on_main_form_close>(fn::on_main_form_close);
  if (f != nullptr) f(api, a1);
}

void on_context_menu(host_api_t* api, plugin_callback_t a1) {
  auto* f = bound<host_sig::on_context_menu>(fn::on_context_menu);
  if (f != nullptr) f(api, a1);
}

void on_selection_change(host_api_t* api, plugin_callback_t a1) {
  auto* f = bound<host_sig::on_selection_change>(fn::on_selection_change);
  if (f != nullptr) f(api, a1);
}

const char16_t* get_loaded_ifc_path(host_api_t* api) {
  auto* f = bound<host_sig::get_loaded_ifc_path>(fn::get_loaded_ifc_path);
  return f != nullptr ? text_or_empty(f(api)) : u"";
}

// When unbound, ids is left untouched and 0 is returned, so a caller that sizes its loop by the
// result reads none of the buffer.
int32_t get_all_objects(host_api_t* api, uint64_t* ids, int32_t count) {
  auto* f = bound<host_sig::get_all_objects>(fn::get_all_objects);
  return f != nullptr ? f(api, ids, count) : 0;
}

uint64_t get_all_objects_id(host_api_t* api) {
  auto* f = bound<host_sig::get_all_objects_id>(fn::get_all_objects_id);
  return f != nullptr ? f(api) : 0;
}

int32_t get_selected(host_api_t* api, uint64_t* ids, int32_t count) {
  auto* f = bound<host_sig::get_selected>(fn::get_selected);
  return f != nullptr ? f(api, ids, count) : 0;
}

// Unbound, infos keeps whatever it held before, and there is no count to signal this. Its contents
// are therefore only meaningful when the host is bound or the caller initialised them.
void get_object_info2(host_api_t* api, const uint64_t* ids, object_info_t* infos, int32_t count) {
  auto* f = bound<host_sig::get_object_info2>(fn::get_object_info2);
  if (f != nullptr) f(api, ids, infos, count);
}

int32_t get_object_properties(host_api_t* api, uint64_t id, int32_t zero, object_property_t* props, int32_t count) {
  auto* f = bound<host_sig::get_object_properties>(fn::get_object_properties);
  return f != nullptr ? f(api, id, zero, props, count) : 0;
}

int32_t delete_object_property_or_set(host_api_t* api, const property_ref_t* ref) {
  auto* f = bound<host_sig::delete_object_property_or_set>(fn::delete_object_property_or_set);
  return f != nullptr ? f(api, ref) : 0;
}

void add_or_change_object_property(host_api_t* api, const property_ref_t* ref, const property_value_t* value) {
  auto* f = bound<host_sig::add_or_change_object_property>(fn::add_or_change_object_property);
  if (f != nullptr) f(api, ref, value);
}

// Living in namespace host keeps this apart from the C library's select. The binding accepts the
// host's export of that name only from the main executable.
void select(host_api_t* api, uint64_t id, bool selected) {
  auto* f = bound<host_sig::select>(fn::select);
  if (f != nullptr) f(api, id, selected);
}

void set_object_color(host_api_t* api, uint64_t id, uint32_t color, bool flag) {
  auto* f = bound<host_sig::set_object_color>(fn::set_object_color);
  if (f != nullptr) f(api, id, color, flag);
}

void set_object_default_color(host_api_t* api, uint64_t id, bool flag) {
  auto* f = bound<host_sig::set_object_default_color>(fn::set_object_default_color);
  if (f != nullptr) f(api, id, flag);
}

void invalidate(host_api_t* api) {
  auto* f = bound<host_sig::invalidate>(fn::invalidate);
  if (f != nullptr) f(api);
}

int32_t message_box(host_api_t* api, const char16_t* title, const char16_t* text, uint32_t flags) {
  auto* f = bound<host_sig::message_box>(fn::message_box);
  return f != nullptr ? f(api, title, text, flags) : 0;
}

uint32_t get_gui_color(host_api_t* api, int32_t index) {
  auto* f = bound<host_sig::get_gui_color>(fn::get_gui_color);
  return f != nullptr ? f(api, index) : 0;
}

// When unbound, rect is not written and keeps the caller's values.
void get_view_rect(host_api_t* api, RECT* rect) {
  auto* f = bound<host_sig::get_view_rect>(fn::get_view_rect);
  if (f != nullptr) f(api, rect);
}

void show_progress_bar(host_api_t* api, bool visible, int32_t mode, const char16_t* text) {
  auto* f = bound<host_sig::show_progress_bar>(fn::show_progress_bar);
  if (f != nullptr) f(api, visible, mode, text);
}

// Returns 0 when unbound, which cannot be told apart from a host result of 0.
int32_t update_progress_bar(host_api_t* api, int32_t percent, const char16_t* text, int32_t detail_percent, const char16_t* detail_text) {
  auto* f = bound<host_sig::update_progress_bar>(fn::update_progress_bar);
  return f != nullptr ? f(api, percent, text, detail_percent, detail_text) : 0;
}

void set_open_dialog_params(host_api_t* api, const char16_t* filter, const char16_t* folder) {
  auto* f = bound<host_sig::set_open_dialog_params>(fn::set_open_dialog_params);
  if (f != nullptr) f(api, filter, folder);
}

// An unbound host yields false, the same value as a false host answer.
bool open_file_dialog(host_api_t* api, bool multi) {
  auto* f = bound<host_sig::open_file_dialog>(fn::open_file_dialog);
  return f != nullptr ? f(api, multi) : false;
}

// index reaches the host unchanged, and a null host answer becomes u"".
const char16_t* get_open_dialog_file_nr(host_api_t* api, int32_t index) {
  auto* f = bound<host_sig::get_open_dialog_file_nr>(fn::get_open_dialog_file_nr);
  return f != nullptr ? text_or_empty(f(api, index)) : u"";
}

void set_save_dialog_params(host_api_t* api, const char16_t* filter, const char16_t* folder, const char16_t* file_name) {
  auto* f = bound<host_sig::set_save_dialog_params>(fn::set_save_dialog_params);
  if (f != nullptr) f(api, filter, folder, file_name);
}

void set_save_dialog_default_extension(host_api_t* api, const char16_t* extension) {
  auto* f = bound<host_sig::set_save_dialog_default_extension>(fn::set_save_dialog_default_extension);
  if (f != nullptr) f(api, extension);
}

bool save_dialog(host_api_t* api, bool flag) {
  auto* f = bound<host_sig::save_dialog>(fn::save_dialog);
  return f != nullptr ? f(api, flag) : false;
}

const char16_t* get_save_dialog_name(host_api_t* api) {
  auto* f = bound<host_sig::get_save_dialog_name>(fn::get_save_dialog_name);
  return f != nullptr ? text_or_empty(f(api)) : u"";
}

// The zq_zip functions take no api handle and address the archive by path alone. An unbound length
// lookup reports 0, which archive_entry_exists reads as an absent entry.
int64_t zq_zip_get_file_length(const char16_t* zip, const char16_t* entry) {
  auto* f = bound<host_sig::zq_zip_get_file_length>(fn::zq_zip_get_file_length);
  return f != nullptr ? f(zip, entry) : 0;
}

// Returns the host's count, or 0 when unbound; in that case buffer is not written.
int64_t zq_zip_read_buffer(const char16_t* zip, const char16_t* entry, void* buffer, int64_t length) {
  auto* f = bound<host_sig::zq_zip_read_buffer>(fn::zq_zip_read_buffer);
  return f != nullptr ? f(zip, entry, buffer, length) : 0;
}

bool zq_zip_write_buffer(const char16_t* zip, const char16_t* entry, const void* data, int64_t length) {
  auto* f = bound<host_sig::zq_zip_write_buffer>(fn::zq_zip_write_buffer);
  return f != nullptr ? f(zip, entry, data, length) : false;
}

// Unbound gives false, which extract_entry treats as a failed extraction.
bool zq_zip_get(const char16_t* zip, const char16_t* entry, const char16_t* folder) {
  auto* f = bound<host_sig::zq_zip_get>(fn::zq_zip_get);
  return f != nullptr ? f(zip, entry, folder) : false;
}

void zq_zip_add(const char16_t* zip, const char16_t* file_path) {
  auto* f = bound<host_sig::zq_zip_add>(fn::zq_zip_add);
  if (f != nullptr) f(zip, file_path);
}

double get_draw_time(host_api_t* api) {
  auto* f = bound<host_sig::get_draw_time>(fn::get_draw_time);
  return f != nullptr ? f(api) : 0.0;
}

double get_volume(host_api_t* api, uint64_t id) {
  auto* f = bound<host_sig::get_volume>(fn::get_volume);
  return f != nullptr ? f(api, id) : 0.0;
}

double get_total_area(host_api_t* api, uint64_t id) {
  auto* f = bound<host_sig::get_total_area>(fn::get_total_area);
  return f != nullptr ? f(api, id) : 0.0;
}

double get_solid_volume(host_api_t* api, int32_t solid) {
  auto* f = bound<host_sig::get_solid_volume>(fn::get_solid_volume);
  return f != nullptr ? f(api, solid) : 0.0;
}

double get_solid_area(host_api_t* api, int32_t solid) {
  auto* f = bound<host_sig::get_solid_area>(fn::get_solid_area);
  return f != nullptr ? f(api, solid) : 0.0;
}

double get_item_value(host_api_t* api, int32_t item) {
  auto* f = bound<host_sig::get_item_value>(fn::get_item_value);
  return f != nullptr ? f(api, item) : 0.0;
}

// Unlike the other numeric wrappers, the fallback is 1.0, so a product or quotient with it leaves
// the other operand unchanged.
double get_unit_factor(host_api_t* api) {
  auto* f = bound<host_sig::get_unit_factor>(fn::get_unit_factor);
  return f != nullptr ? f(api) : 1.0;
}

}  // namespace host
