// The trace of a viewer run: every host function the plug-in calls, with its arguments and
// result, one line each ("get_text(\"trelvane.name\") -> \"Pelmora\""), and, marked with "> ",
// every step of the viewer's own that calls into the plug-in ("> on_plugin_load(...)").
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

class trace_t {
 public:
  // Every line recorded from now on is also written to the stream (null: none).
  void set_live(std::ostream* out) { live_ = out; }

  // A host call, as "name(arguments) -> result".
  void call(std::string line);
  // A step of the viewer that enters the plug-in.
  void mark(std::string_view line);

  const std::vector<std::string>& lines() const { return lines_; }
  // The lines recorded since the previous call.
  std::vector<std::string> take_new();

 private:
  std::vector<std::string> lines_;
  size_t taken_ = 0;
  std::ostream* live_ = nullptr;
};

// Argument texts: a quoted, escaped text ("a \"b\"\n"), or null.
std::string quote(const char16_t* text);
std::string quote(std::u16string_view text);
std::string quote(std::string_view utf8);
std::string quote(const char* text);
std::string yes_no(bool value);  // "true" or "false"
// The answer of a message box by its Windows name ("OK", "Yes", ...), or its number.
std::string box_answer_name(int32_t answer);

}  // namespace standin
