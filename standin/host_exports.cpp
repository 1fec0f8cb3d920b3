// The host functions as the plug-in binds them: plain C symbols of the viewer's executable,
// exported under the private version node of host.map so that none of them interposes on a
// function of another library (libc's select, say). Each is declared with the exact signature of
// host_abi.h under an internal name and given its exported name by an asm label, so it never
// clashes with a system header's declaration of the same name.
//
// Each function finds the host through the handle (the ZIP functions, which get none, use the
// running viewer's host) and calls its member. Nothing is thrown across this boundary: a failure
// is reported on stderr and the function returns its neutral value.
#include <cstdio>
#include <exception>

#include "host.h"

// extern "C" keeps each name unmangled. Default visibility keeps the symbol exported even in a
// build that hides symbols by default. `used` keeps each definition emitted although nothing in
// the executable calls it.
#define KQH_EXPORT extern "C" __attribute__((visibility("default"), used))

// clang-format off
KQH_EXPORT host_sig::get_language kqh_get_language __asm__("get_language");
// Each line declares a function of the exact host_abi.h type under its kqh_ name. The asm label
// fixes the symbol the linker exports, so a plug-in binding "load_texts" reaches kqh_load_texts
// while the C++ code here only ever names the kqh_ form.
KQH_EXPORT host_sig::load_texts kqh_load_texts __asm__("load_texts");
KQH_EXPORT host_sig::get_text kqh_get_text __asm__("get_text");
KQH_EXPORT host_sig::create_group kqh_create_group __asm__("create_group");
KQH_EXPORT host_sig::create_button kqh_create_button __asm__("create_button");
KQH_EXPORT host_sig::create_sub_button kqh_create_sub_button __asm__("create_sub_button");
KQH_EXPORT host_sig::add_button kqh_add_button __asm__("add_button");
KQH_EXPORT host_sig::set_button_text kqh_set_button_text __asm__("set_button_text");
KQH_EXPORT host_sig::set_button_image kqh_set_button_image __asm__("set_button_image");
KQH_EXPORT host_sig::set_button_small_image kqh_set_button_small_image __asm__("set_button_small_image");
KQH_EXPORT host_sig::enable_button kqh_enable_button __asm__("enable_button");
KQH_EXPORT host_sig::clicked_button kqh_clicked_button __asm__("clicked_button");
KQH_EXPORT host_sig::add_context_button kqh_add_context_button __asm__("add_context_button");
KQH_EXPORT host_sig::on_main_form_close kqh_on_main_form_close __asm__("on_main_form_close");
KQH_EXPORT host_sig::on_context_menu kqh_on_context_menu __asm__("on_context_menu");
KQH_EXPORT host_sig::on_selection_change kqh_on_selection_change __asm__("on_selection_change");
KQH_EXPORT host_sig::get_loaded_ifc_path kqh_get_loaded_ifc_path __asm__("get_loaded_ifc_path");
KQH_EXPORT host_sig::get_all_objects kqh_get_all_objects __asm__("get_all_objects");
KQH_EXPORT host_sig::get_all_objects_id kqh_get_all_objects_id __asm__("get_all_objects_id");
KQH_EXPORT host_sig::get_selected kqh_get_selected __asm__("get_selected");
KQH_EXPORT host_sig::get_object_info2 kqh_get_object_info2 __asm__("get_object_info2");
KQH_EXPORT host_sig::get_object_properties kqh_get_object_properties __asm__("get_object_properties");
KQH_EXPORT host_sig::delete_object_property_or_set kqh_delete_object_property_or_set __asm__("delete_object_property_or_set");
KQH_EXPORT host_sig::add_or_change_object_property kqh_add_or_change_object_property __asm__("add_or_change_object_property");
KQH_EXPORT host_sig::select kqh_select __asm__("select");
KQH_EXPORT host_sig::set_object_color kqh_set_object_color __asm__("set_object_color");
KQH_EXPORT host_sig::set_object_default_color kqh_set_object_default_color __asm__("set_object_default_color");
KQH_EXPORT host_sig::invalidate kqh_invalidate __asm__("invalidate");
KQH_EXPORT host_sig::message_box kqh_message_box __asm__("message_box");
KQH_EXPORT host_sig::get_gui_color kqh_get_gui_color __asm__("get_gui_color");
KQH_EXPORT host_sig::get_view_rect kqh_get_view_rect __asm__("get_view_rect");
KQH_EXPORT host_sig::show_progress_bar kqh_show_progress_bar __asm__("show_progress_bar");
KQH_EXPORT host_sig::update_progress_bar kqh_update_progress_bar __asm__("update_progress_bar");
KQH_EXPORT host_sig::set_open_dialog_params kqh_set_open_dialog_params __asm__("set_open_dialog_params");
KQH_EXPORT host_sig::open_file_dialog kqh_open_file_dialog __asm__("open_file_dialog");
KQH_EXPORT host_sig::get_open_dialog_file_nr kqh_get_open_dialog_file_nr __asm__("get_open_dialog_file_nr");
KQH_EXPORT host_sig::set_save_dialog_params kqh_set_save_dialog_params __asm__("set_save_dialog_params");
KQH_EXPORT host_sig::set_save_dialog_default_extension kqh_set_save_dialog_default_extension __asm__("set_save_dialog_default_extension");
KQH_EXPORT host_sig::save_dialog kqh_save_dialog __asm__("save_dialog");
KQH_EXPORT host_sig::get_save_dialog_name kqh_get_save_dialog_name __asm__("get_save_dialog_name");
// The five ZIP signatures carry no host_api_t*, which is why their definitions below reach the
// host through host_t::current() instead of a handle.
KQH_EXPORT host_sig::zq_zip_get_file_length kqh_zq_zip_get_file_length __asm__("zq_zip_get_file_length");
KQH_EXPORT host_sig::zq_zip_read_buffer kqh_zq_zip_read_buffer __asm__("zq_zip_read_buffer");
KQH_EXPORT host_sig::zq_zip_write_buffer kqh_zq_zip_write_buffer __asm__("zq_zip_write_buffer");
KQH_EXPORT host_sig::zq_zip_get kqh_zq_zip_get __asm__("zq_zip_get");
KQH_EXPORT host_sig::zq_zip_add kqh_zq_zip_add __asm__("zq_zip_add");
// clang-format on

namespace {

using standin::host_t;

// `function` is the internal name; the plug-in knows the function without the "kqh_" prefix.
void report(const char* function, const char* what) {
  // Adding 4 skips the "kqh_" prefix of the __func__ name, so kqh_select is reported as "select",
  // the name the plug-in knows.
  std::fprintf(stderr, "quillex-standin: host function %s failed: %s\n", function + 4,
               what != nullptr ? what : "unknown error");
}

// Runs a member of the host behind the handle; the fallback when there is none or it throws.
template <class R, class F>
R call(const char* function, host_t* host, R fallback, F&& body) {
  // A null host returns the fallback silently, with nothing on stderr. This covers a null handle,
  // a handle without a host, and no running viewer for the ZIP functions.
  if (host == nullptr) return fallback;
  // Both catch clauses stop every exception here, so none unwinds out through the C entry points
  // into the plug-in. std::exception reports its what(); anything else is reported as "unknown
  // error".
  try {
    return body(*host);
  } catch (const std::exception& e) {
    report(function, e.what());
  } catch (...) {
    report(function, nullptr);
  }
  // Reached only after one of the catches, so a thrown call yields the same value as a missing
  // host.
  return fallback;
}

// Overload for members that return nothing. It wraps the body in a lambda that returns 0, so the
// value-returning call above does the null check and the catching. That makes R int, and the 0 is
// dropped.
template <class F>
void call(const char* function, host_t* host, F&& body) {
  call(function, host, 0, [&](host_t& h) {
    body(h);
    return 0;
  });
}

// Folds a null handle into a null host, so call's single null check covers both cases.
host_t* of(host_api_t* api) {
  return api != nullptr ? api->host : nullptr;
}

}  // namespace

// Inside each exported function, __func__ is that function's kqh_ name, which report trims. The
// member call goes through __VA_ARGS__ because its argument list holds commas that would otherwise
// split the macro arguments. R is deduced from the fallback alone, so the fallback's type must
// match the member's return type. u"" decays to const char16_t*, and false gives bool.
#define KQH_CALL(fallback, ...) \
  return call(__func__, of(api), fallback, [&](host_t& h) { return h.__VA_ARGS__; })
// Uses the void overload: there is no fallback and no return statement, and a failure simply
// leaves the plug-in with nothing done.
#define KQH_CALL_VOID(...) call(__func__, of(api), [&](host_t& h) { h.__VA_ARGS__; })
// Same as KQH_CALL, but the host is the running viewer's, because the ZIP functions get no handle.
#define KQH_ZIP(fallback, ...) \
  return call(__func__, host_t::current(), fallback, [&](host_t& h) { return h.__VA_ARGS__; })

const char16_t* kqh_get_language(host_api_t* api) {
  // The fallback is a string literal with static storage, so even a failed call hands the plug-in
  // a valid empty text, never null.
  KQH_CALL(u"", get_language());
}
bool kqh_load_texts(host_api_t* api, const char16_t* path) {
  // false both when the member reports failure and when there is no host or it throws; the plug-in
  // cannot tell these apart.
  KQH_CALL(false, load_texts(path));
}
const char16_t* kqh_get_text(host_api_t* api, const char* key) {
  KQH_CALL(u"", get_text(key));
}
int32_t kqh_create_group(host_api_t* api, int32_t zero, const char16_t* caption) {
  // A failed call yields 0 as the group id. The 0 is int, which matches int32_t where int32_t is
  // int.
  KQH_CALL(0, create_group(zero, caption));
}
int32_t kqh_create_button(host_api_t* api, int32_t group, plugin_callback_t click) {
  KQH_CALL(0, create_button(group, click));
}
int32_t kqh_create_sub_button(host_api_t* api, int32_t group, bool holder) {
  KQH_CALL(0, create_sub_button(group, holder));
}
void kqh_add_button(host_api_t* api, int32_t sub_button, int32_t button) {
  KQH_CALL_VOID(add_button(sub_button, button));
}
void kqh_set_button_text(host_api_t* api, int32_t button, const char16_t* caption,
                         const char16_t* hint) {
  KQH_CALL_VOID(set_button_text(button, caption, hint));
}
void kqh_set_button_image(host_api_t* api, int32_t button, const char16_t* png_path) {
  KQH_CALL_VOID(set_button_image(button, png_path));
}
void kqh_set_button_small_image(host_api_t* api, int32_t button, const char16_t* png_path) {
  KQH_CALL_VOID(set_button_small_image(button, png_path));
}
void kqh_enable_button(host_api_t* api, int32_t button, bool enabled) {
  KQH_CALL_VOID(enable_button(button, enabled));
}
int32_t kqh_clicked_button(host_api_t* api) {
  // The fallback 0 matches what the host reports when no click callback is running, so a failed
  // call looks like "no button".
  KQH_CALL(0, clicked_button());
}
void kqh_add_context_button(host_api_t* api, int32_t button) {
  KQH_CALL_VOID(add_context_button(button));
}
void kqh_on_main_form_close(host_api_t* api, plugin_callback_t callback) {
  // With a null handle the callback is not passed to the host, and nothing is printed.
  KQH_CALL_VOID(on_main_form_close(callback));
}
void kqh_on_context_menu(host_api_t* api, plugin_callback_t callback) {
  KQH_CALL_VOID(on_context_menu(callback));
}
void kqh_on_selection_change(host_api_t* api, plugin_callback_t callback) {
  KQH_CALL_VOID(on_selection_change(callback));
}
const char16_t* kqh_get_loaded_ifc_path(host_api_t* api) {
  KQH_CALL(u"", get_loaded_ifc_path());
}
int32_t kqh_get_all_objects(host_api_t* api, uint64_t* ids, int32_t count) {
  KQH_CALL(0, get_all_objects(ids, count));
}
uint64_t kqh_get_all_objects_id(host_api_t* api) {
  // The fallback is the constant kAllObjectsId rather than 0, so a failed call still yields that
  // constant to the plug-in.
  KQH_CALL(standin::kAllObjectsId, get_all_objects_id());
}
int32_t kqh_get_selected(host_api_t* api, uint64_t* ids, int32_t count) {
  KQH_CALL(0, get_selected(ids, count));
}
void kqh_get_object_info2(host_api_t* api, const uint64_t* ids, object_info_t* infos,
                          int32_t count) {
  // No return value signals failure. The plug-in's infos buffer keeps whatever the member wrote
  // before it threw, or its old contents when there is no host.
  KQH_CALL_VOID(get_object_info2(ids, infos, count));
}
int32_t kqh_get_object_properties(host_api_t* api, uint64_t id, int32_t zero,
                                  object_property_t* props, int32_t count) {
  KQH_CALL(0, get_object_properties(id, zero, props, count));
}
int32_t kqh_delete_object_property_or_set(host_api_t* api, const property_ref_t* ref) {
  KQH_CALL(0, delete_object_property_or_set(ref));
}
void kqh_add_or_change_object_property(host_api_t* api, const property_ref_t* ref,
                                       const property_value_t* value) {
  KQH_CALL_VOID(add_or_change_object_property(ref, value));
}
void kqh_select(host_api_t* api, uint64_t id, bool selected) {
  KQH_CALL_VOID(select(id, selected));
}
void kqh_set_object_color(host_api_t* api, uint64_t id, uint32_t color, bool flag) {
  KQH_CALL_VOID(set_object_color(id, color, flag));
}
void kqh_set_object_default_color(host_api_t* api, uint64_t id, bool flag) {
  KQH_CALL_VOID(set_object_default_color(id, flag));
}
void kqh_invalidate(host_api_t* api) {
  KQH_CALL_VOID(invalidate());
}
int32_t kqh_message_box(host_api_t* api, const char16_t* title, const char16_t* text,
                        uint32_t flags) {
  // 0 reaches the plug-in only when there is no host or the member throws; otherwise the answer
  // comes from the member.
  KQH_CALL(0, message_box(title, text, flags));
}
uint32_t kqh_get_gui_color(host_api_t* api, int32_t index) {
  // 0u makes R uint32_t. A failed call returns 0, the same value theme_color gives for an index
  // beyond its table.
  KQH_CALL(0u, get_gui_color(index));
}
void kqh_get_view_rect(host_api_t* api, RECT* rect) {
  // On failure the plug-in's RECT is left as it was; the wrapper never clears it.
  KQH_CALL_VOID(get_view_rect(rect));
}
void kqh_show_progress_bar(host_api_t* api, bool visible, int32_t mode, const char16_t* text) {
  KQH_CALL_VOID(show_progress_bar(visible, mode, text));
}
int32_t kqh_update_progress_bar(host_api_t* api, int32_t percent, const char16_t* text,
                                int32_t detail_percent, const char16_t* detail_text) {
  KQH_CALL(0, update_progress_bar(percent, text, detail_percent, detail_text));
}
void kqh_set_open_dialog_params(host_api_t* api, const char16_t* filter, const char16_t* folder) {
  KQH_CALL_VOID(set_open_dialog_params(filter, folder));
}
bool kqh_open_file_dialog(host_api_t* api, bool multi) {
  KQH_CALL(false, open_file_dialog(multi));
}
const char16_t* kqh_get_open_dialog_file_nr(host_api_t* api, int32_t index) {
  // A failed lookup returns the static empty literal, just like get_language and get_text.
  KQH_CALL(u"", get_open_dialog_file_nr(index));
}
void kqh_set_save_dialog_params(host_api_t* api, const char16_t* filter, const char16_t* folder,
                                const char16_t* file_name) {
  KQH_CALL_VOID(set_save_dialog_params(filter, folder, file_name));
}
void kqh_set_save_dialog_default_extension(host_api_t* api, const char16_t* extension) {
  KQH_CALL_VOID(set_save_dialog_default_extension(extension));
}
bool kqh_save_dialog(host_api_t* api, bool flag) {
  KQH_CALL(false, save_dialog(flag));
}
const char16_t* kqh_get_save_dialog_name(host_api_t* api) {
  KQH_CALL(u"", get_save_dialog_name());
}

int64_t kqh_zq_zip_get_file_length(const char16_t* zip, const char16_t* entry) {
  // int64_t{0} makes R int64_t. A plain 0 would make R int, and the member's int64_t length would
  // then be narrowed: a 5,000,000,000-byte entry would come back truncated.
  KQH_ZIP(int64_t{0}, zq_zip_get_file_length(zip, entry));
}
int64_t kqh_zq_zip_read_buffer(const char16_t* zip, const char16_t* entry, void* buffer,
                               int64_t length) {
  // The member's int64_t result is passed through unchanged; the host is located only through
  // current(), never through the buffer's owner.
  KQH_ZIP(int64_t{0}, zq_zip_read_buffer(zip, entry, buffer, length));
}
bool kqh_zq_zip_write_buffer(const char16_t* zip, const char16_t* entry, const void* data,
                             int64_t length) {
  // false when no viewer is running, the same result as a failed write.
  KQH_ZIP(false, zq_zip_write_buffer(zip, entry, data, length));
}
bool kqh_zq_zip_get(const char16_t* zip, const char16_t* entry, const char16_t* folder) {
  KQH_ZIP(false, zq_zip_get(zip, entry, folder));
}
void kqh_zq_zip_add(const char16_t* zip, const char16_t* file_path) {
  // No void form of KQH_ZIP exists, so this calls the void overload of call directly, with the
  // running viewer's host.
  call(__func__, host_t::current(), [&](host_t& h) { h.zq_zip_add(zip, file_path); });
}
