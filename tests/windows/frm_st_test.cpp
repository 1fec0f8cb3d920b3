// The status-column picker, driven through the window system as a user would: its rows for a
// template, the toggles, OK, Cancel and the close box, what it draws and its picture.
#include "windows/frm_st.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_host.h"
#include "support/temp_dir.h"
#include "ui/picture.h"
#include "winsys/input.h"

namespace {

using kqtest::FakeHost;

// Three distinct status colours; column 0 of the grid is checked against them both by value and by
// pixel.
constexpr int32_t kColors[] = {0x0000FF, 0x00FF00, 0xFF0000};

class FrmStTest : public ::testing::Test {
 protected:
  // The fake's texts give the captions and the four row titles each status gets, "date title" to
  // "subc title"; gui colour i is 0x101010 times i.
  FrmStTest() : core(fake.api()) {
    fake.texts["st_frm.caption"] = u"Columns";
    fake.texts["b_ok.caption"] = u"OK";
    fake.texts["b_can.caption"] = u"Cancel";
    fake.texts["st_sg.col_1"] = u"Shown";
    fake.texts["st_sg.col_2"] = u"Column";
    for (const char* sub : {"date", "oper", "cont", "subc"})
      fake.texts[std::string("sts.") + sub] = platform::from_utf8(sub) + u" title";
    for (int32_t i = 0; i <= 12; ++i) fake.gui_colors[i] = 0x101010u * static_cast<uint32_t>(i);
    template_t t{7, u"T", {}};
    for (int32_t c : kColors) t.statuses.push_back({c, u"S"});
    // Template 7 is listed second, behind template 3, so set_template(7) must find it by id, not
    // by index.
    core.templates.push_back(template_t{3, u"other", {{0x123456, u"X"}}});
    core.templates.push_back(t);
    owner = new ui::TForm(nullptr);
    owner->SetName(u"frm_sm");
    owner->SetBounds(100, 50, 600, 600);
    owner->Show();
    picker = new Tfrm_st(owner, &core);
    // Thirteen bits, one per grid row with bit 0 for the header, all set except bit 6, the second
    // status's "oper" row.
    bits.assign(13, true);
    bits[6] = false;
  }
  // Only the owner is deleted; the picker was created with it as owner. ClearModalQueue drops any
  // steps a test left unused.
  ~FrmStTest() override {
    delete owner;
    winsys::ClearModalQueue();
    winsys::TakeNotes();
  }

  // A click on a cell of the grid (column, row), found when the step runs.
  static winsys::modal_step click_cell(int col, int row,
                                       winsys::mouse_button button = winsys::mouse_button::left,
                                       winsys::key_modifiers keys = 0) {
    winsys::modal_step s;
    s.description = u"click cell";
    // The lambda copies col, row, button and keys, so the step can outlive this call.
    s.input = [=] {
      return winsys::Click(winsys::FindWindowByPath(u"frm_st/st_sg"), button, cell_x(col),
                           cell_y(row), keys);
    };
    return s;
  }
  // Cell centres: columns 20, 40, rest; rows of 18, each with a line of 1.
  static int cell_x(int col) { return col == 0 ? 10 : col == 1 ? 41 : 90; }
  // Each row takes 18 pixels plus a 1-pixel line, so row 5 is clicked at 5 * 19 + 9 = 104; column
  // 1 at x 41 lies past column 0's 20 pixels and its line.
  static int cell_y(int row) { return row * 19 + 9; }
  static winsys::modal_step click(std::u16string path) {
    winsys::modal_step s;
    s.description = u"click " + path;
    s.input = [path] { return winsys::Click(winsys::FindWindowByPath(path)); };
    return s;
  }
  static winsys::modal_step close_box() {
    winsys::modal_step s;
    s.description = u"close box";
    s.input = [] { return winsys::CloseBox(winsys::FindWindowByPath(u"frm_st")); };
    return s;
  }

  // Each show re-binds the template and bit vector and queues the steps before ShowModal, whose
  // loop consumes them; when they run out the dialog ends as Cancel.
  int show(std::vector<winsys::modal_step> steps) {
    picker->set_template(7, &bits);
    winsys::QueueModalInput(std::move(steps));
    return picker->ShowModal();
  }
  // Column 1 holds "1" or "0" for the row's bit.
  std::u16string mark(int row) { return picker->st_sg->Cells(1, row); }

  FakeHost fake;
  kq_core_t core;
  ui::TForm* owner;
  Tfrm_st* picker;
  std::vector<bool> bits;
};

TEST_F(FrmStTest, TheFirstShowSizesCaptionsAndCentresItOnTheOwnerAndListsFourRowsPerStatus) {
  std::vector<std::u16string> seen;
  winsys::modal_step look;
  look.description = u"look";
  look.input = [&] {
    const ui::TStringGrid& sg = *picker->st_sg;
    for (int r = 0; r < sg.RowCount(); ++r)
      seen.push_back(sg.Cells(0, r) + u"|" + sg.Cells(1, r) + u"|" + sg.Cells(2, r));
    return winsys::input_status::ok;
  };
  EXPECT_EQ(show({look, click(u"frm_st/b_ok")}), ui::mrOk);
  EXPECT_EQ(picker->Width(), 230);
  EXPECT_EQ(picker->Height(), 400);
  // Centred on the owner: 100 + (600 - 230) / 2 = 285 and 50 + (600 - 400) / 2 = 150.
  EXPECT_EQ(picker->Left(), 100 + (600 - 230) / 2);
  EXPECT_EQ(picker->Top(), 50 + (600 - 400) / 2);
  EXPECT_EQ(picker->Caption(), u"Columns");
  EXPECT_EQ(picker->b_ok->Caption(), u"OK");
  EXPECT_EQ(picker->b_can->Caption(), u"Cancel");
  // One header row plus four rows for each of three statuses gives 13; row r belongs to status (r
  // - 1) / 4, title (r - 1) % 4, and shows bit r.
  ASSERT_EQ(seen.size(), 13u);
  EXPECT_EQ(seen[0], u"||");
  EXPECT_EQ(seen[1], u"255|1|date title");
  EXPECT_EQ(seen[5], u"65280|1|date title");  // row 5: the second status's date, bit 5
  // Bit 6 was cleared in the fixture, so its mark reads 0.
  EXPECT_EQ(seen[6], u"65280|0|oper title");
  EXPECT_EQ(seen[12], u"16711680|1|subc title");
  EXPECT_EQ(picker->st_sg->FixedRows(), 1);
  // These are gui colours 6 and 8 for the grid and its fixed row, and colour 1 for p_bot below.
  EXPECT_EQ(picker->st_sg->Color, 0x606060);
  EXPECT_EQ(picker->st_sg->FixedColor, 0x808080);
  EXPECT_EQ(picker->p_bot->Color, 0x101010);
  // Widths 20, 40 and the grid's client width - 60, also after the user sizes the dialog.
  EXPECT_EQ(picker->st_sg->ColWidths(0), 20);
  EXPECT_EQ(picker->st_sg->ColWidths(1), 40);
  EXPECT_EQ(picker->st_sg->ColWidths(2), picker->st_sg->ClientWidth() - 60);
  picker->SetWidth(280);
  // Widening the window re-runs the sizing of column 2.
  EXPECT_EQ(picker->st_sg->ColWidths(2), picker->st_sg->ClientWidth() - 60);
  // Later shows keep the size and place the user left.
  picker->SetBounds(10, 20, 260, 450);
  show({click(u"frm_st/b_ok")});
  EXPECT_EQ(picker->BoundsRect(), ui::Bounds(10, 20, 260, 450));
}

TEST_F(FrmStTest, MarksToggleOnlyInTheMarkColumnAndOnlyOkWritesThem) {
  struct toggle_case {
    const char* name;
    std::vector<winsys::modal_step> steps;
    int result;
    int bit;        // the bit looked at
    bool expected;  // its value afterwards
  };
  const toggle_case cases[] = {
      {"two clicks then OK leave bit 5",
       {click_cell(1, 5), click_cell(1, 5), click(u"frm_st/b_ok")},
       ui::mrOk,
       5,
       true},
      {"one click then OK clears bit 5",
       {click_cell(1, 5), click(u"frm_st/b_ok")},
       ui::mrOk,
       5,
       false},
      {"a right click with shift toggles too",
       {click_cell(1, 6, winsys::mouse_button::right, winsys::MK_SHIFT), click(u"frm_st/b_ok")},
       ui::mrOk,
       6,
       true},
      {"one click then Cancel leaves bit 5",
       {click_cell(1, 5), click(u"frm_st/b_can")},
       ui::mrCancel,
       5,
       true},
      {"one click then the close box leaves bit 5",
       {click_cell(1, 5), close_box()},
       ui::mrCancel,
       5,
       true},
      {"one click and no more input ends as Cancel", {click_cell(1, 5)}, ui::mrCancel, 5, true},
      {"a click on column 0 changes nothing",
       {click_cell(0, 5), click(u"frm_st/b_ok")},
       ui::mrOk,
       5,
       true},
      {"a click on column 2 changes nothing",
       {click_cell(2, 5), click(u"frm_st/b_ok")},
       ui::mrOk,
       5,
       true},
      {"a click on a row's title keeps the mark column where it was",
       {click_cell(2, 5), click_cell(1, 5), click(u"frm_st/b_ok")},
       ui::mrOk,
       5,
       false},
      {"a click on the header changes nothing",
       {click_cell(1, 0), click(u"frm_st/b_ok")},
       ui::mrOk,
       0,
       true},
      {"a click below the rows changes nothing",
       {click_cell(1, 16), click(u"frm_st/b_ok")},
       ui::mrOk,
       12,
       true},
  };
  // Bits are reset before each case so every case starts from the same marks.
  for (const toggle_case& c : cases) {
    SCOPED_TRACE(c.name);
    bits.assign(13, true);
    bits[6] = false;
    EXPECT_EQ(show(c.steps), c.result);
    EXPECT_EQ(bits[static_cast<size_t>(c.bit)], c.expected);
    // Bit 0 belongs to the header row and no case may change it.
    EXPECT_TRUE(bits[0]);
    winsys::TakeNotes();
  }
  // After a Cancel the next show shows the old mark again.
  bits.assign(13, true);
  // A toggle then Cancel; the next show rebuilds the marks from bits, which Cancel left set.
  show({click_cell(1, 5), click(u"frm_st/b_can")});
  std::u16string shown;
  winsys::modal_step look;
  look.input = [&] {
    shown = mark(5);
    return winsys::input_status::ok;
  };
  show({look, click(u"frm_st/b_can")});
  EXPECT_EQ(shown, u"1");
}

TEST_F(FrmStTest, OkWritesEveryBitFromOneToFourNAndNeverBitZero) {
  bits.assign(13, false);
  EXPECT_EQ(show({click_cell(1, 2), click(u"frm_st/b_ok")}), ui::mrOk);
  EXPECT_FALSE(bits[0]);
  // Only row 2's click set its bit; OK writes every row's mark back, the unset ones included.
  for (size_t r = 1; r < 13; ++r) EXPECT_EQ(bits[r], r == 2) << r;
}

TEST_F(FrmStTest, MissingBitsReadAsSetAndOkGrowsTheVector) {
  bits.assign(3, false);  // a vector shorter than the rows
  std::vector<std::u16string> marks;
  winsys::modal_step look;
  look.input = [&] {
    for (int r = 1; r < 13; ++r) marks.push_back(mark(r));
    return winsys::input_status::ok;
  };
  EXPECT_EQ(show({look, click(u"frm_st/b_ok")}), ui::mrOk);
  // marks[i] is row i + 1: rows 1 and 2 read bits that exist and are false, while row 3 onwards
  // reads past the end of the 3-long vector and shows set.
  EXPECT_EQ(marks[0], u"0");
  EXPECT_EQ(marks[1], u"0");
  EXPECT_EQ(marks[2], u"1");
  EXPECT_EQ(marks[11], u"1");
  ASSERT_EQ(bits.size(), 13u);
  EXPECT_FALSE(bits[0]);
  // OK resizes the vector to 13 and writes rows 1 to 12 but leaves bit 0 at its old false.
  EXPECT_TRUE(bits[12]);
}

TEST_F(FrmStTest, ATemplateNotInTheListShowsNoRowsAndOkChangesNothing) {
  bits.assign(13, true);
  picker->set_template(99, &bits);
  winsys::QueueModalInput({click(u"frm_st/b_ok")});
  EXPECT_EQ(picker->ShowModal(), ui::mrOk);
  // Only the header row is left, and OK writes nothing back.
  EXPECT_EQ(picker->st_sg->RowCount(), 1);
  EXPECT_EQ(bits, std::vector<bool>(13, true));
}

TEST_F(FrmStTest, DrawsTheMarkCentredAndTheColourBlockOneMorePixelUpAndDown) {
  bits.assign(13, true);
  bits[6] = false;
  picker->set_template(7, &bits);
  picker->Show();  // modeless here, to paint it without a modal loop
  picker->st_sg->PaintNow();
  // Row 6's mark is hidden because bit 6 is clear; row 5 is the second status's first row.
  const ui::TRect mark_cell = picker->st_sg->CellRect(1, 6);
  const ui::TRect colour_cell = picker->st_sg->CellRect(0, 5);
  bool mark_seen = false, colour_seen = false, header_seen = false;
  for (const ui::canvas_op& op : picker->st_sg->Canvas().Ops()) {
    if (op.kind == ui::canvas_op_kind::image) {
      // The image's top-left sits 8 pixels left of and above the cell centre, which centres a
      // 16-pixel image.
      if (op.rect.left == (mark_cell.left + mark_cell.right) / 2 - 8 &&
          op.rect.top == (mark_cell.top + mark_cell.bottom) / 2 - 8) {
        EXPECT_EQ(op.index, 1);  // hidden: the empty frame
        EXPECT_EQ(op.source, u"st_il");
        mark_seen = true;
      }
    }
    if (op.kind == ui::canvas_op_kind::fill_rect && op.rect.left == colour_cell.left &&
        op.rect.top == colour_cell.top - 1) {
      EXPECT_EQ(op.rect.bottom, colour_cell.bottom + 1);
      EXPECT_EQ(op.brush.Color, kColors[1]);
      colour_seen = true;
    }
    if (op.kind == ui::canvas_op_kind::text && op.text == u"Shown") {
      EXPECT_EQ(op.font.Style, ui::fsBold);
      EXPECT_EQ(op.font.Color, ui::clBlack);
      EXPECT_EQ(op.align, ui::TTextAlign::center);
      EXPECT_EQ(op.rect.top, picker->st_sg->CellRect(1, 0).top + 2);
      header_seen = true;
    }
  }
  EXPECT_TRUE(mark_seen);
  EXPECT_TRUE(colour_seen);
  EXPECT_TRUE(header_seen);
  picker->Hide();
}

TEST_F(FrmStTest, APictureShowsTheStatusColourInsideItsCell) {
  picker->set_template(7, &bits);
  picker->Show();
  kqtest::TempDir dir;
  const std::u16string file = dir.path("picker.png");
  ASSERT_TRUE(ui::write_picture(*picker, file));
  const auto img = ui::read_png(file);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->width, 230);
  EXPECT_EQ(img->height, 400);
  for (int k = 0; k < 3; ++k) {
    // Row 4k + 2 is status k's second row; the pixel 10 right and 9 down from its top-left lies
    // inside column 0's cell, and WindowOrigin turns grid into window coordinates.
    const ui::TRect cell = picker->st_sg->CellRect(0, 4 * k + 2);
    const ui::TPoint at = picker->st_sg->WindowOrigin();
    EXPECT_EQ(ui::pixel_color(*img, at.x + cell.left + 10, at.y + cell.top + 9), kColors[k]);
  }
  picker->Hide();
}

}  // namespace
