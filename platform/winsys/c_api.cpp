// The C interface over the window system's C++ interface (see kq_winsys.h).
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "codec/utf8.h"
#include "winsys/input.h"
#include "winsys/internal.h"
#include "winsys/kq_winsys.h"
#include "winsys/winsys.h"

namespace winsys {
namespace {

// Reads a NUL-terminated UTF-8 text (null reads as empty).
std::u16string widen(const char* text) {
  return text == nullptr ? std::u16string() : codec::from_utf8(text);
}

// Copies as much of text as fits, always NUL-terminated, and returns the full length so a caller
// can size a buffer: text "abcdef" into size 4 copies "abc" and returns 6, so a return of size or
// more means the text was cut. A null buffer or size 0 copies nothing and still returns the
// length.
size_t copy_out(const std::string& text, char* buffer, size_t size) {
  if (buffer != nullptr && size > 0) {
    const size_t n = text.size() < size ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return text.size();
}

// Wraps text in double quotes for one-line output: quote and backslash get a backslash, newline,
// return and tab their letter escapes, and any other byte below 0x20 becomes \x and two lowercase
// hex digits, so byte 0x1B prints as \x1b.
std::string quote(std::u16string_view text) {
  std::string out = "\"";
  for (char c : detail::narrow(text)) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (static_cast<unsigned char>(c) < 0x20) {
      static const char kHex[] = "0123456789abcdef";
      out += "\\x";
      out.push_back(kHex[(c >> 4) & 0xF]);
      out.push_back(kHex[c & 0xF]);
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
  return out;
}

// One line per window: class, quoted name, quoted caption, then for a top-level window with a live
// owner the owner's path, then visible or hidden, enabled or disabled, and "focused" only for the
// focus window.
std::string window_line(HWND window) {
  std::string line = detail::narrow(GetClassNameW(window)) + ' ' + quote(GetWindowName(window)) +
                     " caption " + quote(GetWindowTextW(window));
  if (GetParent(window) == nullptr && IsWindow(GetWindowOwner(window)))
    line += ", owner " + detail::narrow(GetWindowPath(GetWindowOwner(window)));
  line += IsWindowVisible(window) ? ", visible" : ", hidden";
  line += IsWindowEnabled(window) ? ", enabled" : ", disabled";
  if (GetFocus() == window) line += ", focused";
  return line;
}

// Depth first: each child gets two spaces per depth level and its line, followed by its own
// children one level deeper.
void list_tree(HWND window, int depth, std::string& out) {
  for (HWND child : ChildWindows(window)) {
    out.append(static_cast<size_t>(depth) * 2, ' ');
    out += window_line(child) + '\n';
    list_tree(child, depth + 1, out);
  }
}

HWND window_at(const char* path) {
  if (path == nullptr) return nullptr;
  return FindWindowByPath(widen(path));
}

// ---- the batch being recorded ----

struct recorder_t {
  bool recording = false;
  std::vector<modal_step> batch;
  std::vector<std::u16string> notes;  // taken from the window system, kept until cleared
};

recorder_t& recorder() {
  static recorder_t instance;
  return instance;
}

// Runs an input request now, or records it as a step of the batch being built. Callers refuse
// malformed requests before, so nothing malformed is recorded.
int input(const char* what, const char* path, std::function<input_status(HWND)> act) {
  try {
    if (path == nullptr) return KQ_WS_BAD_INPUT;
    const std::u16string window_path = widen(path);
    if (recorder().recording) {
      modal_step step;
      step.description = widen(what) + u" " + window_path;
      step.input = [window_path, act] { return act(FindWindowByPath(window_path)); };
      recorder().batch.push_back(std::move(step));
      return KQ_WS_OK;
    }
    return static_cast<int>(act(FindWindowByPath(window_path)));
  } catch (...) {
    return KQ_WS_FAILED;
  }
}

// Moves the window system's notes into the kept list, so every read sees all notes since the last
// clear.
void sync_notes() {
  for (std::u16string& n : TakeNotes()) recorder().notes.push_back(std::move(n));
}

// Runs the pending paints as one dispatch, as before inspection.
void paint_now() {
  detail::dispatch(dispatch_kind::paint, nullptr, [] { RunPendingPaints(); });
}

// Folds only ASCII A to Z; every other byte must match exactly.
bool equals_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
    if (x != y) return false;
  }
  return true;
}

// The length test comes first so substr never takes more than the text holds.
bool starts_nocase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equals_nocase(text.substr(0, prefix.size()), prefix);
}

// Turns the C interface's centre marker into the internal one, which resolve_point later replaces
// with half the window's width or height.
int to_point(int v) {
  return v == KQ_WS_CENTRE ? kCentre : v;
}

}  // namespace
}  // namespace winsys

namespace winsys {
namespace {

// Pictures only top-level windows; a child window is refused. Pending paints run first so the
// picture shows the current state, and the write request runs in its own paint dispatch; a nonzero
// reply means the file was written.
int picture(HWND window, const std::u16string& file) {
  if (window == nullptr) return KQ_WS_NO_WINDOW;
  if (GetParent(window) != nullptr) return KQ_WS_BAD_INPUT;
  paint_now();
  LRESULT written = 0;
  detail::dispatch(dispatch_kind::paint, window, [&] {
    written = SendMessageW(window, WM_KQ_WRITE_PNG, 0, reinterpret_cast<LPARAM>(&file));
  });
  return written != 0 ? KQ_WS_OK : KQ_WS_FAILED;
}

}  // namespace
}  // namespace winsys

using namespace winsys;

extern "C" {

// FAILED has its own text; the other codes from OK up to it are read as input_status values, and
// anything outside that range is unknown.
const char* kq_ws_status_text(int status) {
  if (status == KQ_WS_FAILED) return "the window could not do it";
  if (status < KQ_WS_OK || status > KQ_WS_FAILED) return "unknown status";
  return input_status_text(static_cast<input_status>(status));
}

// With no path, lists every top-level window at depth 0 with its tree beneath; with a path, lists
// only that window's descendants, starting at depth 0, and not the window itself. An unknown path
// gives empty text. Result and return follow copy_out.
size_t kq_ws_list(const char* path, char* buffer, size_t size) {
  try {
    std::string out;
    if (path == nullptr || *path == '\0') {
      for (HWND top : TopLevelWindows()) {
        out += window_line(top) + '\n';
        list_tree(top, 1, out);
      }
    } else if (HWND window = window_at(path)) {
      list_tree(window, 0, out);
    }
    return copy_out(out, buffer, size);
  } catch (...) {
    return copy_out({}, buffer, size);
  }
}

// Answers "key: value" lines, with bounds as left, top, width and height; an unknown window gives
// empty text.
size_t kq_ws_control_state(const char* path, char* buffer, size_t size) {
  try {
    HWND window = window_at(path);
    if (window == nullptr) return copy_out({}, buffer, size);
    paint_now();
    // Painting runs control code, so the window is checked again before it is read.
    if (!IsWindow(window)) return copy_out({}, buffer, size);
    const RECT r = GetWindowBounds(window);
    std::string out = "class: " + detail::narrow(GetClassNameW(window)) + '\n';
    out += "name: " + detail::narrow(GetWindowName(window)) + '\n';
    out += "caption: " + quote(GetWindowTextW(window)) + '\n';
    out += std::string("visible: ") + (IsWindowVisible(window) ? "yes" : "no") + '\n';
    out += std::string("enabled: ") + (IsWindowEnabled(window) ? "yes" : "no") + '\n';
    out += std::string("focused: ") + (GetFocus() == window ? "yes" : "no") + '\n';
    out += "bounds: " + std::to_string(r.left) + ' ' + std::to_string(r.top) + ' ' +
           std::to_string(r.right - r.left) + ' ' + std::to_string(r.bottom - r.top) + '\n';
    // The control may add its own state lines through this message; a last newline is added if
    // they lack one.
    std::u16string own;
    detail::dispatch(dispatch_kind::paint, window, [&] {
      SendMessageW(window, WM_KQ_GET_STATE, 0, reinterpret_cast<LPARAM>(&own));
    });
    if (!own.empty()) {
      out += detail::narrow(own);
      if (out.back() != '\n') out += '\n';
    }
    return copy_out(out, buffer, size);
  } catch (...) {
    return copy_out({}, buffer, size);
  }
}

// Reading does not clear: the same notes come back until kq_ws_clear_notes.
size_t kq_ws_notes(char* buffer, size_t size) {
  try {
    sync_notes();
    std::string out;
    for (const std::u16string& n : recorder().notes) out += detail::narrow(n) + '\n';
    return copy_out(out, buffer, size);
  } catch (...) {
    return copy_out({}, buffer, size);
  }
}

// Discards both the notes still held by the window system and those already kept here.
void kq_ws_clear_notes(void) {
  TakeNotes();
  recorder().notes.clear();
}

int kq_ws_picture(const char* window_path, const char* png_path) {
  try {
    // The window path and a non-empty file path are required at once, even while recording.
    if (window_path == nullptr || png_path == nullptr || *png_path == '\0') return KQ_WS_BAD_INPUT;
    const std::u16string path = widen(window_path);
    const std::u16string file = widen(png_path);
    if (recorder().recording) {
      // Taken while the modal window is open, when the step runs.
      modal_step step;
      step.description = u"picture " + path;
      step.input = [path, file] {
        // Maps the picture's C status back to an input status so the modal loop can note a failed
        // step; FAILED and any other code become refused.
        switch (winsys::picture(FindWindowByPath(path), file)) {
          case KQ_WS_OK:
            return input_status::ok;
          case KQ_WS_NO_WINDOW:
            return input_status::no_window;
          case KQ_WS_BAD_INPUT:
            return input_status::bad_input;
          default:
            return input_status::refused;
        }
      };
      recorder().batch.push_back(std::move(step));
      return KQ_WS_OK;
    }
    return winsys::picture(FindWindowByPath(path), file);
  } catch (...) {
    return KQ_WS_FAILED;
  }
}

int kq_ws_click(const char* path, int button, int x, int y, int modifiers) {
  // Arguments are checked before input so a malformed request is never recorded. Only the shift
  // and control bits of modifiers are kept, and coordinates may be the centre marker.
  if (button < KQ_WS_LEFT || button > KQ_WS_MIDDLE) return KQ_WS_BAD_INPUT;
  return input("click", path, [=](HWND w) {
    return Click(w, static_cast<mouse_button>(button), to_point(x), to_point(y),
                 static_cast<key_modifiers>(modifiers) & (MK_SHIFT | MK_CONTROL));
  });
}

int kq_ws_mouse(const char* path, int action, int button, int x, int y, int modifiers) {
  if (button < KQ_WS_LEFT || button > KQ_WS_MIDDLE) return KQ_WS_BAD_INPUT;
  if (action < KQ_WS_DOWN || action > KQ_WS_MOVE) return KQ_WS_BAD_INPUT;
  // The chosen name becomes the step description.
  static const char* const kNames[] = {"mouse down", "mouse up", "mouse move"};
  return input(kNames[action], path, [=](HWND w) {
    return Mouse(w, static_cast<mouse_action>(action), static_cast<mouse_button>(button),
                 to_point(x), to_point(y),
                 static_cast<key_modifiers>(modifiers) & (MK_SHIFT | MK_CONTROL));
  });
}

int kq_ws_key(const char* path, int virtual_key, int modifiers) {
  // Virtual key codes are accepted from 1 to 0xFE.
  if (virtual_key <= 0 || virtual_key > 0xFE) return KQ_WS_BAD_INPUT;
  return input("key", path, [=](HWND w) {
    return Key(w, virtual_key, static_cast<key_modifiers>(modifiers) & (MK_SHIFT | MK_CONTROL));
  });
}

// Reads names such as "Ctrl+Shift+F5": any number of "shift+" and "ctrl+" prefixes in any order,
// case ignored, then a named key, a single letter or digit, or F1 to F12. For "ctrl+shift+f5",
// mods gets CTRL then SHIFT and "f5" gives n 5, so VK_F1 + 4. Returns 0 and leaves the outputs
// untouched for an unknown name; either output may be null.
int kq_ws_parse_key(const char* text, int* virtual_key, int* modifiers) {
  if (text == nullptr) return 0;
  std::string_view name(text);
  int mods = 0;
  for (;;) {
    if (starts_nocase(name, "shift+")) {
      mods |= KQ_WS_SHIFT;
      name.remove_prefix(6);
    } else if (starts_nocase(name, "ctrl+")) {
      mods |= KQ_WS_CTRL;
      name.remove_prefix(5);
    } else {
      break;
    }
  }
  static const std::pair<std::string_view, int> kKeys[] = {
      {"enter", VK_RETURN}, {"return", VK_RETURN}, {"esc", VK_ESCAPE},     {"escape", VK_ESCAPE},
      {"tab", VK_TAB},      {"space", VK_SPACE},   {"backspace", VK_BACK}, {"delete", VK_DELETE},
      {"del", VK_DELETE},   {"insert", VK_INSERT}, {"ins", VK_INSERT},     {"home", VK_HOME},
      {"end", VK_END},      {"pageup", VK_PRIOR},  {"pagedown", VK_NEXT},  {"up", VK_UP},
      {"down", VK_DOWN},    {"left", VK_LEFT},     {"right", VK_RIGHT}};
  int vk = 0;
  for (const auto& [key, code] : kKeys)
    if (equals_nocase(name, key)) vk = code;
  if (vk == 0 && name.size() == 1) {
    const char c = name[0];
    // A lowercase letter gives the same key as its capital and adds no shift, so "a" and "A" parse
    // alike.
    if (c >= 'a' && c <= 'z') vk = c - 'a' + 'A';
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) vk = c;
  }
  if (vk == 0 && name.size() >= 2 && name.size() <= 3 && (name[0] == 'F' || name[0] == 'f')) {
    int n = 0;
    // A non-digit sets n to -100, which stays negative through the one digit that can follow, so
    // "Fx1" and "F1x" are refused; "F13" fails the range test.
    for (char c : name.substr(1)) n = c >= '0' && c <= '9' ? n * 10 + (c - '0') : -100;
    if (n >= 1 && n <= 12) vk = VK_F1 + n - 1;
  }
  if (vk == 0) return 0;
  if (virtual_key != nullptr) *virtual_key = vk;
  if (modifiers != nullptr) *modifiers = mods;
  return 1;
}

int kq_ws_type(const char* path, const char* text) {
  if (text == nullptr) return KQ_WS_BAD_INPUT;
  // Converted here so a recorded step owns its own copy of the text.
  const std::u16string typed = widen(text);
  return input("type", path, [typed](HWND w) { return TypeText(w, typed); });
}

int kq_ws_focus(const char* path) {
  return input("focus", path, [](HWND w) { return Focus(w); });
}

int kq_ws_choose(const char* path, int index) {
  // The index is passed on unchecked; the control decides whether it names an item.
  return input("choose", path, [=](HWND w) { return ChooseItem(w, index); });
}

int kq_ws_choose_text(const char* path, const char* item_text) {
  if (item_text == nullptr) return KQ_WS_BAD_INPUT;
  const std::u16string item = widen(item_text);
  return input("choose", path, [item](HWND w) { return ChooseItemText(w, item); });
}

int kq_ws_pick_date(const char* path, int year, int month, int day) {
  // An impossible date is refused at once, also while recording.
  if (!detail::valid_date(year, month, day)) return KQ_WS_BAD_INPUT;
  return input("date", path, [=](HWND w) { return PickDate(w, year, month, day); });
}

int kq_ws_popup(const char* path, const char* item, int x, int y) {
  if (item == nullptr || *item == '\0') return KQ_WS_BAD_INPUT;
  const std::u16string name = widen(item);
  return input("popup", path,
               [=](HWND w) { return ChoosePopupItem(w, name, to_point(x), to_point(y)); });
}

int kq_ws_close(const char* path) {
  return input("close", path, [](HWND w) { return CloseBox(w); });
}

int kq_ws_scroll(const char* path, int vertical, int position) {
  // The position must fit the 16 bits Scroll packs it into.
  if (position < 0 || position > 0xFFFF) return KQ_WS_BAD_INPUT;
  return input("scroll", path, [=](HWND w) { return Scroll(w, vertical != 0, position); });
}

int kq_ws_resize(const char* path, int width, int height) {
  if (width < 0 || height < 0 || width > 0x7FFF || height > 0x7FFF) return KQ_WS_BAD_INPUT;
  return input("resize", path, [=](HWND w) { return Resize(w, width, height); });
}

// When recorded, the timers advance only when the step runs in the modal loop. Errors are dropped,
// since nothing is returned.
void kq_ws_pass(unsigned milliseconds) {
  try {
    if (recorder().recording) {
      modal_step step;
      step.description = u"pass";
      step.input = [milliseconds] {
        advance_timers(milliseconds);
        return input_status::ok;
      };
      recorder().batch.push_back(std::move(step));
      return;
    }
    advance_timers(milliseconds);
  } catch (...) {
  }
}

// Starts a new batch, dropping the steps of any batch not ended.
void kq_ws_queue_begin(void) {
  recorder().recording = true;
  recorder().batch.clear();
}

// Does nothing unless recording. The batch joins the window system's queue, from which each modal
// loop or dialog takes the oldest batch; the clear after the move leaves the moved-from vector in
// a known empty state.
void kq_ws_queue_end(void) {
  try {
    if (!recorder().recording) return;
    recorder().recording = false;
    QueueModalInput(std::move(recorder().batch));
    recorder().batch.clear();
  } catch (...) {
  }
}

// Only while recording. Cancel drops the value and text. A dialog uses an answer only as the first
// step of its batch, and a modal loop skips answer steps with a note.
int kq_ws_queue_answer(int ok, long long value, const char* text) {
  try {
    if (!recorder().recording) return KQ_WS_BAD_INPUT;
    modal_step step;
    step.is_answer = true;
    step.answer.result = ok != 0 ? IDOK : IDCANCEL;
    step.answer.value = ok != 0 ? static_cast<intptr_t>(value) : 0;
    step.answer.text = ok != 0 ? widen(text) : std::u16string();
    step.description = ok != 0 ? u"answer ok" : u"answer cancel";
    recorder().batch.push_back(std::move(step));
    return KQ_WS_OK;
  } catch (...) {
    return KQ_WS_FAILED;
  }
}

// Batches queued but not yet taken by a modal loop or dialog.
size_t kq_ws_queued(void) {
  return QueuedModalBatches();
}

// Also ends any recording and drops its unfinished batch.
void kq_ws_queue_clear(void) {
  ClearModalQueue();
  recorder().recording = false;
  recorder().batch.clear();
}

}  // extern "C"
