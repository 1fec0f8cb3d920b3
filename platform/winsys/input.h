// User input through the window system: injection (the user's click, key, typed text, choice,
// date pick, context-menu item, close box, scroll and resize reach the window as the same
// messages a real user's would), the dispatch hook every input passes, modal loops that run the
// input queued for them, system dialogs that take their answer from the same queue, and notes
// the window system writes about input that could not be delivered.
//
// Thread: the host's UI thread, like the rest of the window system.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "winsys/winsys.h"

namespace winsys {

// ---- The dispatch hook ----------------------------------------------------------------------
// Every delivery of injected input, every timer tick and every standalone run of pending paints
// is one dispatch: the window system calls the installed hook with a body that delivers it. The
// hook must call the body exactly once (or, for a timer tick it holds back, not at all); it may
// wrap it in a barrier. Dispatches nest (input run by a modal loop inside a click handler). An
// exception that escapes the hook is caught by the window system and written as a note.
enum class dispatch_kind : int32_t {
  input = 0,  // user input to `window`; its pending paints run inside the same body
  timer = 1,  // a timer tick (`window` is the timer's window, may be null)
  paint = 2,  // pending paints run outside input (before inspection or a picture)
};
using dispatch_body = void (*)(void* context);
using dispatch_hook = void (*)(dispatch_kind kind, HWND window, dispatch_body body, void* context);
// Installs the hook (null: bodies run directly). The previous hook is returned.
KQ_WINSYS_API dispatch_hook SetDispatchHook(dispatch_hook hook);

// How many dispatches are running (0 outside input).
KQ_WINSYS_API int DispatchDepth();
// Runs the task when the outermost running dispatch has ended, after its paints (tasks in the
// order given); at once when no dispatch runs. For work that must not happen inside the handler
// that asks for it, such as freeing the frame whose button was clicked.
KQ_WINSYS_API void RunAfterDispatch(std::function<void()> task);

// ---- Injected input ---------------------------------------------------------------------------
// Each function delivers one user action to a window as a user's would be, through the hook,
// then runs pending paints. The window must be live, showing and enabled (with its ancestors),
// and while a modal loop runs it must belong to the modal window (or a window it owns); else
// nothing is delivered.
enum class input_status : int32_t {
  ok = 0,
  no_window = 1,  // dead handle, or no window at the path
  disabled = 2,   // the window or an ancestor is hidden or disabled
  blocked = 3,    // a modal window runs and the window is not part of it
  refused = 4,    // the control answered 0 (no such item, bad date, not a list ...)
  bad_input = 5,  // the request itself is malformed (unknown key name, bad date text ...)
};
KQ_WINSYS_API const char* input_status_text(input_status status);

enum class mouse_button : int32_t { left = 0, right = 1, middle = 2 };
// Modifier flags of input: MK_SHIFT and MK_CONTROL.
using key_modifiers = UINT;
// The point used when the caller gives none: the centre of the window's bounds.
inline constexpr int kCentre = INT32_MIN;

// Button-down then button-up at (x, y) in client coordinates; the button and the modifiers are
// held (GetKeyState, MK_* flags) in between.
KQ_WINSYS_API input_status Click(HWND window, mouse_button button = mouse_button::left,
                                 int x = kCentre, int y = kCentre, key_modifiers keys = 0);
// One mouse message: WM_*BUTTONDOWN, WM_*BUTTONUP or WM_MOUSEMOVE (button ignored, the buttons
// held by an earlier down without its up are in the flags).
enum class mouse_action : int32_t { down = 0, up = 1, move = 2 };
KQ_WINSYS_API input_status Mouse(HWND window, mouse_action action,
                                 mouse_button button = mouse_button::left, int x = kCentre,
                                 int y = kCentre, key_modifiers keys = 0);
// Focuses the window (as the user does with Tab or a click), then presses and releases the key:
// WM_KEYDOWN, WM_CHAR when the key makes a character, WM_KEYUP, each to the window that has the
// focus at that moment. When the focus already lies inside the window it stays where it is; a
// top-level window gives the key to its focused control.
KQ_WINSYS_API input_status Key(HWND window, int virtual_key, key_modifiers keys = 0);
// Types the text, one key per UTF-16 unit, as Key does (upper-case letters hold shift).
KQ_WINSYS_API input_status TypeText(HWND window, std::u16string_view text);
// Focuses the window as the user does (WM_KILLFOCUS / WM_SETFOCUS); refused when it cannot.
KQ_WINSYS_API input_status Focus(HWND window);
// WM_KQ_CHOOSE_ITEM by index or by the item's text.
KQ_WINSYS_API input_status ChooseItem(HWND window, int index);
KQ_WINSYS_API input_status ChooseItemText(HWND window, std::u16string_view text);
// WM_KQ_PICK_DATE.
KQ_WINSYS_API input_status PickDate(HWND window, int year, int month, int day);
// A right-click at the point (down, up), then WM_KQ_POPUP_ITEM with the item's name or path.
KQ_WINSYS_API input_status ChoosePopupItem(HWND window, std::u16string_view item, int x = kCentre,
                                           int y = kCentre);
// The close box of a top-level window: WM_CLOSE.
KQ_WINSYS_API input_status CloseBox(HWND window);
// The scroll bar set to a position: WM_HSCROLL or WM_VSCROLL with SB_THUMBPOSITION.
KQ_WINSYS_API input_status Scroll(HWND window, bool vertical, int position);
// The user sized a top-level window: WM_SIZE with the client size.
KQ_WINSYS_API input_status Resize(HWND window, int width, int height);

// ---- Modal loops and system dialogs -----------------------------------------------------------
// Input for modal windows is queued before they open, in batches: each modal loop or system
// dialog that opens takes the front batch whole. A step is either an input action (run by the
// loop while its window is modal; usually a lambda that finds its window by path when it runs)
// or a dialog answer (what a system dialog such as the colour dialog returns).
struct dialog_answer {
  int result = IDCANCEL;  // IDOK or IDCANCEL
  intptr_t value = 0;     // the dialog's value when OK: the colour of a colour dialog
  std::u16string text;    // a text value when the dialog has one
};
struct modal_step {
  std::function<input_status()> input;  // set for an input step
  bool is_answer = false;               // set for a dialog answer
  dialog_answer answer;
  std::u16string description;  // how notes name the step ("click Tfrm_st/b_ok")
};
KQ_WINSYS_API void QueueModalInput(std::vector<modal_step> batch);
KQ_WINSYS_API size_t QueuedModalBatches();
KQ_WINSYS_API void ClearModalQueue();

enum class modal_end : int32_t {
  done = 0,         // `done` answered true (the window set its modal result)
  closed = 1,       // the window was hidden or destroyed by its input
  queue_empty = 2,  // the batch ran out with the window still modal: it got the close box
};
// Runs the window modally: takes the front batch and runs its input steps one by one, each as
// injected input, until `done` answers true or the window is no longer showing. When the steps
// run out first, a note says so and the window gets the close box (WM_CLOSE, as a user would
// end it); the caller then treats it as cancelled when it has no result. Steps left over, a
// dialog answer where input was expected and input that could not be delivered give notes.
// Only the modal window (and windows it owns) take input meanwhile; no timer fires.
// REQUIRES: `window` is live and showing. The caller shows and hides it.
KQ_WINSYS_API modal_end RunModal(HWND window, const std::function<bool()>& done);
// A system dialog (colour, font ...) named for notes: takes the front batch, which must hold one
// dialog answer; without one the dialog is cancelled and a note says so.
KQ_WINSYS_API dialog_answer RunDialog(HWND owner, std::u16string_view dialog_name);
// How many modal loops and dialogs are running.
KQ_WINSYS_API int ModalDepth();

// ---- Notes ------------------------------------------------------------------------------------
// The window system's own reports about input (a modal loop ended for lack of input, a queued
// step that could not be delivered, steps left over, an exception that escaped the hook). Each
// is written to stderr as "[winsys] <text>", unless a program that prints the notes itself turned
// that off, and kept until taken.
KQ_WINSYS_API std::vector<std::u16string> TakeNotes();
KQ_WINSYS_API void WriteNotesToStderr(bool on);

}  // namespace winsys
