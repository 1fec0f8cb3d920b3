// The status manager's drawing rules as recorded canvas operations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kq_core/helpers.h"
#include "windows/sm_draw.h"

namespace {

using ui::canvas_op;
using ui::canvas_op_kind;

// A two-status template: the header finds a status by its name, the data cell by its number, so
// status 2 is Done in 0x00FF00.
const template_t kBuild{1, u"Build", {{0x0000FF, u"Planned"}, {0x00FF00, u"Done"}}};
// A name column of 102, then four columns per status, 80, 90, 90 and 90, for each of the two
// statuses.
const std::vector<int> kWidths600 = {102, 80, 90, 90, 90, 80, 90, 90, 90};

class SmDrawTest : public ::testing::Test {
 protected:
  // The paint points at the fixture's own members, so a test changes the drawing by editing
  // visible, ascending or widths in place.
  SmDrawTest() {
    paint.fixed_color = 0xE0E0E0;
    paint.gradient_end = 0xCCCCCC;
    paint.shown_template = &kBuild;
    paint.visible = &visible;
    paint.ascending = &ascending;
    paint.header_widths = &widths;
    paint.images = &images;
    // Seven one-pixel images fill the list so that the image indexes the drawer asks for exist.
    for (int i = 0; i < 7; ++i) images.Add(ui::image_from_rows({"#"}, 0));
  }

  std::vector<canvas_op> draw_header(int col, int row, ui::TRect rect, const std::u16string& text) {
    // Clearing first makes the returned list hold only this cell's operations.
    canvas.Clear();
    sm::draw_header_cell(canvas, col, row, rect, text, paint);
    return canvas.Ops();
  }

  ui::TCanvas canvas;
  ui::TImageList images{nullptr};
  sm::bits_t visible = sm::bits_t(9, true);
  sm::bits_t ascending = sm::bits_t(9, false);
  std::vector<int> widths = kWidths600;
  sm::header_paint_t paint;
};

TEST_F(SmDrawTest, StatusNameFillsTheWholeStatusInItsColour) {
  for (int c = 1; c <= 4; ++c) {
    SCOPED_TRACE(c);
    // Each cell is passed 12 pixels left of its column's start, yet the expected fill below stays
    // the same, so the span does not follow the passed rect.
    const int left = sm::column_left(widths, 1, c) - 12;
    const auto ops =
        draw_header(c, 0, {left, 0, left + widths[static_cast<size_t>(c)], 20}, u"Planned");
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].kind, canvas_op_kind::fill_rect);
    // The fill spans the whole status from any of its four cells: 103 to 456 is 353 wide, the
    // widths 80+90+90+90 = 350 and 3 more.
    EXPECT_EQ(ops[0].rect, ui::Rect(103, 0, 456, 20));
    EXPECT_EQ(ops[0].brush.Color, 0x0000FF);
    EXPECT_EQ(ops[1].kind, canvas_op_kind::text);
    // The text sits 2 pixels below the fill's top.
    EXPECT_EQ(ops[1].rect, ui::Rect(103, 2, 456, 20));
    EXPECT_EQ(ops[1].text, u"PLANNED");
    EXPECT_EQ(ops[1].align, ui::TTextAlign::center);
    EXPECT_EQ(ops[1].font.Color, contrast_color(0x0000FF));
    EXPECT_EQ(ops[1].font.Style, ui::fsBold);
  }
  // The second status in its own colour; a status the template lacks draws nothing.
  EXPECT_EQ(draw_header(5, 0, {457, 0, 537, 20}, u"Done")[0].brush.Color, 0x00FF00);
  const template_t one{2, u"One", {{0x123456, u"Only"}}};
  paint.shown_template = &one;
  EXPECT_TRUE(draw_header(5, 0, {457, 0, 537, 20}, u"Done").empty());
  paint.shown_template = nullptr;
  EXPECT_TRUE(draw_header(1, 0, {103, 0, 183, 20}, u"Planned").empty());
}

TEST_F(SmDrawTest, SortArrowShowsTheDirectionOfTheSortColumnOnly) {
  paint.sort_column = 2;
  ascending[2] = true;
  auto ops = draw_header(2, 1, {184, 20, 274, 40}, u"oper");
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(ops[0].kind, canvas_op_kind::fill_rect);
  EXPECT_EQ(ops[0].rect, ui::Rect(184, 20, 274, 40));
  // A row without a status colour fills with fixed_color.
  EXPECT_EQ(ops[0].brush.Color, 0xE0E0E0);
  EXPECT_EQ(ops[1].rect, ui::Rect(184, 22, 274, 40));
  EXPECT_EQ(ops[1].text, u"oper");
  EXPECT_EQ(ops[1].font.Color, ui::clBlack);
  EXPECT_EQ(ops[2].kind, canvas_op_kind::image);
  EXPECT_EQ(ops[2].index, sm::kImageAscending);
  // The arrow sits 2 pixels in from the cell's left: 184 + 2 = 186.
  EXPECT_EQ(ops[2].rect.left, 186);
  EXPECT_EQ(ops[2].rect.top, 22);  // (20 + 40) / 2 - 8 of the unmoved cell
  ascending[2] = false;
  EXPECT_EQ(draw_header(2, 1, {184, 20, 274, 40}, u"oper")[2].index, sm::kImageDescending);
  // Another column, or a group without direction bits: no arrow.
  EXPECT_EQ(draw_header(3, 1, {275, 20, 365, 40}, u"cont").size(), 2u);
  ascending.clear();
  EXPECT_EQ(draw_header(2, 1, {184, 20, 274, 40}, u"oper").size(), 2u);
}

TEST_F(SmDrawTest, TheGroupNameAndThePickerCell) {
  auto ops = draw_header(0, 2, {0, 40, 102, 60}, u"Walls");
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[1].text, u"Walls");
  EXPECT_EQ(ops[1].font.Style, ui::fsBold | ui::fsItalic);
  EXPECT_EQ(ops[1].rect, ui::Rect(0, 42, 102, 60));
  EXPECT_TRUE(draw_header(3, 2, {275, 40, 365, 60}, u"x").empty()) << "fill cells draw themselves";

  ops = draw_header(0, 0, {0, 0, 102, 20}, u"");
  ASSERT_EQ(ops.size(), 2u);
  // The picker cell fills with gradient_end, not fixed_color.
  EXPECT_EQ(ops[0].brush.Color, 0xCCCCCC);
  EXPECT_EQ(ops[0].rect, ui::Rect(0, 0, 102, 20));
  EXPECT_EQ(ops[1].kind, canvas_op_kind::image);
  EXPECT_EQ(ops[1].index, sm::kImagePicker);
  // The picker is centred like the arrow: 102 / 2 - 8 = 43, and (0 + 20) / 2 - 8 = 2.
  EXPECT_EQ(ops[1].rect.left, 43);
  EXPECT_EQ(ops[1].rect.top, 2);
}

TEST_F(SmDrawTest, MarkerAndStrikeThroughKeepThePen) {
  canvas.Pen.Color = 0x112233;
  // Column 0 with status 2 and added -1 gets both the marker and the strike-through.
  sm::draw_data_cell(canvas, 0, {13, 20, 103, 40}, &kBuild, 2, -1);
  const auto& ops = canvas.Ops();
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].kind, canvas_op_kind::rectangle);
  // The marker runs from x = 1 up to the cell's left of 13, over the cell's full height, in status
  // 2's colour.
  EXPECT_EQ(ops[0].rect, ui::Rect(1, 20, 13, 40));
  EXPECT_EQ(ops[0].brush.Color, 0x00FF00);
  EXPECT_EQ(ops[0].pen.Color, 0x112233);
  EXPECT_EQ(ops[1].kind, canvas_op_kind::line);
  // The red line crosses the cell at mid-height: (20 + 40) / 2 = 30.
  EXPECT_EQ(ops[1].rect, ui::Rect(13, 30, 103, 30));
  EXPECT_EQ(ops[1].pen.Color, ui::clRed);
  // The pen is drawn in red for the line and set back to its earlier colour afterwards.
  EXPECT_EQ(canvas.Pen.Color, 0x112233);

  // Other columns get the strike-through only; no marker without a status, or for a status
  // the template does not have; nothing for a row still in the model.
  struct Case {
    int col, status, added;
    size_t ops;
  };
  for (const Case& c : {Case{3, 2, -1, 1}, Case{0, 0, 0, 0}, Case{0, 3, 0, 0}, Case{0, 1, 0, 1},
                        Case{0, 21, 1, 0}}) {
    canvas.Clear();
    sm::draw_data_cell(canvas, c.col, {13, 20, 103, 40}, &kBuild, c.status, c.added);
    EXPECT_EQ(canvas.Ops().size(), c.ops) << c.col << " " << c.status << " " << c.added;
  }
}

}  // namespace
