/*
 * Keeps every window as a record in a block table indexed by handle value, and provides the
 * Win32-like calls that read and change those records: creation and destruction, parent and owner
 * links, visibility, enabling, focus, key state, paint marking and painting, message boxes and
 * timers. Messages go straight to a window's procedure through SendMessageW; nothing is queued
 * except paints and timers. Destruction, hiding and disabling all clear the focus when it lies
 * inside, so later focus and input calls never see a window that lost its right to it.
 * RunPendingPaints and advance_timers are the two places that run deferred work.
 */
#include "winsys/winsys.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "codec/utf8.h"
#include "winsys/internal.h"

namespace winsys {
namespace detail {

window_system& sys() {
  // One window system per process, made on first use.
  static window_system instance;
  return instance;
}

window_rec* find(HWND handle) {
  if (handle == nullptr) return nullptr;
  return sys().windows.find(reinterpret_cast<uintptr_t>(handle));
}

window_rec* window_table::find(uintptr_t id) {
  // Example: with first id 0x10000, id 0x10105 lies 261 records in, so block 1, slot 5. A slot
  // whose id differs was freed (reset to id 0), so the id comparison turns a stale handle into
  // null.
  if (id < first_id_) return nullptr;
  const uintptr_t at = id - first_id_;
  const uintptr_t b = at / kBlock;
  if (b >= blocks_.size() || blocks_[b].records == nullptr) return nullptr;
  window_rec& rec = blocks_[b].records[at % kBlock];
  return rec.id == id ? &rec : nullptr;
}

window_rec& window_table::add(uintptr_t id) {
  // No bounds check on the id: the caller hands out ids in rising order, so a block is only ever
  // made or grown at the end.
  const uintptr_t at = id - first_id_;
  const uintptr_t b = at / kBlock;
  if (b >= blocks_.size()) blocks_.resize(b + 1);
  block& blk = blocks_[b];
  if (blk.records == nullptr) blk.records = std::make_unique<window_rec[]>(kBlock);
  ++blk.live;
  window_rec& rec = blk.records[at % kBlock];
  rec.id = id;
  return rec;
}

void window_table::erase(uintptr_t id) {
  window_rec* rec = find(id);
  if (rec == nullptr) return;
  const uintptr_t at = id - first_id_;
  // The block is looked up before the reset, because resetting the record clears the id that find
  // relies on.
  block& blk = blocks_[at / kBlock];
  *rec = window_rec{};
  // A block is given back once none of its windows is alive and no new one can land in it.
  if (--blk.live == 0 && (at / kBlock + 1) * kBlock + first_id_ <= sys().next_id)
    blk.records.reset();
}

std::string narrow(std::u16string_view text) {
  return codec::to_utf8(text);
}

}  // namespace detail

using detail::find;
using detail::handle_of;
using detail::narrow;
using detail::sys;
using detail::timer_rec;
using detail::window_rec;
using detail::window_system;

namespace {

bool is_ancestor_or_self(HWND ancestor, HWND window) {
  for (HWND w = window; w != nullptr; w = GetParent(w))
    if (w == ancestor) return true;
  return false;
}

// The focused window lost its right to the focus (hidden or disabled, itself or an ancestor).
void drop_focus_if_inside(HWND window) {
  HWND focus = sys().focus;
  if (focus == nullptr || !is_ancestor_or_self(window, focus)) return;
  sys().focus = nullptr;
  ++sys().focus_changes;
  SendMessageW(focus, WM_KILLFOCUS, 0, 0);
}

}  // namespace

HWND CreateWindowW(std::u16string_view class_name, std::u16string_view name, HWND parent,
                   window_proc proc) {
  window_system& s = sys();
  const uintptr_t id = s.next_id++;
  // A parent that is not live is treated as none, so the new window becomes top-level.
  const bool has_parent = find(parent) != nullptr;
  window_rec& rec = s.windows.add(id);
  // Thousands of windows share a few class names: each is kept once.
  auto& hint = s.class_name_hints[(reinterpret_cast<uintptr_t>(class_name.data()) >> 4) %
                                  s.class_name_hints.size()];
  // The hint slot comes from the view's address, so a caller that passes the same literal hits
  // without searching the set. The text comparison catches a different string that happens to sit
  // at the same address. Names live in a std::set, so the stored pointer stays valid as more names
  // are added.
  if (hint.text != class_name.data() || *hint.name != class_name) {
    auto known = s.class_names.find(class_name);
    if (known == s.class_names.end()) known = s.class_names.emplace(class_name).first;
    hint = {class_name.data(), &*known};
  }
  rec.class_name = hint.name;
  rec.name = name;
  rec.parent = has_parent ? parent : nullptr;
  rec.proc = std::move(proc);
  // Ids only grow, so appending keeps the children list in ascending order, which DestroyWindow's
  // binary search relies on.
  if (window_rec* p = find(rec.parent))
    p->children.push_back(id);
  else
    s.top_levels.insert(id);
  return handle_of(rec);
}

void DestroyWindow(HWND window) {
  const window_rec* rec = find(window);
  if (rec == nullptr) return;
  // Only the children made so far: deferred ones are not made to be destroyed.
  const std::vector<uintptr_t> children = rec->children;
  for (uintptr_t child : children) DestroyWindow(reinterpret_cast<HWND>(child));
  // Children are gone before the parent gets WM_DESTROY, so the parent's handler sees none of its
  // made children.
  SendMessageW(window, WM_DESTROY, 0, 0);
  if (find(window) == nullptr) return;  // destroyed by its own WM_DESTROY
  // The focus is cleared without WM_KILLFOCUS; the window is being torn down.
  if (sys().focus == window) {
    sys().focus = nullptr;
    ++sys().focus_changes;
  }
  if (sys().mouse_window == window) sys().mouse_window = nullptr;
  auto& timers = sys().timers;
  timers.erase(std::remove_if(timers.begin(), timers.end(),
                              [&](const timer_rec& t) { return t.window == window; }),
               timers.end());
  const uintptr_t id = reinterpret_cast<uintptr_t>(window);
  // GetParent is read before the record is erased below.
  if (window_rec* p = find(GetParent(window))) {
    // Owners free their windows newest first, so the erase moves little.
    auto& ids = p->children;
    const auto at = std::lower_bound(ids.begin(), ids.end(), id);
    if (at != ids.end() && *at == id) ids.erase(at);
  } else {
    sys().top_levels.erase(id);
  }
  sys().windows.erase(id);
}

bool IsWindow(HWND window) { return find(window) != nullptr; }

LRESULT SendMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  window_rec* rec = find(window);
  if (rec == nullptr || !rec->proc) return 0;
  // The copy keeps the procedure alive if the call destroys the window and resets its record. A
  // dead window or one without a procedure answers 0.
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
  window_rec* rec = find(window);
  // An unchanged state is a no-op, so showing twice does not mark the window for painting twice.
  if (rec == nullptr || rec->visible == visible) return;
  rec->visible = visible;
  if (visible)
    InvalidateRect(window);
  else
    drop_focus_if_inside(window);
}

bool IsWindowVisible(HWND window) {
  window_rec* rec = find(window);
  return rec != nullptr && rec->visible;
}

void EnableWindow(HWND window, bool enabled) {
  window_rec* rec = find(window);
  if (rec == nullptr || rec->enabled == enabled) return;
  rec->enabled = enabled;
  if (!enabled) drop_focus_if_inside(window);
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
  return rec != nullptr ? *rec->class_name : std::u16string();
}

std::u16string GetWindowName(HWND window) {
  window_rec* rec = find(window);
  return rec != nullptr ? rec->name : std::u16string();
}

void SetWindowName(HWND window, std::u16string_view name) {
  if (window_rec* rec = find(window)) rec->name = name;
}

void SetWindowBounds(HWND window, int left, int top, int width, int height) {
  // Bounds are stored as a RECT: left 10, top 20, width 100 and height 50 give right 110 and
  // bottom 70.
  if (window_rec* rec = find(window)) rec->bounds = {left, top, left + width, top + height};
}

RECT GetWindowBounds(HWND window) {
  window_rec* rec = find(window);
  return rec != nullptr ? rec->bounds : RECT{};
}

bool IsWindowShowing(HWND window) {
  if (find(window) == nullptr) return false;
  // Showing means the window and every ancestor are visible; its own flag alone is not enough.
  for (HWND w = window; w != nullptr; w = GetParent(w))
    if (!IsWindowVisible(w)) return false;
  return true;
}

bool IsWindowEnabledTree(HWND window) {
  if (find(window) == nullptr) return false;
  for (HWND w = window; w != nullptr; w = GetParent(w))
    if (!IsWindowEnabled(w)) return false;
  return true;
}

HWND GetTopLevelWindow(HWND window) {
  if (find(window) == nullptr) return nullptr;
  HWND w = window;
  while (GetParent(w) != nullptr) w = GetParent(w);
  return w;
}

std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> out;
  out.reserve(sys().top_levels.size());
  for (uintptr_t id : sys().top_levels) out.push_back(reinterpret_cast<HWND>(id));
  return out;
}

void DeferChildWindows(HWND window) {
  if (window_rec* rec = find(window)) rec->children_deferred = true;
}

void MakeChildWindows(HWND window) {
  window_rec* rec = find(window);
  if (rec == nullptr || !rec->children_deferred) return;
  // The flag is cleared before the message, so a ChildWindows call made from inside the handler
  // does not ask again.
  rec->children_deferred = false;
  SendMessageW(window, WM_KQ_MAKE_CHILDREN, 0, 0);
}

std::vector<HWND> ChildWindows(HWND parent) {
  // Listing children makes the deferred ones first, so any walk of the tree through this call
  // builds them.
  MakeChildWindows(parent);
  std::vector<HWND> out;
  window_rec* rec = find(parent);
  if (rec == nullptr) return out;
  out.reserve(rec->children.size());
  for (uintptr_t id : rec->children) out.push_back(reinterpret_cast<HWND>(id));
  return out;
}

HWND FindChildWindow(HWND parent, std::u16string_view name) {
  // Depth first in creation order: a matching grandchild under an earlier child wins over a later
  // direct child. The search also makes the deferred children of every window it visits.
  for (HWND child : ChildWindows(parent)) {
    if (GetWindowName(child) == name) return child;
    if (HWND found = FindChildWindow(child, name)) return found;
  }
  return nullptr;
}

HWND FindWindowByPath(std::u16string_view path) {
  if (path.empty()) return nullptr;
  const size_t slash = path.find(u'/');
  const std::u16string_view first = path.substr(0, slash);
  if (first.empty()) return nullptr;
  HWND window = nullptr;
  const std::vector<HWND> tops = TopLevelWindows();
  // Top-level windows come in id order, so among several with the same name or class the oldest is
  // chosen. A name match always beats a class match.
  for (HWND top : tops) {
    if (GetWindowName(top) == first) {
      window = top;
      break;
    }
  }
  if (window == nullptr) {
    for (HWND top : tops) {
      if (GetClassNameW(top) == first) {
        window = top;
        break;
      }
    }
  }
  size_t pos = slash;
  // Example "frm_gm/frm_0/gm_sg": after "frm_gm" is found, the parts "frm_0" and "gm_sg" are
  // searched in turn, each below the previous match. An empty part, as in "a//b" or a trailing
  // slash, yields null.
  while (window != nullptr && pos != std::u16string_view::npos) {
    const size_t next = path.find(u'/', pos + 1);
    const std::u16string_view part =
        path.substr(pos + 1, next == std::u16string_view::npos ? next : next - pos - 1);
    if (part.empty()) return nullptr;
    window = FindChildWindow(window, part);
    pos = next;
  }
  return window;
}

std::u16string GetWindowPath(HWND window) {
  if (find(window) == nullptr) return {};
  std::u16string path;
  for (HWND w = window; w != nullptr; w = GetParent(w)) {
    std::u16string part = GetWindowName(w);
    // An unnamed top-level window is named by its class, the same fallback FindWindowByPath uses,
    // so the path leads back to it. An unnamed child gives an empty part.
    if (part.empty() && GetParent(w) == nullptr) part = GetClassNameW(w);
    path = path.empty() ? part : part + u"/" + path;
  }
  return path;
}

HWND SetFocus(HWND window) {
  // Returns the previous focus on success. Returns null when refused, and also when a WM_KILLFOCUS
  // handler moved the focus elsewhere.
  if (!IsWindowShowing(window) || !IsWindowEnabledTree(window)) return nullptr;
  const HWND old = sys().focus;
  if (old == window) return old;
  // Example: A has the focus and SetFocus(B) tells A it loses it. A's handler calls SetFocus(C),
  // which bumps the counter, does not tell A again, and gives C the focus. Back here the stamp no
  // longer matches, so C keeps the focus and null is returned.
  const uint64_t stamp = ++sys().focus_changes;
  // A window that is being told it loses the focus is not told again by a move its handler makes.
  if (old != nullptr && old != sys().losing_focus) {
    const HWND outer_losing = sys().losing_focus;
    sys().losing_focus = old;
    SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    sys().losing_focus = outer_losing;
    // The handler moved the focus itself, or took the new window away: that move stands.
    if (sys().focus_changes != stamp || !IsWindowShowing(window) || !IsWindowEnabledTree(window))
      return nullptr;
  }
  sys().focus = window;
  SendMessageW(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() {
  return sys().focus;
}

int16_t GetKeyState(int virtual_key) {
  // The result is negative while the key is down, so a high-bit test reads it as pressed.
  return sys().keys_down.count(virtual_key) != 0 ? static_cast<int16_t>(-128) : 0;
}

void SetKeyState(int virtual_key, bool down) {
  if (down)
    sys().keys_down.insert(virtual_key);
  else
    sys().keys_down.erase(virtual_key);
}

void InvalidateRect(HWND window) {
  window_rec* rec = find(window);
  // A window is listed once until it is painted, however often it is marked.
  if (rec == nullptr || rec->paint_pending) return;
  rec->paint_pending = true;
  sys().paint_pending.push_back(window);
}

bool IsPaintPending(HWND window) {
  const window_rec* rec = find(window);
  return rec != nullptr && rec->paint_pending;
}

void UpdateWindow(HWND window) {
  if (!IsPaintPending(window) || !IsWindowShowing(window)) return;
  // The stale list entry is left in place; RunPendingPaints skips and drops it.
  find(window)->paint_pending = false;  // its entry in the list is skipped from now on
  SendMessageW(window, WM_PAINT, 0, 0);
}

// A paint may mark further windows; they are painted in the same run. A window is painted at
// most once per run, so a paint that marks itself again waits for the next run. Each pass walks
// the list once; a pass that painted something is followed by another, for windows a paint
// showed or marked.
void RunPendingPaints() {
  // Example: A's paint marks B and marks A again. B is painted in the second pass, A is kept for
  // the next run, and the third pass paints nothing and ends.
  std::set<HWND> painted;
  for (;;) {
    std::vector<HWND> batch;
    batch.swap(sys().paint_pending);
    std::vector<HWND> kept;
    bool progress = false;
    for (const HWND window : batch) {
      window_rec* rec = find(window);
      if (rec == nullptr || !rec->paint_pending) continue;
      if (painted.count(window) != 0 || !IsWindowShowing(window)) {
        kept.push_back(window);
        continue;
      }
      rec->paint_pending = false;
      painted.insert(window);
      progress = true;
      SendMessageW(window, WM_PAINT, 0, 0);
    }
    // Windows marked during the pass come after the ones kept.
    auto& pending = sys().paint_pending;
    kept.insert(kept.end(), pending.begin(), pending.end());
    pending.swap(kept);
    if (!progress) return;
  }
}

int MessageBoxW(HWND owner, std::u16string_view text, std::u16string_view caption, UINT flags) {
  struct box_scope {
    // A counter is kept while a box is open, so advance_timers fires nothing; the scope undoes it
    // even if the handler throws.
    box_scope() { ++sys().box_depth; }
    ~box_scope() { --sys().box_depth; }
  } scope;
  if (sys().box_handler) return sys().box_handler(owner, text, caption, flags);
  std::fprintf(stderr, "[%s] %s\n", narrow(caption).c_str(), narrow(text).c_str());
  // Without a handler the box is printed to stderr. It answers IDNO when its low four flag bits
  // select yes/no buttons, and IDOK otherwise.
  return (flags & 0x0F) == MB_YESNO ? IDNO : IDOK;
}

void SetMessageBoxHandler(message_box_handler handler) { sys().box_handler = std::move(handler); }

uintptr_t SetTimer(HWND window, uintptr_t id, UINT elapse_ms, timer_proc proc) {
  auto& timers = sys().timers;
  // A zero interval becomes 1 ms. Setting an existing window and id pair replaces its procedure
  // and restarts its wait from now.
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
  detail::window_system& s = sys();
  // The clock still advances while a box or modal loop is open, so timers that came due then fire
  // on the first pass after it ends.
  s.now_ms += elapsed_ms;
  if (s.box_depth > 0 || !s.modal_windows.empty()) return;
  // Collect the due timers first: a timer procedure may set or kill timers.
  std::vector<std::pair<HWND, uintptr_t>> due;
  std::vector<const timer_rec*> order;
  for (const timer_rec& t : s.timers)
    if (t.due <= s.now_ms) order.push_back(&t);
  // Firing order is by due time, with ties in the order the timers were set.
  std::stable_sort(order.begin(), order.end(),
                   [](const timer_rec* a, const timer_rec* b) { return a->due < b->due; });
  for (const timer_rec* t : order) due.emplace_back(t->window, t->id);
  for (const auto& entry : due) {
    // Plain copies: clang 14 cannot capture a structured binding in a lambda.
    const HWND window = entry.first;
    const uintptr_t id = entry.second;
    auto it = std::find_if(s.timers.begin(), s.timers.end(), [&](const timer_rec& t) {
      return t.window == window && t.id == id;
    });
    // The timer is looked up again because an earlier procedure may have killed it.
    if (it == s.timers.end()) continue;
    // A timer fires once per pass however many intervals passed. Example: interval 100, now 0, a
    // pass of 250 fires it once and makes it due at 350. The due time is set before the call, so a
    // procedure that resets its own timer overrides it.
    it->due = s.now_ms + it->interval;
    timer_proc proc = it->proc;
    if (proc) detail::dispatch(dispatch_kind::timer, window, proc);
  }
}

size_t active_timer_count() { return sys().timers.size(); }

}  // namespace winsys
