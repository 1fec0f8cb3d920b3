// The group editor's row order: key first, then the rest of the row, with one case fold.
#include "windows/gm_sort.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::ustring;

struct Row {
  ustring number, name, type, guid;
};

// The row numbers (column 0) in the order gm_sort_order gives.
std::vector<std::string> sorted(const std::vector<Row>& rows, int32_t column, bool ascending) {
  std::vector<gm_sort_row_t> refs;
  for (const Row& r : rows) refs.push_back({&r.number, &r.name, &r.type, &r.guid});
  std::vector<std::string> out;
  for (uint32_t i : gm_sort_order(refs, column, ascending))
    out.push_back(platform::to_utf8(rows[i].number));
  return out;
}

TEST(GmSortTest, RowsFollowTheKeyThenTheRestOfTheRow) {
  const std::vector<Row> rows = {
      {u"1", u"wall", u"IfcWall", u"g-1"}, {u"2", u"Wall A", u"IfcWall", u"g-2"},
      {u"9", u"DOOR", u"IfcDoor", u"g-9"}, {u"10", u"door", u"IfcDoor", u"g-a"},
      {u"3", u"Łuk", u"IfcBeam", u"g-3"},  {u"4", u"łuk b", u"ifcbeam", u"G-4"},
      {u"x", u"", u"IfcSlab", u"g-0"},     {u"-5", u"Zed", u"IfcSlab", u"g-5"},
  };
  struct Case {
    int32_t column;
    bool ascending;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      // Numbers in numeric order; "x" counts as 0, "-5" pads to "00000000-5", before "000000000".
      {0, true, {"-5", "x", "1", "2", "3", "4", "9", "10"}},
      {0, false, {"10", "9", "4", "3", "2", "1", "x", "-5"}},
      // Names: "door" equals "DOOR" after the fold, so the row numbers as text decide (10 < 9);
      // "wall" is a prefix of "Wall A" and comes first; Ł folds to ł, after the Basic Latin ones.
      {1, true, {"x", "10", "9", "1", "2", "-5", "3", "4"}},
      {1, false, {"4", "3", "-5", "2", "1", "9", "10", "x"}},
      // Types: equal keys after the fold follow the row number as text.
      {2, true, {"3", "4", "10", "9", "-5", "x", "1", "2"}},
      {3, true, {"x", "1", "2", "3", "4", "-5", "9", "10"}},
      // A column outside the grid keeps the order.
      {4, true, {"1", "2", "9", "10", "3", "4", "x", "-5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.column) + (c.ascending ? " asc" : " desc"));
    EXPECT_EQ(sorted(rows, c.column, c.ascending), c.order);
  }
}

TEST(GmSortTest, TheFoldIsFixedAndSimple) {
  struct Case {
    char16_t upper, lower;
  };
  const Case pairs[] = {{u'A', u'a'},   {u'Z', u'z'},   {0xC0, 0xE0},     {0xDE, 0xFE},
                        {0x104, 0x105}, {0x141, 0x142}, {0x179, 0x17A},   {0x17B, 0x17C},
                        {0x178, 0xFF},  {0x17F, u's'},  {0x391, 0x3B1},   {0x3A3, 0x3C3},
                        {0x3C2, 0x3C3}, {0x386, 0x3AC}, {0x401, 0x451},   {0x416, 0x436},
                        {0x490, 0x491}, {0x4C1, 0x4C2}, {0xFF21, 0xFF41}, {0xB5, 0x3BC}};
  for (const Case& c : pairs) {
    SCOPED_TRACE(static_cast<int>(c.upper));
    EXPECT_EQ(fold_case(c.upper), fold_case(c.lower));
    EXPECT_EQ(fold_case(c.upper), c.lower);
  }
  // Neither folded nor folding: signs, the multiplication sign, dotless i, CJK.
  for (char16_t c :
       {u'|', u'0', char16_t{0xD7}, char16_t{0x131}, char16_t{0x130}, char16_t{0x4E00}})
    EXPECT_EQ(fold_case(c), c);
  EXPECT_LT(compare_folded(u"ab", u"ABC"), 0);
  EXPECT_EQ(compare_folded(u"ŻÓŁW", u"żółw"), 0);
  EXPECT_GT(compare_folded(u"b", u"A"), 0);
}

}  // namespace
