/*
 * Turns the text after a scenario's `window` or `modal` word into a window_input_t, and hands that
 * record to the window system's C calls. parse_window_input resets the record and splits off the
 * action with first_word. It deals with the modal-only actions first, then takes a path and parses
 * options by action, filling only the fields that action uses. Any problem comes back as a message
 * naming the verb and action. send_window_input later picks the kq_ws call by the same action
 * string, so both must agree on action names and on field use, such as number holding seconds, a
 * scroll position, a width or a colour.
 */
#include "window_input.h"

#include <charconv>
#include <vector>

#include "winsys/kq_winsys.h"
#include "words.h"

namespace standin {
namespace {

// True only for a whole, non-empty decimal int: "12a", "" and values beyond int's range fail,
// though on "12a" value is still set to 12.
bool parse_int(std::string_view text, int& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return !text.empty() && ec == std::errc() && ptr == end;
}

// Strips one pair of surrounding double quotes; a lone `"` stays as it is, since the size must be
// at least 2. Callers read out and was_quoted, not the result.
bool unquoted(std::string_view text, std::string& out, bool& was_quoted) {
  was_quoted = text.size() >= 2 && text.front() == '"' && text.back() == '"';
  out = was_quoted ? std::string(text.substr(1, text.size() - 2)) : std::string(text);
  return true;
}

// Strict "yyyy.MM.dd" naming a real day.
bool parse_date(std::string_view text, int& year, int& month, int& day) {
  // Positions 4 and 7 must be dots and the eight others digits, so the parse_int calls below
  // cannot fail and go unchecked.
  if (text.size() != 10 || text[4] != '.' || text[7] != '.') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (text[i] < '0' || text[i] > '9') return false;
  parse_int(text.substr(0, 4), year);
  parse_int(text.substr(5, 2), month);
  parse_int(text.substr(8, 2), day);
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian leap rule: 2000 and 2024 are leap years and 1900 is not, so "1900.02.29" is refused
  // and "2000.02.29" accepted.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The && chain checks month's range before month indexes kDays.
  return year >= 1 && month >= 1 && month <= 12 && day >= 1 &&
         day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// Reads the mouse options: button, shift, ctrl and "at X Y".
std::optional<std::string> parse_mouse_options(const std::vector<std::string_view>& options,
                                               bool with_button, window_input_t& input) {
  // Options are read in order: a repeated button keeps the last one, and a repeated shift or ctrl
  // sets the same flag again.
  for (size_t i = 0; i < options.size(); ++i) {
    const std::string_view w = options[i];
    if (with_button && (w == "left" || w == "right" || w == "middle")) {
      input.button = w == "left" ? KQ_WS_LEFT : w == "right" ? KQ_WS_RIGHT : KQ_WS_MIDDLE;
    } else if (w == "shift") {
      input.modifiers |= KQ_WS_SHIFT;
    } else if (w == "ctrl") {
      input.modifiers |= KQ_WS_CTRL;
    } else if (w == "at" && i + 2 < options.size() && parse_int(options[i + 1], input.x) &&
               parse_int(options[i + 2], input.y)) {
      i += 2;
    } else if (w == "at") {
      return "at needs two numbers, x and y";
    } else {
      return "unknown option \"" + std::string(w) + "\"";
    }
  }
  return std::nullopt;
}

}  // namespace

// Centre marks both coordinates as not given; move checks for it, and the kq_ws calls receive it
// unchanged.
window_input_t::window_input_t() : x(KQ_WS_CENTRE), y(KQ_WS_CENTRE) {}

std::optional<std::string> parse_window_input(std::string_view text, bool modal,
                                              window_input_t& input) {
  const std::string verb = modal ? "modal" : "window";
  // Reset, so fields from an earlier parse never carry into this one.
  input = window_input_t();
  const auto [action, rest] = first_word(text);
  input.action = std::string(action);
  if (modal && action == "next") {
    if (!rest.empty()) return "modal next takes nothing else";
    return std::nullopt;
  }
  if (modal && action == "pass") {
    // Negative or non-numeric seconds are refused; "pass 3" stores 3 in number.
    if (!parse_int(rest, input.number) || input.number < 0)
      return "modal pass needs a number of seconds";
    return std::nullopt;
  }
  if (modal && action == "picture") {
    const std::vector<std::string_view> w = words(rest);
    if (w.size() != 2) return "modal picture needs a window path and a file";
    input.path = std::string(w[0]);
    input.text = std::string(w[1]);
    return std::nullopt;
  }
  if (modal && action == "answer") {
    const std::vector<std::string_view> w = words(rest);
    // cancel leaves ok false and number 0.
    if (w.size() == 1 && w[0] == "cancel") return std::nullopt;
    if (!w.empty() && w[0] == "ok" && w.size() <= 2) {
      input.ok = true;
      if (w.size() == 1) return std::nullopt;
      long long value = 0;
      std::string_view n = w[1];
      int base = 10;
      // from_chars reads no 0x prefix itself, so the prefix is cut and base 16 used: "0xFF00"
      // gives 65280, and "0x" alone leaves an empty word that fails below.
      if (n.starts_with("0x") || n.starts_with("0X")) {
        n.remove_prefix(2);
        base = 16;
      }
      auto [ptr, ec] = std::from_chars(n.data(), n.data() + n.size(), value, base);
      // The value must fill the word and lie in 0..0xFFFFFF, so "-1", "12z" and "0x1000000" fall
      // through to the message.
      if (!n.empty() && ec == std::errc() && ptr == n.data() + n.size() && value >= 0 &&
          value <= 0xFFFFFF) {
        input.number = static_cast<int>(value);
        return std::nullopt;
      }
    }
    return "modal answer needs ok, ok <colour> or cancel";
  }
  // The actions accepted after both `window` and `modal`; the modal-only ones were handled above.
  static const std::string_view kActions[] = {"click", "down",   "up",    "move",  "key",
                                              "type",  "choose", "date",  "popup", "close",
                                              "focus", "scroll", "resize"};
  bool known = false;
  for (std::string_view a : kActions) known = known || a == action;
  if (!known) {
    return verb + " needs click, down, up, move, key, type, choose, date, popup, close, focus, " +
           "scroll or resize" + (modal ? ", or pass, picture, answer or next" : "");
  }
  const auto [path, args] = first_word(rest);
  if (path.empty()) return verb + " " + input.action + " needs a window path";
  input.path = std::string(path);
  const std::vector<std::string_view> options = words(args);
  const std::string what = verb + " " + input.action + ": ";

  if (action == "click" || action == "down" || action == "up" || action == "move") {
    // Only move rejects a button word; with no `at`, click, down and up keep the centre.
    if (auto problem = parse_mouse_options(options, action != "move", input))
      return what + *problem;
    // move must give `at X Y`: an x still at KQ_WS_CENTRE means no `at` was read.
    if (action == "move" && input.x == KQ_WS_CENTRE) return what + "needs at X Y";
  } else if (action == "key") {
    if (options.size() != 1 ||
        kq_ws_parse_key(std::string(options[0]).c_str(), &input.key, &input.modifiers) == 0)
      return what + "needs one key such as Enter, Esc, Tab, F2, Down, shift+F2 or ctrl+A";
  } else if (action == "type") {
    bool quoted = false;
    // type reads args whole rather than options, so inner blanks survive: `type p "a  b"` types "a
    // b".
    unquoted(args, input.text, quoted);
    if (input.text.empty()) return what + "needs a text";
  } else if (action == "choose") {
    bool quoted = false;
    unquoted(args, input.text, quoted);
    if (input.text.empty()) return what + "needs an index or an item's text";
    // An unquoted number is an index and the text is dropped; a quoted "3" stays as item text, so
    // an item named 3 can still be chosen.
    if (!quoted && parse_int(input.text, input.index)) {
      if (input.index < 0) return what + "needs an index from 0";
      input.text.clear();
    }
  } else if (action == "date") {
    if (options.size() != 1 || !parse_date(options[0], input.year, input.month, input.day))
      return what + "needs a real date as yyyy.MM.dd";
  } else if (action == "popup") {
    if (options.empty()) return what + "needs an item name";
    input.text = std::string(options[0]);
    // Whatever follows the item must be exactly `at X Y`; without it, x and y stay centred.
    const std::vector<std::string_view> more(options.begin() + 1, options.end());
    if (!more.empty() && (more.size() != 3 || more[0] != "at" || !parse_int(more[1], input.x) ||
                          !parse_int(more[2], input.y)))
      return what + "takes an item, then at X Y";
  } else if (action == "close" || action == "focus") {
    if (!options.empty()) return what + "takes only the path";
  } else if (action == "scroll") {
    // Positions run 0..0xFFFF, and h or v picks the bar, kept in vertical.
    if (options.size() != 2 || (options[0] != "h" && options[0] != "v") ||
        !parse_int(options[1], input.number) || input.number < 0 || input.number > 0xFFFF)
      return what + "needs h or v and a position";
    input.vertical = options[0] == "v";
  } else if (action == "resize") {
    // The width goes to number and the height to height, each in 0..0x7FFF.
    if (options.size() != 2 || !parse_int(options[0], input.number) ||
        !parse_int(options[1], input.height) || input.number < 0 || input.height < 0 ||
        input.number > 0x7FFF || input.height > 0x7FFF)
      return what + "needs a width and a height";
  }
  return std::nullopt;
}

int send_window_input(const window_input_t& in) {
  const char* path = in.path.c_str();
  const std::string& a = in.action;
  if (a == "click") return kq_ws_click(path, in.button, in.x, in.y, in.modifiers);
  if (a == "down") return kq_ws_mouse(path, KQ_WS_DOWN, in.button, in.x, in.y, in.modifiers);
  if (a == "up") return kq_ws_mouse(path, KQ_WS_UP, in.button, in.x, in.y, in.modifiers);
  if (a == "move") return kq_ws_mouse(path, KQ_WS_MOVE, in.button, in.x, in.y, in.modifiers);
  if (a == "key") return kq_ws_key(path, in.key, in.modifiers);
  if (a == "type") return kq_ws_type(path, in.text.c_str());
  if (a == "choose")
    return in.index >= 0 ? kq_ws_choose(path, in.index) : kq_ws_choose_text(path, in.text.c_str());
  if (a == "date") return kq_ws_pick_date(path, in.year, in.month, in.day);
  if (a == "popup") return kq_ws_popup(path, in.text.c_str(), in.x, in.y);
  if (a == "close") return kq_ws_close(path);
  if (a == "focus") return kq_ws_focus(path);
  if (a == "scroll") return kq_ws_scroll(path, in.vertical ? 1 : 0, in.number);
  if (a == "resize") return kq_ws_resize(path, in.number, in.height);
  if (a == "pass") {
    // The seconds are passed multiplied by 1000, so pass 3 gives 3000; the call returns nothing
    // used here, and OK is returned.
    kq_ws_pass(static_cast<unsigned>(in.number) * 1000u);
    return KQ_WS_OK;
  }
  if (a == "answer") return kq_ws_queue_answer(in.ok ? 1 : 0, in.number, nullptr);
  if (a == "picture") return kq_ws_picture(path, in.text.c_str());
  // Any action not named above, modal next included, gives KQ_WS_BAD_INPUT.
  return KQ_WS_BAD_INPUT;
}

}  // namespace standin
