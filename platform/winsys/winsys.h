// The window system shared by the host and the plug-in, as the operating system's window manager
// is on Windows: window handles, synchronous message dispatch, top-level windows with their
// owner, named child windows, the system message box and the timer service.
//
// Everything runs on one thread, the host's UI thread. A handle stays unique for the life of the
// process; a destroyed window's handle is dead: messages to it return 0 and queries give defaults.
//
// Each widget of the widget layer has a window here: handle, name, class, parent (for a child
// control) or owner (for a top-level window), caption, bounds, visibility and enabled state, so
// the host and tests can find, inspect and drive any control by path. User input is injected
// through winsys/input.h and reaches windows as the messages below.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#if defined(KQ_WINSYS_BUILD)
#define KQ_WINSYS_API __attribute__((visibility("default")))
#else
#define KQ_WINSYS_API
#endif

namespace winsys {

using HWND = void*;
using UINT = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

// ---- Messages -----------------------------------------------------------------------------
// System messages keep their Windows values. "Input" below means a message the window system
// sends because of (injected) user input; code may send the same messages itself.

inline constexpr UINT WM_DESTROY = 0x0002;
// Input: the user sized a top-level window. lParam: the new client width (low 16 bits) and
// height (high 16 bits), see make_point. The window applies its constraints, takes the size and
// runs its resize events. The window system does not change the bounds itself.
inline constexpr UINT WM_SIZE = 0x0005;
// The window got the keyboard focus. wParam: the window that lost it (HWND, may be null).
inline constexpr UINT WM_SETFOCUS = 0x0007;
// The window is about to lose the keyboard focus. wParam: the window that gets it (may be null).
inline constexpr UINT WM_KILLFOCUS = 0x0008;
// Paint the window now: record its whole drawing (the window system sends it for an
// invalidated, visible window; see InvalidateRect). wParam, lParam: 0.
inline constexpr UINT WM_PAINT = 0x000F;
// Input (the close box) or code: the window is asked to close. wParam, lParam: 0.
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_USER = 0x0400;

// Keys. wParam: the virtual key (VK_*). lParam: 0. Sent to the window with the focus; while it
// runs, GetKeyState tells which of shift and control are held. WM_CHAR follows WM_KEYDOWN when
// the key makes a character (wParam: the UTF-16 code unit: '\r' for Enter, 0x1B for Esc, '\t'
// for Tab, 8 for backspace, a letter, digit or other typed character; control + letter gives
// 1..26); WM_KEYUP ends every key.
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;

// Input: the user set a scroll bar. wParam: SB_THUMBPOSITION in the low 16 bits, the new
// position in the high 16 bits. lParam: 0. The window scrolls as by its own scroll bar.
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT SB_THUMBPOSITION = 4;

// Mouse. wParam: the MK_* flags held (buttons down, MK_SHIFT, MK_CONTROL). lParam: the point in
// the window's client coordinates (make_point / point_x / point_y). A click is a button-down
// followed by its button-up on the same window. A control that takes the focus when clicked
// calls SetFocus itself (before acting on the button-down, as a grid moves its cell first).
// A right button-up does not open a context menu; WM_KQ_POPUP_ITEM does.
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT MK_LBUTTON = 0x0001;
inline constexpr UINT MK_RBUTTON = 0x0002;
inline constexpr UINT MK_SHIFT = 0x0004;
inline constexpr UINT MK_CONTROL = 0x0008;
inline constexpr UINT MK_MBUTTON = 0x0010;

// Private messages of this window system, from WM_APP on. A window that does not know one of
// them answers 0, which the injecting side reports as "refused by the control".
inline constexpr UINT WM_APP = 0x8000;
// Input: the user chose an item of a list (combo box, list box). wParam: the item index, as
// intptr_t. lParam: 0, or a `const std::u16string*` with the item's text, which then selects
// the first item with exactly that text (wParam ignored). The control selects the item as the
// user's choice (OnChange and the like fire, even for the item already shown). Answer 1 when
// an item was chosen, 0 for a bad index or text.
inline constexpr UINT WM_KQ_CHOOSE_ITEM = WM_APP + 1;
// Input: the user picked a date in a date picker. wParam: the date as year * 10000 + month *
// 100 + day. lParam: 0. The picker takes the date as the user's change (its OnChange fires).
// Answer 1 when taken, 0 for an impossible date.
inline constexpr UINT WM_KQ_PICK_DATE = WM_APP + 2;
// Input: the user opened the control's context menu at a point and chose an item. wParam: the
// point in client coordinates (make_point). lParam: a `const std::u16string*` naming the item:
// its name, or the names from the top item down separated by '/' ("mi_0/si_0_2"). The control
// runs its popup menu's OnPopup, then clicks the item when it exists, is visible and enabled.
// Answer 1 when an item was clicked.
inline constexpr UINT WM_KQ_POPUP_ITEM = WM_APP + 3;
// Inspection: append the control's own state as text to the `std::u16string*` in lParam. wParam:
// 0. Lines of "key: value" (text, checked, item index and items, date, selection, scroll
// position ...); a grid adds its cells, one line per row with cells separated by " | "; a
// control with a canvas adds the operations of its last paint, one per line. The window system
// writes the class, name, caption, visible and enabled lines itself. Answer 1 when written.
inline constexpr UINT WM_KQ_GET_STATE = WM_APP + 4;
// Picture: render the window with all its visible children from their recorded drawing to a PNG
// file. lParam: a `const std::u16string*` with the file's path. wParam: 0. Sent to a top-level
// window after its pending paints ran. Answer 1 when the file was written whole, 0 otherwise.
inline constexpr UINT WM_KQ_WRITE_PNG = WM_APP + 5;
// Input: the mouse entered / left the window (sent before the first mouse message that goes to
// another window than the previous one: leave to the old window, then enter to the new one).
// wParam, lParam: 0.
inline constexpr UINT WM_KQ_MOUSE_ENTER = WM_APP + 6;
inline constexpr UINT WM_KQ_MOUSE_LEAVE = WM_APP + 7;
// The window's children are wanted (see DeferChildWindows): make their windows now. wParam,
// lParam: 0. Sent once.
inline constexpr UINT WM_KQ_MAKE_CHILDREN = WM_APP + 8;

// A point in a message parameter: x in the low 16 bits, y in the next 16, both signed.
inline constexpr LPARAM make_point(int x, int y) {
  return static_cast<LPARAM>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) |
                             static_cast<uint16_t>(x));
}
inline constexpr int point_x(intptr_t packed) {
  return static_cast<int16_t>(static_cast<uint16_t>(packed & 0xFFFF));
}
inline constexpr int point_y(intptr_t packed) {
  return static_cast<int16_t>(static_cast<uint16_t>((packed >> 16) & 0xFFFF));
}

// Virtual keys, with their Windows values. Letters and digits are their upper-case ASCII codes.
inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_RBUTTON = 0x02;
inline constexpr int VK_MBUTTON = 0x04;
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_F1 = 0x70;
inline constexpr int VK_F2 = 0x71;
inline constexpr int VK_F3 = 0x72;
inline constexpr int VK_F4 = 0x73;
inline constexpr int VK_F5 = 0x74;
inline constexpr int VK_F6 = 0x75;
inline constexpr int VK_F7 = 0x76;
inline constexpr int VK_F8 = 0x77;
inline constexpr int VK_F9 = 0x78;
inline constexpr int VK_F10 = 0x79;
inline constexpr int VK_F11 = 0x7A;
inline constexpr int VK_F12 = 0x7B;
// A typed character that has no key of its own (WM_KEYDOWN wParam; the WM_CHAR carries it).
inline constexpr int VK_PACKET = 0xE7;

// Message-box flags and answers, with their Windows values.
inline constexpr UINT MB_OK = 0x00;
inline constexpr UINT MB_YESNO = 0x04;
inline constexpr UINT MB_ICONERROR = 0x10;
inline constexpr UINT MB_ICONWARNING = 0x30;
inline constexpr UINT MB_ICONINFORMATION = 0x40;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Handles a message sent to a window; the window's own code.
using window_proc = std::function<LRESULT(UINT message, WPARAM wparam, LPARAM lparam)>;

// Creates a window. A window without a parent is top-level; its owner may be null.
KQ_WINSYS_API HWND CreateWindowW(std::u16string_view class_name, std::u16string_view name,
                                 HWND parent, window_proc proc);
// Sends WM_DESTROY, destroys the window's children first, then kills its handle.
KQ_WINSYS_API void DestroyWindow(HWND window);
// Marks the window as making its children's windows only when they are first wanted: the first
// ChildWindows of it (and so a look-up by path or a listing that passes through it), or a
// MakeChildWindows, sends it WM_KQ_MAKE_CHILDREN first. A window with thousands of panels, each
// with its own buttons, then makes the windows of the few panels anyone reaches.
KQ_WINSYS_API void DeferChildWindows(HWND window);
// Sends WM_KQ_MAKE_CHILDREN to a window marked by DeferChildWindows and clears the mark; nothing
// for any other window.
KQ_WINSYS_API void MakeChildWindows(HWND window);
KQ_WINSYS_API bool IsWindow(HWND window);

// Calls the window's procedure at once and returns its result; 0 for a dead handle.
KQ_WINSYS_API LRESULT SendMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

KQ_WINSYS_API void SetWindowOwner(HWND window, HWND owner);
KQ_WINSYS_API HWND GetWindowOwner(HWND window);
KQ_WINSYS_API HWND GetParent(HWND window);
KQ_WINSYS_API void ShowWindow(HWND window, bool visible);
KQ_WINSYS_API bool IsWindowVisible(HWND window);
KQ_WINSYS_API void EnableWindow(HWND window, bool enabled);
KQ_WINSYS_API bool IsWindowEnabled(HWND window);
KQ_WINSYS_API void SetWindowTextW(HWND window, std::u16string_view text);
KQ_WINSYS_API std::u16string GetWindowTextW(HWND window);
KQ_WINSYS_API std::u16string GetClassNameW(HWND window);
KQ_WINSYS_API std::u16string GetWindowName(HWND window);
// Renames a window (a frame renamed after its neighbour went; an empty name hides it from paths).
KQ_WINSYS_API void SetWindowName(HWND window, std::u16string_view name);

// The window's rectangle in its parent's client coordinates (a top-level window's in screen
// coordinates). The widget layer keeps it equal to the control's bounds; input without a point
// goes to the centre of it.
struct RECT {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};
KQ_WINSYS_API void SetWindowBounds(HWND window, int left, int top, int width, int height);
KQ_WINSYS_API RECT GetWindowBounds(HWND window);

// True when the window, its parent and every ancestor up to its top-level window are visible
// (enabled): a window that can take input.
KQ_WINSYS_API bool IsWindowShowing(HWND window);
KQ_WINSYS_API bool IsWindowEnabledTree(HWND window);
// The top-level window a window belongs to (itself when top-level); null for a dead handle.
KQ_WINSYS_API HWND GetTopLevelWindow(HWND window);

// ---- Focus ----------------------------------------------------------------------------------
// One window has the keyboard focus. SetFocus sends WM_KILLFOCUS to the window that loses it,
// then WM_SETFOCUS to the new one, and returns the previous focus. Focusing a window that is
// dead, disabled or hidden (itself or an ancestor) does nothing and returns null; so does a
// focus change made while WM_KILLFOCUS ran. Hiding or disabling the focused window (or an
// ancestor) sends it WM_KILLFOCUS and leaves no focus; destroying it leaves no focus silently.
KQ_WINSYS_API HWND SetFocus(HWND window);
KQ_WINSYS_API HWND GetFocus();

// ---- Keyboard state -------------------------------------------------------------------------
// Negative (the high bit set) while the key is held. Injected input holds VK_SHIFT and
// VK_CONTROL for its modifiers, and the mouse button (VK_LBUTTON ...) between its down and up.
KQ_WINSYS_API int16_t GetKeyState(int virtual_key);
// Sets a key held or released; input injection uses it, tests may too.
KQ_WINSYS_API void SetKeyState(int virtual_key, bool down);

// ---- Painting -------------------------------------------------------------------------------
// Marks a window for painting. Pending paints run after every injected input (and before
// inspection and pictures): WM_PAINT goes to each marked window that is showing, in the order
// they were marked; a hidden window keeps its mark until it shows. ShowWindow(true) marks the
// window. UpdateWindow paints one window now when it is marked.
KQ_WINSYS_API void InvalidateRect(HWND window);
KQ_WINSYS_API void UpdateWindow(HWND window);
KQ_WINSYS_API void RunPendingPaints();
KQ_WINSYS_API bool IsPaintPending(HWND window);

// Live top-level windows, in creation order.
KQ_WINSYS_API std::vector<HWND> TopLevelWindows();
// Live direct children of a window, in creation order (made first when deferred).
KQ_WINSYS_API std::vector<HWND> ChildWindows(HWND parent);
// The first live descendant with the given name, searched depth-first; null when none.
KQ_WINSYS_API HWND FindChildWindow(HWND parent, std::u16string_view name);
// A window by path: "top/child/grandchild". The first part names a live top-level window (by
// name; when none has that name, by class name), each further part a descendant of the previous
// window, found as FindChildWindow does. Null when any part is not found or the path is empty.
KQ_WINSYS_API HWND FindWindowByPath(std::u16string_view path);
// The path of a window as FindWindowByPath reads it (names, or the class for an unnamed
// top-level window).
KQ_WINSYS_API std::u16string GetWindowPath(HWND window);

// The system message box. Without a handler it writes the title and text to stderr and answers
// IDOK (IDNO for a yes/no box); the host and tests install a handler that records and answers.
// No timer fires while a box is open.
using message_box_handler =
    std::function<int(HWND owner, std::u16string_view text, std::u16string_view caption, UINT flags)>;
KQ_WINSYS_API int MessageBoxW(HWND owner, std::u16string_view text, std::u16string_view caption,
                              UINT flags);
KQ_WINSYS_API void SetMessageBoxHandler(message_box_handler handler);

// Timers. The host's loop (or a test) advances the clock; due timers fire in order of their due
// time. A timer fires at most once per advance_timers call. Each tick passes the dispatch hook
// (winsys/input.h) as dispatch_kind::timer. No timer fires inside a modal loop, a system dialog
// or a message box: the clock advances, the due timers wait for the next advance outside.
using timer_proc = std::function<void()>;
KQ_WINSYS_API uintptr_t SetTimer(HWND window, uintptr_t id, UINT elapse_ms, timer_proc proc);
KQ_WINSYS_API bool KillTimer(HWND window, uintptr_t id);
KQ_WINSYS_API void advance_timers(uint64_t elapsed_ms);
KQ_WINSYS_API size_t active_timer_count();

}  // namespace winsys
