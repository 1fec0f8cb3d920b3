// The text helpers: each table lists inputs next to the exact result.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "kq_core/helpers.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The percentage is index·100/count with the fraction dropped. For example, 2 of 3 gives 200/3 =
// 66 and 6 of 7 gives 600/7 = 85, and an index below count stays under 100.
TEST(ProgressPercentTest, TruncatesAndNeverReachesHundred) {
  struct Case {
    uint64_t index, count;
    uint32_t percent;
  };
  const Case cases[] = {
      {0, 1, 0},
      {99, 100, 99},
      {2, 3, 66},
      {1, 3, 33},
      {0, 100, 0},
      {50, 100, 50},
      {6, 7, 85},
      {999, 1000, 99},
      // A count far beyond 32 bits still gives a whole percentage of the last item.
      {(1ull << 40) - 1, 1ull << 40, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.index << " of " << c.count);
    EXPECT_EQ(progress_percent(c.index, c.count), c.percent);
  }
}

// A count of zero gives 0 instead of dividing by zero.
TEST(ProgressPercentTest, ZeroCountIsDefined) {
  EXPECT_EQ(progress_percent(0, 0), 0u);
}

// Numbers from 0 to 999999999 are zero-padded to nine characters, and larger ones keep their
// natural width of ten digits.
TEST(PadNumberTest, NineCharactersUpToNineDigits) {
  struct Case {
    int32_t number;
    const char16_t* text;
  };
  const Case cases[] = {
      {0, u"000000000"},
      {9, u"000000009"},
      {10, u"000000010"},
      {42, u"000000042"},
      {99, u"000000099"},
      {100, u"000000100"},
      {99999, u"000099999"},
      {100000, u"000100000"},
      {99999999, u"099999999"},
      {100000000, u"100000000"},
      {999999999, u"999999999"},
      {1000000000, u"1000000000"},
      {INT32_MAX, u"2147483647"},
      // Negative numbers take the zeros of the smallest class in front of their sign.
      {-5, u"00000000-5"},
      {-123, u"00000000-123"},
      {INT32_MIN, u"00000000-2147483648"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(pad_number(c.number), c.text);
  }
}

// The list holds 0, 1, 5 and then power−1, power and power+1 for each power from 10 to 100000000,
// ending with 999999999. Each neighbouring pair must sort as text in numeric order, and every
// string must have nine characters.
TEST(PadNumberTest, TextOrderIsNumericOrder) {
  // Both sides of every decade boundary, where a wrong threshold would break the order.
  std::vector<int32_t> numbers = {0, 1, 5};
  for (int32_t power = 10; power <= 100000000; power *= 10) {
    numbers.push_back(power - 1);
    numbers.push_back(power);
    numbers.push_back(power + 1);
  }
  numbers.push_back(999999999);
  for (size_t i = 1; i < numbers.size(); ++i) {
    SCOPED_TRACE(testing::Message() << numbers[i - 1] << " < " << numbers[i]);
    EXPECT_LT(pad_number(numbers[i - 1]), pad_number(numbers[i]));
    EXPECT_EQ(pad_number(numbers[i]).size(), 9u);
  }
}

// Type 3 is boolean: 0 and −0 are false, and any other value, NaN included, is true. Type 0
// returns the text unchanged, or "" for null. Type 2 truncates toward zero and keeps the low 32
// bits as a signed number, so 12345678901 − 3·4294967296 = −539222987.
TEST(PropertyValueTextTest, BooleanTextAndInteger) {
  struct Case {
    int32_t type;
    const char16_t* text;
    double number;
    const char16_t* expected;
  };
  const Case cases[] = {
      {3, nullptr, 0.0, u"false"},
      {3, nullptr, -0.0, u"false"},
      {3, nullptr, 1.0, u"true"},
      {3, nullptr, 0.25, u"true"},
      {3, nullptr, kNaN, u"true"},
      {0, nullptr, 7.0, u""},
      {0, u"Стена ; 1", 7.0, u"Стена ; 1"},
      {2, nullptr, -2.7, u"-2"},
      {2, nullptr, 2.7, u"2"},
      {2, nullptr, -0.5, u"0"},
      {2, nullptr, 2147483647.0, u"2147483647"},
      // Beyond 32 bits only the low 32 bits of the truncated value remain.
      {2, nullptr, 2147483648.0, u"-2147483648"},
      {2, nullptr, 4294967297.9, u"1"},
      {2, nullptr, -2147483649.0, u"2147483647"},
      {2, nullptr, 12345678901.0, u"-539222987"},
      // Beyond the 64-bit range the same rule holds, without undefined conversions.
      {2, nullptr, 1e19, u"-1981284352"},
      {2, nullptr, -1e19, u"1981284352"},
      {2, nullptr, 9223372036854775808.0, u"0"},
      {2, nullptr, kNaN, u"0"},
      {2, nullptr, kInf, u"0"},
      {2, nullptr, -kInf, u"0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " number " << c.number);
    EXPECT_EQ(property_value_text(c.type, c.text, c.number), c.expected);
  }
}

// Reals have at most 15 significant digits with trailing zeros dropped. Exponent form uses a
// capital E, no plus sign and no leading zeros. 999999999999999.4 still prints in fixed form, 1E15
// does not, 0.0001 stays fixed and 1E-5 switches to exponent form. −0 prints as "0".
TEST(PropertyValueTextTest, RealsInGeneralFormWithFifteenDigits) {
  struct Case {
    double number;
    const char16_t* expected;
  };
  const Case cases[] = {
      {2.5, u"2.5"},
      {-2.5, u"-2.5"},
      {100.0, u"100"},
      {0.1, u"0.1"},
      {1.0 / 3.0, u"0.333333333333333"},
      {2.0 / 3.0, u"0.666666666666667"},
      {123456789012345.0, u"123456789012345"},
      {999999999999999.4, u"999999999999999"},
      {1e15, u"1E15"},
      {9007199254740993.0, u"9.00719925474099E15"},
      {1e20, u"1E20"},
      {-1.23456789012345678e20, u"-1.23456789012346E20"},
      {1e300, u"1E300"},
      {0.0001, u"0.0001"},
      {0.00012345, u"0.00012345"},
      {1e-5, u"1E-5"},
      {-1.5e-7, u"-1.5E-7"},
      {4.9e-324, u"4.94065645841247E-324"},
      {0.0, u"0"},
      {-0.0, u"0"},
      {kNaN, u"NAN"},
      {kInf, u"INF"},
      {-kInf, u"-INF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.number);
    EXPECT_EQ(property_value_text(1, nullptr, c.number), c.expected);
  }
  // Every type other than text, integer and boolean is a real, and ignores the text.
  for (const int32_t type : {-1, 1, 4, 5, 100}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(property_value_text(type, u"ignored", 2.5), u"2.5");
  }
}

// Only 'A' to 'Z' change. Bytes from 0x80 up, which are negative as char, come back unchanged.
TEST(AsciiLowerTest, OnlyAsciiCapitalsChange) {
  EXPECT_EQ(ascii_lower('A'), 'a');
  EXPECT_EQ(ascii_lower('Z'), 'z');
  for (const char c : {'a', 'z', '@', '[', '0', ' ', '\0', '\xC4', '\xFF'}) {
    SCOPED_TRACE(static_cast<int>(c));
    EXPECT_EQ(ascii_lower(c), c);
  }
}

// The folder runs up to and including the last separator, and the name runs from there up to the
// last dot. The extension is the lowercased text after the last dot of the whole path, or the
// whole path when it has no dot.
TEST(SplitPathTest, FolderNameAndExtension) {
  struct Case {
    const char16_t* path;
    char16_t delim;
    const char16_t* folder;
    const char16_t* name;
    const char16_t* extension;
  };
  const Case cases[] = {
      {u"C:\\models\\House.A.ifc", u'\\', u"C:\\models\\", u"House.A", u"ifc"},
      {u"House.IFC", u'\\', u"", u"House", u"ifc"},
      // A dot in a folder name only: the whole last component is the name, and the
      // extension is what follows that dot.
      {u"C:\\my.dir\\model", u'\\', u"C:\\my.dir\\", u"model", u"dir\\model"},
      // With '\' as the separator '/' is an ordinary character, and the other way round.
      {u"C:/models/House.ifc", u'\\', u"", u"C:/models/House", u"ifc"},
      {u"/home/u/a\\b.ifc", u'/', u"/home/u/", u"a\\b", u"ifc"},
      {u"/home/u/models/House.A.ifc", u'/', u"/home/u/models/", u"House.A", u"ifc"},
      {u"/home/u/Дом.IfcZIP", u'/', u"/home/u/", u"Дом", u"ifczip"},
      {u"model", u'/', u"", u"model", u"model"},
      {u"/srv/x/", u'/', u"/srv/x/", u"", u"/srv/x/"},
      {u"/srv/x/.hidden", u'/', u"/srv/x/", u"", u"hidden"},
      {u"/srv/x/b.", u'/', u"/srv/x/", u"b", u""},
      {u"", u'/', u"", u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << platform::to_utf8(c.path));
    // The outputs start as "old", so the cases also check that an empty result overwrites them.
    ustring folder = u"old", name = u"old", extension = u"old";
    split_path(c.path, folder, name, extension, c.delim);
    EXPECT_EQ(folder, c.folder);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(extension, c.extension);
  }
}

// Without a separator argument the split uses platform::kPathDelim.
TEST(SplitPathTest, SplitsAtThePlatformSeparatorByDefault) {
  ustring folder, name, extension;
  split_path(u"/data/House.ifc", folder, name, extension);
  EXPECT_EQ(folder, ustring(u"/data") + platform::kPathDelim);
  EXPECT_EQ(name, u"House");
}

// The folder output here is the path argument itself. Name and extension must still come from the
// original path, so the path has to be read before the folder is written.
TEST(SplitPathTest, OutputMayBeThePathItself) {
  ustring path = u"/data/models/House.ifc";
  ustring name, extension;
  split_path(path, path, name, extension);
  EXPECT_EQ(path, u"/data/models/");
  EXPECT_EQ(name, u"House");
  EXPECT_EQ(extension, u"ifc");
}

// Trimming removes any character of the set from both ends. kWhitespace covers space, \r, \n, \t,
// \v and \f but not U+00A0, and an empty set leaves the text unchanged.
TEST(TrimTest, RemovesSetMembersAtBothEnds) {
  struct Case {
    const char16_t* text;
    const char16_t* set;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"  a b  ", kWhitespace, u"a b"},
      {u" \r\n\t\v\f ", kWhitespace, u""},
      {u"", kWhitespace, u""},
      {u"\r\nkey\r\n", kWhitespace, u"key"},
      {u"xxaxbxx", u"x", u"axb"},
      {u"  a  ", u"", u"  a  "},
      // A no-break space is not whitespace here.
      {u"\u00A0a\u00A0", kWhitespace, u"\u00A0a\u00A0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << platform::to_utf8(c.text));
    EXPECT_EQ(trim(c.text, c.set), c.expected);
  }
}

// sql_quote trims a typed value of whitespace, sql_quote_untrimmed keeps an element's text as it
// is; both double every apostrophe and escape nothing else.
TEST(SqlQuoteTest, TrimsAndDoublesApostrophes) {
  struct Case {
    const char16_t* text;
    const char16_t* expected;
    const char16_t* untrimmed;
  };
  // Trimming happens before doubling, so "\t' x '\r\n" becomes "' x '" and then "'' x ''", while
  // the untrimmed form keeps the tab and the line end.
  const Case cases[] = {
      {u"  O'Brien ", u"O''Brien", u"  O''Brien "},
      {u"''", u"''''", u"''''"},
      {u"", u"", u""},
      {u" \t\n ", u"", u" \t\n "},
      {u"a'b'c", u"a''b''c", u"a''b''c"},
      {u"\t' x '\r\n", u"'' x ''", u"\t'' x ''\r\n"},
      // Nothing but the apostrophe is special.
      {u"a\"b;--%_\\", u"a\"b;--%_\\", u"a\"b;--%_\\"},
      {u"Дата 'март'", u"Дата ''март''", u"Дата ''март''"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << platform::to_utf8(c.text));
    EXPECT_EQ(sql_quote(c.text), c.expected);
    EXPECT_EQ(sql_quote_untrimmed(c.text), c.untrimmed);
  }
}

// The line splits at its last '|', and both sides are trimmed. A line without a bar gives its
// trimmed self as both key and value, and an empty line gives two empty strings.
TEST(SplitKeyValueTest, SplitsAtTheLastBar) {
  struct Case {
    const char16_t* line;
    const char16_t* key;
    const char16_t* value;
  };
  const Case cases[] = {
      {u"key | value\n", u"key", u"value"},
      {u"a|b | c", u"a|b", u"c"},
      {u"  no bar here \r\n", u"no bar here", u"no bar here"},
      {u"k |", u"k", u""},
      {u"| v", u"", u"v"},
      {u"", u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << platform::to_utf8(c.line));
    ustring key = u"old", value = u"old";
    split_key_value(c.line, key, value);
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(value, c.value);
  }
}

// The key output is the line argument itself, and the value still comes from the original line.
TEST(SplitKeyValueTest, OutputMayBeTheLineItself) {
  ustring line = u" k | v ";
  ustring value;
  split_key_value(line, line, value);
  EXPECT_EQ(line, u"k");
  EXPECT_EQ(value, u"v");
}

// When every channel lies in 118 to 137 (0x76 to 0x89) the result is white. Otherwise it is the
// bitwise inverse of the low 24 bits, with the top byte cleared. The low byte is red, so 0x0000FF
// gives 0xFFFF00.
TEST(ContrastColorTest, WhiteOnMidGreyOtherwiseInverse) {
  struct Case {
    uint32_t color, text;
  };
  const Case cases[] = {
      {0x808080, 0xFFFFFF},
      {0x767676, 0xFFFFFF},  // 118 in every channel
      {0x898989, 0xFFFFFF},  // 137
      {0x76897F, 0xFFFFFF},
      {0x757575, 0x8A8A8A},  // 117 gives 138
      {0x8A8A8A, 0x757575},  // 138 gives 117
      {0x808075, 0x7F7F8A},  // one channel outside is enough (red 117)
      {0x807580, 0x7F8A7F},
      {0x758080, 0x8A7F7F},
      {0x0000FF, 0xFFFF00},  // red gives cyan
      {0x000000, 0xFFFFFF},
      {0xFFFFFF, 0x000000},
      // The top byte is ignored and never comes back.
      {0xFF808080, 0xFFFFFF},
      {0x12000000, 0xFFFFFF},
      {0x7F0000FF, 0xFFFF00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.color);
    EXPECT_EQ(static_cast<uint32_t>(contrast_color(static_cast<int32_t>(c.color))), c.text);
  }
}

}  // namespace
