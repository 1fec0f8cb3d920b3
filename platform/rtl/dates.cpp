/*
 * Builds and reads dates. format_date walks the pattern one run of equal characters at a time:
 * runs of y, M and d become zero-padded numbers, and every other run is copied as it is.
 * parse_date reads four year digits, the separator, one or two month digits, the separator and one
 * or two day digits, then checks the whole date with valid_date. date_from_number splits year *
 * 10000 + month * 100 + day back into its parts under the same check.
 */
#include "rtl/dates.h"

namespace platform {
namespace {

bool leap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int days_in(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The table starts with January at index 0, so month m reads days[m - 1]; valid_date checks that
  // the month is 1..12 before it calls this.
  return m == 2 && leap(y) ? 29 : days[m - 1];
}

void put(ustring& out, int value, int digits) {
  ustring s = int_to_text(value);
  while (static_cast<int>(s.size()) < digits) s.insert(s.begin(), u'0');
  out += s;
}

// Reads between min and max digits at pos; -1 when there are fewer than min.
int digits(ustring_view text, size_t& pos, int min, int max) {
  int value = 0, n = 0;
  while (pos < text.size() && n < max && text[pos] >= u'0' && text[pos] <= u'9') {
    value = value * 10 + (text[pos] - u'0');
    ++pos;
    ++n;
  }
  // Reading stops at max digits even when more digits follow: for the month "123" it stops after
  // "12", and the '3' that follows is not the separator, so the parse fails.
  return n < min ? -1 : value;
}

}  // namespace

bool valid_date(const date_t& d) {
  return d.year >= 1 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
         d.day <= days_in(d.year, d.month);
}

ustring format_date(const date_t& date, ustring_view pattern) {
  ustring out;
  for (size_t i = 0; i < pattern.size();) {
    const char16_t c = pattern[i];
    size_t n = 1;
    while (i + n < pattern.size() && pattern[i + n] == c) ++n;
    if (c == u'y') {
      if (n <= 2)
        put(out, date.year % 100, 2);
      else
        put(out, date.year, 4);
    } else if (c == u'M' && n <= 2) {
      put(out, date.month, static_cast<int>(n));
    } else if (c == u'd' && n <= 2) {
      put(out, date.day, static_cast<int>(n));
    } else {
      out.append(pattern.substr(i, n));
    }
    i += n;
  }
  return out;
}

std::optional<date_t> parse_date(ustring_view text, const date_format_t& format) {
  size_t pos = 0;
  date_t d;
  d.year = digits(text, pos, 4, 4);
  if (d.year < 0 || pos >= text.size() || text[pos] != format.separator) return std::nullopt;
  ++pos;
  d.month = digits(text, pos, 1, 2);
  if (d.month < 0 || pos >= text.size() || text[pos] != format.separator) return std::nullopt;
  ++pos;
  d.day = digits(text, pos, 1, 2);
  // pos != text.size() refuses any trailing characters, and valid_date then refuses a day such as
  // 2026.02.30.
  if (d.day < 0 || pos != text.size() || !valid_date(d)) return std::nullopt;
  return d;
}

std::optional<date_t> date_from_number(int64_t number) {
  if (number < 0) return std::nullopt;
  // 20260307 splits into 2026, 3 and 7, while 2026013 splits into 202, 60 and 13, which valid_date
  // refuses.
  date_t d{static_cast<int>(number / 10000), static_cast<int>(number / 100 % 100),
           static_cast<int>(number % 100)};
  if (!valid_date(d)) return std::nullopt;
  return d;
}

}  // namespace platform
