/*
 * Plays the host's side of the plug-in interface in memory. Each call acts on host_t's members
 * (toolbar_, model_, texts_, zip_, progress_ and the dialog parameters) and appends a line
 * describing it, with its arguments and result, to trace_. Strings handed to the plug-in are
 * returned through pool_.keep rather than from locals. Message boxes and file dialogs take their
 * answers from queues, front first, and fall back to a default when a queue is empty. Boxes and
 * dialogs are also recorded in boxes_ and dialogs_ and printed to out_. The most recently
 * constructed host is reachable through current().
 */
#include "host.h"

#include <cstdio>
#include <cstring>
#include <ostream>

#include "rtl/ustring.h"

namespace standin {
namespace {

// Set by each constructor; a destructor clears it only when its own host is still the current one,
// so destroying an older host leaves a newer one current.
host_t* g_current = nullptr;

using platform::from_utf8;
using platform::text_or_empty;
using platform::to_utf8;

std::string num(int64_t value) {
  return std::to_string(value);
}
std::string unum(uint64_t value) {
  return std::to_string(value);
}

std::string hex(uint32_t value) {
  char text[16];
  // Always eight upper-case hex digits after "0x", for example 255 gives "0x000000FF", which fits
  // the 16-character buffer with room to spare.
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// Only whether a pointer is set goes into the trace, never its address, so traces of two runs can
// be compared line by line.
std::string callback_arg(plugin_callback_t callback) {
  return callback != nullptr ? "callback" : "null";
}

std::string buffer_arg(const void* buffer) {
  return buffer != nullptr ? "buffer" : "null";
}

std::string ref_arg(const property_ref_t* ref) {
  if (ref == nullptr) return "null";
  // For example {7, "Pset", "Width"}; a null set or property name is passed to quote as it is.
  return "{" + unum(ref->object_id) + ", " + quote(ref->set_name) + ", " +
         quote(ref->property_name) + "}";
}

std::string value_arg(const property_value_t* value) {
  if (value == nullptr) return "null";
  // Type 0 carries text; every other type is printed as a number with up to 15 significant digits,
  // for example {type 1, 2.5}.
  if (value->value_type == 0) return "{type 0, " + quote(value->text) + "}";
  char number[32];
  std::snprintf(number, sizeof number, "%.15g", value->number);
  return "{type " + num(value->value_type) + ", " + number + "}";
}

bool is_yes_no(uint32_t flags) {
  // The low four bits of the box flags hold the button set, so icon and default-button bits do not
  // affect the test.
  return (flags & 0x0F) == winsys::MB_YESNO;
}

}  // namespace

uint32_t theme_color(int32_t index) {
  // A light theme; the plug-in asks for 0 to 6, 8, 11 and 12.
  static constexpr uint32_t kTheme[] = {
      0x00F7F4F2,  // 0 main panels
      0x00ECE6E1,  // 1 bottom panels
      0x00F5E3D2,  // 2 a user group's or template's top panel
      0x00D8ECF7,  // 3 group 0's top panel
      0x00FBFAF9,  // 4 scroll boxes
      0x00F0EDEA,  // 5 window backgrounds, toolbars
      0x00FFFFFF,  // 6 grid backgrounds
      0x00C8C0B8,  // 7
      0x00E3DBD3,  // 8 fixed grid cells
      0x00A89C90,  // 9
      0x00786C60,  // 10
      0x00FFFFFF,  // 11 grid gradient start
      0x00EEE8E2,  // 12 grid gradient end
  };
  // Any index outside the table, for example -1 or 13, reads as colour 0.
  if (index < 0 || index >= static_cast<int32_t>(std::size(kTheme))) return 0;
  return kTheme[index];
}

RECT view_rect() {
  return RECT{240, 96, 1840, 1000};
}

host_t::host_t(std::ostream& out, std::u16string language)
    : out_(out), language_(std::move(language)) {
  // Records copied from save_params_ into dialogs_ carry this flag, which marks them as save
  // dialogs.
  save_params_.save = true;
  g_current = this;
}

host_t::~host_t() {
  if (g_current == this) g_current = nullptr;
}

host_t* host_t::current() {
  return g_current;
}

size_t host_t::unused_answers() const {
  // The answers queued but never consumed; a nonzero count after a run means fewer boxes or
  // dialogs were shown than answers were queued.
  return box_answers_.size() + open_answers_.size() + save_answers_.size();
}

void host_t::forget_callbacks() {
  main_form_close_ = nullptr;
  context_menu_ = nullptr;
  selection_change_ = nullptr;
  // Besides dropping the plug-in's callbacks, the clicked button goes back to 0.
  clicked_ = 0;
}

int32_t host_t::answer_box(bool system, std::u16string_view title, std::u16string_view text,
                           uint32_t flags) {
  // Without a queued answer, a yes/no box answers No and every other box answers OK. For example,
  // flags MB_YESNO | MB_ICONQUESTION with an empty queue gives IDNO.
  int32_t answer = is_yes_no(flags) ? winsys::IDNO : winsys::IDOK;
  if (!box_answers_.empty()) {
    answer = box_answers_.front();
    box_answers_.pop_front();
  }
  // Every box is kept, in order, with the answer it got.
  boxes_.push_back({system, std::u16string(title), std::u16string(text), flags, answer});
  out_ << (system ? "system box " : "box ") << quote(title) << ' ' << quote(text) << " flags "
       << flags << " -> " << box_answer_name(answer) << '\n';
  return answer;
}

int32_t host_t::system_message_box(winsys::HWND, std::u16string_view text,
                                   std::u16string_view caption, uint32_t flags) {
  // This call receives text before caption, while answer_box takes the title first, hence the
  // swapped order.
  const int32_t answer = answer_box(true, caption, text, flags);
  trace_.call("MessageBoxW(" + quote(text) + ", " + quote(caption) + ", " + num(flags) + ") -> " +
              num(answer));
  return answer;
}

// Texts.

const char16_t* host_t::get_language() {
  const char16_t* language = pool_.keep(language_);
  trace_.call("get_language() -> " + quote(language));
  return language;
}

bool host_t::load_texts(const char16_t* path) {
  // A null path fails without a load being tried.
  const bool loaded = path != nullptr && texts_.load_file(to_utf8(path));
  trace_.call("load_texts(" + quote(path) + ") -> " + yes_no(loaded));
  return loaded;
}

const char16_t* host_t::get_text(const char* key) {
  const std::string name = key != nullptr ? key : "";
  const std::u16string* found = texts_.find(name);
  // A key without a text reads as the key itself, so a missing text shows where it is used.
  const char16_t* text = pool_.keep(found != nullptr ? *found : from_utf8(name));
  trace_.call("get_text(" + quote(key) + ") -> " + quote(text));
  return text;
}

// Toolbar and context menu.

int32_t host_t::create_group(int32_t zero, const char16_t* caption) {
  // The first argument is only traced; the group is made from the caption alone.
  const int32_t id = toolbar_.create_group(text_or_empty(caption));
  trace_.call("create_group(" + num(zero) + ", " + quote(caption) + ") -> " + num(id));
  return id;
}

int32_t host_t::create_button(int32_t group, plugin_callback_t click) {
  const int32_t id = toolbar_.create_button(group, click);
  trace_.call("create_button(" + num(group) + ", " + callback_arg(click) + ") -> " + num(id));
  return id;
}

int32_t host_t::create_sub_button(int32_t group, bool holder) {
  // holder only appears in the trace and does not change the sub-button made.
  const int32_t id = toolbar_.create_sub_button(group);
  trace_.call("create_sub_button(" + num(group) + ", " + yes_no(holder) + ") -> " + num(id));
  return id;
}

void host_t::add_button(int32_t sub_button, int32_t button) {
  toolbar_.add_button(sub_button, button);
  trace_.call("add_button(" + num(sub_button) + ", " + num(button) + ")");
}

void host_t::set_button_text(int32_t button, const char16_t* caption, const char16_t* hint) {
  trace_.call("set_button_text(" + num(button) + ", " + quote(caption) + ", " + quote(hint) + ")");
  // A call for an unknown button id is traced but changes nothing.
  if (button_t* b = toolbar_.find(button)) {
    b->caption = text_or_empty(caption);
    b->hint = text_or_empty(hint);
  }
}

void host_t::set_button_image(int32_t button, const char16_t* png_path) {
  trace_.call("set_button_image(" + num(button) + ", " + quote(png_path) + ")");
  if (button_t* b = toolbar_.find(button)) b->image = text_or_empty(png_path);
}

void host_t::set_button_small_image(int32_t button, const char16_t* png_path) {
  trace_.call("set_button_small_image(" + num(button) + ", " + quote(png_path) + ")");
  if (button_t* b = toolbar_.find(button)) b->small_image = text_or_empty(png_path);
}

void host_t::enable_button(int32_t button, bool enabled) {
  trace_.call("enable_button(" + num(button) + ", " + yes_no(enabled) + ")");
  if (button_t* b = toolbar_.find(button)) b->enabled = enabled;
}

int32_t host_t::clicked_button() {
  trace_.call("clicked_button() -> " + num(clicked_));
  // Returns whatever clicked_ holds; it is 0 after forget_callbacks.
  return clicked_;
}

void host_t::add_context_button(int32_t button) {
  toolbar_.add_context_button(button);
  trace_.call("add_context_button(" + num(button) + ")");
}

// Host events.

void host_t::on_main_form_close(plugin_callback_t callback) {
  main_form_close_ = callback;
  trace_.call("on_main_form_close(" + callback_arg(callback) + ")");
}

void host_t::on_context_menu(plugin_callback_t callback) {
  context_menu_ = callback;
  trace_.call("on_context_menu(" + callback_arg(callback) + ")");
}

void host_t::on_selection_change(plugin_callback_t callback) {
  selection_change_ = callback;
  trace_.call("on_selection_change(" + callback_arg(callback) + ")");
}

// The model.

const char16_t* host_t::get_loaded_ifc_path() {
  const char16_t* path = pool_.keep(model_.path());
  trace_.call("get_loaded_ifc_path() -> " + quote(path));
  return path;
}

int32_t host_t::get_all_objects(uint64_t* ids, int32_t count) {
  const auto& objects = model_.objects();
  int32_t result = static_cast<int32_t>(objects.size());
  // A null buffer or a count of 0 or less asks only for the total. Otherwise, at most count ids
  // are written: with 5 objects and count 3, three ids are written and 3 is returned.
  if (ids != nullptr && count > 0) {
    result = std::min(result, count);
    for (int32_t i = 0; i < result; ++i) ids[i] = objects[static_cast<size_t>(i)].id;
  }
  trace_.call("get_all_objects(" + buffer_arg(ids) + ", " + num(count) + ") -> " + num(result));
  return result;
}

uint64_t host_t::get_all_objects_id() {
  trace_.call("get_all_objects_id() -> " + unum(kAllObjectsId));
  return kAllObjectsId;
}

int32_t host_t::get_selected(uint64_t* ids, int32_t count) {
  const auto& selection = model_.selection();
  int32_t result = static_cast<int32_t>(selection.size());
  // Same rule as get_all_objects, applied to the model's selection in its own order.
  if (ids != nullptr && count > 0) {
    result = std::min(result, count);
    for (int32_t i = 0; i < result; ++i) ids[i] = selection[static_cast<size_t>(i)];
  }
  trace_.call("get_selected(" + buffer_arg(ids) + ", " + num(count) + ") -> " + num(result));
  return result;
}

void host_t::get_object_info2(const uint64_t* ids, object_info_t* infos, int32_t count) {
  trace_.call("get_object_info2(" + buffer_arg(ids) + ", " + buffer_arg(infos) + ", " + num(count) +
              ")");
  if (ids == nullptr || infos == nullptr) return;
  for (int32_t i = 0; i < count; ++i) {
    object_info_t& info = infos[i];
    // Each info is zeroed first; host_data then holds the raw bytes of the id, and the guid stays
    // null for an unknown object or one without a guid.
    std::memset(&info, 0, sizeof info);
    std::memcpy(info.host_data, &ids[i], sizeof ids[i]);
    const model_object_t* object = model_.find(ids[i]);
    info.guid = object != nullptr && object->guid ? pool_.keep(*object->guid) : nullptr;
  }
}

int32_t host_t::property_record_count(const model_object_t& object) const {
  size_t count = object.attributes.size();
  // Each set counts itself plus its properties: 2 attributes and sets of 3 and 0 properties give 2
  // + (1 + 3) + (1 + 0) = 7.
  for (const property_set_t& set : object.sets) count += 1 + set.properties.size();
  return static_cast<int32_t>(count);
}

int32_t host_t::get_object_properties(uint64_t id, int32_t zero, object_property_t* props,
                                      int32_t count) {
  // The records: the object's own properties, then per set a record of kind 1 that names the
  // set, followed by the set's properties (kind 0).
  const model_object_t* object = model_.find(id);
  // An unknown object answers 0 and writes nothing.
  int32_t result = object != nullptr ? property_record_count(*object) : 0;
  if (object != nullptr && props != nullptr && count > 0) {
    result = std::min(result, count);
    int32_t n = 0;
    auto put = [&](int32_t kind, const std::u16string& name, const property_t* value) {
      // Records past the cut are dropped in traversal order. With the 7 records above and count 4,
      // only the 2 attributes, the first set's header and its first property are written.
      if (n >= result) return;
      object_property_t& record = props[n++];
      // A set header keeps the zeroed value fields, value type 0 with no text.
      std::memset(&record, 0, sizeof record);
      record.kind = kind;
      record.name = pool_.keep(name);
      if (value != nullptr) {
        record.value_type = value->value_type;
        if (value->value_type == 0)
          record.text = pool_.keep(value->text);
        else
          record.number = value->number;
      }
    };
    for (const property_t& p : object->attributes) put(0, p.name, &p);
    for (const property_set_t& set : object->sets) {
      put(1, set.name, nullptr);
      for (const property_t& p : set.properties) put(0, p.name, &p);
    }
  }
  trace_.call("get_object_properties(" + unum(id) + ", " + num(zero) + ", " + buffer_arg(props) +
              ", " + num(count) + ") -> " + num(result));
  return result;
}

int32_t host_t::delete_object_property_or_set(const property_ref_t* ref) {
  bool removed = false;
  if (ref != nullptr && ref->set_name != nullptr) {
    // A null property name removes the whole set; a null set name removes nothing and answers 0.
    removed = ref->property_name == nullptr
                  ? model_.remove_set(ref->object_id, ref->set_name)
                  : model_.remove_property(ref->object_id, ref->set_name, ref->property_name);
  }
  trace_.call("delete_object_property_or_set(" + ref_arg(ref) + ") -> " + num(removed ? 1 : 0));
  return removed ? 1 : 0;
}

void host_t::add_or_change_object_property(const property_ref_t* ref,
                                           const property_value_t* value) {
  trace_.call("add_or_change_object_property(" + ref_arg(ref) + ", " + value_arg(value) + ")");
  // The call is traced before this check, so a refused call still shows in the trace.
  if (ref == nullptr || ref->set_name == nullptr || ref->property_name == nullptr ||
      value == nullptr)
    return;
  property_t property;
  property.name = ref->property_name;
  property.value_type = value->value_type;
  if (value->value_type == 0)
    property.text = text_or_empty(value->text);
  else
    property.number = value->number;
  // The property is built from copies of the caller's strings before it is handed to the model.
  model_.set_property(ref->object_id, ref->set_name, std::move(property));
}

void host_t::select(uint64_t id, bool selected) {
  // The plug-in's own selection changes are not reported back to it.
  model_.set_selected(id, selected);
  trace_.call("select(" + unum(id) + ", " + yes_no(selected) + ")");
}

void host_t::set_object_color(uint64_t id, uint32_t color, bool flag) {
  model_.set_color(id, color);
  // flag is only traced.
  trace_.call("set_object_color(" + unum(id) + ", " + hex(color) + ", " + yes_no(flag) + ")");
}

void host_t::set_object_default_color(uint64_t id, bool flag) {
  model_.reset_color(id);
  trace_.call("set_object_default_color(" + unum(id) + ", " + yes_no(flag) + ")");
}

void host_t::invalidate() {
  model_.invalidate();
  trace_.call("invalidate()");
}

// User interface.

int32_t host_t::message_box(const char16_t* title, const char16_t* text, uint32_t flags) {
  const int32_t answer = answer_box(false, text_or_empty(title), text_or_empty(text), flags);
  trace_.call("message_box(" + quote(title) + ", " + quote(text) + ", " + num(flags) + ") -> " +
              num(answer));
  return answer;
}

uint32_t host_t::get_gui_color(int32_t index) {
  const uint32_t color = theme_color(index);
  trace_.call("get_gui_color(" + num(index) + ") -> " + hex(color));
  return color;
}

void host_t::get_view_rect(RECT* rect) {
  if (rect != nullptr) *rect = view_rect();
  trace_.call("get_view_rect(" + buffer_arg(rect) + ")");
}

void host_t::show_progress_bar(bool visible, int32_t mode, const char16_t* text) {
  progress_.visible = visible;
  progress_.mode = mode;
  progress_.text = text_or_empty(text);
  // The percentages and detail text restart only when the bar is shown; hiding it keeps the last
  // values.
  if (visible) {
    progress_.percent = 0;
    progress_.detail_percent = 0;
    progress_.detail_text.clear();
  }
  trace_.call("show_progress_bar(" + yes_no(visible) + ", " + num(mode) + ", " + quote(text) + ")");
}

int32_t host_t::update_progress_bar(int32_t percent, const char16_t* text, int32_t detail_percent,
                                    const char16_t* detail_text) {
  progress_.percent = percent;
  // A null text keeps the previous one; the call always answers 0.
  if (text != nullptr) progress_.text = text;
  progress_.detail_percent = detail_percent;
  if (detail_text != nullptr) progress_.detail_text = detail_text;
  trace_.call("update_progress_bar(" + num(percent) + ", " + quote(text) + ", " +
              num(detail_percent) + ", " + quote(detail_text) + ") -> 0");
  return 0;
}

void host_t::set_open_dialog_params(const char16_t* filter, const char16_t* folder) {
  open_params_.filter = text_or_empty(filter);
  open_params_.folder = text_or_empty(folder);
  trace_.call("set_open_dialog_params(" + quote(filter) + ", " + quote(folder) + ")");
}

bool host_t::open_file_dialog(bool multi) {
  // Without a queued answer, the record keeps the answer copied from open_params_.
  dialog_record_t record = open_params_;
  if (!open_answers_.empty()) {
    record.answer = open_answers_.front();
    open_answers_.pop_front();
  }
  open_chosen_.clear();
  // At most one file is ever chosen; multi is only traced.
  if (record.answer) open_chosen_.push_back(*record.answer);
  out_ << "open dialog " << quote(record.filter) << " in " << quote(record.folder) << " -> "
       << (record.answer ? quote(*record.answer) : "cancelled") << '\n';
  dialogs_.push_back(record);
  trace_.call("open_file_dialog(" + yes_no(multi) + ") -> " + yes_no(record.answer.has_value()));
  return record.answer.has_value();
}

const char16_t* host_t::get_open_dialog_file_nr(int32_t index) {
  const bool known = index >= 0 && static_cast<size_t>(index) < open_chosen_.size();
  // An index outside the chosen files reads as an empty path.
  const char16_t* path = pool_.keep(known ? open_chosen_[static_cast<size_t>(index)] : u"");
  trace_.call("get_open_dialog_file_nr(" + num(index) + ") -> " + quote(path));
  return path;
}

void host_t::set_save_dialog_params(const char16_t* filter, const char16_t* folder,
                                    const char16_t* file_name) {
  save_params_.filter = text_or_empty(filter);
  save_params_.folder = text_or_empty(folder);
  save_params_.file_name = text_or_empty(file_name);
  trace_.call("set_save_dialog_params(" + quote(filter) + ", " + quote(folder) + ", " +
              quote(file_name) + ")");
}

void host_t::set_save_dialog_default_extension(const char16_t* extension) {
  save_params_.extension = text_or_empty(extension);
  trace_.call("set_save_dialog_default_extension(" + quote(extension) + ")");
}

bool host_t::save_dialog(bool flag) {
  dialog_record_t record = save_params_;
  if (!save_answers_.empty()) {
    record.answer = save_answers_.front();
    save_answers_.pop_front();
  }
  // A cancelled dialog leaves the chosen name empty.
  save_chosen_ = record.answer.value_or(u"");
  out_ << "save dialog " << quote(record.filter) << " in " << quote(record.folder) << " name "
       << quote(record.file_name) << " -> " << (record.answer ? quote(*record.answer) : "cancelled")
       << '\n';
  dialogs_.push_back(record);
  trace_.call("save_dialog(" + yes_no(flag) + ") -> " + yes_no(record.answer.has_value()));
  return record.answer.has_value();
}

const char16_t* host_t::get_save_dialog_name() {
  const char16_t* path = pool_.keep(save_chosen_);
  trace_.call("get_save_dialog_name() -> " + quote(path));
  return path;
}

// The ZIP container.

int64_t host_t::zq_zip_get_file_length(const char16_t* zip, const char16_t* entry) {
  // Null archive or entry names become empty strings before the UTF-8 conversion; the same holds
  // for the other container calls.
  const int64_t length =
      zip_.file_length(to_utf8(text_or_empty(zip)), to_utf8(text_or_empty(entry)));
  trace_.call("zq_zip_get_file_length(" + quote(zip) + ", " + quote(entry) + ") -> " + num(length));
  return length;
}

int64_t host_t::zq_zip_read_buffer(const char16_t* zip, const char16_t* entry, void* buffer,
                                   int64_t length) {
  // The byte count comes from zip_.read and is traced as it is returned.
  const int64_t read =
      zip_.read(to_utf8(text_or_empty(zip)), to_utf8(text_or_empty(entry)), buffer, length);
  trace_.call("zq_zip_read_buffer(" + quote(zip) + ", " + quote(entry) + ", " + buffer_arg(buffer) +
              ", " + num(length) + ") -> " + num(read));
  return read;
}

bool host_t::zq_zip_write_buffer(const char16_t* zip, const char16_t* entry, const void* data,
                                 int64_t length) {
  const bool written =
      zip_.write(to_utf8(text_or_empty(zip)), to_utf8(text_or_empty(entry)), data, length);
  trace_.call("zq_zip_write_buffer(" + quote(zip) + ", " + quote(entry) + ", " + buffer_arg(data) +
              ", " + num(length) + ") -> " + yes_no(written));
  return written;
}

bool host_t::zq_zip_get(const char16_t* zip, const char16_t* entry, const char16_t* folder) {
  const bool extracted = zip_.extract(to_utf8(text_or_empty(zip)), to_utf8(text_or_empty(entry)),
                                      to_utf8(text_or_empty(folder)));
  trace_.call("zq_zip_get(" + quote(zip) + ", " + quote(entry) + ", " + quote(folder) + ") -> " +
              yes_no(extracted));
  return extracted;
}

void host_t::zq_zip_add(const char16_t* zip, const char16_t* file_path) {
  // Nothing is returned, so a failure to add shows only in what zip_ holds afterwards.
  zip_.add_file(to_utf8(text_or_empty(zip)), to_utf8(text_or_empty(file_path)));
  trace_.call("zq_zip_add(" + quote(zip) + ", " + quote(file_path) + ")");
}

}  // namespace standin
