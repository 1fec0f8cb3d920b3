// Dates: the pattern formatting the pickers and the rows use, and the strict parse.
#include "rtl/dates.h"

#include <gtest/gtest.h>

namespace {

using platform::date_t;

// "yyy" still gives a four-digit year, and year 987 is padded to "0987". "yy" keeps only the last
// two digits, so 2026 gives "26".
TEST(DatesTest, FormatsWithThePatterns) {
  EXPECT_EQ(platform::format_date({2026, 3, 7}), u"2026.03.07");
  EXPECT_EQ(platform::format_date({2026, 3, 7}, u"yyy.MM.dd"), u"2026.03.07");
  EXPECT_EQ(platform::format_date({987, 12, 31}, u"yyyy.M.d"), u"0987.12.31");
  EXPECT_EQ(platform::format_date({2026, 3, 7}, u"dd/MM/yy"), u"07/03/26");
}

// Each text must parse or fail as its case says. Single-digit month and day are accepted. Rejected
// texts include blanks at either end, other separators, and years that are not four digits. A
// three-digit month, month 0 or 13, April 31, year 0000, a missing or extra part and a leading
// sign also fail. February 29 passes only in leap years: 2000 is leap while 1900 and 2026 are not.
TEST(DatesTest, ParsesOnlyWholeRealDatesInYearMonthDayOrder) {
  struct parse_case {
    const char16_t* text;
    bool ok;
    date_t date;
  };
  const parse_case cases[] = {
      {u"2026.03.07", true, {2026, 3, 7}},
      {u"2026.3.7", true, {2026, 3, 7}},
      {u"2024.02.29", true, {2024, 2, 29}},
      {u"2000.02.29", true, {2000, 2, 29}},
      {u"", false, {}},
      {u"2026.03.07 ", false, {}},
      {u" 2026.03.07", false, {}},
      {u"2026-03-07", false, {}},
      {u"26.03.07", false, {}},
      {u"02026.03.07", false, {}},
      {u"2026.003.07", false, {}},
      {u"2026.13.01", false, {}},
      {u"2026.00.10", false, {}},
      {u"2026.02.29", false, {}},
      {u"1900.02.29", false, {}},
      {u"2026.04.31", false, {}},
      {u"0000.01.01", false, {}},
      {u"2026.03", false, {}},
      {u"2026.03.07.", false, {}},
      {u"+026.03.07", false, {}},
  };
  for (const parse_case& c : cases) {
    SCOPED_TRACE(platform::to_utf8(c.text));
    const auto d = platform::parse_date(c.text);
    // ASSERT stops the loop on a wrong verdict, so *d below is read only when a date is present.
    ASSERT_EQ(d.has_value(), c.ok);
    if (c.ok) {
      EXPECT_EQ(*d, c.date);
    }
  }
}

// The number is year*10000 + month*100 + day, e.g. 2026*10000 + 3*100 + 7 = 20260307. A number
// naming February 30 is refused like its text would be.
TEST(DatesTest, NumbersOfDatesAreCheckedLikeTexts) {
  EXPECT_EQ(platform::date_number({2026, 3, 7}), 20260307);
  EXPECT_EQ(platform::date_from_number(20260307), (date_t{2026, 3, 7}));
  EXPECT_FALSE(platform::date_from_number(20260230).has_value());
}

}  // namespace
