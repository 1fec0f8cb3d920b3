/*
 * TValue holds a null, integer, real or text tagged by kind_, and its conversions fall back to
 * zero or empty instead of failing. parse_integer and parse_real accept only a whole, strictly
 * formed text. real_to_text writes 15 significant digits with a dot.
 */
#include "db/value.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace db {

TValue TValue::Integer(int64_t v) {
  TValue value;
  value.kind_ = TValueKind::vkInteger;
  value.integer_ = v;
  return value;
}

TValue TValue::Real(double v) {
  TValue value;
  value.kind_ = TValueKind::vkReal;
  value.real_ = v;
  return value;
}

TValue TValue::Text(platform::ustring v) {
  TValue value;
  value.kind_ = TValueKind::vkText;
  value.text_ = std::move(v);
  return value;
}

platform::ustring TValue::AsString() const {
  switch (kind_) {
    case TValueKind::vkNull:
      return {};
    case TValueKind::vkInteger:
      return platform::int_to_text(integer_);
    case TValueKind::vkReal:
      return real_to_text(real_);
    case TValueKind::vkText:
      return text_;
  }
  return {};
}

int64_t TValue::AsLargeInt() const {
  switch (kind_) {
    case TValueKind::vkNull:
      return 0;
    case TValueKind::vkInteger:
      return integer_;
    case TValueKind::vkReal:
      if (!std::isfinite(real_)) return 0;
      // Reals beyond about ±9.2e18 give 0, because casting them to int64 is undefined. Others
      // truncate toward zero, so -2.7 gives -2.
      if (real_ >= 9.2e18 || real_ <= -9.2e18) return 0;
      return static_cast<int64_t>(real_);
    case TValueKind::vkText:
      return parse_integer(text_).value_or(0);
  }
  return 0;
}

double TValue::AsFloat() const {
  switch (kind_) {
    case TValueKind::vkNull:
      return 0;
    case TValueKind::vkInteger:
      return static_cast<double>(integer_);
    case TValueKind::vkReal:
      return real_;
    case TValueKind::vkText:
      return parse_real(text_).value_or(0);
  }
  return 0;
}

bool operator==(const TValue& a, const TValue& b) {
  // Different kinds never compare equal, so Integer(1) differs from Real(1.0).
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case TValueKind::vkNull:
      return true;
    case TValueKind::vkInteger:
      return a.integer_ == b.integer_;
    case TValueKind::vkReal:
      return a.real_ == b.real_;
    case TValueKind::vkText:
      return a.text_ == b.text_;
  }
  return false;
}

std::optional<int64_t> parse_integer(platform::ustring_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
    negative = text[i] == u'-';
    ++i;
  }
  // An empty text or a lone sign gives nullopt; spaces are not allowed.
  if (i == text.size()) return std::nullopt;
  // Accumulate as a negative number so INT64_MIN parses too.
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < u'0' || c > u'9') return std::nullopt;
    const int digit = c - u'0';
    // This keeps value * 10 - digit at or above INT64_MIN. "-9223372036854775808" parses, while
    // "9223372036854775808" reaches INT64_MIN and is rejected below.
    if (value < (std::numeric_limits<int64_t>::min() + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (!negative) {
    if (value == std::numeric_limits<int64_t>::min()) return std::nullopt;
    value = -value;
  }
  return value;
}

std::optional<double> parse_real(platform::ustring_view text) {
  if (text.empty()) return std::nullopt;
  std::string ascii;
  ascii.reserve(text.size());
  for (char16_t c : text) {
    // The whitelist rejects spaces, "inf" and "nan" before strtod sees them.
    const bool allowed =
        (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E';
    if (!allowed) return std::nullopt;
    ascii.push_back(static_cast<char>(c));
  }
  // strtod honours the C locale's decimal mark; the C locale is never changed by this program.
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(ascii.c_str(), &end);
  // strtod must consume the whole text, and a range error rejects it, so "1e999" gives nullopt.
  if (end != ascii.c_str() + ascii.size() || errno == ERANGE) return std::nullopt;
  return v;
}

platform::ustring real_to_text(double v) {
  char buffer[64];
  // Fifteen significant digits, so 0.1 + 0.2 prints "0.3" and 1e20 prints "1e+20".
  std::snprintf(buffer, sizeof buffer, "%.15g", v);
  platform::ustring out;
  for (const char* p = buffer; *p != 0; ++p)
    out.push_back(static_cast<char16_t>(*p == ',' ? '.' : *p));
  return out;
}

}  // namespace db
