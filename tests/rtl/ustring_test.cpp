// The UTF-16 / UTF-8 codec: exact byte sequences both ways, and what becomes U+FFFD.
#include "rtl/ustring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using platform::from_utf8;
using platform::to_utf8;
using platform::ustring;

const std::string kReplacementUtf8 = "\xEF\xBF\xBD";

TEST(UstringTest, ValidTextRoundTripsExactly) {
  struct Case {
    ustring utf16;
    std::string utf8;
  };
  const Case cases[] = {
      {u"", ""},
      {u"IfcWall", "IfcWall"},
      {ustring(u"a\0b", 3), std::string("a\0b", 3)},  // an embedded NUL is a character
      {u"\u007F", "\x7F"},
      {u"\u0080", "\xC2\x80"},
      {u"Стена", "\xD0\xA1\xD1\x82\xD0\xB5\xD0\xBD\xD0\xB0"},
      {u"\u07FF", "\xDF\xBF"},
      {u"\u0800", "\xE0\xA0\x80"},
      {u"\u20AC", "\xE2\x82\xAC"},
      {u"\uD7FF", "\xED\x9F\xBF"},  // just below the surrogates
      {u"\uE000", "\xEE\x80\x80"},  // just above them
      {u"\uFFFF", "\xEF\xBF\xBF"},
      // Four-byte sequences are surrogate pairs in UTF-16.
      {u"\U00010000", "\xF0\x90\x80\x80"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
      {u"x\U0001F600y", "x\xF0\x9F\x98\x80y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(to_utf8(c.utf16), c.utf8);
    EXPECT_EQ(from_utf8(c.utf8), c.utf16);
  }
  EXPECT_EQ(ustring(u"\U0001F600"), ustring(u"\xD83D\xDE00"));
}

TEST(UstringTest, LoneSurrogatesBecomeReplacementCharacters) {
  struct Case {
    ustring utf16;
    std::string utf8;
  };
  const std::string r = kReplacementUtf8;
  const Case cases[] = {
      {ustring(1, u'\xD800'), r},                                // high surrogate at the end
      {ustring(1, u'\xDFFF'), r},                                // low surrogate alone
      {ustring(u"\xD83D") + u"A", r + "A"},                      // high followed by no low one
      {ustring(u"\xDE00\xD83D"), r + r},                         // a pair in the wrong order
      {ustring(u"\xD83D\xD83D\xDE00"), r + "\xF0\x9F\x98\x80"},  // the second high pairs
      {ustring(u"a\xDC00") + u"b", "a" + r + "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(to_utf8(c.utf16), c.utf8);
  }
}

TEST(UstringTest, InvalidUtf8BecomesReplacementCharacters) {
  // An invalid sequence is replaced once for its lead byte and the continuation bytes that
  // were read with it; decoding goes on at the first byte that did not fit.
  struct Case {
    std::string utf8;
    ustring utf16;
  };
  const Case cases[] = {
      {"\x80", u"\uFFFD"},  // continuation byte alone
      {"a\xBF\xBF"
       "b",
       u"a\uFFFD\uFFFDb"},  // two of them
      {"\xC3", u"\uFFFD"},  // cut off at the end
      {"\xE2\x82", u"\uFFFD"},
      {"\xF0\x9F\x98", u"\uFFFD"},
      {"\xE2\x82"
       "A",
       u"\uFFFDA"},                                   // cut off before an ASCII character
      {"\xC3\xC3\xA9", u"\uFFFD\u00E9"},              // cut off by a new lead byte
      {"\xC0\xAF", u"\uFFFD"},                        // overlong '/'
      {"\xE0\x80\xAF", u"\uFFFD"},                    // overlong, three bytes
      {"\xF0\x80\x80\xAF", u"\uFFFD"},                // overlong, four bytes
      {"\xED\xA0\x80", u"\uFFFD"},                    // an encoded surrogate
      {"\xED\xA0\xBD\xED\xB8\x80", u"\uFFFD\uFFFD"},  // an encoded surrogate pair (CESU-8)
      {"\xF4\x90\x80\x80", u"\uFFFD"},                // above U+10FFFF
      {"\xF5\x80\x80\x80", u"\uFFFD"},
      {"\xFE", u"\uFFFD"},
      {"\xFF"
       "A",
       u"\uFFFDA"},
      {"\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},  // five-byte form
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.utf8));
    EXPECT_EQ(from_utf8(c.utf8), c.utf16);
  }
}

TEST(UstringTest, NumbersAndNulTerminatedTexts) {
  EXPECT_EQ(platform::int_to_text(0), u"0");
  EXPECT_EQ(platform::int_to_text(-42), u"-42");
  EXPECT_EQ(platform::int_to_text(INT64_MIN), u"-9223372036854775808");
  EXPECT_EQ(platform::int_to_text(INT64_MAX), u"9223372036854775807");

  EXPECT_EQ(platform::text_length(nullptr), 0u);
  EXPECT_EQ(platform::text_length(u""), 0u);
  EXPECT_EQ(platform::text_length(u"Ж\U0001F600"), 3u);  // code units, not characters
  EXPECT_EQ(platform::text_or_empty(nullptr), u"");
  EXPECT_EQ(platform::text_or_empty(u"abc"), u"abc");
}

}  // namespace
