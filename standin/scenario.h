// Scenarios: small line-based scripts of what a user does in the viewer, and what to print.
//
// One command per line: a verb, then its argument (the rest of the line). Blank lines and lines
// starting with '#' are ignored. The whole file is checked before anything runs. The commands:
//
//   load <path>                open a model file (the plug-in's on_model_load_v2 runs)
//   select <guid|#N> ...|none  the user's selection (the plug-in hears of a change)
//   menu                       open the context menu (the plug-in adds its entries)
//   menu click <caption or id> click an entry of the open context menu
//   click <caption or id>      click a toolbar button (refused while it is disabled)
//   answer <ok|yes|no|cancel|abort|retry|ignore|N>   answer the next message box
//   answer open <path>|cancel  answer the next open-file dialog
//   answer save <path>|cancel  answer the next save dialog
//   fail <zq_zip function>     the next call of that ZIP function fails
//   close                      close the main window
//   unload                     close when still open, then unload the plug-in
//   print toolbar|trace|boxes|dialogs|windows|menu|objects|selection|model
//   print object <guid|#N>
//   print archive|file|folder <path>
//   print control <path>       a control's state, as the window system tells it
//   window <input>             input to a window by path (see window_input.h)
//   modal <input>              input queued for the next modal window or dialog
//   picture <window> <file>    a PNG picture of a top-level window
//   echo <text>
//
// A relative path (model, dialog answer, printed file) is taken from the scenario file's folder.
// Objects are named by GUID (the first object with it) or by position from 1 ("#1").
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

class viewer_t;

struct command_t {
  int line = 0;
  std::string verb;
  std::string argument;
};

class scenario_t {
 public:
  // Reads and checks a scenario file. False with "FILE:LINE: reason" for the first bad line, or
  // the reason the file cannot be read.
  bool load(const std::string& path, std::string& error);
  // Checks a scenario's text; `name` is used in messages, `folder` for relative paths.
  bool parse(std::string_view text, std::string name, std::string folder, std::string& error);

  const std::string& name() const { return name_; }
  const std::string& folder() const { return folder_; }
  const std::vector<command_t>& commands() const { return commands_; }

 private:
  std::string name_;
  std::string folder_;
  std::vector<command_t> commands_;
};

// The message-box answer a scenario names: ok 1, cancel 2, abort 3, retry 4, ignore 5, yes 6,
// no 7, or a decimal number.
std::optional<int32_t> parse_box_answer(std::string_view text);

class scenario_runner {
 public:
  scenario_runner(viewer_t& viewer, std::ostream& out, std::ostream& err)
      : viewer_(viewer), out_(out), err_(err) {}

  // Runs the commands in order and stops at the first one that fails, reported on `err` as
  // "FILE:LINE: reason". True when every command ran.
  bool run(const scenario_t& scenario);
  // Prints the window system's notes since the previous call, as "winsys: <note>" lines.
  void print_notes();

 private:
  // Each returns the reason of a failure, or nothing.
  std::optional<std::string> run_command(const scenario_t& scenario, const command_t& command);
  std::optional<std::string> click(const std::string& target);
  std::optional<std::string> answer(const scenario_t& scenario, const std::string& argument);
  std::optional<std::string> select(const std::string& argument);
  std::optional<std::string> menu_click(const std::string& target);
  std::optional<std::string> find_object(std::string_view target, uint64_t& id);
  static std::string resolve(const scenario_t& scenario, const std::string& path);
  // Waits until the file exists (at most 60 s); the error when it never came.
  static std::optional<std::string> wait_for_file(const std::string& path);
  void print_menu();
  void print_objects();
  std::optional<std::string> print_object(const std::string& target);
  void print_selection();
  void print_model();
  std::optional<std::string> print_archive(const scenario_t& scenario, const std::string& path);
  std::optional<std::string> print_file(const scenario_t& scenario, const std::string& path);
  std::optional<std::string> print_folder(const scenario_t& scenario, const std::string& path);
  void print_toolbar();
  void print_trace();
  void print_boxes();
  void print_dialogs();
  void print_windows();
  std::optional<std::string> print_control(const std::string& path);
  std::optional<std::string> window_input(const scenario_t& scenario, const std::string& argument,
                                          bool modal);
  std::optional<std::string> picture(const scenario_t& scenario, const std::string& argument);
  // Queues the batch of `modal` lines being recorded, if any.
  void end_modal_batch();

  viewer_t& viewer_;
  std::ostream& out_;
  std::ostream& err_;
  size_t boxes_printed_ = 0;
  size_t dialogs_printed_ = 0;
  bool recording_modal_ = false;
};

}  // namespace standin
