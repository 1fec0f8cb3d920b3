// The window system's state, shared by its source files; not part of its interface.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "winsys/input.h"
#include "winsys/winsys.h"

namespace winsys::detail {

struct window_rec {
  uintptr_t id = 0;
  const std::u16string* class_name = nullptr;  // one of window_system::class_names
  std::u16string name;
  std::u16string text;
  HWND parent = nullptr;
  HWND owner = nullptr;
  bool visible = false;
  bool enabled = true;
  RECT bounds;
  window_proc proc;
  // Ids of the live child windows in creation order, which is ascending (ids only grow): a
  // new child is appended, a leaf window holds no block.
  std::vector<uintptr_t> children;
  bool paint_pending = false;     // marked for painting (it is then in paint_pending)
  bool children_deferred = false;  // its children's windows are made when first wanted
};

// The live windows by id. Ids are handed out one after another, so a window's record sits at a
// fixed place in a block of records: a look-up is an index, a new window takes no block of its
// own, and a record never moves while its window lives. A block whose windows are all gone is
// given back.
class window_table {
 public:
  explicit window_table(uintptr_t first_id) : first_id_(first_id) {}
  window_rec* find(uintptr_t id);
  // A fresh record for the window `id`. REQUIRES: id is above every id added before.
  window_rec& add(uintptr_t id);
  void erase(uintptr_t id);

 private:
  static constexpr uintptr_t kBlock = 256;
  struct block {
    std::unique_ptr<window_rec[]> records;
    uintptr_t live = 0;
  };
  uintptr_t first_id_;
  std::vector<block> blocks_;
};

struct timer_rec {
  HWND window = nullptr;
  uintptr_t id = 0;
  uint64_t interval = 0;
  uint64_t due = 0;
  timer_proc proc;
};

struct window_system {
  uintptr_t next_id = 0x10000;
  window_table windows{0x10000};
  std::set<std::u16string, std::less<>> class_names;  // every class name a window was made with
  // Class names found before, by where the caller's text lay: controls pass views of literals,
  // so the next window of a class finds its name with one comparison instead of a search.
  struct class_name_hint {
    const char16_t* text = nullptr;
    const std::u16string* name = nullptr;
  };
  std::array<class_name_hint, 16> class_name_hints{};
  std::set<uintptr_t> top_levels;  // ids of the live top-level windows
  message_box_handler box_handler;
  int box_depth = 0;
  std::vector<timer_rec> timers;
  uint64_t now_ms = 0;

  HWND focus = nullptr;
  uint64_t focus_changes = 0;
  HWND losing_focus = nullptr;  // the window whose WM_KILLFOCUS runs  // counts focus moves, so a
                                // move made inside WM_KILLFOCUS shows
  std::set<int> keys_down;
  // The windows marked for painting, in marking order; an entry whose window is dead or no
  // longer marked is skipped (and dropped at the next run).
  std::vector<HWND> paint_pending;
  HWND mouse_window = nullptr;      // the window the last mouse message went to

  dispatch_hook hook = nullptr;
  int dispatch_depth = 0;
  std::vector<std::function<void()>> after_dispatch;

  std::vector<std::vector<modal_step>> modal_queue;
  std::vector<HWND> modal_windows;  // running modal loops, innermost last; null for a dialog
  std::vector<std::u16string> notes;
  bool notes_to_stderr = true;
};

window_system& sys();
window_rec* find(HWND handle);
inline HWND handle_of(const window_rec& rec) {
  return reinterpret_cast<HWND>(rec.id);
}
std::string narrow(std::u16string_view text);
void note(std::u16string text);
std::u16string widen_ascii(const char* text);
// Whether the date exists in the Gregorian calendar, years 1 to 9999.
bool valid_date(int year, int month, int day);
// Runs the body as one dispatch of the given kind through the hook; exceptions become notes.
void dispatch(dispatch_kind kind, HWND window, const std::function<void()>& body);

}  // namespace winsys::detail
