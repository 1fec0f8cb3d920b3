/*
 * Implements the helpers declared in helpers.h over UTF-16 text. Numeric text comes from
 * std::to_chars and platform::int_to_text, so no locale is involved. The file functions read and
 * write through platform::read_whole_file and write_whole_file, converting to and from UTF-8.
 */
#include "kq_core/helpers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "rtl/files.h"

using platform::int_to_text;
using platform::to_utf8;

namespace {

// Property value types of the host (see host_abi.h).
constexpr int32_t kValueText = 0;
constexpr int32_t kValueInteger = 2;
constexpr int32_t kValueBoolean = 3;

// At most this many UTF-16 code units of a key-value line are read as one line, its line feed
// included (a buffer of 2048 with room for the terminator).
constexpr size_t kLinePiece = 2047;
// Caps how many pairs write_key_value_file writes.
constexpr size_t kMaxKeyValuePairs = 20;

ustring ascii_text(std::string_view s) {
  return ustring(s.begin(), s.end());
}

int32_t integer_value(double number) {
  if (!std::isfinite(number)) return 0;
  // fmod is exact, so this is the low 32 bits of the truncated value at any magnitude.
  const double low = std::fmod(std::trunc(number), 4294967296.0);
  // Two traces: 4294967297.9 truncates to 4294967297 and reduces to 1, while -1.5 truncates to -1,
  // stays -1 under fmod, and becomes 0xFFFFFFFF, read back as -1.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(low)));
}

ustring real_text(double number) {
  if (std::isnan(number)) return u"NAN";
  if (std::isinf(number)) return number < 0 ? u"-INF" : u"INF";
  // Zero is handled on its own so that -0.0 gives "0" and not "-0".
  if (number == 0) return u"0";
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::general, 15);
  std::string text(buffer, result.ptr);
  // to_chars writes the exponent as "e+20" or "e-05"; this form is "E20" and "E-5".
  const size_t e = text.find('e');
  if (e != std::string::npos) {
    const bool negative = text[e + 1] == '-';
    size_t digits = e + 2;
    while (digits + 1 < text.size() && text[digits] == '0') ++digits;
    text = text.substr(0, e) + (negative ? "E-" : "E") + text.substr(digits);
  }
  return ascii_text(text);
}

void lower_ascii(ustring& text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
}

}  // namespace

uint32_t progress_percent(uint64_t index, uint64_t count) {
  if (count == 0) return 0;
  const double quotient =
      static_cast<double>(index * 100) / static_cast<double>(count);  // wraps as unsigned
  // Only an index beyond the count can leave the signed 32-bit range.
  if (!(quotient < 2147483648.0)) return 0;
  // For example, index 99 of count 100 gives 9900 / 100, which is 99.
  return static_cast<uint32_t>(static_cast<int32_t>(quotient));
}

ustring pad_number(int32_t number) {
  int zeros = 0;
  int64_t limit = 9;
  // The limit grows through 9, 99, ... 99999999 while z falls from 8 to 1. For example, 42 first
  // fits at limit 99 with z 7 and becomes "000000042". A negative number fits at once with z 8,
  // and 123456789 fits nowhere and gets no zeros.
  for (int z = 8; z >= 1; --z, limit = limit * 10 + 9) {
    if (number <= limit) {
      zeros = z;
      break;
    }
  }
  return ustring(static_cast<size_t>(zeros), u'0') + int_to_text(number);
}

ustring property_value_text(int32_t value_type, const char16_t* text, double number) {
  switch (value_type) {
    case kValueBoolean:
      return number == 0 ? u"false" : u"true";
    case kValueInteger:
      return int_to_text(integer_value(number));
    case kValueText:
      return platform::text_or_empty(text);
    default:
      return real_text(number);
  }
}

char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

void split_path(ustring_view path, ustring& folder, ustring& name, ustring& extension,
                char16_t delim) {
  const size_t sep = path.rfind(delim);
  const size_t dot = path.rfind(u'.');
  const size_t start = sep == ustring_view::npos ? 0 : sep + 1;
  // A dot only counts for the name when it follows the last delimiter. For "C:\a.b\file", name is
  // "file" but extension is "b\file".
  const bool dot_in_name = dot != ustring_view::npos && dot >= start;
  // Built before any output is assigned, since an output may be the path itself.
  ustring new_folder(path.substr(0, start));
  ustring new_name(dot_in_name ? path.substr(start, dot - start) : path.substr(start));
  ustring new_extension(dot == ustring_view::npos ? path : path.substr(dot + 1));
  lower_ascii(new_extension);
  folder = std::move(new_folder);
  name = std::move(new_name);
  extension = std::move(new_extension);
}

ustring trim(ustring_view text, ustring_view set) {
  const size_t first = text.find_first_not_of(set);
  // A text made only of characters in the set, or an empty text, gives the empty text.
  if (first == ustring_view::npos) return ustring();
  const size_t last = text.find_last_not_of(set);
  return ustring(text.substr(first, last - first + 1));
}

ustring sql_quote(ustring_view text) {
  return sql_quote_untrimmed(trim(text, kWhitespace));
}

ustring sql_quote_untrimmed(ustring_view text) {
  ustring quoted;
  quoted.reserve(text.size());
  for (const char16_t c : text) {
    quoted.push_back(c);
    if (c == u'\'') quoted.push_back(c);
  }
  return quoted;
}

void split_key_value(ustring_view line, ustring& key, ustring& value) {
  // The last '|' is the split point, so a key may itself contain '|'.
  const size_t bar = line.rfind(u'|');
  if (bar == ustring_view::npos) {
    ustring whole = trim(line, kWhitespace);
    key = whole;
    value = std::move(whole);
    return;
  }
  ustring new_key = trim(line.substr(0, bar), kWhitespace);
  ustring new_value = trim(line.substr(bar + 1), kWhitespace);
  key = std::move(new_key);
  value = std::move(new_value);
}

void read_key_value_file(ustring_view path, key_value_list& pairs) {
  std::string bytes;
  if (!platform::read_whole_file(path, bytes)) return;
  const ustring text = platform::from_utf8(bytes);
  ustring_view rest(text);
  while (!rest.empty()) {
    size_t length = rest.find(u'\n');
    // Each line keeps its line feed, and trim in split_key_value then removes it together with any
    // '\r'.
    length = length == ustring_view::npos ? rest.size() : length + 1;
    if (length > kLinePiece) length = kLinePiece;
    ustring key;
    ustring value;
    split_key_value(rest.substr(0, length), key, value);
    // Blank lines, and lines whose part before the '|' is blank, give an empty key and are
    // dropped.
    if (!key.empty()) pairs.emplace_back(std::move(key), std::move(value));
    rest.remove_prefix(length);
  }
}

void write_key_value_file(ustring_view path, const key_value_list& pairs) {
  std::string text;
  size_t written = 0;
  // Iteration runs from the back. With 25 pairs, the lines are pairs 25 down to 6, so the newest
  // pair comes first.
  for (auto it = pairs.rbegin(); it != pairs.rend() && written < kMaxKeyValuePairs;
       ++it, ++written) {
    text += to_utf8(it->first);
    text += " | ";
    text += to_utf8(it->second);
    text += '\n';
  }
  platform::write_whole_file(path, text);
}

int32_t write_removed_report(ustring_view path, const std::vector<element_t>& elements) {
  std::string text;
  for (const element_t& element : elements) {
    text += to_utf8(element.guid);
    text += " ; ";
    text += to_utf8(element.type);
    text += " ; ";
    text += to_utf8(element.name);
    text += '\n';
  }
  return platform::write_whole_file(path, text) ? 0 : -1;
}

int32_t contrast_color(int32_t color) {
  const auto value = static_cast<uint32_t>(color);
  const auto grey = [](uint32_t channel) {
    // A channel is grey when |2c - 255| <= 20, that is 118 to 137. For example, 117 gives -21 and
    // 138 gives 21.
    return std::abs(2 * static_cast<int>(channel & 0xFF) - 255) <= 20;
  };
  // For example, 0x808080 has every channel at 128 and gets white, while 0x0000FF is not grey and
  // gets its inverse, 0xFFFF00.
  if (grey(value) && grey(value >> 8) && grey(value >> 16)) return 0xFFFFFF;
  return static_cast<int32_t>(~value & 0xFFFFFF);
}
