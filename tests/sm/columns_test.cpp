// The status manager's column machinery without a window: fields and titles, the fit, keeping a
// column in view, the widened status-name rectangle, the sort rule and the list refill rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "windows/sm_columns.h"

namespace {

using sm::bits_t;

std::string narrow(const std::u16string& s) {
  return platform::to_utf8(s);
}

template_t make_template(int statuses) {
  template_t t{7, u"T", {}};
  for (int k = 1; k <= statuses; ++k)
    t.statuses.push_back({0x010203 * k, u"S" + platform::int_to_text(k)});
  return t;
}

ustring bracketed(const char* key) {
  return u"<" + platform::from_utf8(key) + u">";
}

TEST(SmColumnsTest, TwelveStatusesGiveFortyNineColumnsWithTwoDigitFields) {
  const template_t t = make_template(12);
  EXPECT_EQ(sm::column_count(t), 49);
  const std::vector<sm::column_t> cols = sm::status_columns(t, bits_t(49, true), bracketed);
  ASSERT_EQ(cols.size(), 48u);
  EXPECT_EQ(narrow(cols[0].field), "st01_date");
  EXPECT_EQ(narrow(cols[32].field), "st09_date");
  EXPECT_EQ(narrow(cols[36].field), "st10_date");
  EXPECT_EQ(narrow(cols[44].field), "st12_date");
  EXPECT_EQ(narrow(cols[47].field), "st12_subc");
  // Titles, header texts, widths and read-only flags of one status.
  const char* subs[] = {"date", "oper", "cont", "subc"};
  for (int j = 0; j < 4; ++j) {
    const sm::column_t& c = cols[static_cast<size_t>(4 + j)];
    EXPECT_EQ(narrow(c.title), std::string("S2:<sts.") + subs[j] + ">");
    EXPECT_EQ(narrow(c.status), "S2");
    EXPECT_EQ(narrow(c.sub_title), std::string("<sts.") + subs[j] + ">");
    EXPECT_EQ(c.width, j == 0 ? 80 : 90);
    EXPECT_EQ(c.read_only, j == 0);
    EXPECT_TRUE(sm::is_date_column(5 + j) == (j == 0));
  }
}

TEST(SmColumnsTest, OnlyTwentyStatusesAreShownAndHiddenBitsHideColumns) {
  const template_t t = make_template(23);
  EXPECT_EQ(sm::shown_statuses(t), 20);
  EXPECT_EQ(sm::column_count(t), 81);
  bits_t visible(81, true);
  visible[2] = false;
  const auto cols = sm::status_columns(t, visible, bracketed);
  ASSERT_EQ(cols.size(), 80u);
  EXPECT_EQ(narrow(cols.back().field), "st20_subc");
  EXPECT_FALSE(cols[1].visible);
  EXPECT_TRUE(cols[0].visible);
  // A short bit vector reads its missing bits as clear.
  EXPECT_FALSE(sm::status_columns(t, bits_t(3, true), bracketed)[5].visible);
}

TEST(SmColumnsTest, GroupBitsGrowAndTheNameBitOpensAscendingOnlyOnce) {
  bits_t visible, ascending;
  sm::prepare_group_bits(visible, ascending, 9);
  EXPECT_EQ(visible, bits_t(9, true));
  EXPECT_EQ(ascending, bits_t({true, false, false, false, false, false, false, false, false}));
  // The user sorted the name column descending and hid column 3; a template with more statuses
  // keeps both and adds visible, unsorted columns.
  ascending[0] = false;
  visible[3] = false;
  sm::prepare_group_bits(visible, ascending, 13);
  EXPECT_EQ(visible.size(), 13u);
  EXPECT_FALSE(visible[3]);
  EXPECT_TRUE(visible[12]);
  EXPECT_FALSE(ascending[0]) << "a descending name sort survives";
  EXPECT_FALSE(ascending[12]);
}

struct FitCase {
  int statuses, box_width;
  std::vector<int> hidden;  // bits cleared
  std::vector<int> headers;
  int grid_width;
  bool floored;
};

TEST(SmColumnsTest, FitSharesTheBoxAmongTheTextColumns) {
  const std::vector<FitCase> cases = {
      {2, 1000, {}, {123, 80, 116, 116, 116, 80, 116, 116, 116}, 1000, false},
      {2, 600, {}, {102, 80, 90, 90, 90, 80, 90, 90, 90}, 823, true},
      // Hiding a whole status shares the width among the other one's columns.
      {2, 1000, {5, 6, 7, 8}, {228, 80, 225, 225, 225, -1, -1, -1, -1}, 1000, false},
      // Hiding a date column frees its 80 pixels.
      {2, 1000, {1}, {132, -1, 128, 128, 128, 80, 128, 128, 128}, 1000, false},
      // Exactly at the floor: 7 × 90 + 182 = 812 is not greater than 812; the grid then ends at
      // the box's edge at the name column's cost.
      {2, 812, {}, {91, 80, 90, 90, 90, 80, 90, 90, 90}, 812, false},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE("box " + std::to_string(c.box_width));
    bits_t visible(static_cast<size_t>(4 * c.statuses + 1), true);
    for (int h : c.hidden) visible[static_cast<size_t>(h)] = false;
    const sm::fit_t fit = sm::fit_columns({c.statuses, 0, c.box_width, c.box_width, 1}, visible);
    ASSERT_TRUE(fit.done);
    EXPECT_EQ(fit.header_widths, c.headers);
    EXPECT_EQ(fit.grid_width, c.grid_width);
    EXPECT_EQ(fit.grid_client_width, c.grid_width);
    EXPECT_EQ(fit.floored, c.floored);
    EXPECT_EQ(fit.name_width, c.headers[0] - 12);
    EXPECT_EQ(sm::grid_client_width(fit.header_widths, 1), fit.grid_client_width);
  }
}

TEST(SmColumnsTest, FitComputesTheShareInSinglePrecision) {
  // 18 statuses, all shown: (8181 - 1526) / 55 is 121 exactly in double; with 1/55 rounded to
  // single precision the share is just below 121.
  bits_t visible(73, true);
  const sm::fit_t fit = sm::fit_columns({18, 0, 8181, 8181, 1}, visible);
  EXPECT_FALSE(fit.floored);
  EXPECT_EQ(fit.shared_width, 120);
  EXPECT_EQ(fit.header_widths[2], 120);
  // The remainder goes to the name column, so the grid still ends at the box's edge.
  EXPECT_EQ(fit.grid_width, 8181);
  EXPECT_EQ(fit.header_widths[0], 176);  // 132 and the 44 pixels left over
}

TEST(SmColumnsTest, FitDoesNothingWithoutStatusesOrVisibleTextColumns) {
  EXPECT_FALSE(sm::fit_columns({0, 0, 600, 600, 1}, bits_t(1, true)).done);
  EXPECT_FALSE(sm::fit_columns({2, 0, 600, 600, 1}, bits_t()).done) << "an empty vector";
  // Only dates are visible, the name bit cleared by hand: v - d = 0.
  bits_t dates(9, false);
  dates[1] = dates[5] = true;
  EXPECT_FALSE(sm::fit_columns({2, 0, 600, 600, 1}, dates).done);
  // Bits beyond 4n are not counted: a long vector fits like an exact one.
  bits_t longer(40, true);
  EXPECT_EQ(sm::fit_columns({2, 0, 1000, 1000, 1}, longer).header_widths,
            (std::vector<int>{123, 80, 116, 116, 116, 80, 116, 116, 116}));
  EXPECT_EQ(sm::fit_columns({25, 0, 600, 600, 1}, bits_t(200, true)).header_widths.size(), 81u);
}

TEST(SmColumnsTest, ScrollToColumnKeepsTheColumnInView) {
  const std::vector<int> w = {102, 80, 90, 90, 90, 80, 90, 90, 90};  // 600 wide, range 823
  EXPECT_EQ(sm::column_left(w, 1, 0), 12);
  EXPECT_EQ(sm::column_left(w, 1, -3), 12);
  EXPECT_EQ(sm::column_left(w, 1, 1), 115);
  EXPECT_EQ(sm::column_left(w, 1, 9), 823);
  struct Case {
    int column, scroll_pos, expected;
  };
  const std::vector<Case> cases = {
      {1, 0, 0},      // in view: unchanged
      {8, 0, 715},    // right of the view, left(8) - 17 = 715 > 300
      {-1, 0, 806},   // the column count: left(9) - 17
      {2, 715, 0},    // left of the view, left(2) - 17 = 179 is not above half the width
      {6, 715, 533},  // left(6) = 550 lies left of the view; 533 is above half the width
      {5, 300, 300},  // left(5) = 469, right 550: in view
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    EXPECT_EQ(sm::scroll_to_column(w, 1, c.column, c.scroll_pos, 600, 600), c.expected);
  }
}

TEST(SmColumnsTest, StatusNameRectangleSpansTheVisibleSubColumns) {
  const std::vector<int> all = {102, 80, 90, 90, 90, 80, 90, 90, 90};
  const bits_t visible(9, true);
  // The cells of header row 0 at 600 wide: column c from its left edge, 20 high.
  const std::vector<ui::TRect> cells = {
      {}, {103, 0, 183, 20}, {184, 0, 274, 20}, {275, 0, 365, 20}, {366, 0, 456, 20}};
  for (int c = 1; c <= 4; ++c)
    EXPECT_EQ(sm::status_header_rect(cells[static_cast<size_t>(c)], c, all, visible),
              (ui::TRect{103, 0, 456, 20}))
        << c;
  // Hidden neighbours count 0 wide; the grid-line allowance stays.
  struct Case {
    int c;
    std::vector<int> hidden;
    ui::TRect cell, expected;
  };
  const std::vector<Case> cases = {
      {1, {2}, {103, 0, 183, 20}, {103, 0, 366, 20}},
      {1, {2, 3, 4}, {103, 0, 183, 20}, {103, 0, 186, 20}},
      {2, {1}, {103, 0, 193, 20}, {102, 0, 375, 20}},
      {2, {3, 4}, {184, 0, 274, 20}, {103, 0, 276, 20}},
      {3, {1, 2}, {103, 0, 193, 20}, {101, 0, 284, 20}},
      {3, {4}, {275, 0, 365, 20}, {103, 0, 366, 20}},
      {4, {2}, {275, 0, 365, 20}, {102, 0, 365, 20}},
      {4, {1, 2, 3}, {103, 0, 193, 20}, {100, 0, 193, 20}},
      {5, {}, {457, 0, 537, 20}, {457, 0, 810, 20}},
      {8, {6}, {719, 0, 809, 20}, {546, 0, 809, 20}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.c);
    bits_t bits(9, true);
    std::vector<int> widths = all;
    for (int h : k.hidden) {
      bits[static_cast<size_t>(h)] = false;
      widths[static_cast<size_t>(h)] = -1;
    }
    EXPECT_EQ(sm::status_header_rect(k.cell, k.c, widths, bits), k.expected);
  }
}

TEST(SmColumnsTest, HeaderSortInvertsPerColumnAndClampsTheColumn) {
  bits_t visible, ascending;
  sm::prepare_group_bits(visible, ascending, 9);
  int32_t sort_column = 0;
  // The first click on the name column sorts descending, on another column ascending.
  sm::sort_t s = sm::header_sort(sort_column, ascending, 0, 9, true);
  EXPECT_EQ(s.column, 0);
  EXPECT_FALSE(s.ascending);
  s = sm::header_sort(sort_column, ascending, 3, 9, true);
  EXPECT_EQ(sort_column, 3);
  EXPECT_TRUE(s.ascending);
  s = sm::header_sort(sort_column, ascending, 3, 9, true);
  EXPECT_FALSE(s.ascending);
  // Re-applying the stored order does not invert it.
  s = sm::header_sort(sort_column, ascending, sort_column, 9, false);
  EXPECT_EQ(s.column, 3);
  EXPECT_FALSE(s.ascending);
  // A stored column beyond a smaller template's columns falls back to the name column.
  s = sm::header_sort(sort_column, ascending, 12, 5, false);
  EXPECT_EQ(s.column, 0);
  EXPECT_EQ(sort_column, 0);
  EXPECT_FALSE(s.ascending);
  s = sm::header_sort(sort_column, ascending, -4, 5, false);
  EXPECT_EQ(s.column, 0);
}

TEST(SmColumnsTest, ListItemsAndTheirRefill) {
  EXPECT_EQ(narrow(sm::item_text(12, u"Walls")), "12. Walls");
  EXPECT_EQ(sm::parse_item_id(u"12. Walls"), 12);
  EXPECT_EQ(sm::parse_item_id(u"3. v1.2"), 3);
  EXPECT_EQ(sm::parse_item_id(u"Choose a group"), 0);
  EXPECT_EQ(sm::parse_item_id(u""), 0);
  const std::vector<ustring> items = {u"1. Walls", u"3. Roof", u"4. Empty"};
  EXPECT_EQ(sm::find_item_by_id(3, items), 1);
  EXPECT_EQ(sm::find_item_by_id(2, items), -1);
  EXPECT_EQ(sm::find_item_by_id(1, {}), -1);

  struct Case {
    int32_t remembered, id;
    int32_t index;
    bool kept;
  };
  const std::vector<Case> cases = {
      {1, 3, 1, true},     // still there
      {-1, 0, -1, false},  // nothing was chosen
      {3, 4, -1, false},   // the list is shorter now
      {1, 2, -1, false},   // the position shows another id (a group was deleted before it)
  };
  for (const Case& c : cases) {
    const sm::refill_t r = sm::refill_choice(c.remembered, items, c.id);
    EXPECT_EQ(r.item_index, c.index) << c.remembered;
    EXPECT_EQ(r.kept, c.kept) << c.remembered;
  }
}

}  // namespace
