/*
 * Walks the arguments left to right, accepting each option as "--name value" or "--name=value",
 * and fills options_t. The first problem stops the walk with its message, and fields set by
 * earlier options stay set. Values are checked where they are read: versions by parse_version,
 * dates by is_date, seeds by from_chars. A repeated option overwrites its earlier value.
 */
#include "options.h"

#include <charconv>
#include <string_view>

namespace standin {
namespace {

// from_chars must consume the whole text: "5x" or " 5" fail, an out-of-range value gives an error
// code, a leading '-' is accepted and a '+' is not.
bool parse_int(std::string_view text, int32_t& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

// Empty text does not count as digits, so an empty part of a date fails.
bool all_digits(std::string_view text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return !text.empty();
}

}  // namespace

bool parse_version(const std::string& text, api_version_t& version) {
  // The split is at the first dot, so "5.4.7" leaves "4.7" for the minor number, which parse_int
  // refuses; "5.47" gives major 5 and minor 47.
  const size_t dot = text.find('.');
  if (dot == std::string::npos) return false;
  // Parsed into a local so that a failure leaves the caller's version untouched.
  api_version_t parsed{};
  if (!parse_int(std::string_view(text).substr(0, dot), parsed.major) ||
      !parse_int(std::string_view(text).substr(dot + 1), parsed.minor))
    return false;
  version = parsed;
  return true;
}

bool is_date(const std::string& text) {
  // Length and dot positions are checked first, so the digit checks and stoi below always see
  // exactly four or two digits and cannot throw.
  if (text.size() != 10 || text[4] != '.' || text[7] != '.') return false;
  const std::string_view all(text);
  if (!all_digits(all.substr(0, 4)) || !all_digits(all.substr(5, 2)) ||
      !all_digits(all.substr(8, 2)))
    return false;
  const int year = std::stoi(text.substr(0, 4));
  const int month = std::stoi(text.substr(5, 2));
  const int day = std::stoi(text.substr(8, 2));
  // Month 0 and 13 are refused here before kDays is indexed with month - 1.
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian leap rule: 2024.02.29 passes, 1900.02.29 fails (divisible by 100 but not 400),
  // 2000.02.29 passes.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

bool parse_options(int argc, const char* const* argv, options_t& options, std::string& error) {
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
    std::optional<std::string> inline_value;
    // Only arguments starting with "--" are split at '=', so "-h=x" stays whole and is reported
    // unknown; "--model=a=b" splits at the first '=' and gives the value "a=b".
    if (const size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
      inline_value = arg.substr(eq + 1);
      arg.resize(eq);
    }
    // Any inline value is refused, even the empty one of "--trace=", since inline_value is then an
    // empty string rather than none.
    auto flag = [&](bool& target) {
      if (inline_value) {
        error = arg + " takes no value";
        return false;
      }
      target = true;
      return true;
    };
    // Takes the inline part, or else the next argument, consuming it by advancing i; an empty
    // value is an error either way, so "--model=" and an empty next argument fail alike.
    auto value = [&](std::string& target) {
      if (inline_value) {
        target = *inline_value;
      } else if (i + 1 < argc) {
        target = argv[++i];
      } else {
        error = arg + " needs a value";
        return false;
      }
      if (target.empty()) {
        error = arg + " needs a value";
        return false;
      }
      return true;
    };

    // Values that need checking land here first, so a bad --host-version, --today or --seed leaves
    // its option as it was.
    std::string text;
    if (arg == "--help" || arg == "-h") {
      if (!flag(options.help)) return false;
    } else if (arg == "--trace") {
      if (!flag(options.trace)) return false;
    } else if (arg == "--plugins") {
      if (!value(options.plugins)) return false;
    } else if (arg == "--scenario") {
      if (!value(options.scenario)) return false;
    } else if (arg == "--model") {
      if (!value(options.model)) return false;
    } else if (arg == "--language") {
      if (!value(options.language)) return false;
    } else if (arg == "--host-version") {
      if (!value(text)) return false;
      if (!parse_version(text, options.host_version)) {
        error = "--host-version needs MAJOR.MINOR, not \"" + text + "\"";
        return false;
      }
    } else if (arg == "--today") {
      if (!value(text)) return false;
      if (!is_date(text)) {
        error = "--today needs a date yyyy.MM.dd, not \"" + text + "\"";
        return false;
      }
      options.today = text;
    } else if (arg == "--seed") {
      if (!value(text)) return false;
      unsigned seed = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seed);
      // Parsing into unsigned refuses a minus sign and any value beyond the type's range.
      if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        error = "--seed needs a number from 0 to 4294967295, not \"" + text + "\"";
        return false;
      }
      options.seed = seed;
    } else if (arg == "--registry") {
      if (!value(text)) return false;
      // Stored as written; main makes it absolute before setting KQ_REGISTRY.
      options.registry = text;
    } else {
      error = "unknown argument \"" + arg + "\"";
      return false;
    }
  }
  return true;
}

// A raw string keeps the help text's layout exactly as main prints it, for --help and after a
// command-line error.
const char* usage() {
  return R"(usage: quillex-standin [options]

The stand-in Quillex viewer: loads the plug-in ketvar.so, runs the handshake and its start-up,
plays a scenario, then closes the main window and unloads the plug-in.

  --plugins DIR          folder of ketvar.so (default: ../plugins_x64 beside the executable)
  --scenario FILE        the scenario to play (default: none)
  --model FILE           an IFC model to open before the scenario runs (default: none)
  --host-version M.N     API version the viewer offers in the handshake (default: 5.47)
  --language CODE        what get_language answers (default: en)
  --today yyyy.MM.dd     "today" for the plug-in (sets KQ_TODAY)
  --registry FILE        the registry file (sets KQ_REGISTRY; default when KQ_REGISTRY is
                         unset: DIR/../registry.txt)
  --seed N               seeds the C library's random numbers, which give new statuses their
                         colours (default: unseeded)
  --trace                write every host call to stderr as it happens
  --help                 this text

Exit code: 0 when the scenario ran to its end (also when the plug-in ended the process in the
handshake), 1 when the model or a scenario command failed or the plug-in could not be loaded, 2
for a bad command line or scenario file.
)";
}

}  // namespace standin
