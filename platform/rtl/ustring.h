// UTF-16 text, the string type of the whole plug-in, and its conversion to and from UTF-8 at
// the edges (file names for the operating system, output files, diagnostics).
//
// Conversions never fail: a lone surrogate or an invalid UTF-8 sequence becomes U+FFFD.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

using ustring = std::u16string;
using ustring_view = std::u16string_view;

std::string to_utf8(ustring_view text);
ustring from_utf8(std::string_view text);

// The decimal text of a number, as the run-time library's IntToStr gives it.
ustring int_to_text(int64_t value);

// The integer a decimal text stands for (an optional sign, then digits only, within 32 bits), or
// `fallback` for any other text, as the run-time library's StrToIntDef.
int32_t text_to_int_or(ustring_view text, int32_t fallback);

// Length of a NUL-terminated UTF-16 text; 0 for null.
size_t text_length(const char16_t* text);

// A copy of a NUL-terminated UTF-16 text; null reads as the empty text.
ustring text_or_empty(const char16_t* text);

}  // namespace platform

namespace platform {

// The separator that joins folders and names in a path on this platform.
inline constexpr char16_t kPathDelim = u'/';

}  // namespace platform
