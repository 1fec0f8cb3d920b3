#include "winsys/winsys.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

namespace winsys {
namespace {

struct window_rec {
  uintptr_t id = 0;
  std::u16string class_name;
  std::u16string name;
  std::u16string text;
  HWND parent = nullptr;
  HWND owner = nullptr;
  bool visible = false;
  bool enabled = true;
  window_proc proc;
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
  std::map<uintptr_t, std::unique_ptr<window_rec>> windows;  // ordered by id: creation order
  message_box_handler box_handler;
  std::vector<timer_rec> timers;
  uint64_t now_ms = 0;
};

window_system& sys() {
  static window_system instance;
  return instance;
}

window_rec* find(HWND handle) {
  auto it = sys().windows.find(reinterpret_cast<uintptr_t>(handle));
  return it == sys().windows.end() ? nullptr : it->second.get();
}

HWND handle_of(const window_rec& rec) { return reinterpret_cast<HWND>(rec.id); }

std::string narrow(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

}  // namespace

HWND CreateWindowW(std::u16string_view class_name, std::u16string_view name, HWND parent,
                   window_proc proc) {
  auto rec = std::make_unique<window_rec>();
  rec->id = sys().next_id++;
  rec->class_name = class_name;
  rec->name = name;
  rec->parent = find(parent) != nullptr ? parent : nullptr;
  rec->proc = std::move(proc);
  HWND handle = handle_of(*rec);
  sys().windows.emplace(rec->id, std::move(rec));
  return handle;
}

void DestroyWindow(HWND window) {
  if (find(window) == nullptr) return;
  for (HWND child : ChildWindows(window)) DestroyWindow(child);
  SendMessageW(window, WM_DESTROY, 0, 0);
  auto& timers = sys().timers;
  timers.erase(std::remove_if(timers.begin(), timers.end(),
                              [&](const timer_rec& t) { return t.window == window; }),
               timers.end());
  sys().windows.erase(reinterpret_cast<uintptr_t>(window));
}

bool IsWindow(HWND window) { return find(window) != nullptr; }

LRESULT SendMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  window_rec* rec = find(window);
  if (rec == nullptr || !rec->proc) return 0;
  window_proc proc = rec->proc;  // the procedure may destroy its own window
  return proc(message, wparam, lparam);
}

void SetWindowOwner(HWND window, HWND owner) {
  if (window_rec* rec = find(window)) rec->owner = owner;
}

HWND GetWindowOwner(HWND window) {
  window_rec* rec = find(window);
  return rec != nullptr ? rec->owner : nullptr;
}

HWND GetParent(HWND window) {
  window_rec* rec = find(window);
  return rec != nullptr ? rec->parent : nullptr;
}

void ShowWindow(HWND window, bool visible) {
  if (window_rec* rec = find(window)) rec->visible = visible;
}

bool IsWindowVisible(HWND window) {
  window_rec* rec = find(window);
  return rec != nullptr && rec->visible;
}

void EnableWindow(HWND window, bool enabled) {
  if (window_rec* rec = find(window)) rec->enabled = enabled;
}

bool IsWindowEnabled(HWND window) {
  window_rec* rec = find(window);
  return rec != nullptr && rec->enabled;
}

void SetWindowTextW(HWND window, std::u16string_view text) {
  if (window_rec* rec = find(window)) rec->text = text;
}

std::u16string GetWindowTextW(HWND window) {
  window_rec* rec = find(window);
  return rec != nullptr ? rec->text : std::u16string();
}

std::u16string GetClassNameW(HWND window) {
  window_rec* rec = find(window);
  return rec != nullptr ? rec->class_name : std::u16string();
}

std::u16string GetWindowName(HWND window) {
  window_rec* rec = find(window);
  return rec != nullptr ? rec->name : std::u16string();
}

std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> out;
  for (auto& [id, rec] : sys().windows)
    if (rec->parent == nullptr) out.push_back(handle_of(*rec));
  return out;
}

std::vector<HWND> ChildWindows(HWND parent) {
  std::vector<HWND> out;
  if (parent == nullptr) return out;
  for (auto& [id, rec] : sys().windows)
    if (rec->parent == parent) out.push_back(handle_of(*rec));
  return out;
}

HWND FindChildWindow(HWND parent, std::u16string_view name) {
  for (HWND child : ChildWindows(parent)) {
    if (GetWindowName(child) == name) return child;
    if (HWND found = FindChildWindow(child, name)) return found;
  }
  return nullptr;
}

int MessageBoxW(HWND owner, std::u16string_view text, std::u16string_view caption, UINT flags) {
  if (sys().box_handler) return sys().box_handler(owner, text, caption, flags);
  std::fprintf(stderr, "[%s] %s\n", narrow(caption).c_str(), narrow(text).c_str());
  return (flags & 0x0F) == MB_YESNO ? IDNO : IDOK;
}

void SetMessageBoxHandler(message_box_handler handler) { sys().box_handler = std::move(handler); }

uintptr_t SetTimer(HWND window, uintptr_t id, UINT elapse_ms, timer_proc proc) {
  auto& timers = sys().timers;
  const uint64_t interval = std::max<uint64_t>(elapse_ms, 1);
  for (timer_rec& t : timers) {
    if (t.window == window && t.id == id) {
      t.interval = interval;
      t.due = sys().now_ms + interval;
      t.proc = std::move(proc);
      return id;
    }
  }
  timers.push_back({window, id, interval, sys().now_ms + interval, std::move(proc)});
  return id;
}

bool KillTimer(HWND window, uintptr_t id) {
  auto& timers = sys().timers;
  auto it = std::find_if(timers.begin(), timers.end(),
                         [&](const timer_rec& t) { return t.window == window && t.id == id; });
  if (it == timers.end()) return false;
  timers.erase(it);
  return true;
}

void advance_timers(uint64_t elapsed_ms) {
  window_system& s = sys();
  s.now_ms += elapsed_ms;
  // Collect the due timers first: a timer procedure may set or kill timers.
  std::vector<std::pair<HWND, uintptr_t>> due;
  std::vector<const timer_rec*> order;
  for (const timer_rec& t : s.timers)
    if (t.due <= s.now_ms) order.push_back(&t);
  std::stable_sort(order.begin(), order.end(),
                   [](const timer_rec* a, const timer_rec* b) { return a->due < b->due; });
  for (const timer_rec* t : order) due.emplace_back(t->window, t->id);
  for (auto& [window, id] : due) {
    auto it = std::find_if(s.timers.begin(), s.timers.end(), [&](const timer_rec& t) {
      return t.window == window && t.id == id;
    });
    if (it == s.timers.end()) continue;
    it->due = s.now_ms + it->interval;
    timer_proc proc = it->proc;
    if (proc) proc();
  }
}

size_t active_timer_count() { return sys().timers.size(); }

}  // namespace winsys
