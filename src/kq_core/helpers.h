// Free functions shared by the core and the windows: progress percentages, sort keys, property
// value texts, path splitting, trimming, SQL text literals, key-value files, the removed-elements
// CSV file and the readable text colour on a status colour. They keep no state; every text is
// UTF-16.
//
// Files are written as UTF-8 without a byte-order mark, with "\n" line ends, and never through
// the C locale: nothing here calls setlocale. A file is written whole or not at all (a temporary
// file in the same folder replaces the target only after a checked flush and close).
#pragma once

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "kq_core/records.h"
#include "rtl/ustring.h"

using platform::ustring_view;

// Blank, carriage return, line feed, tab, vertical tab and form feed.
inline constexpr char16_t kWhitespace[] = u" \r\n\t\v\f";

// Whole percent of the progress bar after the item at 0-based `index` of `count` items:
// index * 100 / count, truncated, so 100 is never reached (99 for the last of 100 items).
// REQUIRES: index < count. A count of 0 gives 0.
uint32_t progress_percent(uint64_t index, uint64_t count);

// The decimal text of `number` with zeros in front up to nine characters, so that for the
// numbers 0 to 999999999 text order equals numeric order. A negative number gets eight zeros
// in front of its sign ("00000000-5"); a number of nine or more digits stays as it is.
ustring pad_number(int32_t number);

// The text of a host property value by its value type:
//   3 boolean: "false" when number is 0, else "true" (a NaN is "true");
//   2 integer: NaN and infinities give "0"; otherwise the number truncated toward zero and
//     reduced to its low 32 bits as a signed 32-bit integer (what truncating to a 64-bit
//     integer and keeping the low half gives, and the same rule beyond the 64-bit range);
//   0 text:    the text, a null pointer giving the empty text;
//   any other type is a real number, written in general form with "." as the decimal point
//   whatever the locale: at most 15 significant digits without trailing zeros; fixed notation
//   when the decimal exponent lies in -5 < e < 15, otherwise scientific with "E", a minus sign
//   only for negative exponents and no leading zeros ("2.5", "0.0001", "1E15", "1E-5",
//   "-1.23456789012346E20"); zero of either sign is "0"; "NAN", "INF" and "-INF".
ustring property_value_text(int32_t value_type, const char16_t* text, double number);

// 'A' to 'Z' lowered; every other value unchanged.
char ascii_lower(char c);

// Splits a path at its last `delim` and its last '.':
//   folder    the path up to and including the last delim; empty when there is none;
//   name      the text after the last delim, up to the last '.' when that '.' follows the
//             last delim; the whole last component otherwise;
//   extension the text after the last '.' wherever it stands (the whole path when there is no
//             '.'), 'A' to 'Z' lowered.
// "C:\models\House.A.ifc" with '\\' gives "C:\models\", "House.A" and "ifc". The outputs may
// alias the path.
void split_path(ustring_view path, ustring& folder, ustring& name, ustring& extension,
                char16_t delim = platform::kPathDelim);

// The text without the leading and trailing code units that are in `set`. An empty set leaves
// the text unchanged.
ustring trim(ustring_view text, ustring_view set);

// The text to put between single quotes in an SQL statement: trimmed of whitespace, each "'"
// doubled; nothing else is escaped. For a value the user typed.
ustring sql_quote(ustring_view text);
// The same without the trimming: each "'" doubled, every blank kept. For an element's GUID, type
// or name, and any other text that must arrive as it is.
ustring sql_quote_untrimmed(ustring_view text);

// Splits "key | value" at its last '|'; both parts are trimmed of whitespace. A line without
// '|' gives the whole trimmed line as key and as value. The outputs may alias the line.
void split_key_value(ustring_view line, ustring& key, ustring& value);

using key_value_list = std::vector<std::pair<ustring, ustring>>;

// Appends the pairs of a key-value file (UTF-8, one "key | value" per line) whose key is not
// empty; the list is not emptied first. A line longer than 2047 UTF-16 code units, line feed
// included, is read in pieces of at most 2047, each split as a line of its own. A file that
// cannot be read leaves the list unchanged.
void read_key_value_file(ustring_view path, key_value_list& pairs);

// Writes the pairs as "key | value" lines, the last pair of the list first, at most 20 of them
// (the last 20 of the list). A failed write leaves the previous file and reports nothing.
void write_key_value_file(ustring_view path, const key_value_list& pairs);

// Writes the removed-elements CSV file: no header, one line "guid ; type ; name\n" per element
// in list order, values as they are (no quoting). An empty list writes an empty file. Returns 0
// when the file was written and replaced the previous one, -1 on any failure, which leaves the
// previous file as it was.
int32_t write_removed_report(ustring_view path, const std::vector<element_t>& elements);

// The text colour for a cell filled with `color` (0x00BBGGRR; bits 24 to 31 ignored): white
// when every channel lies in 118..137, where the inverse would be as grey as the fill;
// otherwise the inverse colour.
int32_t contrast_color(int32_t color);

// The id for a new group or template: one above `highest`, the highest id read or handed out
// since the load. Never overflows: past the int32 limit it is the smallest positive id that
// `taken` does not claim.
template <class Taken>
int32_t next_id(int32_t highest, Taken taken) {
  constexpr int32_t kLimit = std::numeric_limits<int32_t>::max();
  if (highest < kLimit) return highest < 0 ? 1 : highest + 1;
  for (int32_t id = 1; id < kLimit; ++id)
    if (!taken(id)) return id;
  return kLimit;
}
