/*
 * Wraps the sqlite3 C calls the data layer needs: reading the connection's message, preparing
 * statements, binding values, quoting names and comparing names. Non-ASCII text passes through
 * well_formed before SQLite sees it, so a lone surrogate always arrives as U+FFFD.
 */
#include "db/sqlite_util.h"

#include <algorithm>
#include <string>

namespace db::detail {

platform::ustring error_message(sqlite3* db) {
  if (db == nullptr) return u"out of memory";
  const void* text = sqlite3_errmsg16(db);
  return platform::text_or_empty(static_cast<const char16_t*>(text));
}

platform::ustring well_formed(platform::ustring_view text) {
  platform::ustring out(text);
  // A high surrogate followed by a low one is skipped as a pair; any other surrogate unit becomes
  // U+FFFD. {0xD800, 'A'} becomes {0xFFFD, 'A'}. The length never changes, so offsets into the
  // copy hold for the original.
  for (size_t i = 0; i < out.size(); ++i) {
    const char16_t c = out[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < out.size() && out[i + 1] >= 0xDC00 &&
        out[i + 1] <= 0xDFFF) {
      ++i;  // a pair
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      out[i] = 0xFFFD;
    }
  }
  return out;
}

bool has_surrogate(platform::ustring_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char16_t c) { return c >= 0xD800 && c <= 0xDFFF; });
}

result prepare(sqlite3* db, platform::ustring_view text, statement_ptr& out, size_t* tail) {
  // out is emptied first, so a failure leaves no statement behind.
  out.reset();
  // SQLite's own decoder would join a lone surrogate with the next code unit, a closing quote
  // included, and so read a statement other than the one written. A text without surrogates is
  // read where it lies (a batch's statement runs to megabytes).
  const bool surrogates = has_surrogate(text);
  platform::ustring copy;
  if (surrogates) copy = well_formed(text);
  const platform::ustring_view sql = surrogates ? platform::ustring_view(copy) : text;
  sqlite3_stmt* s = nullptr;
  const void* rest = nullptr;
  // The length is given in bytes, two per code unit.
  const int rc = sqlite3_prepare16_v2(db, sql.data(),
                                      static_cast<int>(sql.size() * sizeof(char16_t)), &s, &rest);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(s);
    // The failure carries the text actually prepared, which is the well-formed copy when
    // surrogates were replaced.
    return result::failure(platform::ustring(sql), error_message(db));
  }
  out.reset(s);
  if (tail != nullptr) {
    *tail = rest == nullptr ? sql.size()
                            : static_cast<size_t>(static_cast<const char16_t*>(rest) - sql.data());
  }
  return result::success();
}

int bind_value(sqlite3_stmt* s, int index, const TValue& v) {
  switch (v.Kind()) {
    case TValueKind::vkNull:
      return sqlite3_bind_null(s, index);
    case TValueKind::vkInteger:
      return sqlite3_bind_int64(s, index, v.IntegerValue());
    case TValueKind::vkReal:
      return sqlite3_bind_double(s, index, v.RealValue());
    case TValueKind::vkText:
      return bind_text(s, index, v.TextValue());
  }
  // Unreachable for the four kinds; it returns an SQLite error code instead of binding.
  return SQLITE_MISUSE;
}

int bind_text(sqlite3_stmt* s, int index, platform::ustring_view value, std::string* buffer) {
  // An ASCII text goes as its bytes, which the library compares with stored texts without
  // converting them; any other text as UTF-16.
  bool ascii = true;
  // Narrowing each unit below 0x80 to char is exact, so the bytes equal the text.
  for (const char16_t c : value) ascii = ascii && c < 0x80;
  if (ascii) {
    std::string own;
    std::string& bytes = buffer != nullptr ? *buffer : own;
    bytes.assign(value.begin(), value.end());
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the local or caller buffer may be reused
    // right away.
    return sqlite3_bind_text(s, index, bytes.data(), static_cast<int>(bytes.size()),
                             SQLITE_TRANSIENT);
  }
  const platform::ustring text = well_formed(value);
  return sqlite3_bind_text16(s, index, text.data(),
                             static_cast<int>(text.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
}

platform::ustring quote_identifier(platform::ustring_view name) {
  // a"b becomes "a""b".
  platform::ustring out = u"\"";
  for (char16_t c : name) {
    if (c == u'"') out.push_back(u'"');
    out.push_back(c);
  }
  out.push_back(u'"');
  return out;
}

bool equal_ignore_ascii_case(platform::ustring_view a, platform::ustring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    // Only a to z are folded; every other unit must match exactly.
    if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 32);
    if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace db::detail
