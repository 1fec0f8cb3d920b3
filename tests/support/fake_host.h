// A fake host for unit tests: it binds itself into the plug-in's host function table, records
// every call as one line of text, and answers from tables the test fills. Only one fake host is
// installed at a time; installing one resets the binding table.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/host_abi.h"
#include "rtl/ustring.h"

namespace kqtest {

struct message_box_call {
  std::u16string title;
  std::u16string text;
  uint32_t flags = 0;
};

struct model_object {
  uint64_t id = 0;
  std::u16string guid;  // empty: the object has no GUID
  std::vector<std::pair<std::u16string, std::u16string>> properties;  // text properties
};

class FakeHost {
 public:
  // Binds every host function the fake offers, except the names in `missing`.
  explicit FakeHost(std::set<std::string> missing = {});
  ~FakeHost();
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

  host_api_t* api() { return reinterpret_cast<host_api_t*>(this); }

  // The calls made so far, one line each, e.g. "enable_button(2,0)".
  std::vector<std::string> calls;
  // Only the calls whose name is in the list.
  std::vector<std::string> calls_of(std::initializer_list<std::string> names) const;
  void clear_calls() { calls.clear(); }

  // Texts by key; a missing key answers "<key>".
  std::map<std::string, std::u16string> texts;
  std::u16string language = u"en";
  // Language files load_texts accepts (by full path); any other path fails.
  std::set<std::u16string> loadable_files;

  // Message boxes shown, and the answers to give (IDOK when the queue is empty).
  std::vector<message_box_call> boxes;
  std::deque<int32_t> box_answers;

  // The model.
  std::u16string loaded_path;
  std::vector<model_object> objects;
  std::vector<uint64_t> selection;
  RECT view_rect{0, 0, 1600, 900};
  std::map<int32_t, uint32_t> gui_colors;

  // Toolbar state.
  int32_t next_id = 100;
  std::map<int32_t, plugin_callback_t> button_callbacks;
  std::map<int32_t, bool> button_enabled;
  int32_t clicked = 0;
  plugin_callback_t main_form_close = nullptr;
  plugin_callback_t context_menu = nullptr;
  plugin_callback_t selection_change = nullptr;

  // Dialog answers: an empty text means cancelled.
  std::deque<std::u16string> open_answers;
  std::deque<std::u16string> save_answers;

  // Project archives by container path: entry name -> bytes. A container exists while it has
  // an entry of its own in this map. Functions named in `failing` fail (zip functions only).
  std::map<std::u16string, std::map<std::u16string, std::string>> archives;
  std::set<std::string> failing;
  // Lengths zq_zip_get_file_length reports for these entry names (of any container that has
  // the entry) in place of their true size.
  std::map<std::u16string, int64_t> reported_lengths;

  // Containers as files. When set, a container is also a file at its path that holds its
  // entries, so that renaming, copying or deleting that file does the same to the container,
  // as with a real ZIP file: every zip function first reads the container from its file (no
  // file, or one that is not a container: no container) and writes it back after a change.
  bool containers_on_disk = false;
  // Writes archives[path] as the container file at path.
  void store_archive(const std::u16string& path);
  // Reads the container file at path into archives[path]; false (and no entry in archives)
  // when there is no such file or it is not a container.
  bool load_archive(const std::u16string& path);

  // The name of a host function that throws std::runtime_error("host failure") when called.
  std::string throw_in;

  static FakeHost* current();

 private:
  // Texts handed to the plug-in stay alive as long as the fake host.
  friend struct fake_host_functions;
  const char16_t* keep(std::u16string text);
  std::deque<std::u16string> kept_;
};

std::string narrow(std::u16string_view text);

}  // namespace kqtest
