/*
 * Records trace lines in memory and, while a live stream is set, also writes each one out at once.
 * take_new hands out the lines recorded after the last taken position. The quote overloads turn
 * every text form into one double-quoted, escaped UTF-8 form, with a null pointer written as a
 * bare null.
 */
#include "trace.h"

#include <cstdio>
#include <ostream>

#include "rtl/ustring.h"

namespace standin {

void trace_t::call(std::string line) {
  // Flushing after each line keeps the live output current while the plug-in runs.
  if (live_ != nullptr) *live_ << line << '\n' << std::flush;
  lines_.push_back(std::move(line));
}

void trace_t::mark(std::string_view line) {
  call("> " + std::string(line));
}

std::vector<std::string> trace_t::take_new() {
  // taken_ never passes lines_.size() because lines are only appended; with nothing new the result
  // is empty.
  std::vector<std::string> out(lines_.begin() + static_cast<std::ptrdiff_t>(taken_), lines_.end());
  taken_ = lines_.size();
  return out;
}

std::string quote(std::string_view utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // Other control bytes become hex escapes, e.g. byte 1 gives \x01. Bytes of 128 and above
        // fail this test and are copied unchanged, so UTF-8 sequences pass through unescaped.
        if (static_cast<unsigned char>(c) < 0x20) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned>(c));
          out += hex;
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
  return out;
}

std::string quote(std::u16string_view text) {
  return quote(platform::to_utf8(text));
}

std::string quote(const char16_t* text) {
  return text == nullptr ? "null" : quote(std::u16string_view(text));
}

std::string quote(const char* text) {
  return text == nullptr ? "null" : quote(std::string_view(text));
}

std::string yes_no(bool value) {
  return value ? "true" : "false";
}

// Numbers 1 to 7 are the Windows dialog results IDOK to IDNO; any other answer, e.g. 0 or -1, is
// written as its decimal number.
std::string box_answer_name(int32_t answer) {
  switch (answer) {
    case 1:
      return "OK";
    case 2:
      return "Cancel";
    case 3:
      return "Abort";
    case 4:
      return "Retry";
    case 5:
      return "Ignore";
    case 6:
      return "Yes";
    case 7:
      return "No";
    default:
      return std::to_string(answer);
  }
}

}  // namespace standin
