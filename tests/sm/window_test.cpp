// The status manager window driven as a user would: shown, a group and a template chosen through
// the lists, the header clicked, the window resized, closed and shown again; asserted on the
// widgets' state, the statements run and the recorded drawing.
#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

#include "kq_core/helpers.h"
#include "sm/sm_fixture.h"
#include "windows/frm_sm.h"
#include "winsys/input.h"

namespace kqtest {
namespace {

using Strings = std::vector<std::string>;

int g_closed = 0;
std::vector<int32_t> g_changed;

void on_closed(ui::TObject*, ui::TObject*, ui::TCloseAction&) {
  ++g_closed;
}
void on_group_changed(int32_t position) {
  g_changed.push_back(position);
}

std::string n(const std::u16string& s) {
  return platform::to_utf8(s);
}

class SmWindowTest : public SmFixture {
 protected:
  void SetUp() override {
    SmFixture::SetUp();
    g_closed = 0;
    g_changed.clear();
    frm = std::make_unique<Tfrm_sm>(nullptr, &core, on_closed, on_group_changed);
  }
  void TearDown() override {
    frm.reset();
    winsys::ClearModalQueue();
    winsys::TakeNotes();
    SmFixture::TearDown();
  }

  // Input for the picker, found when the step runs: a click on its grid's mark of row `row`
  // (rows 18 high with a line, the mark column from 20 to 60), or on a button.
  static winsys::modal_step click_mark(int row) {
    winsys::modal_step s;
    s.description = u"click mark";
    s.input = [row] {
      return winsys::Click(winsys::FindWindowByPath(u"frm_st/st_sg"), winsys::mouse_button::left,
                           41, row * 19 + 9);
    };
    return s;
  }
  static winsys::modal_step click(std::u16string path) {
    winsys::modal_step s;
    s.description = u"click " + path;
    s.input = [path] { return winsys::Click(winsys::FindWindowByPath(path)); };
    return s;
  }

  // The user chooses the item of a list.
  void choose(ui::TComboBox* combo, int index) {
    ASSERT_EQ(winsys::ChooseItem(combo->Handle(), index), winsys::input_status::ok);
  }

  // Shown, with "1. Walls" and "1. Build" chosen.
  void show_walls_build() {
    frm->Show();
    choose(frm->cb_grp, 0);
    choose(frm->cb_tpl, 0);
    frm->Resize();
  }

  Strings fields() const {
    Strings out;
    for (int c = 0; c < frm->sm_dbg->Columns().Count(); ++c)
      out.push_back(n(frm->sm_dbg->Columns().Items(c)->FieldName));
    return out;
  }

  std::vector<int> header_widths() const {
    std::vector<int> out;
    for (int c = 0; c < frm->sm_sg->ColCount(); ++c) out.push_back(frm->sm_sg->ColWidths(c));
    return out;
  }

  bool actions_on() const {
    return frm->sm_fnd->Enabled() || frm->sm_rmv->Enabled() || frm->sm_drw->Enabled() ||
           frm->sm_flt->Enabled() || frm->sm_csv->Enabled();
  }
  bool actions_all_on() const {
    return frm->sm_fnd->Enabled() && frm->sm_rmv->Enabled() && frm->sm_drw->Enabled() &&
           frm->sm_flt->Enabled() && frm->sm_csv->Enabled();
  }

  // A click on a fixed header cell, as the user's mouse gives it.
  void click_header(int col, int row) {
    const ui::TRect r = frm->sm_sg->CellRect(col, row);
    ASSERT_FALSE(r.Empty()) << col << "," << row;
    ASSERT_EQ(
        winsys::Click(frm->sm_sg->Handle(), winsys::mouse_button::left, r.left + 5, r.top + 5),
        winsys::input_status::ok);
  }

  std::unique_ptr<Tfrm_sm> frm;
};

TEST_F(SmWindowTest, FirstShowSizesPlacesAndCaptionsTheWindowAndFillsTheLists) {
  fake.view_rect = {40, 96, 1440, 900};
  fake.gui_colors = {{1, 0x010101}, {2, 0x020202},  {5, 0x050505}, {6, 0x060606},
                     {8, 0x080808}, {11, 0x111111}, {12, 0x121212}};
  frm->Show();
  EXPECT_EQ(frm->Width(), 600);
  EXPECT_EQ(frm->Height(), 600);
  EXPECT_EQ(frm->Left(), 440);
  EXPECT_EQ(frm->Top(), 96);
  EXPECT_EQ(n(frm->Caption()), "<sm_frm.caption>");
  EXPECT_EQ(n(frm->cb_grp->Text()), "<cb_grp.text>");
  EXPECT_EQ(n(frm->cb_grp->Hint), "<cb_grp.hint>");
  EXPECT_EQ(n(frm->cb_tpl->Text()), "<cb_tpl.text>");
  EXPECT_EQ(n(frm->cb_tpl->Hint), "<cb_tpl.hint>");
  EXPECT_EQ(n(frm->sm_fnd->Caption()), "<sm_fnd.caption>");
  EXPECT_EQ(n(frm->sm_fnd->Hint()), "<sm_fnd.hint>");
  // The buttons show their actions' hints.
  EXPECT_EQ(n(frm->sb_fnd->Hint), "<sm_fnd.hint>");
  EXPECT_EQ(n(frm->sb_csv->Hint), "<sm_csv.hint>");
  EXPECT_EQ(n(frm->sb_drw->Hint), "<sm_drw.hint>");
  EXPECT_EQ(n(frm->sb_rmv->Hint), "<sm_rmv.hint>");
  EXPECT_EQ(n(frm->sm_redo->Caption()), "<sm_redo.caption>");
  EXPECT_EQ(n(frm->fd_aed.Prompt), "<trelvane.fdac.prompt>");
  EXPECT_EQ(frm->cb_grp->Items(), (std::vector<std::u16string>{u"1. Walls", u"2. Empty"}));
  EXPECT_EQ(frm->cb_tpl->Items(), (std::vector<std::u16string>{u"1. Build", u"2. Check"}));
  EXPECT_EQ(frm->cb_grp->ItemIndex(), -1);
  EXPECT_FALSE(frm->sb_main->Visible());
  EXPECT_FALSE(frm->cb_tpl->Enabled()) << "no group chosen";
  EXPECT_FALSE(actions_on());
  // Colours from the host's theme.
  EXPECT_EQ(frm->Color, 0x050505);
  EXPECT_EQ(frm->sb_main->Color, 0x050505);
  EXPECT_EQ(frm->p_bot->Color, 0x010101);
  EXPECT_EQ(frm->sm_dbg->Color, 0x060606);
  EXPECT_EQ(frm->sm_sg->FixedColor, 0x080808);
  EXPECT_EQ(frm->sm_dbg->GradientEndColor, 0x121212);
  EXPECT_EQ(frm->sm_dtp->CalColors.MonthBackColor, 0x060606);
  EXPECT_EQ(frm->sm_dtp->CalColors.TitleBackColor, 0x020202);

  // A later show keeps the place the user gave the window.
  frm->Close();
  frm->SetBounds(10, 20, 700, 650);
  frm->Show();
  EXPECT_EQ(frm->Left(), 10);
  EXPECT_EQ(frm->Width(), 700);
  EXPECT_EQ(g_closed, 1);
}

// From the keyboard: the first show focuses the group list, the arrows choose a group and Tab
// goes on into the grids.
TEST_F(SmWindowTest, TheKeyboardReachesTheListsAndTheGrids) {
  frm->Show();
  ASSERT_EQ(winsys::GetFocus(), frm->cb_grp->Handle());
  ASSERT_EQ(winsys::Key(frm->cb_grp->Handle(), winsys::VK_DOWN), winsys::input_status::ok);
  EXPECT_EQ(frm->cb_grp->ItemIndex(), 0);
  EXPECT_TRUE(frm->sb_main->Visible());
  // Tab from the list into the header and the data grid, which takes Tab for its own columns;
  // Ctrl+Tab leaves it for the list again.
  std::vector<std::string> visited;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(winsys::Key(winsys::GetFocus(), winsys::VK_TAB), winsys::input_status::ok);
    visited.push_back(n(winsys::GetWindowName(winsys::GetFocus())));
  }
  ASSERT_EQ(winsys::Key(winsys::GetFocus(), winsys::VK_TAB, winsys::MK_CONTROL),
            winsys::input_status::ok);
  visited.push_back(n(winsys::GetWindowName(winsys::GetFocus())));
  EXPECT_EQ(visited, (std::vector<std::string>{"sm_sg", "sm_dbg", "sm_dbg", "cb_grp"}));
}

TEST_F(SmWindowTest, ChoosingAGroupCreatesOpensAndCountsItsRows) {
  frm->Show();
  trace_statements();
  choose(frm->cb_grp, 0);
  EXPECT_EQ(statements[0], "SELECT id FROM statuses WHERE deleted >= 0 AND grp = 1;");
  ASSERT_EQ(statements.size(), 4u) << ::testing::PrintToString(statements);
  EXPECT_EQ(statements[1].rfind("INSERT INTO 'statuses'", 0), 0u);
  EXPECT_EQ(statements[2],
            "SELECT * FROM statuses WHERE deleted >= 0 AND grp = 1 ORDER BY name ASC;");
  EXPECT_EQ(statements[3].rfind("SELECT id FROM statuses WHERE deleted >= 0 AND grp = 1 AND tpl = "
                                "0 AND (st01_date <> ''",
                                0),
            0u);
  EXPECT_EQ(shown_names(), (Strings{"Wall A", "Wall B", "Wall C"}));
  EXPECT_EQ(n(frm->l_rec->Caption()), "1 / 3");
  EXPECT_EQ(frm->shown_group_id(), 1);
  EXPECT_EQ(frm->shown_template_id(), 0);
  EXPECT_TRUE(frm->sb_main->Visible());
  EXPECT_TRUE(frm->cb_tpl->Enabled());
  EXPECT_TRUE(frm->cb_tpl->Focused());
  EXPECT_TRUE(actions_all_on());
  EXPECT_EQ(fields(), (Strings{"name"}));
  EXPECT_EQ(n(frm->sm_sg->Cells(0, 2)), "Walls");
  EXPECT_EQ(n(frm->sm_sg->Cells(0, 1)), "<sts.name>");
  EXPECT_TRUE(frm->sg_pm->Items().Count() == 0);
  // Every move of the query shows in the counter.
  core.get_status_query()->Next();
  EXPECT_EQ(n(frm->l_rec->Caption()), "2 / 3");

  // A group without elements: nothing inserted, nothing to act on.
  trace_statements();
  choose(frm->cb_grp, 1);
  for (const std::string& s : statements) EXPECT_EQ(s.find("INSERT"), std::string::npos) << s;
  EXPECT_EQ(n(frm->l_rec->Caption()), "0 / 0");
  EXPECT_FALSE(actions_on());
  EXPECT_EQ(n(frm->sm_sg->Cells(0, 2)), "Empty");
}

TEST_F(SmWindowTest, TheCounterFollowsTheTimersRefreshAndTheFilterReturnsToTheRecord) {
  frm->Show();
  choose(frm->cb_grp, 0);
  db::TFDQuery* q = core.get_status_query();
  q->SetRecNo(3);
  // Another instance adds a row of the group; the timer's refresh re-reads the rows.
  raw->exec(
      "INSERT INTO statuses (grp, guid, name) VALUES (1, 'w-9', 'Wall D');"
      "UPDATE statuses SET \"select\" = 1 WHERE guid = 'w-2';");
  core.dm_sm->timer_smTimer(nullptr);
  EXPECT_EQ(n(frm->l_rec->Caption()), "3 / 4");
  // The filter shows the marked row; moves while filtered are not remembered; switching the
  // filter off unmarks every row and returns to the remembered record.
  ASSERT_TRUE(frm->sm_flt->Execute());
  EXPECT_TRUE(frm->sm_flt->Checked());
  EXPECT_EQ(shown_names(), (Strings{"Wall A"}));
  EXPECT_EQ(n(frm->l_rec->Caption()), "1 / 1");
  ASSERT_TRUE(frm->sm_flt->Execute());
  EXPECT_FALSE(frm->sm_flt->Checked());
  EXPECT_FALSE(q->Filtered());
  EXPECT_EQ(n(frm->l_rec->Caption()), "3 / 4");
  EXPECT_EQ(raw->rows("SELECT count(*) FROM statuses WHERE \"select\" <> 0"), (Strings{"0"}));
  // Choosing a group switches a filter off first.
  ASSERT_TRUE(frm->sm_flt->Execute());
  choose(frm->cb_grp, 0);
  EXPECT_FALSE(frm->sm_flt->Checked());
  EXPECT_EQ(q->RecordCount(), 4);
}

TEST_F(SmWindowTest, AFilterLeftOnOverAResetIsSwitchedOffByTheNextGroupChoice) {
  frm->Show();
  choose(frm->cb_grp, 0);
  ASSERT_TRUE(frm->sm_flt->Execute());
  frm->reset();
  EXPECT_TRUE(frm->sm_flt->Checked()) << "a reset leaves the check mark";
  EXPECT_FALSE(frm->sm_flt->Enabled());
  frm->Show();
  choose(frm->cb_grp, 0);
  EXPECT_FALSE(frm->sm_flt->Checked());
  EXPECT_FALSE(core.get_status_query()->Filtered());
  EXPECT_EQ(n(frm->l_rec->Caption()), "1 / 3");
}

TEST_F(SmWindowTest, ChoosingATemplateBuildsTheColumnsHeaderAndMenu) {
  show_walls_build();
  EXPECT_EQ(frm->shown_template_id(), 1);
  EXPECT_EQ(raw->rows("SELECT DISTINCT tpl FROM statuses"), (Strings{"1"}));
  EXPECT_EQ(fields(), (Strings{"name", "st01_date", "st01_oper", "st01_cont", "st01_subc",
                               "st02_date", "st02_oper", "st02_cont", "st02_subc"}));
  const ui::TColumn* oper = frm->sm_dbg->Columns().Items(2);
  EXPECT_EQ(n(oper->Title.Caption), "Planned:<sts.oper>");
  EXPECT_EQ(oper->Title.Alignment, ui::TAlignment::taCenter);
  std::string read_only;
  for (int c = 0; c < 9; ++c) read_only += frm->sm_dbg->Columns().Items(c)->ReadOnly ? "r" : "w";
  EXPECT_EQ(read_only, "rrwwwrwww");
  Strings row0, row1;
  for (int c = 0; c < 9; ++c) {
    row0.push_back(n(frm->sm_sg->Cells(c, 0)));
    row1.push_back(n(frm->sm_sg->Cells(c, 1)));
  }
  EXPECT_EQ(row0, (Strings{"", "Planned", "Planned", "Planned", "Planned", "Done", "Done", "Done",
                           "Done"}));
  EXPECT_EQ(row1, (Strings{"<sts.name>", "<sts.date>", "<sts.oper>", "<sts.cont>", "<sts.subc>",
                           "<sts.date>", "<sts.oper>", "<sts.cont>", "<sts.subc>"}));
  EXPECT_EQ(frm->sm_sg->FixedCols(), 1);
  EXPECT_EQ(frm->sm_sg->Height(), 60);

  // The column menu: one item per status with its colour, four checked sub-items each.
  ui::TMenuItem& items = frm->sg_pm->Items();
  ASSERT_EQ(items.Count(), 2);
  EXPECT_EQ(n(items.Items(0)->Name()), "mi_0");
  EXPECT_EQ(n(items.Items(0)->Caption), "Planned");
  EXPECT_EQ(items.Items(0)->Tag, -1);
  ASSERT_TRUE(items.Items(0)->HasBitmap());
  EXPECT_EQ(items.Items(0)->Bitmap().Picture()->pixels[8 * 16 + 8] & 0xFFFFFF, 0xFF0000u)
      << "red, as 0xAARRGGBB";
  ASSERT_EQ(items.Items(1)->Count(), 4);
  const ui::TMenuItem* cont = items.Items(1)->Items(2);
  EXPECT_EQ(n(cont->Name()), "si_1_2");
  EXPECT_EQ(n(cont->Caption), "<sts.cont>");
  EXPECT_EQ(cont->Tag, 7);
  EXPECT_TRUE(cont->Checked);
}

TEST_F(SmWindowTest, ColumnsFitTheWindowWidth) {
  show_walls_build();
  // 600 wide: every text column at its floor of 90, the box scrolls.
  EXPECT_EQ(header_widths(), (std::vector<int>{102, 80, 90, 90, 90, 80, 90, 90, 90}));
  EXPECT_EQ(frm->sb_main->HorzScrollBar.Range(), 823);
  EXPECT_EQ(frm->sm_dbg->Width(), 823);
  EXPECT_EQ(frm->columns_width(-1), 823);
  EXPECT_EQ(frm->columns_width(0), 12);
  EXPECT_EQ(frm->columns_width(2), 196);
  EXPECT_EQ(frm->sm_sg->Width(), 823);
  EXPECT_EQ(frm->sm_dbg->Top(), 61);
  EXPECT_EQ(frm->sm_dbg->Height(), frm->sb_main->ClientHeight() - 61);
  frm->SetWidth(1000);
  EXPECT_EQ(header_widths(), (std::vector<int>{123, 80, 116, 116, 116, 80, 116, 116, 116}));
  EXPECT_EQ(frm->sm_dbg->Columns().Items(0)->Width, 111);
  EXPECT_EQ(frm->sm_dbg->Columns().Items(2)->Width, 116);
  EXPECT_EQ(frm->sm_dbg->Width(), 1000);

  // Hiding a column through the menu fits the rest and the scroll range follows.
  ASSERT_TRUE(frm->sg_pm->Choose(0, 0, u"mi_1/si_1_1"));
  EXPECT_FALSE(frm->sm_dbg->Columns().Items(6)->Visible);
  EXPECT_EQ(frm->sm_sg->ColWidths(6), -1);
  EXPECT_FALSE(frm->sg_pm->Items().Items(1)->Items(1)->Checked);
  EXPECT_EQ(frm->sm_sg->ColWidths(2), 136);
  EXPECT_EQ(frm->sb_main->HorzScrollBar.Range(), 1000);
  frm->SetWidth(600);
  EXPECT_EQ(frm->sb_main->HorzScrollBar.Range(), 732);
}

TEST_F(SmWindowTest, TwelveStatusesGiveFortyNineColumns) {
  template_t twelve{5, u"Twelve", {}};
  for (int k = 1; k <= 12; ++k)
    twelve.statuses.push_back({0x101010 * k, u"S" + platform::int_to_text(k)});
  core.templates.push_back(twelve);
  frm->Show();
  choose(frm->cb_grp, 0);
  choose(frm->cb_tpl, 2);
  EXPECT_EQ(frm->sm_sg->ColCount(), 49);
  EXPECT_EQ(frm->sm_dbg->Columns().Count(), 49);
  EXPECT_EQ(fields().back(), "st12_subc");
  EXPECT_EQ(fields()[45], "st12_date");
}

TEST_F(SmWindowTest, MoreThanTwentyStatusesShowTwenty) {
  template_t many{5, u"Many", {}};
  for (int k = 1; k <= 23; ++k) many.statuses.push_back({k, u"S" + platform::int_to_text(k)});
  core.templates.push_back(many);
  frm->Show();
  choose(frm->cb_grp, 0);
  choose(frm->cb_tpl, 2);
  frm->Resize();
  EXPECT_EQ(frm->sm_dbg->Columns().Count(), 81);
  EXPECT_EQ(fields().back(), "st20_subc");
  EXPECT_EQ(frm->sg_pm->Items().Count(), 20);
  frm->sm_sg->PaintNow();
  frm->sm_dbg->PaintNow();
}

TEST_F(SmWindowTest, ScrollToColumnFollowsTheHeaderCellUnderTheMouse) {
  show_walls_build();
  // Column 8 lies right of the view: the position goes to its left edge less 17 (the box clamps
  // its own bar to the range).
  frm->sm_sgMouseDown(frm->sm_sg, ui::TMouseButton::mbLeft, 0, frm->sm_sg->CellRect(8, 2).left + 3,
                      45);
  EXPECT_EQ(frm->horizontal_position(), 715);
  EXPECT_EQ(frm->sb_main->HorzScrollBar.Position(), frm->sb_main->HorzScrollBar.MaxPosition());
  // Back to column 2, left of half the width: the start.
  frm->sb_main->HorzScrollBar.SetPosition(0);
  frm->sm_sgMouseDown(frm->sm_sg, ui::TMouseButton::mbLeft, 0, frm->sm_sg->CellRect(2, 2).left + 3,
                      45);
  EXPECT_EQ(frm->horizontal_position(), 0);
  EXPECT_EQ(frm->sb_main->HorzScrollBar.Position(), 0);
}

TEST_F(SmWindowTest, ACellOfTheDataGridIsKeptInViewAndSelectsItsFillCell) {
  show_walls_build();
  frm->sm_dtp->SetVisible(true);
  const ui::TRect cell = frm->sm_dbg->CellRect(8, 2);
  ASSERT_FALSE(cell.Empty());
  ASSERT_EQ(
      winsys::Click(frm->sm_dbg->Handle(), winsys::mouse_button::left, cell.left + 5, cell.top + 5),
      winsys::input_status::ok);
  EXPECT_EQ(frm->sm_dbg->SelectedIndex(), 8);
  EXPECT_EQ(core.get_status_query()->RecNo(), 2);
  EXPECT_FALSE(frm->sm_dtp->Visible()) << "a column without a date hides the date picker";
  EXPECT_EQ(frm->horizontal_position(), 715);
  EXPECT_EQ(frm->sm_sg->Selection(), (ui::TGridRect{8, 2, 8, 2}));
  EXPECT_EQ(n(frm->l_rec->Caption()), "2 / 3");
}

TEST_F(SmWindowTest, HeaderDrawsStatusNamesArrowsAndThePickerCell) {
  show_walls_build();
  frm->sm_sg->PaintNow();
  const auto& ops = frm->sm_sg->Canvas().Ops();
  const auto find = [&](ui::canvas_op_kind kind, ui::TRect rect) {
    return std::find_if(ops.begin(), ops.end(), [&](const ui::canvas_op& op) {
      return op.kind == kind && op.rect == rect;
    });
  };
  auto fill = find(ui::canvas_op_kind::fill_rect, ui::Rect(103, 0, 456, 20));
  ASSERT_NE(fill, ops.end());
  EXPECT_EQ(fill->brush.Color, 0x0000FF);
  auto name = find(ui::canvas_op_kind::text, ui::Rect(103, 2, 456, 20));
  ASSERT_NE(name, ops.end());
  EXPECT_EQ(n(name->text), "PLANNED");
  EXPECT_EQ(name->font.Color, contrast_color(0x0000FF));
  EXPECT_EQ(name->align, ui::TTextAlign::center);
  // The rows open sorted by name, ascending: arrow 4 in the name's title cell.
  const auto arrow = std::find_if(ops.begin(), ops.end(), [](const ui::canvas_op& op) {
    return op.kind == ui::canvas_op_kind::image && op.index == 4;
  });
  ASSERT_NE(arrow, ops.end());
  EXPECT_EQ(arrow->rect.left, 2);
  EXPECT_EQ(arrow->rect.top, 23);  // row 1 spans 21 .. 41
  const auto picker = std::find_if(ops.begin(), ops.end(), [](const ui::canvas_op& op) {
    return op.kind == ui::canvas_op_kind::image && op.index == 6;
  });
  ASSERT_NE(picker, ops.end());
  EXPECT_EQ(picker->rect.left, 43);
  // Hovering the picker cell hints the picker.
  frm->sm_sgMouseMove(frm->sm_sg, 0, 10, 10);
  EXPECT_TRUE(frm->sm_sg->ShowHint);
  EXPECT_EQ(n(frm->sm_sg->Hint), "<st_frm.caption>");
  frm->sm_sgMouseMove(frm->sm_sg, 0, 200, 10);
  EXPECT_FALSE(frm->sm_sg->ShowHint);
}

TEST_F(SmWindowTest, DataGridMarksTheCurrentStatusAndStrikesOutRemovedElements) {
  show_walls_build();
  raw->exec(
      "UPDATE statuses SET st02_date = '2024.05.01', st01_date = '2024.01.01' "
      "WHERE guid = 'w-2'; UPDATE statuses SET added = -1 WHERE guid = 'w-3';");
  ASSERT_TRUE(core.get_status_query()->Refresh());
  frm->sm_dbg->PaintNow();
  const auto& ops = frm->sm_dbg->Canvas().Ops();
  std::vector<ui::canvas_op> markers, lines;
  for (const auto& op : ops) {
    if (op.kind == ui::canvas_op_kind::rectangle && op.rect.left == 0 && op.rect.right == 12)
      markers.push_back(op);
    if (op.kind == ui::canvas_op_kind::line && op.pen.Color == ui::clRed) lines.push_back(op);
  }
  ASSERT_EQ(markers.size(), 1u) << "Wall A only";
  EXPECT_EQ(markers[0].brush.Color, 0x00FF00);
  const ui::TRect wall_b = frm->sm_dbg->CellRect(0, 2);
  EXPECT_EQ(markers[0].rect.top, frm->sm_dbg->CellRect(0, 1).top);
  // Every visible cell of Wall B's row is struck through at its middle.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0].rect, ui::Rect(wall_b.left, (wall_b.top + wall_b.bottom) / 2, wall_b.right,
                                    (wall_b.top + wall_b.bottom) / 2));
}

TEST_F(SmWindowTest, HeaderClicksSortPerGroupAndTheOrderIsReapplied) {
  show_walls_build();
  raw->exec(
      "UPDATE statuses SET st01_cont = CASE guid WHEN 'w-1' THEN 'b' WHEN 'w-2' THEN 'c' "
      "ELSE 'a' END;");
  ASSERT_TRUE(core.get_status_query()->Refresh());
  click_header(3, 1);
  EXPECT_EQ(shown_names(), (Strings{"Wall B", "Wall C", "Wall A"}));
  click_header(3, 1);
  EXPECT_EQ(shown_names(), (Strings{"Wall A", "Wall C", "Wall B"}));
  // A click on a status name sorts nothing.
  click_header(3, 0);
  EXPECT_EQ(n(core.get_status_query()->IndexFieldNames()), "st01_cont:D");
  // Another group and back: the stored order again, not inverted.
  choose(frm->cb_grp, 1);
  choose(frm->cb_grp, 0);
  EXPECT_EQ(n(core.get_status_query()->IndexFieldNames()), "st01_cont:D");
  EXPECT_EQ(shown_names(), (Strings{"Wall A", "Wall C", "Wall B"}));
  // The first click on the name sorts it descending.
  click_header(0, 1);
  EXPECT_EQ(shown_names(), (Strings{"Wall C", "Wall B", "Wall A"}));
}

TEST_F(SmWindowTest, ADescendingNameSortAndDatedRowsSurviveAReshow) {
  show_walls_build();
  click_header(0, 1);
  raw->exec("UPDATE statuses SET st01_date = '2024.01.01' WHERE guid = 'w-1';");
  frm->Close();
  frm->Show();
  EXPECT_EQ(frm->shown_group_id(), 1);
  EXPECT_EQ(shown_names(), (Strings{"Wall C", "Wall B", "Wall A"}));
  EXPECT_FALSE(frm->cb_tpl->Enabled()) << "a dated row fixes the template";
  frm->sm_sg->PaintNow();
  const auto& ops = frm->sm_sg->Canvas().Ops();
  EXPECT_TRUE(std::any_of(ops.begin(), ops.end(), [](const ui::canvas_op& op) {
    return op.kind == ui::canvas_op_kind::image && op.index == 5 && op.rect.left == 2;
  })) << "the arrow shows the descending order the rows have";
}

TEST_F(SmWindowTest, AVanishedGroupReadsAsNoneChosen) {
  show_walls_build();
  EXPECT_TRUE(actions_all_on());
  frm->Close();
  core.groups.erase(core.groups.begin() + 1);  // "Walls"; "2. Empty" now stands first
  frm->Show();
  EXPECT_EQ(frm->shown_group_id(), 0);
  EXPECT_EQ(frm->cb_grp->ItemIndex(), -1);
  EXPECT_FALSE(frm->sb_main->Visible());
  EXPECT_FALSE(actions_on());
  EXPECT_FALSE(frm->cb_tpl->Enabled());
  // A group deleted while the window is open names no group in the fill row.
  choose(frm->cb_grp, 0);
  core.groups.erase(core.groups.begin() + 1);
  frm->Resize();
  frm->sm_sg->PaintNow();
}

TEST_F(SmWindowTest, AVanishedTemplateReadsAsNoneChosen) {
  show_walls_build();
  frm->Close();
  core.templates.erase(core.templates.begin());
  frm->Show();
  EXPECT_EQ(frm->shown_group_id(), 1);
  EXPECT_EQ(frm->shown_template_id(), 0);
  EXPECT_EQ(frm->cb_tpl->ItemIndex(), -1);
  EXPECT_EQ(fields(), (Strings{"name"}));
  EXPECT_TRUE(actions_all_on()) << "the actions follow the rows";
  EXPECT_TRUE(frm->cb_tpl->Enabled());
  // The stale column menu, a header click and a fit do nothing.
  frm->sg_pm->Choose(0, 0, u"mi_1/si_1_1");
  frm->sm_sgFixedCellClick(frm->sm_sg, 3, 1);
  frm->sm_sgFixedCellClick(frm->sm_sg, 0, 0);
  frm->Resize();
  EXPECT_EQ(fields(), (Strings{"name"}));
}

TEST_F(SmWindowTest, ATemplateWithoutStatusesAndStaleInputRaiseNothing) {
  core.templates.push_back({3, u"Blank", {}});
  show_walls_build();
  click_header(8, 1);
  EXPECT_EQ(n(core.get_status_query()->IndexFieldNames()), "st02_subc:A");
  // The smaller template: the stored sort column is beyond its columns.
  choose(frm->cb_tpl, 1);
  EXPECT_EQ(frm->sm_dbg->Columns().Count(), 5);
  frm->sm_sgFixedCellClick(frm->sm_sg, 40, 1);
  EXPECT_EQ(n(core.get_status_query()->IndexFieldNames()), "name:D");
  // A menu item from another template's menu writes no bit outside the columns.
  ui::TMenuItem* stale = new ui::TMenuItem(frm.get());
  stale->Tag = 8;
  frm->sg_pmClick(stale);
  EXPECT_EQ(frm->sm_dbg->Columns().Count(), 5);
  // A template without statuses: only the name column, no menu.
  choose(frm->cb_tpl, 2);
  frm->Resize();
  EXPECT_EQ(fields(), (Strings{"name"}));
  EXPECT_EQ(frm->sg_pm->Items().Count(), 0);
  frm->sm_sgFixedCellClick(frm->sm_sg, 0, 0);
  frm->sm_sg->PaintNow();
}

TEST_F(SmWindowTest, ThePickerHidesTheColumnsTheUserUnmarks) {
  show_walls_build();
  // Unmark the first status's "oper" (row 2) and confirm.
  winsys::QueueModalInput({click_mark(2), click(u"frm_st/b_ok")});
  click_header(0, 0);
  EXPECT_EQ(winsys::QueuedModalBatches(), 0u);
  EXPECT_FALSE(frm->sm_dbg->Columns().Items(2)->Visible);
  EXPECT_EQ(frm->sm_sg->ColWidths(2), -1);
  EXPECT_FALSE(frm->sg_pm->Items().Items(0)->Items(1)->Checked) << "the menu follows";
  EXPECT_EQ(frm->sb_main->HorzScrollBar.Range(), 732) << "fitted and placed again";
  // Unmarking another and cancelling, or closing the picker, changes nothing.
  winsys::QueueModalInput({click_mark(3), click(u"frm_st/b_can")});
  click_header(0, 0);
  winsys::modal_step close_box;
  close_box.description = u"close box";
  close_box.input = [] { return winsys::CloseBox(winsys::FindWindowByPath(u"frm_st")); };
  winsys::QueueModalInput({click_mark(3), close_box});
  click_header(0, 0);
  EXPECT_TRUE(frm->sm_dbg->Columns().Items(3)->Visible);
  // The picker's marks come back for the column.
  winsys::QueueModalInput({click_mark(2), click(u"frm_st/b_ok")});
  click_header(0, 0);
  EXPECT_TRUE(frm->sm_dbg->Columns().Items(2)->Visible);
  EXPECT_EQ(frm->sb_main->HorzScrollBar.Range(), 823);
  // A click on a status name opens nothing.
  winsys::QueueModalInput({click_mark(2), click(u"frm_st/b_ok")});
  click_header(2, 0);
  EXPECT_EQ(winsys::QueuedModalBatches(), 1u);
  EXPECT_TRUE(frm->sm_dbg->Columns().Items(2)->Visible);
}

TEST_F(SmWindowTest, CtrlDeleteDeletesNoRow) {
  show_walls_build();
  ASSERT_EQ(winsys::Focus(frm->sm_dbg->Handle()), winsys::input_status::ok);
  winsys::Key(frm->sm_dbg->Handle(), winsys::VK_DELETE, winsys::MK_CONTROL);
  EXPECT_EQ(core.get_status_query()->RecordCount(), 3);
  EXPECT_EQ(raw->rows("SELECT count(*) FROM statuses WHERE deleted = 0"), (Strings{"3"}));
}

TEST_F(SmWindowTest, AResetWhileShownClosesTheWindowAndForgetsEverything) {
  show_walls_build();
  frm->reset();
  EXPECT_FALSE(frm->Visible());
  EXPECT_EQ(g_closed, 1);
  EXPECT_TRUE(frm->cb_grp->Items().empty());
  EXPECT_TRUE(frm->cb_tpl->Items().empty());
  EXPECT_FALSE(frm->cb_tpl->Enabled());
  EXPECT_FALSE(frm->sb_main->Visible());
  EXPECT_FALSE(actions_on());
  EXPECT_FALSE(frm->sm_undo->Enabled());
  EXPECT_FALSE(frm->history().can_undo());
  EXPECT_EQ(n(frm->l_rec->Caption()), "0 / 0");
  frm->Show();
  EXPECT_EQ(frm->shown_group_id(), 0);
  EXPECT_EQ(frm->Width(), 600) << "the next show is a first show";
}

TEST_F(SmWindowTest, TheWindowLeavesTheQueryUnhooked) {
  frm->Show();
  choose(frm->cb_grp, 0);
  frm.reset();
  EXPECT_FALSE(static_cast<bool>(core.get_status_query()->AfterScroll));
  core.get_status_query()->Next();
}

}  // namespace
}  // namespace kqtest
