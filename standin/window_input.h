// The scenario's input to windows, by path, over the window system's C interface: what follows
// `window` (delivered at once) or `modal` (queued for the next modal window or dialog):
//
//   click <path> [left|right|middle] [shift] [ctrl] [at X Y]
//   down|up <path> [left|right|middle] [shift] [ctrl] [at X Y]
//   move <path> [shift] [ctrl] at X Y
//   key <path> <key>                 Enter, Esc, Tab, F2, Down, shift+F2, ctrl+A ...
//   type <path> <text>               the rest of the line (double quotes optional)
//   choose <path> <index>|"<text>"   an item of a combo or list box: index from 0, or its text
//   date <path> <yyyy.MM.dd>         a date picked in a date picker
//   popup <path> <item> [at X Y]     an item of the control's context menu ("mi_0/si_0_2")
//   close <path>                     the close box of a top-level window
//   focus <path>                     the focus moves to the control
//   scroll <path> h|v <position>     a scroll bar set to a position
//   resize <path> <width> <height>   the user sizes a top-level window (client size)
//
// `modal` also takes: `pass <seconds>` (time passes inside the modal window), `picture <window>
// <file>` (a picture taken while the modal window is open), `answer ok [N]`
// and `answer cancel` (a system dialog's answer; N a colour, decimal or 0x hex), and `next`
// (later `modal` lines go to the modal window or dialog after the next one).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace standin {

struct window_input_t {
  std::string action;  // click, down, up, move, key, type, choose, date, popup, close, focus,
                       // scroll, resize; for modal also pass, answer, next
  std::string path;
  int button = 0;     // kq_ws_button
  int modifiers = 0;  // kq_ws_modifier flags
  int x;              // KQ_WS_CENTRE when not given
  int y;
  int key = 0;       // virtual key
  std::string text;  // typed text, item text, popup item, picture file
  int index = -1;    // choose by index when >= 0
  int year = 0, month = 0, day = 0;
  bool vertical = false;
  int number = 0;  // scroll position, width, seconds, colour
  int height = 0;
  bool ok = false;  // answer ok
  window_input_t();
};

// Reads what follows `window` (modal false) or `modal` (modal true); the reason when malformed.
std::optional<std::string> parse_window_input(std::string_view text, bool modal,
                                              window_input_t& input);

// Delivers (or, while the window system records a batch, records) the input; the kq_ws_status.
int send_window_input(const window_input_t& input);

}  // namespace standin
