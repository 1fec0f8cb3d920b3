#include "scenario.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "rtl/ustring.h"
#include "viewer.h"
#include "zip_container.h"

namespace standin {
namespace {

constexpr std::string_view kPrintTopics[] = {"toolbar", "trace", "boxes", "dialogs", "windows"};

std::string_view trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// A text given in double quotes loses them, so a caption may be written either way.
std::string unquote(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
    text = text.substr(1, text.size() - 2);
  return std::string(text);
}

bool parse_id(std::string_view text, int32_t& id) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, id);
  return !text.empty() && ec == std::errc() && ptr == end;
}

// Splits "open <path>" into its first word and the rest.
std::pair<std::string_view, std::string_view> first_word(std::string_view text) {
  const size_t blank = text.find_first_of(" \t");
  if (blank == std::string_view::npos) return {text, {}};
  return {text.substr(0, blank), trim(text.substr(blank))};
}

// The reason a command is malformed, or nothing.
std::optional<std::string> check(const command_t& command) {
  const std::string& verb = command.verb;
  const std::string& arg = command.argument;
  if (verb == "click") {
    if (arg.empty()) return "click needs a button caption or id";
  } else if (verb == "answer") {
    const auto [word, rest] = first_word(arg);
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
    if (std::find(std::begin(kPrintTopics), std::end(kPrintTopics), arg) == std::end(kPrintTopics))
      return "print needs toolbar, trace, boxes, dialogs or windows";
  } else if (verb != "echo") {
    return "unknown command \"" + verb + "\"";
  }
  return std::nullopt;
}

std::string file_name_of(const std::u16string& path) {
  const size_t slash = path.rfind(u'/');
  return platform::to_utf8(slash == std::u16string::npos ? path : path.substr(slash + 1));
}

std::string image_text(const std::u16string& path) {
  if (path.empty()) return "-";
  std::error_code error;
  const bool exists = std::filesystem::is_regular_file(platform::to_utf8(path), error);
  return file_name_of(path) + (exists ? "" : " (missing)");
}

std::string box_line(const box_record_t& box) {
  return std::string(box.system ? "system box " : "box ") + quote(box.title) + " " +
         quote(box.text) + " flags " + std::to_string(box.flags) + " -> " +
         box_answer_name(box.answer);
}

std::string dialog_line(const dialog_record_t& dialog) {
  std::string line = std::string(dialog.save ? "save dialog " : "open dialog ") +
                     quote(dialog.filter) + " in " + quote(dialog.folder);
  if (dialog.save) line += " name " + quote(dialog.file_name);
  return line + " -> " + (dialog.answer ? quote(*dialog.answer) : "cancelled");
}

}  // namespace

std::optional<int32_t> parse_box_answer(std::string_view text) {
  static constexpr std::pair<std::string_view, int32_t> kNames[] = {
      {"ok", 1}, {"cancel", 2}, {"abort", 3}, {"retry", 4}, {"ignore", 5}, {"yes", 6}, {"no", 7}};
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
  if (!std::filesystem::is_regular_file(path, fs_error) || !in) {
    error = "cannot read the scenario " + path;
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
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
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++line_number;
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
    if (std::optional<std::string> problem = run_command(scenario, command)) {
      out_ << std::flush;
      err_ << scenario.name() << ":" << command.line << ": " << *problem << '\n';
      return false;
    }
  }
  return true;
}

std::optional<std::string> scenario_runner::run_command(const scenario_t& scenario,
                                                        const command_t& command) {
  const std::string& verb = command.verb;
  const std::string& arg = command.argument;
  std::optional<std::string> problem;
  auto result = [](const action_result_t& r) -> std::optional<std::string> {
    if (r.kind == action_result_t::failed) return r.message;
    return std::nullopt;
  };
  if (verb == "click") {
    problem = click(arg);
  } else if (verb == "answer") {
    problem = answer(scenario, arg);
  } else if (verb == "fail") {
    viewer_.host().zip().fail_next(arg);
  } else if (verb == "close") {
    problem = result(viewer_.close());
  } else if (verb == "unload") {
    problem = result(viewer_.unload());
  } else if (verb == "print") {
    if (arg == "toolbar") print_toolbar();
    if (arg == "trace") print_trace();
    if (arg == "boxes") print_boxes();
    if (arg == "dialogs") print_dialogs();
    if (arg == "windows") print_windows();
  } else if (verb == "echo") {
    out_ << arg << '\n';
  }
  return problem;
}

std::optional<std::string> scenario_runner::click(const std::string& target) {
  const toolbar_t& toolbar = viewer_.host().toolbar();
  int32_t id = 0;
  if (!parse_id(target, id) || toolbar.find(id) == nullptr) {
    // By caption: the buttons on the toolbar's groups.
    const std::u16string caption = platform::from_utf8(unquote(target));
    std::vector<int32_t> found;
    for (const toolbar_group_t& group : toolbar.groups())
      for (const button_t* button : toolbar.buttons_of(group.id))
        if (button->caption == caption) found.push_back(button->id);
    if (found.empty()) return "there is no toolbar button " + quote(std::string_view(target));
    if (found.size() > 1)
      return "more than one toolbar button is captioned " + quote(std::string_view(target));
    id = found.front();
  }
  const action_result_t result = viewer_.click(id);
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
    if (rest != "cancel") {
      std::filesystem::path chosen(unquote(rest));
      if (chosen.is_relative()) chosen = std::filesystem::path(scenario.folder()) / chosen;
      path = platform::from_utf8(chosen.lexically_normal().string());
    }
    if (word == "open")
      viewer_.host().queue_open_answer(std::move(path));
    else
      viewer_.host().queue_save_answer(std::move(path));
    return std::nullopt;
  }
  viewer_.host().queue_box_answer(*parse_box_answer(argument));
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
    for (const button_t* button : toolbar.buttons_of(group.id)) {
      out_ << "    " << (button->holder ? "menu " : "button ") << button->id << ' '
           << quote(button->caption) << ' ' << (button->enabled ? "enabled" : "disabled")
           << ", hint " << quote(button->hint) << ", images " << image_text(button->image) << ' '
           << image_text(button->small_image) << '\n';
    }
  }
}

void scenario_runner::print_trace() {
  out_ << "trace:\n";
  for (const std::string& line : viewer_.host().trace().take_new()) out_ << "  " << line << '\n';
}

void scenario_runner::print_boxes() {
  const std::vector<box_record_t>& boxes = viewer_.host().boxes();
  out_ << (boxes.size() == boxes_printed_ ? "boxes: none\n" : "boxes:\n");
  for (; boxes_printed_ < boxes.size(); ++boxes_printed_)
    out_ << "  " << box_line(boxes[boxes_printed_]) << '\n';
}

void scenario_runner::print_dialogs() {
  const std::vector<dialog_record_t>& dialogs = viewer_.host().dialogs();
  out_ << (dialogs.size() == dialogs_printed_ ? "dialogs: none\n" : "dialogs:\n");
  for (; dialogs_printed_ < dialogs.size(); ++dialogs_printed_)
    out_ << "  " << dialog_line(dialogs[dialogs_printed_]) << '\n';
}

void scenario_runner::print_windows() {
  const winsys::HWND main = viewer_.main_window();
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
  }
}

}  // namespace standin
