// The text codec (UTF-8 <-> UTF-16) that every file, path, XML and SQL text passes through.
// Properties: decoding never fails and is stable (decode, encode, decode gives the same text);
// what it writes is strict UTF-8; valid UTF-8 passes unchanged; UTF-16 with lone surrogates
// comes back with each of them as U+FFFD, as the data layer hands texts to SQLite.
#include <cstdint>
#include <cstring>
#include <string>

#include "db/sqlite_util.h"
#include "fuzz_support.h"
#include "rtl/ustring.h"

namespace {

// Strict UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    uint32_t c = 0;
    if (b < 0x80) {
      ++i;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      n = 1;
      c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      n = 2;
      c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      n = 3;
      c = b & 0x07;
    } else {
      return false;
    }
    if (i + n >= s.size()) return false;  // the sequence is cut off
    for (size_t k = 1; k <= n; ++k) {
      const auto t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3F);
    }
    if ((n == 1 && c < 0x80) || (n == 2 && c < 0x800) || (n == 3 && c < 0x10000)) return false;
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

// The UTF-16 text with every lone surrogate replaced by U+FFFD.
std::u16string without_lone_surrogates(const std::u16string& in) {
  std::u16string out;
  for (size_t i = 0; i < in.size(); ++i) {
    const char16_t c = in[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 &&
        in[i + 1] <= 0xDFFF) {
      out.push_back(c);
      out.push_back(in[++i]);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      out.push_back(0xFFFD);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // The bytes as UTF-8.
  const std::u16string text = platform::from_utf8(bytes);
  const std::string utf8 = platform::to_utf8(text);
  kqfuzz::check(valid_utf8(utf8), "the encoder wrote invalid UTF-8");
  kqfuzz::check(platform::from_utf8(utf8) == text, "decoding is not stable");
  if (valid_utf8(bytes)) kqfuzz::check(utf8 == bytes, "valid UTF-8 changed on its way through");

  // The bytes as UTF-16 code units, lone surrogates and all.
  std::u16string units(size / 2, u'\0');
  if (!units.empty()) std::memcpy(units.data(), data, units.size() * 2);
  const std::string from_units = platform::to_utf8(units);
  kqfuzz::check(valid_utf8(from_units), "the encoder wrote invalid UTF-8 for UTF-16 input");
  const std::u16string expected = without_lone_surrogates(units);
  kqfuzz::check(platform::from_utf8(from_units) == expected,
                "UTF-16 did not come back with its lone surrogates as U+FFFD");
  kqfuzz::check(db::detail::well_formed(units) == expected,
                "the text handed to SQLite differs from the codec's");
  return 0;
}
