// Dates as the plug-in's texts hold them: formatting with a pattern of the class library
// ("yyyy.MM.dd") and strict parsing with the format settings the windows use (separator ".",
// order year, month, day).
//
// Parsing is strict: the text must be exactly a year of four digits, the separator, a month of
// one or two digits, the separator and a day of one or two digits, forming a real date (leap
// years counted) from 0001.01.01 to 9999.12.31. Spaces, signs, other separators, two-digit
// years, extra characters and impossible dates (month 13, 30 February) are refused.
#pragma once

#include <optional>

#include "rtl/process.h"
#include "rtl/ustring.h"

namespace platform {

// The format settings that parse a date: the separator between the parts (order y, M, d).
struct date_format_t {
  char16_t separator = u'.';
};

bool valid_date(const date_t& date);

// Formats with a pattern: "yyyy" or "yyy" (the full year), "yy" (two digits), "MM" / "M",
// "dd" / "d"; every other character is copied. "yyyy.MM.dd" gives "2026.03.07".
ustring format_date(const date_t& date, ustring_view pattern = u"yyyy.MM.dd");

// The date of a text, or nothing when the text is not a date (see above).
std::optional<date_t> parse_date(ustring_view text, const date_format_t& format = {});

// The date as one number, year * 10000 + month * 100 + day, and back (nothing when invalid).
inline int32_t date_number(const date_t& d) {
  return d.year * 10000 + d.month * 100 + d.day;
}
std::optional<date_t> date_from_number(int64_t number);

}  // namespace platform
