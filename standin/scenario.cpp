/*
 * Reads a scenario file into a list of commands, checking every line before any of them runs, then
 * plays them against the viewer one at a time. scenario_t::parse splits the text into lines, skips
 * blanks and '#' comments, and passes each to check, so a malformed line is reported by file and
 * line number before anything happens. scenario_runner::run dispatches each command through
 * run_command, prints the window system's notes after it, and stops at the first failure. Relative
 * paths resolve against the scenario's folder. A run of modal lines is recorded as one queued
 * batch of the window system, which any other command, a failure or the end of the run closes.
 */
#include "scenario.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <thread>

#include "rtl/ustring.h"
#include "viewer.h"
#include "window_input.h"
#include "winsys/kq_winsys.h"
#include "winsys/winsys.h"
#include "words.h"
#include "zip_container.h"

namespace standin {
namespace {

// What `print` shows: topics without an argument, then topics that need one.
constexpr std::string_view kPrintTopics[] = {
    "toolbar", "trace", "boxes", "dialogs", "windows", "menu", "objects", "selection", "model"};
constexpr std::string_view kPrintTopicsWithArgument[] = {"object", "archive", "file", "folder",
                                                         "control"};
// print file refuses files above 1 << 20 = 1048576 bytes.
constexpr uintmax_t kMaxPrintedFile = 1 << 20;

// tolower is given the char as unsigned char, since a negative value other than EOF is undefined
// for it.
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// A text given in double quotes loses them, so a caption may be written either way.
std::string unquote(std::string_view text) {
  // Only a pair of quotes at both ends is removed: "\"Wall 1\"" becomes Wall 1, while a\"b or a
  // lone quote stays as written.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
    text = text.substr(1, text.size() - 2);
  return std::string(text);
}

bool parse_id(std::string_view text, int32_t& id) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, id);
  // The whole text must be a decimal int32_t; empty text is refused explicitly.
  return !text.empty() && ec == std::errc() && ptr == end;
}

template <size_t N>
bool is_one_of(std::string_view word, const std::string_view (&list)[N]) {
  return std::find(std::begin(list), std::end(list), word) != std::end(list);
}

// "#N" names the object at position N (from 1); anything else is a GUID.
std::optional<int32_t> object_position(std::string_view word) {
  // Three outcomes: nullopt when the word lacks '#' and is a GUID, -1 for a malformed or
  // non-positive number such as "#0" or "#x", otherwise the position; check turns -1 into an error
  // before the run.
  int32_t position = 0;
  if (!word.starts_with('#')) return std::nullopt;
  if (!parse_id(word.substr(1), position) || position < 1) return -1;
  return position;
}

// The reason a command is malformed, or nothing.
std::optional<std::string> check(const command_t& command) {
  const std::string& verb = command.verb;
  const std::string& arg = command.argument;
  // Arguments are checked for form only; whether objects, buttons, entries or windows exist is
  // found at run time. run_command relies on this, e.g. that picture has two words and pass a
  // number.
  if (verb == "load") {
    if (arg.empty()) return "load needs the path of a model file";
  } else if (verb == "select") {
    const std::vector<std::string_view> targets = words(arg);
    if (targets.empty()) return "select needs GUIDs, #positions or none";
    for (std::string_view target : targets) {
      // none is allowed only as the sole word: "select none" clears the selection, "select none
      // #1" fails.
      if (target == "none" && targets.size() != 1) return "select none takes nothing else";
      if (object_position(target) == -1)
        return "select needs a position from 1 after #, not \"" + std::string(target) + "\"";
    }
  } else if (verb == "menu") {
    const auto [word, rest] = first_word(arg);
    if (word == "click") {
      if (rest.empty()) return "menu click needs an entry caption or id";
    } else if (!arg.empty()) {
      return "menu takes nothing or click <entry>";
    }
  } else if (verb == "click") {
    if (arg.empty()) return "click needs a button caption or id";
  } else if (verb == "answer") {
    const auto [word, rest] = first_word(arg);
    // open and save take a path or the word cancel; anything else must be a box answer name or a
    // number.
    if (word == "open" || word == "save") {
      if (rest.empty()) return "answer " + std::string(word) + " needs a path or cancel";
    } else if (!parse_box_answer(arg)) {
      return "answer needs ok, yes, no, cancel, abort, retry, ignore, a number, open or save";
    }
  } else if (verb == "fail") {
    if (!zip_container::is_operation(arg)) return "fail needs the name of a zq_zip function";
  } else if (verb == "close" || verb == "unload") {
    if (!arg.empty()) return verb + " takes no argument";
  } else if (verb == "print") {
    const auto [topic, rest] = first_word(arg);
    if (is_one_of(topic, kPrintTopicsWithArgument)) {
      if (rest.empty()) return "print " + std::string(topic) + " needs an argument";
    } else if (!is_one_of(arg, kPrintTopics)) {
      return "print needs toolbar, trace, boxes, dialogs, windows, menu, objects, selection, "
             "model, object <guid>, archive <path>, file <path>, folder <path> or control <path>";
    }
  } else if (verb == "touch" || verb == "wait") {
    if (arg.empty()) return verb + " needs a path";
  } else if (verb == "window" || verb == "modal") {
    window_input_t input;
    // window and modal use the same parser that window_input runs again; its message, if any, is
    // the problem.
    return parse_window_input(arg, verb == "modal", input);
  } else if (verb == "picture") {
    if (words(arg).size() != 2) return "picture needs a window path and a file";
  } else if (verb == "pass") {
    int32_t seconds = 0;
    // pass accepts 0 and up; a negative or non-numeric count is refused.
    if (!parse_id(arg, seconds) || seconds < 0) return "pass needs a number of seconds";
  } else if (verb != "echo") {
    return "unknown command \"" + verb + "\"";
  }
  return std::nullopt;
}

std::string file_name_of(const std::u16string& path) {
  // Only the part after the last '/' is kept: "/tmp/m/house.ifc" shows as house.ifc.
  const size_t slash = path.rfind(u'/');
  return platform::to_utf8(slash == std::u16string::npos ? path : path.substr(slash + 1));
}

std::string image_text(const std::u16string& path) {
  // An empty image path prints "-"; a path that is not an existing regular file gets " (missing)"
  // after its name.
  if (path.empty()) return "-";
  std::error_code error;
  const bool exists = std::filesystem::is_regular_file(platform::to_utf8(path), error);
  return file_name_of(path) + (exists ? "" : " (missing)");
}

std::string button_line(const button_t& button) {
  // Entries with holder set are printed as menus, the others as buttons.
  return std::string(button.holder ? "menu " : "button ") + std::to_string(button.id) + ' ' +
         quote(button.caption) + ' ' + (button.enabled ? "enabled" : "disabled") + ", hint " +
         quote(button.hint) + ", images " + image_text(button.image) + ' ' +
         image_text(button.small_image);
}

std::string hex_color(uint32_t color) {
  char text[16];
  // Eight upper-case hex digits, e.g. 255 prints 0x000000FF.
  std::snprintf(text, sizeof text, "0x%08X", color);
  return text;
}

std::string value_text(const property_t& property) {
  // Type 0 prints the quoted text; every other type prints number with up to 15 significant digits
  // and its type, e.g. 2.5 of type 4 prints "2.5 (type 4)".
  if (property.value_type == 0) return quote(property.text);
  char number[32];
  std::snprintf(number, sizeof number, "%.15g", property.number);
  return std::string(number) + " (type " + std::to_string(property.value_type) + ")";
}

// "#3 id 3 \"2O2Fr$t4X7Zf8NOew3FLOH\" IfcWall \"Wall 1\" colour default"
std::string object_line(const model_t& model, const model_object_t& object) {
  const property_t* entity = model_t::attribute(object, u"IfcEntity");
  const property_t* name = model_t::attribute(object, u"Name");
  // Position counts from 1; an object without a GUID shows no-guid, a missing or empty IfcEntity
  // shows "-", a missing Name an empty quoted text.
  return "#" + std::to_string(model.position(object.id) + 1) + " id " + std::to_string(object.id) +
         ' ' + (object.guid ? quote(*object.guid) : "no-guid") + ' ' +
         (entity != nullptr && !entity->text.empty() ? platform::to_utf8(entity->text) : "-") +
         ' ' + quote(name != nullptr ? name->text : u"") + " colour " +
         (object.color ? hex_color(*object.color) : "default");
}

// The object's line followed by its property sets, each with its properties.
void print_object_to(std::ostream& out, const model_t& model, const model_object_t& object,
                     const std::string& indent) {
  out << indent << object_line(model, object) << '\n';
  for (const property_set_t& set : object.sets) {
    out << indent << "  set " << quote(set.name) << '\n';
    for (const property_t& p : set.properties)
      out << indent << "    " << quote(p.name) << " = " << value_text(p) << '\n';
  }
}

std::string box_line(const box_record_t& box) {
  // The box's recorded answer is printed by name after the arrow.
  return std::string(box.system ? "system box " : "box ") + quote(box.title) + " " +
         quote(box.text) + " flags " + std::to_string(box.flags) + " -> " +
         box_answer_name(box.answer);
}

std::string dialog_line(const dialog_record_t& dialog) {
  std::string line = std::string(dialog.save ? "save dialog " : "open dialog ") +
                     quote(dialog.filter) + " in " + quote(dialog.folder);
  if (dialog.save) line += " name " + quote(dialog.file_name);
  // A dialog with no answer is printed as cancelled.
  return line + " -> " + (dialog.answer ? quote(*dialog.answer) : "cancelled");
}

}  // namespace

std::optional<int32_t> parse_box_answer(std::string_view text) {
  static constexpr std::pair<std::string_view, int32_t> kNames[] = {
      {"ok", 1}, {"cancel", 2}, {"abort", 3}, {"retry", 4}, {"ignore", 5}, {"yes", 6}, {"no", 7}};
  // Names match without regard to case, then a plain number is accepted: "YES" gives 6, "12" gives
  // 12.
  const std::string name = lower(text);
  for (const auto& [word, answer] : kNames)
    if (name == word) return answer;
  int32_t number = 0;
  if (parse_id(text, number)) return number;
  return std::nullopt;
}

bool scenario_t::load(const std::string& path, std::string& error) {
  std::error_code fs_error;
  std::ifstream in(path, std::ios::binary);
  // The path must be a regular file that opens, so a folder fails here instead of giving empty
  // text.
  if (!std::filesystem::is_regular_file(path, fs_error) || !in) {
    error = "cannot read the scenario " + path;
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  // Relative paths in commands are later resolved against the folder of the absolute scenario
  // path, so the scenario runs the same from any current folder.
  const std::filesystem::path absolute = std::filesystem::absolute(path, fs_error);
  return parse(text.str(), path, absolute.parent_path().string(), error);
}

bool scenario_t::parse(std::string_view text, std::string name, std::string folder,
                       std::string& error) {
  name_ = std::move(name);
  folder_ = std::move(folder);
  commands_.clear();
  int line_number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = trim(text.substr(0, end));
    // A last line without '\n' is taken whole and empties text, ending the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Every line is counted, blanks and comments included, so errors carry the file's own line
    // numbers.
    ++line_number;
    // After trimming, a leading '#' marks a comment.
    if (line.empty() || line.front() == '#') continue;
    const auto [verb, rest] = first_word(line);
    command_t command{line_number, std::string(verb), std::string(rest)};
    if (std::optional<std::string> problem = check(command)) {
      error = name_ + ":" + std::to_string(line_number) + ": " + *problem;
      return false;
    }
    commands_.push_back(std::move(command));
  }
  return true;
}

bool scenario_runner::run(const scenario_t& scenario) {
  for (const command_t& command : scenario.commands()) {
    std::optional<std::string> problem = run_command(scenario, command);
    // Notes are printed after every command, failed or not, so they come before any error line.
    print_notes();
    if (problem) {
      // A failed command still closes an open modal batch, and stdout is flushed before the
      // message goes to err_ so the two streams read in order when shown together.
      end_modal_batch();
      out_ << std::flush;
      err_ << scenario.name() << ":" << command.line << ": " << *problem << '\n';
      return false;
    }
  }
  end_modal_batch();
  return true;
}

void scenario_runner::end_modal_batch() {
  // Without an open batch nothing is sent to the window system, so this may be called after every
  // command.
  if (!recording_modal_) return;
  kq_ws_queue_end();
  recording_modal_ = false;
}

void scenario_runner::print_notes() {
  // A first call without a buffer gives the length; the second fills a string of that length,
  // given a size one larger. The notes are then cleared so the next call prints only new ones,
  // each line prefixed "winsys: ".
  const size_t length = kq_ws_notes(nullptr, 0);
  if (length == 0) return;
  std::string notes(length, '\0');
  kq_ws_notes(notes.data(), length + 1);
  kq_ws_clear_notes();
  std::istringstream lines(notes);
  for (std::string line; std::getline(lines, line);) out_ << "winsys: " << line << '\n';
}

std::optional<std::string> scenario_runner::window_input(const scenario_t& scenario,
                                                         const std::string& argument, bool modal) {
  window_input_t input;
  if (std::optional<std::string> problem = parse_window_input(argument, modal, input))
    return problem;
  // A picture path in window input is resolved against the scenario folder before it is sent.
  if (input.action == "picture") input.text = resolve(scenario, input.text);
  if (modal) {
    // "modal next" sends nothing: it closes the current batch so the following modal lines start a
    // new one.
    if (input.action == "next") {
      end_modal_batch();
      return std::nullopt;
    }
    // The first modal line opens the batch; later ones add to it.
    if (!recording_modal_) {
      kq_ws_queue_begin();
      recording_modal_ = true;
    }
  }
  const int status = send_window_input(input);
  // OK and the three ignored statuses let the scenario continue; a missing window or any other
  // status ends it.
  switch (status) {
    case KQ_WS_OK:
      return std::nullopt;
    case KQ_WS_NO_WINDOW:
      return "no window " + input.path;
    case KQ_WS_DISABLED:
    case KQ_WS_BLOCKED:
    case KQ_WS_REFUSED:
      // The user's input did nothing, as a real window ignores it; the scenario goes on.
      out_ << "window " << input.action << ' ' << input.path << ": " << kq_ws_status_text(status)
           << '\n';
      return std::nullopt;
    default:
      return std::string("window ") + input.action + ": " + kq_ws_status_text(status);
  }
}

std::optional<std::string> scenario_runner::print_control(const std::string& path) {
  const size_t length = kq_ws_control_state(path.c_str(), nullptr, 0);
  // A length of zero is taken as no such control.
  if (length == 0) return "no window " + path;
  std::string state(length, '\0');
  kq_ws_control_state(path.c_str(), state.data(), length + 1);
  out_ << "control " << path << ":\n";
  std::istringstream lines(state);
  for (std::string line; std::getline(lines, line);) out_ << "  " << line << '\n';
  return std::nullopt;
}

std::optional<std::string> scenario_runner::picture(const scenario_t& scenario,
                                                    const std::string& argument) {
  // check allowed exactly two words, so parts[0] and parts[1] exist.
  const std::vector<std::string_view> parts = words(argument);
  const std::string window(parts[0]);
  const std::string file = resolve(scenario, std::string(parts[1]));
  const int status = kq_ws_picture(window.c_str(), file.c_str());
  if (status == KQ_WS_NO_WINDOW) return "no window " + window;
  if (status == KQ_WS_BAD_INPUT) return "picture needs a top-level window, not " + window;
  // Messages and output use the file as written, not the resolved path, so output does not depend
  // on where the scenario lies.
  if (status != KQ_WS_OK) return "cannot write the picture " + std::string(parts[1]);
  out_ << "picture " << window << " -> " << parts[1] << '\n';
  return std::nullopt;
}

std::optional<std::string> scenario_runner::run_command(const scenario_t& scenario,
                                                        const command_t& command) {
  const std::string& verb = command.verb;
  const std::string& arg = command.argument;
  std::optional<std::string> problem;
  // A run of `modal` lines is one batch: any other command closes it.
  if (verb != "modal") end_modal_batch();
  // Only failed results stop the scenario; done and refused results let it go on.
  auto result = [](const action_result_t& r) -> std::optional<std::string> {
    if (r.kind == action_result_t::failed) return r.message;
    return std::nullopt;
  };
  if (verb == "load") {
    problem = result(viewer_.load_model(resolve(scenario, arg)));
  } else if (verb == "select") {
    problem = select(arg);
  } else if (verb == "menu") {
    const auto [word, rest] = first_word(arg);
    problem = word == "click" ? menu_click(std::string(rest)) : result(viewer_.open_context_menu());
  } else if (verb == "click") {
    problem = click(arg);
  } else if (verb == "answer") {
    problem = answer(scenario, arg);
  } else if (verb == "fail") {
    // check accepted only a name zip_container knows as an operation, and this command cannot
    // fail.
    viewer_.host().zip().fail_next(arg);
  } else if (verb == "close") {
    problem = result(viewer_.close());
  } else if (verb == "unload") {
    problem = result(viewer_.unload());
  } else if (verb == "print") {
    const auto [topic, rest] = first_word(arg);
    // Topics without an argument compare the whole argument, the others its first word; check
    // allowed exactly one topic, so one branch matches.
    if (arg == "toolbar") print_toolbar();
    if (arg == "trace") print_trace();
    if (arg == "boxes") print_boxes();
    if (arg == "dialogs") print_dialogs();
    if (arg == "windows") print_windows();
    if (arg == "menu") print_menu();
    if (arg == "objects") print_objects();
    if (arg == "selection") print_selection();
    if (arg == "model") print_model();
    if (topic == "object") problem = print_object(std::string(rest));
    if (topic == "archive") problem = print_archive(scenario, std::string(rest));
    if (topic == "file") problem = print_file(scenario, std::string(rest));
    if (topic == "folder") problem = print_folder(scenario, std::string(rest));
    if (topic == "control") problem = print_control(std::string(rest));
  } else if (verb == "window" || verb == "modal") {
    problem = window_input(scenario, arg, verb == "modal");
  } else if (verb == "picture") {
    problem = picture(scenario, arg);
  } else if (verb == "echo") {
    out_ << arg << '\n';
  } else if (verb == "pass") {
    // Time passes in the viewer's loop: the window system's timers fire as they come due, one
    // second at a time.
    int32_t seconds = 0;
    // The result is not tested because check accepted only a non-negative number; "pass 3" makes
    // three steps of 1000 ms rather than one of 3000.
    parse_id(arg, seconds);
    for (int32_t s = 0; s < seconds; ++s) winsys::advance_timers(1000);
  } else if (verb == "touch") {
    // Output is flushed before the file is made or awaited, so everything printed so far is
    // written before another program acts on that file.
    out_.flush();
    // Append mode creates a missing file and leaves an existing one's content.
    std::ofstream created(resolve(scenario, arg), std::ios::app);
    if (!created) problem = "cannot create " + arg;
  } else if (verb == "wait") {
    out_.flush();
    problem = wait_for_file(resolve(scenario, arg));
  }
  return problem;
}

std::optional<std::string> scenario_runner::click(const std::string& target) {
  const toolbar_t& toolbar = viewer_.host().toolbar();
  int32_t id = 0;
  // A number that is a toolbar id clicks that button; anything else, including a number that is no
  // id, is a caption, so a button captioned "12" can be clicked when no id 12 exists.
  if (!parse_id(target, id) || toolbar.find(id) == nullptr) {
    // By caption: the buttons on the toolbar's groups.
    const std::u16string caption = platform::from_utf8(unquote(target));
    std::vector<int32_t> found;
    // Only buttons reached through a group are searched, and the caption must match exactly one of
    // them.
    for (const toolbar_group_t& group : toolbar.groups())
      for (const button_t* button : toolbar.buttons_of(group.id))
        if (button->caption == caption) found.push_back(button->id);
    if (found.empty()) return "there is no toolbar button " + quote(std::string_view(target));
    if (found.size() > 1)
      return "more than one toolbar button is captioned " + quote(std::string_view(target));
    id = found.front();
  }
  const action_result_t result = viewer_.click(id);
  // A refused click is printed and the scenario goes on; only a failed one stops it.
  if (result.kind == action_result_t::refused) {
    const button_t* button = toolbar.find(id);
    out_ << "click " << id << ' ' << quote(button->caption) << " refused: " << result.message
         << '\n';
  }
  if (result.kind == action_result_t::failed) return result.message;
  return std::nullopt;
}

std::optional<std::string> scenario_runner::answer(const scenario_t& scenario,
                                                   const std::string& argument) {
  const auto [word, rest] = first_word(argument);
  if (word == "open" || word == "save") {
    std::optional<std::u16string> path;
    // Anything but the word cancel is a path resolved against the scenario folder; cancel queues
    // no path.
    if (rest != "cancel") path = platform::from_utf8(resolve(scenario, std::string(rest)));
    if (word == "open")
      viewer_.host().queue_open_answer(std::move(path));
    else
      viewer_.host().queue_save_answer(std::move(path));
    return std::nullopt;
  }
  // check accepted this argument as a box answer, so parse_box_answer has a value here.
  viewer_.host().queue_box_answer(*parse_box_answer(argument));
  return std::nullopt;
}

std::optional<std::string> scenario_runner::wait_for_file(const std::string& path) {
  // Another program (a test) signals by creating the file; the viewer does nothing meanwhile.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::error_code error;
  while (!std::filesystem::exists(path, error)) {
    if (std::chrono::steady_clock::now() > deadline) return "waited 60 s in vain for " + path;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return std::nullopt;
}

std::string scenario_runner::resolve(const scenario_t& scenario, const std::string& path) {
  // Quotes are dropped, relative paths joined to the scenario folder and the result normalised:
  // folder /s with "../m.ifc" gives /m.ifc; absolute paths keep their own root.
  std::filesystem::path full(unquote(path));
  if (full.is_relative()) full = std::filesystem::path(scenario.folder()) / full;
  return full.lexically_normal().string();
}

std::optional<std::string> scenario_runner::find_object(std::string_view target, uint64_t& id) {
  const model_t& model = viewer_.host().model();
  if (std::optional<int32_t> position = object_position(target)) {
    // "#5" in a 3-object model fails, naming the count; a -1 from a malformed word would also land
    // here as below 1.
    if (*position < 1 || static_cast<size_t>(*position) > model.objects().size())
      return "there is no object " + std::string(target) + " (the model has " +
             std::to_string(model.objects().size()) + ")";
    id = model.objects()[static_cast<size_t>(*position) - 1].id;
    return std::nullopt;
  }
  // Without '#' the word, unquoted, is a GUID, and the first object carrying it is taken.
  const model_object_t* object = model.find_guid(platform::from_utf8(unquote(target)));
  if (object == nullptr) return "there is no object with the GUID " + quote(target);
  id = object->id;
  return std::nullopt;
}

std::optional<std::string> scenario_runner::select(const std::string& argument) {
  std::vector<uint64_t> ids;
  // "select none" passes an empty list, clearing the selection; any target not found stops before
  // the viewer is asked, so the selection changes only when every target exists.
  if (argument != "none") {
    for (std::string_view target : words(argument)) {
      uint64_t id = 0;
      if (std::optional<std::string> problem = find_object(target, id)) return problem;
      ids.push_back(id);
    }
  }
  const action_result_t result = viewer_.select(ids);
  if (result.kind == action_result_t::failed) return result.message;
  return std::nullopt;
}

std::optional<std::string> scenario_runner::menu_click(const std::string& target) {
  const toolbar_t& toolbar = viewer_.host().toolbar();
  // menu click needs a context menu opened earlier by a bare "menu" command.
  if (!toolbar.context_menu_open()) return "no context menu is open";
  const std::vector<menu_entry_t> entries = toolbar.context_menu_tree();
  int32_t id = 0;
  // A number counts as an id only if it is an entry of the open menu; otherwise the text is a
  // caption.
  const bool by_id =
      parse_id(target, id) && std::any_of(entries.begin(), entries.end(),
                                          [&](const auto& e) { return e.button->id == id; });
  if (!by_id) {
    // By caption: the entries that can be clicked, wherever they are in the menu.
    const std::u16string caption = platform::from_utf8(unquote(target));
    std::vector<int32_t> found;
    // Holder entries match by id but never by caption, and the caption must match exactly one
    // clickable entry.
    for (const menu_entry_t& entry : entries)
      if (!entry.button->holder && entry.button->caption == caption)
        found.push_back(entry.button->id);
    if (found.empty())
      return "there is no entry " + quote(std::string_view(target)) + " in the context menu";
    if (found.size() > 1)
      return "more than one entry of the context menu is captioned " +
             quote(std::string_view(target));
    id = found.front();
  }
  const action_result_t result = viewer_.click_menu_entry(id);
  if (result.kind == action_result_t::refused) {
    out_ << "menu click " << id << ' ' << quote(toolbar.find(id)->caption)
         << " refused: " << result.message << '\n';
  }
  if (result.kind == action_result_t::failed) return result.message;
  return std::nullopt;
}

void scenario_runner::print_menu() {
  const toolbar_t& toolbar = viewer_.host().toolbar();
  if (!toolbar.context_menu_open()) {
    out_ << "menu: none\n";
    return;
  }
  const std::vector<menu_entry_t> entries = toolbar.context_menu_tree();
  out_ << (entries.empty() ? "menu: empty\n" : "menu:\n");
  for (const menu_entry_t& entry : entries)
    out_ << std::string(2 + 2 * static_cast<size_t>(entry.depth), ' ') << button_line(*entry.button)
         << '\n';
}

void scenario_runner::print_objects() {
  const model_t& model = viewer_.host().model();
  if (model.objects().empty()) {
    out_ << "objects: none\n";
    return;
  }
  out_ << "objects: " << model.objects().size() << '\n';
  // Each object is followed by its property sets and their properties.
  for (const model_object_t& object : model.objects()) print_object_to(out_, model, object, "  ");
}

std::optional<std::string> scenario_runner::print_object(const std::string& target) {
  uint64_t id = 0;
  if (std::optional<std::string> problem = find_object(target, id)) return problem;
  const model_t& model = viewer_.host().model();
  out_ << "object:\n";
  // find_object has just given the id of an existing object, so find does not return null here.
  print_object_to(out_, model, *model.find(id), "  ");
  return std::nullopt;
}

void scenario_runner::print_selection() {
  const model_t& model = viewer_.host().model();
  if (model.selection().empty()) {
    out_ << "selection: none\n";
    return;
  }
  out_ << "selection: " << model.selection().size() << '\n';
  // The model keeps only known ids in the selection, so each find here succeeds.
  for (uint64_t id : model.selection()) out_ << "  " << object_line(model, *model.find(id)) << '\n';
}

void scenario_runner::print_model() {
  const model_t& model = viewer_.host().model();
  // Only the model's file name is shown, not its folder.
  out_ << "model: " << (model.path().empty() ? "none" : file_name_of(model.path())) << ", "
       << model.objects().size() << " objects, " << model.selection().size() << " selected, "
       << model.redraws() << " redraws\n";
}

std::optional<std::string> scenario_runner::print_archive(const scenario_t& scenario,
                                                          const std::string& path) {
  std::vector<zip_entry_t> entries;
  // The archive is listed through the host's zip object after the path is resolved against the
  // scenario folder.
  if (!viewer_.host().zip().list(resolve(scenario, path), entries))
    return "cannot read the archive " + path;
  out_ << "archive " << unquote(path) << ": " << entries.size() << " entries\n";
  for (const zip_entry_t& entry : entries) out_ << "  " << entry.name << ' ' << entry.size << '\n';
  return std::nullopt;
}

std::optional<std::string> scenario_runner::print_file(const scenario_t& scenario,
                                                       const std::string& path) {
  const std::string full = resolve(scenario, path);
  std::error_code error;
  if (!std::filesystem::is_regular_file(full, error)) return "there is no file " + path;
  const uintmax_t size = std::filesystem::file_size(full, error);
  // A size error and a size above kMaxPrintedFile give the same message.
  if (error || size > kMaxPrintedFile) return "the file " + path + " is too large to print";
  std::ifstream in(full, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // Reaching the end of the file is not a read failure; only a failed stream that is not at eof
  // is.
  if (!in && !in.eof()) return "cannot read the file " + path;
  const std::string content = bytes.str();
  out_ << "file " << unquote(path) << ": " << content.size() << " bytes\n" << content;
  // A newline is added after a file that lacks a final one, so the next output starts on its own
  // line.
  if (!content.empty() && content.back() != '\n') out_ << '\n';
  return std::nullopt;
}

std::optional<std::string> scenario_runner::print_folder(const scenario_t& scenario,
                                                         const std::string& path) {
  const std::string full = resolve(scenario, path);
  std::error_code error;
  std::vector<std::pair<std::string, std::string>> names;  // name, size or "folder"
  // The walk stops at the first error; folders get a trailing '/' and no size.
  for (std::filesystem::directory_iterator it(full, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code entry_error;
    const std::string name = it->path().filename().string();
    if (it->is_directory(entry_error))
      names.emplace_back(name + "/", "");
    else
      names.emplace_back(name, std::to_string(it->file_size(entry_error)));
  }
  // A folder that cannot be opened or read fails as a whole and prints nothing.
  if (error) return "cannot list the folder " + path;
  // Names are sorted so the output does not depend on the order the directory gives.
  std::sort(names.begin(), names.end());
  out_ << "folder " << unquote(path) << (names.empty() ? ": empty\n" : ":\n");
  for (const auto& [name, size] : names)
    out_ << "  " << name << (size.empty() ? "" : " " + size) << '\n';
  return std::nullopt;
}

void scenario_runner::print_toolbar() {
  const toolbar_t& toolbar = viewer_.host().toolbar();
  if (toolbar.groups().empty()) {
    out_ << "toolbar: empty\n";
    return;
  }
  out_ << "toolbar:\n";
  for (const toolbar_group_t& group : toolbar.groups()) {
    out_ << "  group " << group.id << ' ' << quote(group.caption) << '\n';
    for (const button_t* button : toolbar.buttons_of(group.id))
      out_ << "    " << button_line(*button) << '\n';
  }
}

void scenario_runner::print_trace() {
  out_ << "trace:\n";
  for (const std::string& line : viewer_.host().trace().take_new()) out_ << "  " << line << '\n';
}

void scenario_runner::print_boxes() {
  const std::vector<box_record_t>& boxes = viewer_.host().boxes();
  // boxes_printed_ holds how many boxes were already printed, so each "print boxes" shows only new
  // ones, or none when nothing came since the last.
  out_ << (boxes.size() == boxes_printed_ ? "boxes: none\n" : "boxes:\n");
  for (; boxes_printed_ < boxes.size(); ++boxes_printed_)
    out_ << "  " << box_line(boxes[boxes_printed_]) << '\n';
}

void scenario_runner::print_dialogs() {
  const std::vector<dialog_record_t>& dialogs = viewer_.host().dialogs();
  // dialogs_printed_ works like boxes_printed_: only dialogs recorded since the last "print
  // dialogs" are shown.
  out_ << (dialogs.size() == dialogs_printed_ ? "dialogs: none\n" : "dialogs:\n");
  for (; dialogs_printed_ < dialogs.size(); ++dialogs_printed_)
    out_ << "  " << dialog_line(dialogs[dialogs_printed_]) << '\n';
}

void scenario_runner::print_windows() {
  const winsys::HWND main = viewer_.main_window();
  // Names an owner as none, the main window, a destroyed window, or its class and quoted name.
  auto describe = [&](winsys::HWND window) -> std::string {
    if (window == nullptr) return "none";
    if (window == main) return "main window";
    if (!winsys::IsWindow(window)) return "a destroyed window";
    return platform::to_utf8(winsys::GetClassNameW(window)) + " " +
           quote(winsys::GetWindowName(window));
  };
  out_ << "windows:\n";
  for (winsys::HWND window : winsys::TopLevelWindows()) {
    out_ << "  " << (window == main ? "main window " : "")
         << platform::to_utf8(winsys::GetClassNameW(window)) << ' '
         << quote(winsys::GetWindowName(window)) << " caption "
         << quote(winsys::GetWindowTextW(window)) << ", owner "
         << describe(winsys::GetWindowOwner(window)) << ", "
         << (winsys::IsWindowVisible(window) ? "visible" : "hidden") << '\n';
    // Its controls, as the window system lists them, below it.
    const std::string path = platform::to_utf8(winsys::GetWindowPath(window));
    // The controls are read with the same length-then-fill calls as the notes, and each of their
    // lines is indented below its window.
    const size_t length = kq_ws_list(path.c_str(), nullptr, 0);
    std::string controls(length, '\0');
    kq_ws_list(path.c_str(), controls.data(), length + 1);
    std::istringstream lines(controls);
    for (std::string line; std::getline(lines, line);) out_ << "    " << line << '\n';
  }
}

}  // namespace standin
