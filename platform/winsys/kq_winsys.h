/* The C interface of the window system (library kq_winsys): list windows and controls, read a
 * control's state as text, drive any control as a user would, queue input for the next modal
 * window or system dialog, and write a picture of a window. It is what the stand-in viewer's
 * scenario commands use; any host program or test may call it.
 *
 * Conventions:
 * - Windows are named by path: "window/control/...". The first part names a top-level window by
 *   its name (or, when no window has that name, by its class); each further part names a
 *   descendant of the previous window by its name ("Tfrm_st/st_sg", "frm_gm/frm_0/gm_sg").
 * - Texts are UTF-8 and NUL-terminated. Functions that give a text copy it into the caller's
 *   buffer as snprintf does: they return the full length (without the NUL) and write at most
 *   size - 1 bytes and a NUL when size > 0; call with size 0 to learn the length.
 * - Input functions return a kq_ws_status. Input goes only to a live window that is showing and
 *   enabled (with its ancestors); while a modal window runs, only to the modal window and the
 *   windows it owns. Pending paints run after each input.
 * - Points are client coordinates of the window; KQ_WS_CENTRE for x and y means the centre.
 * - Everything runs on the host's UI thread; nothing here is thread-safe. No function throws.
 */
#ifndef KQ_WINSYS_H
#define KQ_WINSYS_H

#include <limits.h>
#include <stddef.h>

#if defined(KQ_WINSYS_BUILD)
#define KQ_WS_EXPORT __attribute__((visibility("default")))
#else
#define KQ_WS_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum kq_ws_status {
  KQ_WS_OK = 0,
  KQ_WS_NO_WINDOW = 1, /* no live window at the path */
  KQ_WS_DISABLED = 2,  /* the window or an ancestor is hidden or disabled */
  KQ_WS_BLOCKED = 3,   /* a modal window runs and the window is not part of it */
  KQ_WS_REFUSED = 4,   /* the control did not take it (no such item, not a list ...) */
  KQ_WS_BAD_INPUT = 5, /* malformed request: unknown key, impossible date, not top-level ... */
  KQ_WS_FAILED = 6     /* the window could not do it (a picture not written) */
};

enum kq_ws_button { KQ_WS_LEFT = 0, KQ_WS_RIGHT = 1, KQ_WS_MIDDLE = 2 };
enum kq_ws_mouse_action { KQ_WS_DOWN = 0, KQ_WS_UP = 1, KQ_WS_MOVE = 2 };
/* Modifier flags of input. */
enum kq_ws_modifier { KQ_WS_SHIFT = 0x4, KQ_WS_CTRL = 0x8 };
#define KQ_WS_CENTRE INT_MIN

/* A short English text for a status ("no such window"). */
KQ_WS_EXPORT const char* kq_ws_status_text(int status);

/* ---- Inspection ---- */

/* One line per window. With a null or empty path: every top-level window with its controls;
 * with a path: the controls below that window (0 when there is no such window). Lines are in
 * creation order, depth first, indented by two spaces per level (top-level windows, or the
 * window's direct children, are not indented):
 *   TButton "b_ok" caption "OK", visible, enabled
 * with ", focused" on the window that has the keyboard focus, and for top-level windows
 * ", owner <path>" before the visible state when they have an owner. */
KQ_WS_EXPORT size_t kq_ws_list(const char* path, char* buffer, size_t size);

/* The control's state: lines "key: value", first class, name, caption, visible, enabled,
 * focused (yes/no) and bounds (left top width height) from the window system, then what the
 * control itself tells (text, items, checked, date, a grid's cells one row per line, the
 * operations of its last paint ...). Pending paints run first. 0 when there is no such window. */
KQ_WS_EXPORT size_t kq_ws_control_state(const char* path, char* buffer, size_t size);

/* The notes the window system wrote since the last kq_ws_clear_notes, one per line: a modal
 * window closed for lack of queued input, queued input that could not be delivered, queued
 * steps left unused, an exception that escaped a window. */
KQ_WS_EXPORT size_t kq_ws_notes(char* buffer, size_t size);
KQ_WS_EXPORT void kq_ws_clear_notes(void);

/* Writes a PNG picture of a top-level window from the recorded drawing of it and its visible
 * controls (pending paints run first). KQ_WS_FAILED when the file could not be written. While
 * a batch is recorded (kq_ws_queue_begin), the picture is a step of the batch: it is taken when
 * the step runs, with the modal window open; a failure then gives a note. */
KQ_WS_EXPORT int kq_ws_picture(const char* window_path, const char* png_path);

/* ---- Input ---- */

/* Button down and up at the point, the button and the modifiers held in between. */
KQ_WS_EXPORT int kq_ws_click(const char* path, int button, int x, int y, int modifiers);
/* One mouse message: button down, button up, or a move (button ignored). */
KQ_WS_EXPORT int kq_ws_mouse(const char* path, int action, int button, int x, int y, int modifiers);
/* Focuses the window (unless the focus already lies inside it), then presses the key: key
 * down, the character it makes, key up, to the focused window. Keys are Windows virtual-key
 * codes; kq_ws_parse_key reads them by name. */
KQ_WS_EXPORT int kq_ws_key(const char* path, int virtual_key, int modifiers);
/* Reads "Enter", "Esc", "Tab", "Space", "Backspace", "Delete", "Insert", "Home", "End",
 * "PageUp", "PageDown", "Up", "Down", "Left", "Right", "F1".."F12", a letter or a digit, each
 * optionally after "shift+" and/or "ctrl+" (any case). 1 when read, 0 otherwise. */
KQ_WS_EXPORT int kq_ws_parse_key(const char* text, int* virtual_key, int* modifiers);
/* Types the text as keys, one per character (focused first as kq_ws_key does). */
KQ_WS_EXPORT int kq_ws_type(const char* path, const char* text);
/* Focuses the window as the user does with Tab. */
KQ_WS_EXPORT int kq_ws_focus(const char* path);
/* Chooses an item of a combo or list box by index (from 0) or by its exact text. */
KQ_WS_EXPORT int kq_ws_choose(const char* path, int index);
KQ_WS_EXPORT int kq_ws_choose_text(const char* path, const char* item_text);
/* Picks a date in a date picker. */
KQ_WS_EXPORT int kq_ws_pick_date(const char* path, int year, int month, int day);
/* Right-clicks the control at the point and chooses an item of its context menu, named by its
 * name or by the names from the top down separated by '/' ("mi_0/si_0_2"). */
KQ_WS_EXPORT int kq_ws_popup(const char* path, const char* item, int x, int y);
/* The close box of a top-level window. */
KQ_WS_EXPORT int kq_ws_close(const char* path);
/* Sets a scroll bar (vertical when nonzero) to a position. */
KQ_WS_EXPORT int kq_ws_scroll(const char* path, int vertical, int position);
/* The user sizes a top-level window to the client width and height. */
KQ_WS_EXPORT int kq_ws_resize(const char* path, int width, int height);
/* Time passes: the window system's clock advances and due timers fire (none inside a modal
 * window, a system dialog or a message box). */
KQ_WS_EXPORT void kq_ws_pass(unsigned milliseconds);

/* ---- Input for modal windows and system dialogs ---- */

/* Between kq_ws_queue_begin and kq_ws_queue_end, the input functions, kq_ws_pass and
 * kq_ws_picture do not act:
 * they record steps of one batch (returning KQ_WS_OK, or KQ_WS_BAD_INPUT for a malformed
 * request), and kq_ws_queue_answer records a dialog answer. kq_ws_queue_end queues the batch.
 * Each modal window or system dialog that opens takes the front batch whole: a modal window
 * runs its input steps until it ends; when they run out first it gets the close box and a note
 * says so (it ends as Cancel). A system dialog (the colour dialog) takes the batch's answer;
 * without one it is cancelled. Paths are looked up when a step runs. */
KQ_WS_EXPORT void kq_ws_queue_begin(void);
KQ_WS_EXPORT void kq_ws_queue_end(void);
/* A dialog's answer: OK (ok nonzero) with a value (a colour as 0x00BBGGRR) and an optional
 * text, or Cancel. KQ_WS_BAD_INPUT outside begin/end. */
KQ_WS_EXPORT int kq_ws_queue_answer(int ok, long long value, const char* text);
/* The number of queued batches; dropping them all. */
KQ_WS_EXPORT size_t kq_ws_queued(void);
KQ_WS_EXPORT void kq_ws_queue_clear(void);

#ifdef __cplusplus
}
#endif

#endif /* KQ_WINSYS_H */
