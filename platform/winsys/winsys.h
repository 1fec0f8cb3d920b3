// The window system shared by the host and the plug-in, as the operating system's window manager
// is on Windows: window handles, synchronous message dispatch, top-level windows with their
// owner, named child windows, the system message box and the timer service.
//
// Everything runs on one thread, the host's UI thread. A handle stays unique for the life of the
// process; a destroyed window's handle is dead: messages to it return 0 and queries give defaults.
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

inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_USER = 0x0400;

// Message-box flags and answers, with their Windows values.
inline constexpr UINT MB_OK = 0x00;
inline constexpr UINT MB_YESNO = 0x04;
inline constexpr UINT MB_ICONERROR = 0x10;
inline constexpr UINT MB_ICONWARNING = 0x30;
inline constexpr UINT MB_ICONINFORMATION = 0x40;
inline constexpr int IDOK = 1;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Handles a message sent to a window; the window's own code.
using window_proc = std::function<LRESULT(UINT message, WPARAM wparam, LPARAM lparam)>;

// Creates a window. A window without a parent is top-level; its owner may be null.
KQ_WINSYS_API HWND CreateWindowW(std::u16string_view class_name, std::u16string_view name,
                                 HWND parent, window_proc proc);
// Sends WM_DESTROY, destroys the window's children first, then kills its handle.
KQ_WINSYS_API void DestroyWindow(HWND window);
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

// Live top-level windows, in creation order.
KQ_WINSYS_API std::vector<HWND> TopLevelWindows();
// Live direct children of a window, in creation order.
KQ_WINSYS_API std::vector<HWND> ChildWindows(HWND parent);
// The first live descendant with the given name, searched depth-first; null when none.
KQ_WINSYS_API HWND FindChildWindow(HWND parent, std::u16string_view name);

// The system message box. Without a handler it writes the title and text to stderr and answers
// IDOK (IDNO for a yes/no box); the host and tests install a handler that records and answers.
using message_box_handler =
    std::function<int(HWND owner, std::u16string_view text, std::u16string_view caption, UINT flags)>;
KQ_WINSYS_API int MessageBoxW(HWND owner, std::u16string_view text, std::u16string_view caption,
                              UINT flags);
KQ_WINSYS_API void SetMessageBoxHandler(message_box_handler handler);

// Timers. The host's loop (or a test) advances the clock; due timers fire in order of their due
// time. A timer fires at most once per advance_timers call.
using timer_proc = std::function<void()>;
KQ_WINSYS_API uintptr_t SetTimer(HWND window, uintptr_t id, UINT elapse_ms, timer_proc proc);
KQ_WINSYS_API bool KillTimer(HWND window, uintptr_t id);
KQ_WINSYS_API void advance_timers(uint64_t elapsed_ms);
KQ_WINSYS_API size_t active_timer_count();

}  // namespace winsys
