/*
 * Stands in for the plug-in's host: each host function is a static member of fake_host_functions
 * that appends one text line to the current FakeHost's calls and then answers from that host's
 * tables. The constructor makes itself the current host and binds the functions by name, leaving
 * out the names a test marks missing. The zip functions work on the in-memory archives map and,
 * when containers_on_disk is set, reload each container from its file first and write it back
 * after a change. Texts returned to the plug-in are held in kept_ so their pointers outlive the
 * call.
 */
#include "support/fake_host.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "host/host_binding.h"

namespace kqtest {

namespace {
// The host every fake function acts on, set by the constructor; h() dereferences it unchecked, so
// host functions may only be called while a fake host is alive.
FakeHost* g_current = nullptr;

// Null shows as "(null)", so a call line tells a null argument from an empty text.
std::string n(const char16_t* text) { return text == nullptr ? "(null)" : narrow(text); }
}  // namespace

std::string narrow(std::u16string_view text) { return platform::to_utf8(text); }

// The host functions of the fake; each records its call on the current fake host.
struct fake_host_functions {
  static FakeHost& h() { return *g_current; }
  // The name is the text before the first '(', e.g. "create_button(100)=101" gives
  // "create_button"; the line is recorded before the throw, so a failing call still shows in
  // calls.
  static void log(std::string line) {
    const std::string name = line.substr(0, line.find('('));
    h().calls.push_back(std::move(line));
    if (!h().throw_in.empty() && name == h().throw_in) throw std::runtime_error("host failure");
  }
  // Joins the values with commas and no spaces; without std::boolalpha a bool prints as 0 or 1, so
  // args(2, false) gives "2,0".
  template <class... A>
  static std::string args(const A&... a) {
    std::ostringstream out;
    bool first = true;
    ((out << (first ? "" : ",") << a, first = false), ...);
    return out.str();
  }

  static const char16_t* get_language(host_api_t*) {
    log("get_language()");
    // Kept, so the pointer stays valid even if the test changes language afterwards.
    return h().keep(h().language);
  }
  static bool load_texts(host_api_t*, const char16_t* path) {
    log("load_texts(" + n(path) + ")");
    // Succeeds only for a path listed in loadable_files.
    return h().loadable_files.count(path) != 0;
  }
  static const char16_t* get_text(host_api_t*, const char* key) {
    log(std::string("get_text(") + key + ")");
    auto it = h().texts.find(key);
    if (it != h().texts.end()) return h().keep(it->second);
    // A missing key answers the key in angle brackets, e.g. "title" gives "<title>", so a test can
    // see which key was asked for.
    return h().keep(u"<" + platform::from_utf8(key) + u">");
  }
  static int32_t create_group(host_api_t*, int32_t zero, const char16_t* caption) {
    log("create_group(" + args(zero, n(caption)) + ")");
    // Groups, buttons and sub buttons share one counter from next_id, so with the default 100 a
    // first group is 100 and the next button 101.
    return h().next_id++;
  }
  static int32_t create_button(host_api_t*, int32_t group, plugin_callback_t click) {
    // The click callback is stored under the new id so a test can fire it, and the button starts
    // enabled.
    const int32_t id = h().next_id++;
    h().button_callbacks[id] = click;
    h().button_enabled[id] = true;
    log("create_button(" + args(group) + ")=" + std::to_string(id));
    return id;
  }
  static int32_t create_sub_button(host_api_t*, int32_t group, bool holder) {
    const int32_t id = h().next_id++;
    log("create_sub_button(" + args(group, holder) + ")=" + std::to_string(id));
    return id;
  }
  static void add_button(host_api_t*, int32_t sub, int32_t button) {
    log("add_button(" + args(sub, button) + ")");
  }
  static void set_button_text(host_api_t*, int32_t id, const char16_t* caption,
                              const char16_t* hint) {
    log("set_button_text(" + args(id, n(caption), n(hint)) + ")");
  }
  static void set_button_image(host_api_t*, int32_t id, const char16_t* path) {
    log("set_button_image(" + args(id, n(path)) + ")");
  }
  static void set_button_small_image(host_api_t*, int32_t id, const char16_t* path) {
    log("set_button_small_image(" + args(id, n(path)) + ")");
  }
  static void enable_button(host_api_t*, int32_t id, bool enabled) {
    h().button_enabled[id] = enabled;
    log("enable_button(" + args(id, enabled) + ")");
  }
  static int32_t clicked_button(host_api_t*) {
    log("clicked_button()");
    // Answers whatever the test put in clicked, typically before firing a button callback.
    return h().clicked;
  }
  static void add_context_button(host_api_t*, int32_t id) {
    log("add_context_button(" + args(id) + ")");
  }
  static void on_main_form_close(host_api_t*, plugin_callback_t cb) {
    h().main_form_close = cb;
    log("on_main_form_close()");
  }
  static void on_context_menu(host_api_t*, plugin_callback_t cb) {
    h().context_menu = cb;
    log("on_context_menu()");
  }
  static void on_selection_change(host_api_t*, plugin_callback_t cb) {
    h().selection_change = cb;
    log("on_selection_change()");
  }
  static const char16_t* get_loaded_ifc_path(host_api_t*) {
    log("get_loaded_ifc_path()");
    return h().keep(h().loaded_path);
  }
  // Returns the full object count whatever count is, filling at most count ids; with null ids only
  // the count is returned, e.g. 5 objects and count 3 writes 3 ids and returns 5.
  static int32_t get_all_objects(host_api_t*, uint64_t* ids, int32_t count) {
    log("get_all_objects(" + args(count) + ")");
    const auto size = static_cast<int32_t>(h().objects.size());
    if (ids != nullptr)
      for (int32_t i = 0; i < count && i < size; ++i) ids[i] = h().objects[i].id;
    return size;
  }
  static uint64_t get_all_objects_id(host_api_t*) {
    log("get_all_objects_id()");
    return UINT64_MAX;
  }
  static int32_t get_selected(host_api_t*, uint64_t* ids, int32_t count) {
    log("get_selected(" + args(count) + ")");
    const auto size = static_cast<int32_t>(h().selection.size());
    if (ids != nullptr)
      for (int32_t i = 0; i < count && i < size; ++i) ids[i] = h().selection[i];
    return size;
  }
  // Linear search by id; the first matching object wins, null when none matches.
  static const model_object* object(uint64_t id) {
    for (const model_object& o : h().objects)
      if (o.id == id) return &o;
    return nullptr;
  }
  static void get_object_info2(host_api_t*, const uint64_t* ids, object_info_t* infos,
                               int32_t count) {
    log("get_object_info2(" + args(count) + ")");
    for (int32_t i = 0; i < count; ++i) {
      // Zeroed so every field but guid reads as zero; guid is null for an unknown object or an
      // empty GUID, otherwise it points into the object's own string and stays valid while objects
      // is unchanged.
      std::memset(&infos[i], 0, sizeof(object_info_t));
      const model_object* o = object(ids[i]);
      infos[i].guid = (o == nullptr || o->guid.empty()) ? nullptr : o->guid.c_str();
    }
  }
  // An unknown id gives 0; otherwise the property count, with at most count entries filled as text
  // values (value_type 0) pointing into the object's strings.
  static int32_t get_object_properties(host_api_t*, uint64_t id, int32_t zero,
                                       object_property_t* props, int32_t count) {
    log("get_object_properties(" + args(id, zero, count) + ")");
    const model_object* o = object(id);
    if (o == nullptr) return 0;
    const auto size = static_cast<int32_t>(o->properties.size());
    if (props != nullptr) {
      for (int32_t i = 0; i < count && i < size; ++i) {
        std::memset(&props[i], 0, sizeof(object_property_t));
        props[i].name = o->properties[i].first.c_str();
        props[i].value_type = 0;
        props[i].text = o->properties[i].second.c_str();
      }
    }
    return size;
  }
  // Only records the call and answers 0; the objects table is left as it is.
  static int32_t delete_object_property_or_set(host_api_t*, const property_ref_t* ref) {
    log("delete_object_property_or_set(" + args(ref->object_id, n(ref->set_name)) + ")");
    return 0;
  }
  static void add_or_change_object_property(host_api_t*, const property_ref_t* ref,
                                            const property_value_t* value) {
    log("add_or_change_object_property(" +
        args(ref->object_id, n(ref->set_name), n(ref->property_name), n(value->text)) + ")");
  }
  static void select(host_api_t*, uint64_t id, bool on) { log("select(" + args(id, on) + ")"); }
  static void set_object_color(host_api_t*, uint64_t id, uint32_t color, bool flag) {
    // The colour is logged as lowercase hex without prefix or padding, e.g. 0x00FF00 gives "ff00".
    std::ostringstream hex;
    hex << std::hex << color;
    log("set_object_color(" + args(id, hex.str(), flag) + ")");
  }
  static void set_object_default_color(host_api_t*, uint64_t id, bool flag) {
    log("set_object_default_color(" + args(id, flag) + ")");
  }
  static void invalidate(host_api_t*) { log("invalidate()"); }
  static int32_t message_box(host_api_t*, const char16_t* title, const char16_t* text,
                             uint32_t flags) {
    log("message_box(" + args(n(title), n(text), flags) + ")");
    // Each box is kept for inspection; queued answers are used in order, and 1 is answered once
    // the queue runs out.
    h().boxes.push_back({title, text, flags});
    if (h().box_answers.empty()) return 1;
    const int32_t answer = h().box_answers.front();
    h().box_answers.pop_front();
    return answer;
  }
  static uint32_t get_gui_color(host_api_t*, int32_t index) {
    log("get_gui_color(" + args(index) + ")");
    auto it = h().gui_colors.find(index);
    // An index the test did not set answers 0x00F0F0F0.
    return it == h().gui_colors.end() ? 0x00F0F0F0u : it->second;
  }
  static void get_view_rect(host_api_t*, RECT* rect) {
    log("get_view_rect()");
    *rect = h().view_rect;
  }
  static void show_progress_bar(host_api_t*, bool visible, int32_t mode, const char16_t* text) {
    log("show_progress_bar(" + args(visible, mode, n(text)) + ")");
  }
  static int32_t update_progress_bar(host_api_t*, int32_t percent, const char16_t* text,
                                     int32_t detail, const char16_t* detail_text) {
    log("update_progress_bar(" + args(percent, n(text), detail, n(detail_text)) + ")");
    return 0;
  }
  static void set_open_dialog_params(host_api_t*, const char16_t* filter, const char16_t* folder) {
    log("set_open_dialog_params(" + args(n(filter), n(folder)) + ")");
  }
  // An empty queue gives an empty text, which the dialogs treat as cancelled.
  static std::u16string pop(std::deque<std::u16string>& q) {
    if (q.empty()) return {};
    std::u16string s = q.front();
    q.pop_front();
    return s;
  }
  // One function-local static shared by the open and save dialogs; it holds the last dialog's
  // answer and is not reset when a new fake host is made.
  static std::u16string& chosen() {
    static std::u16string path;
    return path;
  }
  static bool open_file_dialog(host_api_t*, bool flag) {
    log("open_file_dialog(" + args(flag) + ")");
    // True only for a non-empty answer.
    chosen() = pop(h().open_answers);
    return !chosen().empty();
  }
  static const char16_t* get_open_dialog_file_nr(host_api_t*, int32_t index) {
    log("get_open_dialog_file_nr(" + args(index) + ")");
    // The index is ignored: the answer of the last open or save dialog comes back.
    return h().keep(chosen());
  }
  static void set_save_dialog_params(host_api_t*, const char16_t* filter, const char16_t* folder,
                                     const char16_t* name) {
    log("set_save_dialog_params(" + args(n(filter), n(folder), n(name)) + ")");
  }
  static void set_save_dialog_default_extension(host_api_t*, const char16_t* ext) {
    log("set_save_dialog_default_extension(" + n(ext) + ")");
  }
  static bool save_dialog(host_api_t*, bool flag) {
    log("save_dialog(" + args(flag) + ")");
    chosen() = pop(h().save_answers);
    return !chosen().empty();
  }
  static const char16_t* get_save_dialog_name(host_api_t*) {
    log("get_save_dialog_name()");
    return h().keep(chosen());
  }

  // Consulted only by the zip functions.
  static bool fails(const char* name) { return h().failing.count(name) != 0; }
  // The container as the zip functions see it; with containers on disk, read from its file.
  static std::map<std::u16string, std::string>* archive(const char16_t* zip) {
    // load_archive drops the map entry and rereads the file each time, so entries not stored to
    // disk are lost and a missing file means no container.
    if (h().containers_on_disk) h().load_archive(zip);
    auto it = h().archives.find(zip);
    return it == h().archives.end() ? nullptr : &it->second;
  }
  static int64_t zq_zip_get_file_length(const char16_t* zip, const char16_t* entry) {
    log("zq_zip_get_file_length(" + args(n(zip), n(entry)) + ")");
    auto* a = archive(zip);
    // A missing container, a failing function or a missing entry all report length 0.
    if (a == nullptr || fails("zq_zip_get_file_length")) return 0;
    auto it = a->find(entry);
    if (it == a->end()) return 0;
    // An entry name in reported_lengths reports that length for any container, whatever its true
    // size.
    auto reported = h().reported_lengths.find(entry);
    return reported != h().reported_lengths.end() ? reported->second
                                                  : static_cast<int64_t>(it->second.size());
  }
  static int64_t zq_zip_read_buffer(const char16_t* zip, const char16_t* entry, void* buffer,
                                    int64_t length) {
    log("zq_zip_read_buffer(" + args(n(zip), n(entry), length) + ")");
    auto* a = archive(zip);
    if (a == nullptr || fails("zq_zip_read_buffer")) return 0;
    auto it = a->find(entry);
    if (it == a->end()) return 0;
    // Copies from the entry's start at most its size, e.g. length 10 on a 4-byte entry copies and
    // returns 4; a count of zero or less copies nothing.
    const int64_t count = std::min<int64_t>(length, static_cast<int64_t>(it->second.size()));
    if (count > 0) std::memcpy(buffer, it->second.data(), static_cast<size_t>(count));
    return count;
  }
  static bool zq_zip_write_buffer(const char16_t* zip, const char16_t* entry, const void* data,
                                  int64_t length) {
    log("zq_zip_write_buffer(" + args(n(zip), n(entry), length) + ")");
    if (fails("zq_zip_write_buffer")) return false;
    // Called for its side effect: with containers on disk this loads the file's entries first, so
    // the write adds to them instead of replacing the file.
    archive(zip);
    // operator[] creates the container when absent, so unlike the other zip functions a write
    // needs no existing container; an entry of the same name is replaced.
    h().archives[zip][entry] = std::string(static_cast<const char*>(data),
                                           static_cast<size_t>(length));
    if (h().containers_on_disk) h().store_archive(zip);
    return true;
  }
  static bool zq_zip_get(const char16_t* zip, const char16_t* entry, const char16_t* folder) {
    log("zq_zip_get(" + args(n(zip), n(entry), n(folder)) + ")");
    auto* a = archive(zip);
    if (a == nullptr || fails("zq_zip_get")) return false;
    auto it = a->find(entry);
    if (it == a->end()) return false;
    // Folder and entry are joined as they are, so the folder must end with a separator, e.g.
    // u"/tmp/out/" plus u"a.txt".
    const std::string path = narrow(std::u16string(folder) + entry);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool ok = std::fwrite(it->second.data(), 1, it->second.size(), file) ==
                    it->second.size();
    // True only when every byte was written and the file closed cleanly.
    return std::fclose(file) == 0 && ok;
  }
  // The container must already exist; an unreadable file leaves it unchanged.
  static void zq_zip_add(const char16_t* zip, const char16_t* file_path) {
    log("zq_zip_add(" + args(n(zip), n(file_path)) + ")");
    auto* a = archive(zip);
    if (a == nullptr || fails("zq_zip_add")) return;
    const std::u16string path(file_path);
    FILE* file = std::fopen(narrow(path).c_str(), "rb");
    if (file == nullptr) return;
    std::string bytes;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
    std::fclose(file);
    (*a)[path.substr(path.rfind(u'/') + 1)] = bytes;
    if (h().containers_on_disk) h().store_archive(zip);
  }
};

FakeHost::FakeHost(std::set<std::string> missing) {
  g_current = this;
  using F = fake_host_functions;
  // KQ_FAKE pairs each function's name, stringized, with its address, so the table keys match the
  // host function names.
  const std::map<std::string, void*> offered = {
#define KQ_FAKE(name) {#name, reinterpret_cast<void*>(&F::name)}
      KQ_FAKE(get_language), KQ_FAKE(load_texts), KQ_FAKE(get_text), KQ_FAKE(create_group),
      KQ_FAKE(create_button), KQ_FAKE(create_sub_button), KQ_FAKE(add_button),
      KQ_FAKE(set_button_text), KQ_FAKE(set_button_image), KQ_FAKE(set_button_small_image),
      KQ_FAKE(enable_button), KQ_FAKE(clicked_button), KQ_FAKE(add_context_button),
      KQ_FAKE(on_main_form_close), KQ_FAKE(on_context_menu), KQ_FAKE(on_selection_change),
      KQ_FAKE(get_loaded_ifc_path), KQ_FAKE(get_all_objects), KQ_FAKE(get_all_objects_id),
      KQ_FAKE(get_selected), KQ_FAKE(get_object_info2), KQ_FAKE(get_object_properties),
      KQ_FAKE(delete_object_property_or_set), KQ_FAKE(add_or_change_object_property),
      KQ_FAKE(select), KQ_FAKE(set_object_color), KQ_FAKE(set_object_default_color),
      KQ_FAKE(invalidate), KQ_FAKE(message_box), KQ_FAKE(get_gui_color), KQ_FAKE(get_view_rect),
      KQ_FAKE(show_progress_bar), KQ_FAKE(update_progress_bar), KQ_FAKE(set_open_dialog_params),
      KQ_FAKE(open_file_dialog), KQ_FAKE(get_open_dialog_file_nr),
      KQ_FAKE(set_save_dialog_params), KQ_FAKE(set_save_dialog_default_extension),
      KQ_FAKE(save_dialog), KQ_FAKE(get_save_dialog_name), KQ_FAKE(zq_zip_get_file_length),
      KQ_FAKE(zq_zip_read_buffer), KQ_FAKE(zq_zip_write_buffer), KQ_FAKE(zq_zip_get),
      KQ_FAKE(zq_zip_add),
#undef KQ_FAKE
  };
  // Cleared first so nothing bound by an earlier fake host stays bound.
  host::reset_binding();
  host::bind_with([&](const char* name) -> void* {
    // A name in missing answers null, as if the host lacked that function; a name the fake does
    // not offer answers null too.
    if (missing.count(name) != 0) return nullptr;
    auto it = offered.find(name);
    return it == offered.end() ? nullptr : it->second;
  });
}

FakeHost::~FakeHost() {
  // Cleared only when this host is still current, so destroying an older host after a newer one
  // was made leaves the newer one current.
  if (g_current == this) g_current = nullptr;
  host::reset_binding();
}

FakeHost* FakeHost::current() { return g_current; }

namespace {
// The container file: this line, then per entry its UTF-8 name, a NUL, its decimal length, a
// line end and its bytes.
constexpr char kContainerMagic[] = "KQ-FAKE-CONTAINER\n";
}  // namespace

// Entries are written in map order, sorted by name, e.g. entry "a" holding "hi" becomes "a", NUL,
// "2\n", "hi"; archives[path] creates an empty container when absent, and a file that cannot be
// opened is skipped without notice.
void FakeHost::store_archive(const std::u16string& path) {
  std::string bytes = kContainerMagic;
  for (const auto& [entry, data] : archives[path])
    bytes += narrow(entry) + '\0' + std::to_string(data.size()) + '\n' + data;
  FILE* file = std::fopen(narrow(path).c_str(), "wb");
  if (file == nullptr) return;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

bool FakeHost::load_archive(const std::u16string& path) {
  // Erased first, so every failure below leaves no container in archives.
  archives.erase(path);
  FILE* file = std::fopen(narrow(path).c_str(), "rb");
  if (file == nullptr) return false;
  std::string bytes;
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  std::fclose(file);
  const std::string magic = kContainerMagic;
  // A file shorter than the magic line also fails this comparison.
  if (bytes.compare(0, magic.size(), magic) != 0) return false;
  std::map<std::u16string, std::string> entries;
  size_t at = magic.size();
  // A file holding only the magic line loads as an empty container and answers true.
  while (at < bytes.size()) {
    const size_t nul = bytes.find('\0', at);
    // A missing NUL or a missing line end after it means a truncated entry and rejects the file.
    const size_t end = nul == std::string::npos ? nul : bytes.find('\n', nul);
    if (end == std::string::npos) return false;
    size_t size = 0;
    const auto [ptr, ec] = std::from_chars(bytes.data() + nul + 1, bytes.data() + end, size);
    // The length must be all decimal digits up to the line end and fit in the bytes left; end is a
    // found position, so bytes.size() - end - 1 cannot wrap.
    if (ec != std::errc() || ptr != bytes.data() + end || size > bytes.size() - end - 1)
      return false;
    // A name that occurs twice keeps its later bytes.
    entries[platform::from_utf8(bytes.substr(at, nul - at))] = bytes.substr(end + 1, size);
    at = end + 1 + size;
  }
  archives[path] = std::move(entries);
  return true;
}

// Keeps the calls in their recorded order; a name listed twice returns each of its calls twice.
std::vector<std::string> FakeHost::calls_of(std::initializer_list<std::string> names) const {
  std::vector<std::string> out;
  for (const std::string& call : calls) {
    const std::string name = call.substr(0, call.find('('));
    for (const std::string& wanted : names)
      if (name == wanted) out.push_back(call);
  }
  return out;
}

const char16_t* FakeHost::keep(std::u16string text) {
  // A deque never moves its elements on push_back, so pointers returned earlier stay valid until
  // the fake host is destroyed.
  kept_.push_back(std::move(text));
  return kept_.back().c_str();
}

}  // namespace kqtest
