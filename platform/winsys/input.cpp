/*
 * Delivers simulated mouse, key and control requests to windows and runs modal loops and dialogs
 * from queued batches of input. Each request first checks its target (it exists, shows, is enabled
 * and is not blocked by the innermost modal window), then runs through dispatch, which counts
 * nesting depth, hands the body to an installed hook or runs it directly, turns escaped exceptions
 * into notes and, at the outermost level, runs deferred tasks. The mouse and key helpers keep the
 * shared key state, so messages carry button and modifier flags. RunModal pushes its window on the
 * modal stack and plays the oldest batch until its done check holds, the window hides or the steps
 * run out; RunDialog takes the first step of the oldest batch as its answer.
 */
#include "winsys/input.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "winsys/internal.h"

namespace winsys {
namespace detail {

// Each note is kept for TakeNotes, and is also echoed to standard error when WriteNotesToStderr
// turned that on.
void note(std::u16string text) {
  if (sys().notes_to_stderr) std::fprintf(stderr, "[winsys] %s\n", narrow(text).c_str());
  sys().notes.push_back(std::move(text));
}

namespace {

// Lets a hook that takes a plain function pointer and a context run the std::function that
// dispatch passes as that context.
void run_body(void* context) {
  (*static_cast<const std::function<void()>*>(context))();
}

// Runs the tasks queued for the end of the outermost dispatch.
void run_after_dispatch_tasks() {
  // Swapping the list out first means tasks added by a task land in a fresh list, and the loop
  // repeats until none are left; each task's exception becomes a note so the rest still run.
  while (!sys().after_dispatch.empty()) {
    std::vector<std::function<void()>> tasks;
    tasks.swap(sys().after_dispatch);
    for (auto& task : tasks) {
      try {
        task();
      } catch (const std::exception& e) {
        note(u"an exception escaped a task after input: " + widen_ascii(e.what()));
      } catch (...) {
        note(u"an exception escaped a task after input");
      }
    }
  }
}

}  // namespace

// Widens each byte as its unsigned value with no UTF-8 decoding, so only ASCII comes out exact;
// null gives empty.
std::u16string widen_ascii(const char* text) {
  std::u16string out;
  if (text == nullptr) return out;
  for (const char* p = text; *p != '\0'; ++p) out.push_back(static_cast<unsigned char>(*p));
  return out;
}

// Raises the shared depth for the body so nested dispatches and RunAfterDispatch can tell they are
// inside one. With a hook installed the body runs through it; the const_cast only fits the hook's
// context pointer, which run_body reads back as const. Exceptions end as notes and never
// propagate, so the depth is always restored, and deferred tasks run once the outermost dispatch
// ends.
void dispatch(dispatch_kind kind, HWND window, const std::function<void()>& body) {
  window_system& s = sys();
  ++s.dispatch_depth;
  try {
    if (s.hook != nullptr)
      s.hook(kind, window, run_body, const_cast<std::function<void()>*>(&body));
    else
      body();
  } catch (const std::exception& e) {
    note(u"an exception escaped the input of a window: " + widen_ascii(e.what()));
  } catch (...) {
    note(u"an exception escaped the input of a window");
  }
  --s.dispatch_depth;
  if (s.dispatch_depth == 0) run_after_dispatch_tasks();
}

}  // namespace detail

using detail::dispatch;
using detail::note;
using detail::sys;

// Returns the hook it replaces so a caller can restore it; with null, bodies run directly.
dispatch_hook SetDispatchHook(dispatch_hook hook) {
  dispatch_hook previous = sys().hook;
  sys().hook = hook;
  return previous;
}

int DispatchDepth() {
  return sys().dispatch_depth;
}

// An empty task is ignored; outside any dispatch the task runs at once, inside one it waits until
// the outermost dispatch finishes.
void RunAfterDispatch(std::function<void()> task) {
  if (!task) return;
  if (sys().dispatch_depth == 0) {
    task();
    return;
  }
  sys().after_dispatch.push_back(std::move(task));
}

// Empties the list by swapping, so each note is returned once.
std::vector<std::u16string> TakeNotes() {
  std::vector<std::u16string> out;
  out.swap(sys().notes);
  return out;
}

void WriteNotesToStderr(bool on) {
  sys().notes_to_stderr = on;
}

const char* input_status_text(input_status status) {
  switch (status) {
    case input_status::ok:
      return "ok";
    case input_status::no_window:
      return "no such window";
    case input_status::disabled:
      return "the window is hidden or disabled";
    case input_status::blocked:
      return "a modal window takes the input";
    case input_status::refused:
      return "refused by the control";
    case input_status::bad_input:
      return "malformed input";
  }
  return "unknown";
}

namespace {

// Whether input may go to the window now.
input_status check_target(HWND window) {
  // The checks run in this order, so a missing window reports no_window even while a modal window
  // is up.
  if (!IsWindow(window)) return input_status::no_window;
  if (!IsWindowShowing(window) || !IsWindowEnabledTree(window)) return input_status::disabled;
  const auto& modal = sys().modal_windows;
  if (!modal.empty()) {
    const HWND modal_window = modal.back();
    // A system dialog (null) holds every window; a modal form holds all but its own tree and
    // the windows it owns.
    if (modal_window == nullptr) return input_status::blocked;
    // Walks owners from the target's top-level window: a popup owned by the modal form, or by a
    // window the form owns, reaches it and is allowed. The 64-hop limit ends the walk on an owner
    // cycle.
    HWND top = GetTopLevelWindow(window);
    for (int hops = 0; top != nullptr && hops < 64; ++hops) {
      if (top == modal_window) return input_status::ok;
      top = GetTopLevelWindow(GetWindowOwner(top));
    }
    return input_status::blocked;
  }
  return input_status::ok;
}

// Delivers one input action: checks the target, runs the body through the hook together with
// the pending paints.
input_status deliver(HWND window, const std::function<input_status()>& body) {
  // A refused target dispatches nothing. Pending paints run in the same dispatch after the body,
  // so a hook sees input and repaint as one unit and later inspection sees painted controls.
  const input_status allowed = check_target(window);
  if (allowed != input_status::ok) return allowed;
  input_status result = input_status::ok;
  dispatch(dispatch_kind::input, window, [&] {
    result = body();
    RunPendingPaints();
  });
  return result;
}

// Replaces only the centre marker, with half the window's own width or height: a 200 by 50 window
// gets 100 and 25. Other values pass unchanged.
void resolve_point(HWND window, int& x, int& y) {
  const RECT r = GetWindowBounds(window);
  if (x == kCentre) x = (r.right - r.left) / 2;
  if (y == kCentre) y = (r.bottom - r.top) / 2;
}

// A negative key state means held, so the button flags of each mouse message follow the buttons
// currently down.
UINT held_mouse_flags() {
  UINT flags = 0;
  if (GetKeyState(VK_LBUTTON) < 0) flags |= MK_LBUTTON;
  if (GetKeyState(VK_RBUTTON) < 0) flags |= MK_RBUTTON;
  if (GetKeyState(VK_MBUTTON) < 0) flags |= MK_MBUTTON;
  return flags;
}

int button_key(mouse_button button) {
  switch (button) {
    case mouse_button::right:
      return VK_RBUTTON;
    case mouse_button::middle:
      return VK_MBUTTON;
    default:
      return VK_LBUTTON;
  }
}

UINT button_message(mouse_button button, bool down) {
  switch (button) {
    case mouse_button::right:
      return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case mouse_button::middle:
      return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    default:
      return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
  }
}

// Holds shift and control for the modifiers given, and releases what it set at the end.
class modifier_scope {
 public:
  explicit modifier_scope(key_modifiers keys) {
    hold(VK_SHIFT, (keys & MK_SHIFT) != 0);
    hold(VK_CONTROL, (keys & MK_CONTROL) != 0);
  }
  ~modifier_scope() {
    for (int key : set_) SetKeyState(key, false);
  }
  modifier_scope(const modifier_scope&) = delete;
  modifier_scope& operator=(const modifier_scope&) = delete;

 private:
  void hold(int key, bool wanted) {
    if (!wanted || GetKeyState(key) < 0) return;
    SetKeyState(key, true);
    set_.push_back(key);
  }
  std::vector<int> set_;
};

UINT modifier_flags() {
  UINT flags = 0;
  if (GetKeyState(VK_SHIFT) < 0) flags |= MK_SHIFT;
  if (GetKeyState(VK_CONTROL) < 0) flags |= MK_CONTROL;
  return flags;
}

// Sends the enter/leave pair when the mouse moves to another window, then the message.
void send_mouse(HWND window, UINT message, int x, int y) {
  // mouse_window is updated before the messages go, and a leave goes to the previous window only
  // while it still exists.
  if (sys().mouse_window != window) {
    const HWND previous = sys().mouse_window;
    sys().mouse_window = window;
    if (IsWindow(previous)) SendMessageW(previous, WM_KQ_MOUSE_LEAVE, 0, 0);
    SendMessageW(window, WM_KQ_MOUSE_ENTER, 0, 0);
  }
  // The flags carry the held buttons and modifiers.
  SendMessageW(window, message, held_mouse_flags() | modifier_flags(), make_point(x, y));
}

void mouse_down(HWND window, mouse_button button, int x, int y) {
  // The button is marked down before the message so the message's own flags include it.
  SetKeyState(button_key(button), true);
  send_mouse(window, button_message(button, true), x, y);
}

void mouse_up(HWND window, mouse_button button, int x, int y) {
  // The button is released before the message, as the flags of a button-up say.
  SetKeyState(button_key(button), false);
  // The down handler may have destroyed the window, so the up is sent only while it exists; the
  // key state is released either way.
  if (IsWindow(window)) send_mouse(window, button_message(button, false), x, y);
}

// The character a key makes with the modifiers held; 0 for none.
char16_t key_char(int vk) {
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const bool control = GetKeyState(VK_CONTROL) < 0;
  if (vk >= 'A' && vk <= 'Z') {
    // Control with a letter gives its control code, 'A' giving 1 and 'C' giving 3; without
    // control, letters are lowercase unless shift is held.
    if (control) return static_cast<char16_t>(vk - 'A' + 1);
    return static_cast<char16_t>(shift ? vk : vk - 'A' + 'a');
  }
  // With control, no other key makes a character; digits make one only without shift.
  if (control) return 0;
  if (vk >= '0' && vk <= '9' && !shift) return static_cast<char16_t>(vk);
  switch (vk) {
    case VK_RETURN:
      return u'\r';
    case VK_ESCAPE:
      return 0x1B;
    case VK_TAB:
      return u'\t';
    case VK_BACK:
      return 0x08;
    case VK_SPACE:
      return u' ';
    default:
      return 0;
  }
}

// The window a key goes to: the target, or the focus when it lies inside the target. False when
// the target cannot take the focus.
bool focus_for_keys(HWND window) {
  // When the focus already lies in the target's tree, such as an edit inside a targeted form, it
  // is kept; otherwise the target is asked to take it.
  for (HWND w = GetFocus(); w != nullptr; w = GetParent(w))
    if (w == window) return true;
  SetFocus(window);
  return GetFocus() == window;
}

// One key: down, the character it makes (or `typed` for a character without a key), up. Each
// message goes to the window that has the focus when it is sent.
void press_key(int vk, char16_t typed) {
  HWND focus = GetFocus();
  if (focus == nullptr) return;
  SendMessageW(focus, WM_KEYDOWN, static_cast<WPARAM>(vk), 0);
  const char16_t c = typed != 0 ? typed : key_char(vk);
  // The focus is read again before each message because a handler may move or clear it; with no
  // focus the remaining messages are dropped.
  if (c != 0 && (focus = GetFocus()) != nullptr)
    SendMessageW(focus, WM_CHAR, static_cast<WPARAM>(c), 0);
  if ((focus = GetFocus()) != nullptr) SendMessageW(focus, WM_KEYUP, static_cast<WPARAM>(vk), 0);
}

}  // namespace

bool detail::valid_date(int year, int month, int day) {
  // Years 1 to 9999 with Gregorian leap years: 2000 gives February 29 days, 1900 gives 28, since
  // 1900 divides by 100 and not by 400.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

namespace {

input_status answered(LRESULT result) {
  // The control's reply: nonzero means it did it, zero that it refused.
  return result != 0 ? input_status::ok : input_status::refused;
}

}  // namespace

input_status Click(HWND window, mouse_button button, int x, int y, key_modifiers keys) {
  return deliver(window, [&] {
    // Modifiers are held for the whole click, a down then an up at the same point.
    modifier_scope mods(keys);
    // A handler that throws between down and up leaves no button held.
    struct release_t {
      int key;
      ~release_t() { SetKeyState(key, false); }
    } release{button_key(button)};
    resolve_point(window, x, y);
    mouse_down(window, button, x, y);
    mouse_up(window, button, x, y);
    return input_status::ok;
  });
}

input_status Mouse(HWND window, mouse_action action, mouse_button button, int x, int y,
                   key_modifiers keys) {
  return deliver(window, [&] {
    // A down without an up leaves the button held in the key state, so later moves carry it as in
    // a drag, until an up or a Click releases it.
    modifier_scope mods(keys);
    resolve_point(window, x, y);
    switch (action) {
      case mouse_action::down:
        mouse_down(window, button, x, y);
        break;
      case mouse_action::up:
        mouse_up(window, button, x, y);
        break;
      case mouse_action::move:
        send_mouse(window, WM_MOUSEMOVE, x, y);
        break;
    }
    return input_status::ok;
  });
}

input_status Key(HWND window, int virtual_key, key_modifiers keys) {
  // Checked here as well as in the C interface, so direct callers are refused too.
  if (virtual_key <= 0 || virtual_key > 0xFE) return input_status::bad_input;
  return deliver(window, [&] {
    // The focus is settled before any modifier is pressed.
    if (!focus_for_keys(window)) return input_status::refused;
    modifier_scope mods(keys);
    press_key(virtual_key, 0);
    return input_status::ok;
  });
}

input_status TypeText(HWND window, std::u16string_view text) {
  return deliver(window, [&] {
    if (!focus_for_keys(window)) return input_status::refused;
    // Letters, digits and space go as their own keys, capitals with shift held; any other
    // character goes as VK_PACKET. Each character is passed as typed, so WM_CHAR carries it
    // exactly whatever key_char would make: "Ab!" sends 'A' with shift, 'B' alone, then '!' as a
    // packet.
    for (char16_t c : text) {
      int vk = VK_PACKET;
      key_modifiers keys = 0;
      if (c >= u'a' && c <= u'z') {
        vk = c - u'a' + 'A';
      } else if (c >= u'A' && c <= u'Z') {
        vk = c;
        keys = MK_SHIFT;
      } else if (c >= u'0' && c <= u'9') {
        vk = c;
      } else if (c == u' ') {
        vk = VK_SPACE;
      }
      modifier_scope mods(keys);
      press_key(vk, c);
      // Typing stops once nothing has the focus, since later keys would go nowhere.
      if (GetFocus() == nullptr) break;
    }
    return input_status::ok;
  });
}

input_status Focus(HWND window) {
  return deliver(window, [&] {
    SetFocus(window);
    // Refused when the window did not take the focus.
    return GetFocus() == window ? input_status::ok : input_status::refused;
  });
}

input_status ChooseItem(HWND window, int index) {
  return deliver(window, [&] {
    return answered(SendMessageW(window, WM_KQ_CHOOSE_ITEM,
                                 static_cast<WPARAM>(static_cast<intptr_t>(index)), 0));
  });
}

input_status ChooseItemText(HWND window, std::u16string_view text) {
  // Copied so the message can carry a pointer to a std::u16string; WPARAM -1 marks the request as
  // by text.
  const std::u16string item(text);
  return deliver(window, [&] {
    return answered(SendMessageW(window, WM_KQ_CHOOSE_ITEM, static_cast<WPARAM>(-1),
                                 reinterpret_cast<LPARAM>(&item)));
  });
}

input_status PickDate(HWND window, int year, int month, int day) {
  if (!detail::valid_date(year, month, day)) return input_status::bad_input;
  return deliver(window, [&] {
    // Packed as decimal yyyymmdd, month and day two digits each; valid_date has already bounded
    // the parts.
    const WPARAM packed = static_cast<WPARAM>(year * 10000 + month * 100 + day);
    return answered(SendMessageW(window, WM_KQ_PICK_DATE, packed, 0));
  });
}

input_status ChoosePopupItem(HWND window, std::u16string_view item, int x, int y) {
  // An empty item name is refused before the target is checked.
  if (item.empty()) return input_status::bad_input;
  const std::u16string name(item);
  return deliver(window, [&] {
    resolve_point(window, x, y);
    // A right click at the point goes first, for the control's own popup handling; a window that
    // hid itself in response is refused.
    mouse_down(window, mouse_button::right, x, y);
    mouse_up(window, mouse_button::right, x, y);
    if (!IsWindowShowing(window)) return input_status::refused;
    return answered(SendMessageW(window, WM_KQ_POPUP_ITEM, static_cast<WPARAM>(make_point(x, y)),
                                 reinterpret_cast<LPARAM>(&name)));
  });
}

input_status CloseBox(HWND window) {
  // Only top-level windows take a close request; a missing window goes on to deliver, which
  // reports no_window.
  if (IsWindow(window) && GetParent(window) != nullptr) return input_status::bad_input;
  return deliver(window, [&] {
    SendMessageW(window, WM_CLOSE, 0, 0);
    return input_status::ok;
  });
}

input_status Scroll(HWND window, bool vertical, int position) {
  if (position < 0 || position > 0xFFFF) return input_status::bad_input;
  return deliver(window, [&] {
    // The position goes in the high word with SB_THUMBPOSITION in the low word, so position 300
    // gives 300 << 16 | SB_THUMBPOSITION.
    const WPARAM wparam = (static_cast<WPARAM>(position) << 16) | SB_THUMBPOSITION;
    SendMessageW(window, vertical ? WM_VSCROLL : WM_HSCROLL, wparam, 0);
    return input_status::ok;
  });
}

input_status Resize(HWND window, int width, int height) {
  if (width < 0 || height < 0 || width > 0x7FFF || height > 0x7FFF) return input_status::bad_input;
  // Only a top-level window is resized this way, to sizes up to 0x7FFF.
  if (IsWindow(window) && GetParent(window) != nullptr) return input_status::bad_input;
  return deliver(window, [&] {
    SendMessageW(window, WM_SIZE, 0, make_point(width, height));
    return input_status::ok;
  });
}

// ---- modal loops ----

void QueueModalInput(std::vector<modal_step> batch) {
  sys().modal_queue.push_back(std::move(batch));
}

size_t QueuedModalBatches() {
  return sys().modal_queue.size();
}

void ClearModalQueue() {
  sys().modal_queue.clear();
}

int ModalDepth() {
  return static_cast<int>(sys().modal_windows.size());
}

namespace {

// Empty when nothing is queued, which a loop treats as having no input.
std::vector<modal_step> take_batch() {
  auto& queue = sys().modal_queue;
  if (queue.empty()) return {};
  std::vector<modal_step> batch = std::move(queue.front());
  queue.erase(queue.begin());
  return batch;
}

std::u16string describe(HWND window) {
  std::u16string path = GetWindowPath(window);
  return path.empty() ? std::u16string(u"a window") : path;
}

std::u16string number(size_t n) {
  std::u16string out;
  const std::string digits = std::to_string(n);
  out.assign(digits.begin(), digits.end());
  return out;
}

// Notes how many steps of a batch were left when the loop ended; zero notes nothing.
void note_unused(const std::u16string& owner, size_t unused) {
  if (unused == 0) return;
  note(owner + u": " + number(unused) + u" queued step(s) left unused");
}

// Keeps the modal stack in step with the loops: the innermost modal window sits at the back, where
// check_target looks, and is popped on every exit, exceptions included.
class modal_scope {
 public:
  explicit modal_scope(HWND window) { sys().modal_windows.push_back(window); }
  ~modal_scope() { sys().modal_windows.pop_back(); }
  modal_scope(const modal_scope&) = delete;
  modal_scope& operator=(const modal_scope&) = delete;
};

}  // namespace

modal_end RunModal(HWND window, const std::function<bool()>& done) {
  // The name is taken first since the window may be gone by the end. Each turn checks done, then
  // whether the window still shows, then whether steps remain, so with done true after the second
  // of three steps the loop notes one unused and returns done. Answer steps and steps without
  // input are skipped with a note; a failed step is noted and the loop goes on.
  const std::u16string name = describe(window);
  modal_scope scope(window);
  std::vector<modal_step> batch = take_batch();
  size_t next = 0;
  // An empty done never finishes the loop.
  auto finished = [&] { return done && done(); };
  for (;;) {
    if (finished()) {
      note_unused(name, batch.size() - next);
      return modal_end::done;
    }
    if (!IsWindowShowing(window)) {
      note_unused(name, batch.size() - next);
      return modal_end::closed;
    }
    if (next == batch.size()) break;
    const modal_step& step = batch[next++];
    if (step.is_answer || !step.input) {
      note(name + u": a dialog answer was queued where input was expected; skipped");
      continue;
    }
    const input_status status = step.input();
    if (status != input_status::ok) {
      const char* why = input_status_text(status);
      note(name + u": queued input \"" + step.description + u"\" not delivered: " +
           detail::widen_ascii(why));
    }
  }
  // When the steps run out, or none were queued, the window gets a close request with its paints
  // in one dispatch, and done is asked once more for the result.
  note(name + u": no queued input left; closed as Cancel");
  if (IsWindow(window)) {
    dispatch(dispatch_kind::input, window, [&] {
      SendMessageW(window, WM_CLOSE, 0, 0);
      RunPendingPaints();
    });
  }
  return finished() ? modal_end::done : modal_end::queue_empty;
}

dialog_answer RunDialog(HWND, std::u16string_view dialog_name) {
  // The owner window is not used. Null on the modal stack for the call's length is the mark
  // check_target treats as blocking every window. The answer must be the batch's first step, and
  // steps after it are noted unused; without one, a value-initialised answer comes back.
  const std::u16string name(dialog_name);
  modal_scope scope(nullptr);
  std::vector<modal_step> batch = take_batch();
  if (batch.empty() || !batch.front().is_answer) {
    note(name + u": no queued answer; cancelled");
    note_unused(name, batch.size());
    return {};
  }
  note_unused(name, batch.size() - 1);
  return batch.front().answer;
}

}  // namespace winsys
