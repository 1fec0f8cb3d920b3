// db::TValue: one column value of a row: null, a 64-bit integer, a real or a UTF-16 text. Reads
// convert like the class library's field accessors: a null reads as 0 or the empty text, an
// integer as its decimal text, a text as an integer only when it is one.
#pragma once

#include <cstdint>
#include <optional>

#include "rtl/ustring.h"

namespace db {

enum class TValueKind : uint8_t { vkNull = 0, vkInteger = 1, vkReal = 2, vkText = 3 };

class TValue {
 public:
  TValue() = default;
  static TValue Integer(int64_t v);
  static TValue Real(double v);
  static TValue Text(platform::ustring v);

  TValueKind Kind() const { return kind_; }
  bool IsNull() const { return kind_ == TValueKind::vkNull; }

  // The text of the value; "" for null. Reals use "." and up to 15 significant digits.
  platform::ustring AsString() const;
  // The value as an integer; 0 for null and for a text that is not a decimal integer. A real is
  // truncated.
  int64_t AsLargeInt() const;
  int32_t AsInteger() const { return static_cast<int32_t>(AsLargeInt()); }
  double AsFloat() const;

  // The stored value of its own kind, without conversion.
  int64_t IntegerValue() const { return integer_; }
  double RealValue() const { return real_; }
  const platform::ustring& TextValue() const { return text_; }

  // Same kind and same value (texts code unit by code unit).
  friend bool operator==(const TValue& a, const TValue& b);

 private:
  TValueKind kind_ = TValueKind::vkNull;
  int64_t integer_ = 0;
  double real_ = 0;
  platform::ustring text_;
};

// The decimal integer a text holds ("-12", "+3"; no blanks, no fraction); nullopt otherwise.
std::optional<int64_t> parse_integer(platform::ustring_view text);
// The number a text holds (integer or decimal with "." and an optional exponent); nullopt
// otherwise.
std::optional<double> parse_real(platform::ustring_view text);
// The text of a real number, "." as the decimal mark, up to 15 significant digits.
platform::ustring real_to_text(double v);

}  // namespace db
