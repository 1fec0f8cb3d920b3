/*
 * Thin wrappers over the UTF-8 codec, plus small text helpers. int_to_text widens each ASCII
 * character of std::to_string to one UTF-16 unit, and text_to_int_or parses by hand into a 64-bit
 * accumulator.
 */
#include "rtl/ustring.h"

#include "codec/utf8.h"

namespace platform {

std::string to_utf8(ustring_view text) {
  return codec::to_utf8(text);
}

ustring from_utf8(std::string_view text) {
  return codec::from_utf8(text);
}

ustring int_to_text(int64_t value) {
  const std::string digits = std::to_string(value);
  return ustring(digits.begin(), digits.end());
}

size_t text_length(const char16_t* text) {
  if (text == nullptr) return 0;
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

ustring text_or_empty(const char16_t* text) {
  return text == nullptr ? ustring() : ustring(text, text_length(text));
}

int32_t text_to_int_or(ustring_view text, int32_t fallback) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  // An empty text or a lone sign gives the fallback.
  if (i == text.size()) return fallback;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return fallback;
    value = value * 10 + (text[i] - u'0');
    // Stopping once the value passes INT32_MAX + 1 keeps the accumulator from overflowing on long
    // runs of digits; the bound still lets "-2147483648" through.
    if (value > int64_t{INT32_MAX} + 1) return fallback;
  }
  if (negative) value = -value;
  return value >= INT32_MIN && value <= INT32_MAX ? static_cast<int32_t>(value) : fallback;
}

}  // namespace platform
