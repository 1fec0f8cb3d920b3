// The binary interface between the viewer and a plug-in: the records both sides exchange and
// the signature of every host function the plug-in calls. The host owns every record it fills
// and every text it returns; the plug-in owns the buffers it hands over.
//
// Texts are NUL-terminated UTF-16 except the key of get_text (8-bit ASCII). A bool travels as
// one byte. Model objects are unsigned 64-bit ids.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// Opaque handle of the host's interface; the plug-in never looks inside.
struct host_api_t;

// Every callback the plug-in hands the host: no argument, no result.
typedef void (*plugin_callback_t)();

// One model object as get_object_info2 fills it. Only the GUID is read by the plug-in.
struct object_info_t {
  uint8_t host_data[40];
  const char16_t* guid;  // null when the object has none
};

// A property value; also the tail (bytes 24..71) of object_property_t.
struct property_value_t {
  const char16_t* name;  // the plug-in writes null: the name travels in property_ref_t
  uint64_t reserved0;
  int32_t value_type;  // 0 text, 2 integer, 3 boolean, anything else a real number
  int32_t padding;
  const char16_t* text;  // value of type 0; null reads as the empty text
  double number;         // value of every other type
  uint64_t reserved1;
};

// One property of a model object as get_object_properties fills it.
struct object_property_t {
  int32_t kind;  // records of kind 1 are skipped
  uint8_t host_data[20];
  const char16_t* name;
  uint64_t reserved0;
  int32_t value_type;
  int32_t padding;
  const char16_t* text;
  double number;
  uint64_t reserved1;
};

// Names a property (or, with a null name, a whole property set) of one object.
struct property_ref_t {
  uint64_t object_id;
  const char16_t* set_name;
  const char16_t* property_name;  // null means the whole set
};

// The Windows rectangle: left, top, right, bottom.
struct RECT {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

// Version record of the handshake (get_api_verion).
struct api_version_t {
  int32_t major;
  int32_t minor;
};

// What the plug-in reports of itself (get_plugin_info): six UTF-16 texts.
struct plugin_info_t {
  const char16_t* name;
  const char16_t* company;
  const char16_t* store_url;
  const char16_t* email;
  const char16_t* description;
  const char16_t* folder;
};

}  // extern "C"

static_assert(sizeof(object_info_t) == 48 && offsetof(object_info_t, guid) == 40);
static_assert(sizeof(object_property_t) == 72);
static_assert(offsetof(object_property_t, kind) == 0);
static_assert(offsetof(object_property_t, name) == 24);
static_assert(offsetof(object_property_t, value_type) == 40);
static_assert(offsetof(object_property_t, text) == 48);
static_assert(offsetof(object_property_t, number) == 56);
static_assert(sizeof(property_value_t) == 48);
static_assert(offsetof(property_value_t, value_type) == 16);
static_assert(offsetof(property_value_t, text) == 24);
static_assert(offsetof(property_value_t, number) == 32);
static_assert(offsetof(object_property_t, name) + sizeof(property_value_t) ==
              sizeof(object_property_t));
static_assert(offsetof(object_property_t, text) - offsetof(object_property_t, name) ==
              offsetof(property_value_t, text));
static_assert(sizeof(property_ref_t) == 24 && offsetof(property_ref_t, set_name) == 8 &&
              offsetof(property_ref_t, property_name) == 16);
static_assert(sizeof(RECT) == 16);
static_assert(sizeof(api_version_t) == 8);
static_assert(sizeof(plugin_info_t) == 48);
static_assert(sizeof(bool) == 1);

// Colour indexes of get_gui_color (the host's theme) and what the plug-in's windows colour with
// each. Indexes 7, 9 and 10 are not asked for.
enum gui_color_index : int32_t {
  gui_main_panel = 0,      // p_main of the editor frames, the removed-elements report, the picker
  gui_bottom_panel = 1,    // p_bot of the frames, the report, the picker, the status manager
  gui_user_frame = 2,      // a user group's or template's p_top, p_clr and e_name; date calendar title
  gui_group_zero = 3,      // group 0's frame p_top and e_name (text navy 0x800000)
  gui_scroll_box = 4,      // sb_main of the groups and templates windows
  gui_window = 5,          // window backgrounds, gm_tb and tm_tb, the status manager's p_top, sb_main
  gui_grid = 6,            // the background of every grid; the date picker and its calendar
  gui_fixed_cells = 8,     // the fixed (header) cells of every grid
  gui_gradient_start = 11, // the gradient start colour of every grid
  gui_gradient_end = 12,   // the gradient end colour of every grid
};

// Signatures of the host functions the plug-in calls, and of the seven whose default is a
// floating-point value. The host exports them under these names with C linkage.
namespace host_sig {
// clang-format off
using get_language = const char16_t* (host_api_t*);
using load_texts = bool (host_api_t*, const char16_t* path);
using get_text = const char16_t* (host_api_t*, const char* key);
using create_group = int32_t (host_api_t*, int32_t zero, const char16_t* caption);
using create_button = int32_t (host_api_t*, int32_t group, plugin_callback_t click);
using create_sub_button = int32_t (host_api_t*, int32_t group, bool holder);
using add_button = void (host_api_t*, int32_t sub_button, int32_t button);
using set_button_text = void (host_api_t*, int32_t button, const char16_t* caption, const char16_t* hint);
using set_button_image = void (host_api_t*, int32_t button, const char16_t* png_path);
using set_button_small_image = void (host_api_t*, int32_t button, const char16_t* png_path);
using enable_button = void (host_api_t*, int32_t button, bool enabled);
using clicked_button = int32_t (host_api_t*);
using add_context_button = void (host_api_t*, int32_t button);
using on_main_form_close = void (host_api_t*, plugin_callback_t);
using on_context_menu = void (host_api_t*, plugin_callback_t);
using on_selection_change = void (host_api_t*, plugin_callback_t);
using get_loaded_ifc_path = const char16_t* (host_api_t*);
using get_all_objects = int32_t (host_api_t*, uint64_t* ids, int32_t count);
using get_all_objects_id = uint64_t (host_api_t*);
using get_selected = int32_t (host_api_t*, uint64_t* ids, int32_t count);
using get_object_info2 = void (host_api_t*, const uint64_t* ids, object_info_t* infos, int32_t count);
using get_object_properties = int32_t (host_api_t*, uint64_t id, int32_t zero, object_property_t* props, int32_t count);
using delete_object_property_or_set = int32_t (host_api_t*, const property_ref_t* ref);
using add_or_change_object_property = void (host_api_t*, const property_ref_t* ref, const property_value_t* value);
using select = void (host_api_t*, uint64_t id, bool selected);
using set_object_color = void (host_api_t*, uint64_t id, uint32_t color, bool flag);
using set_object_default_color = void (host_api_t*, uint64_t id, bool flag);
using invalidate = void (host_api_t*);
using message_box = int32_t (host_api_t*, const char16_t* title, const char16_t* text, uint32_t flags);
using get_gui_color = uint32_t (host_api_t*, int32_t index);
using get_view_rect = void (host_api_t*, RECT* rect);
using show_progress_bar = void (host_api_t*, bool visible, int32_t mode, const char16_t* text);
using update_progress_bar = int32_t (host_api_t*, int32_t percent, const char16_t* text, int32_t detail_percent, const char16_t* detail_text);
using set_open_dialog_params = void (host_api_t*, const char16_t* filter, const char16_t* folder);
using open_file_dialog = bool (host_api_t*, bool multi);
using get_open_dialog_file_nr = const char16_t* (host_api_t*, int32_t index);
using set_save_dialog_params = void (host_api_t*, const char16_t* filter, const char16_t* folder, const char16_t* file_name);
using set_save_dialog_default_extension = void (host_api_t*, const char16_t* extension);
using save_dialog = bool (host_api_t*, bool flag);
using get_save_dialog_name = const char16_t* (host_api_t*);
using zq_zip_get_file_length = int64_t (const char16_t* zip, const char16_t* entry);
using zq_zip_read_buffer = int64_t (const char16_t* zip, const char16_t* entry, void* buffer, int64_t length);
using zq_zip_write_buffer = bool (const char16_t* zip, const char16_t* entry, const void* data, int64_t length);
using zq_zip_get = bool (const char16_t* zip, const char16_t* entry, const char16_t* folder);
using zq_zip_add = void (const char16_t* zip, const char16_t* file_path);

using get_draw_time = double (host_api_t*);
using get_volume = double (host_api_t*, uint64_t id);
using get_total_area = double (host_api_t*, uint64_t id);
using get_solid_volume = double (host_api_t*, int32_t solid);
using get_solid_area = double (host_api_t*, int32_t solid);
using get_item_value = double (host_api_t*, int32_t item);
using get_unit_factor = double (host_api_t*);
// clang-format on
}  // namespace host_sig
