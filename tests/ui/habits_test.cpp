// The class library's habits the windows rely on, driven by input injected through the window
// system: which events fire, in which order, and which do not.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "rtl/ustring.h"
#include "ui/actions.h"
#include "ui/buttons.h"
#include "ui/extctrls.h"
#include "ui/form.h"
#include "ui/grid.h"
#include "ui/lists.h"
#include "ui/stdctrls.h"
#include "ui_fixture.h"
#include "winsys/input.h"

namespace {

using namespace ui;
using winsys::FindWindowByPath;

// Drives one form holding one control of each kind, through input injected by the window system
// and through setters called from code, and checks an event log for which handlers run, in which
// order, and which stay silent. Each case gets a fresh harness whose handlers append lines to its
// log. The harness constructor clears the log after showing the form and focusing it, so a case
// sees only what its own action fired. Further tests check the date picker's painted text, the tab
// order and combo keys, focus return after a modal form, the clamping of grid and scroll-bar
// counts, and anchoring.
std::string narrow(const std::u16string& s) {
  return platform::to_utf8(s);
}

// One form with one control of each kind; every event writes a line to the log.
struct harness {
  std::vector<std::string> log;
  TForm* form;
  TEdit* edit;
  TComboBox* combo;
  TDateTimePicker* picker;
  TStringGrid* grid;
  TButton* button;
  TActionList* actions;
  TAction* action;
  TSpeedButton* speed;
  TPanel* panel;

  // The order matters: every handler is attached before Show, so the constructor's own events are
  // logged too and then discarded by the final clear.
  harness() {
    form = new TForm(nullptr);
    form->SetName(u"frm_h");
    form->SetBounds(0, 0, 400, 300);
    form->OnShow = [this](TObject*) { log.push_back("form.show"); };
    form->OnResize = [this](TObject*) {
      log.push_back("form.resize " + std::to_string(form->Width()) + "x" +
                    std::to_string(form->Height()));
    };
    form->OnClose = [this](TObject*, TCloseAction&) { log.push_back("form.close"); };

    panel = new TPanel(form);
    panel->SetName(u"p_top");
    panel->SetParent(form);
    panel->SetBounds(0, 0, 400, 30);

    edit = new TEdit(form);
    edit->SetName(u"e_name");
    edit->SetParent(panel);
    edit->SetBounds(0, 0, 100, 20);
    // Because of upper-casing, the change handler logs the edit's text in capitals, whether the
    // text was typed or set from code.
    edit->CharCase = TEditCharCase::ecUpperCase;
    edit->OnChange = [this](TObject*) { log.push_back("edit.change " + narrow(edit->Text())); };
    edit->OnEnter = [this](TObject*) { log.push_back("edit.enter"); };
    edit->OnExit = [this](TObject*) { log.push_back("edit.exit"); };

    combo = new TComboBox(form);
    combo->SetName(u"cb_grp");
    combo->SetParent(panel);
    combo->SetBounds(110, 0, 100, 20);
    combo->Style = TComboBoxStyle::csDropDownList;
    // Two items only, so the highest ItemIndex is 1; the combo cases rely on that.
    for (const char16_t* item : {u"1. one", u"2. two"}) combo->AddItem(item);
    combo->OnChange = [this](TObject*) {
      log.push_back("combo.change " + std::to_string(combo->ItemIndex()));
    };

    picker = new TDateTimePicker(form);
    picker->SetName(u"sm_dtp");
    picker->SetParent(form);
    picker->SetBounds(0, 40, 100, 20);
    picker->OnChange = [this](TObject*) {
      log.push_back("picker.change " + narrow(picker->DateText()));
    };

    grid = new TStringGrid(form);
    grid->SetName(u"sg");
    grid->SetParent(form);
    grid->SetBounds(0, 70, 300, 150);
    // Three columns of 50 and six rows of 18. The mouse cases and the clamp test compute cell
    // positions from these numbers plus one line between cells.
    grid->SetColCount(3);
    grid->SetRowCount(6);
    grid->SetDefaultColWidth(50);
    grid->SetDefaultRowHeight(18);
    grid->OnSelectCell = [this](TObject*, int c, int r, bool&) {
      log.push_back("grid.select " + std::to_string(c) + "," + std::to_string(r));
    };
    grid->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) {
      log.push_back("grid.mousedown at " + std::to_string(grid->Col()) + "," +
                    std::to_string(grid->Row()));
    };
    // Logs the key's numeric code, so a Down key appears as VK_DOWN's value.
    grid->OnKeyDown = [this](TObject*, uint16_t& key, TShiftState) {
      log.push_back("grid.keydown " + std::to_string(key));
    };

    actions = new TActionList(form);
    action = new TAction(form);
    action->SetName(u"sm_fnd");
    action->SetActionList(actions);
    action->GroupIndex = 1;
    action->OnExecute = [this](TObject*) { log.push_back("action.execute"); };

    speed = new TSpeedButton(form);
    speed->SetName(u"sb_fnd");
    speed->SetParent(form);
    speed->SetBounds(310, 40, 23, 22);
    // The speed button has no click handler of its own. Clicking it reaches the log only through
    // the action's OnExecute, and only while the action is enabled.
    speed->SetAction(action);

    button = new TButton(form);
    button->SetName(u"b_ok");
    button->SetParent(form);
    button->SetBounds(310, 250, 80, 25);
    button->OnClick = [this](TObject*) { log.push_back("button.click"); };

    // Showing fires form.show and moves focus to the first tab stop; both are undone below.
    form->Show();
    // The first show focused the first tab stop; the cases start with the form itself focused.
    winsys::SetFocus(form->Handle());
    log.clear();
  }
  // Only the form is deleted here; every control and the action list were constructed with the
  // form as owner. The modal queue is cleared so input a case left unused cannot feed a later
  // modal loop, and TakeNotes drains what the window system reported.
  ~harness() {
    delete form;
    winsys::ClearModalQueue();
    winsys::TakeNotes();
  }

  // Paths are taken relative to the form; e_name and cb_grp are looked up by this path even though
  // their parent is the panel.
  winsys::HWND at(const char16_t* p) { return FindWindowByPath(std::u16string(u"frm_h/") + p); }
};

struct habit_case {
  const char* name;
  std::function<void(harness&)> act;
  std::vector<std::string> expected;
};

TEST(UiHabitsTest, EventsFireForTheUserAndNotForCode) {
  // Each case names a user action or a setter and lists the exact log it must produce; an empty
  // list means no handler may run.
  const habit_case cases[] = {
      {"typed text enters, changes per key, upper-cased",
       [](harness& h) { winsys::TypeText(h.at(u"e_name"), u"ab"); },
       {"edit.enter", "edit.change A", "edit.change AB"}},
      {"edit text set from code fires OnChange",
       [](harness& h) { h.edit->SetText(u"x"); },
       {"edit.change X"}},
      {"edit text set to the same text fires nothing",
       [](harness& h) {
         // The first call changes the text and logs a line. The clear discards that line, so only
         // the second, identical call is judged.
         h.edit->SetText(u"X");
         h.log.clear();
         h.edit->SetText(u"X");
       },
       {}},
      {"focus leaves the edit for the grid",
       [](harness& h) {
         // The grid has no OnEnter handler, so leaving the edit for it logs only the edit's enter
         // and exit.
         winsys::Focus(h.at(u"e_name"));
         winsys::Focus(h.at(u"sg"));
       },
       {"edit.enter", "edit.exit"}},
      {"combo item index from code fires nothing",
       [](harness& h) { h.combo->SetItemIndex(1); },
       {}},
      {"combo user choice fires OnChange, also for the item shown",
       [](harness& h) {
         // Choosing the item already shown still fires, so the same choice made twice logs two
         // changes.
         winsys::ChooseItem(h.at(u"cb_grp"), 1);
         winsys::ChooseItem(h.at(u"cb_grp"), 1);
       },
       {"combo.change 1", "combo.change 1"}},
      {"date from code fires nothing",
       [](harness& h) {
         h.picker->SetDate({2026, 3, 7});
       },
       {}},
      {"date picked by the user fires OnChange",
       [](harness& h) { winsys::PickDate(h.at(u"sm_dtp"), 2026, 3, 7); },
       {"picker.change 2026.03.07"}},
      {"checking an action from code fires nothing",
       [](harness& h) { h.action->SetChecked(true); },
       {}},
      {"a speed button runs its action",
       [](harness& h) { winsys::Click(h.at(u"sb_fnd")); },
       {"action.execute"}},
      {"a disabled action's button does nothing",
       [](harness& h) {
         h.action->SetEnabled(false);
         winsys::Click(h.at(u"sb_fnd"));
       },
       {}},
      {"focusing a disabled control does nothing",
       [](harness& h) {
         // Neither the setter nor injected focus may bring focus into a disabled edit, so OnEnter
         // never runs.
         h.edit->SetEnabled(false);
         h.edit->SetFocus();
         winsys::Focus(h.at(u"e_name"));
       },
       {}},
      {"showing a visible form runs no OnShow", [](harness& h) { h.form->Show(); }, {}},
      {"a size setter fires OnResize once per change",
       [](harness& h) {
         // Width 400 becomes 500 once. The second SetWidth and the SetBounds call keep the size at
         // 500 x 300 and only move the form, so one line is logged.
         h.form->SetWidth(500);
         h.form->SetWidth(500);
         h.form->SetBounds(3, 4, 500, 300);
       },
       {"form.resize 500x300"}},
      {"a mouse-down moves the cell before OnMouseDown",
       [](harness& h) {
         // Column 2, row 3: x past two columns of 50 + line, y past three rows of 18 + line.
         winsys::Mouse(h.at(u"sg"), winsys::mouse_action::down, winsys::mouse_button::left, 110,
                       60);
       },
       {"grid.select 2,3", "grid.mousedown at 2,3"}},
      {"a right button-down does not move the cell",
       [](harness& h) {
         // The current cell stays where a fresh harness starts it, 1,1, and OnSelectCell does not
         // run.
         winsys::Mouse(h.at(u"sg"), winsys::mouse_action::down, winsys::mouse_button::right, 110,
                       60);
       },
       {"grid.mousedown at 1,1"}},
      {"the grid's selection set from code fires nothing",
       [](harness& h) {
         h.grid->SetSelection({1, 4, 2, 4});
       },
       {}},
      {"the grid's row set from code goes through OnSelectCell",
       [](harness& h) { h.grid->SetRow(4); },
       {"grid.select 1,4"}},
      {"a WM_KEYDOWN sent from code acts as the key",
       [](harness& h) {
         // Down from the starting cell 1,1 moves to row 2. OnKeyDown runs before the selection
         // changes, so its line comes first.
         winsys::SendMessageW(h.at(u"sg"), winsys::WM_KEYDOWN, winsys::VK_DOWN, 0);
       },
       {"grid.keydown 40", "grid.select 1,2"}},
      {"a button click", [](harness& h) { winsys::Click(h.at(u"b_ok")); }, {"button.click"}},
      {"the close box closes through OnClose and hides",
       [](harness& h) {
         // The close box calls OnClose and then hides the form. The test records the visibility
         // itself so that the hiding shows up in the log.
         winsys::CloseBox(winsys::FindWindowByPath(u"frm_h"));
         if (!h.form->Visible()) h.log.push_back("hidden");
       },
       {"form.close", "hidden"}},
  };
  // A fresh harness per case keeps the cases independent. SCOPED_TRACE names the failing case in
  // gtest's output.
  for (const habit_case& c : cases) {
    SCOPED_TRACE(c.name);
    harness h;
    c.act(h);
    EXPECT_EQ(h.log, c.expected);
  }
}

// The date of a picker as narrow as a status manager's date column lies whole left of its
// drop-down button (17 pixels at the right), never under it.
TEST(UiHabitsTest, ANarrowDatePickerShowsTheWholeDateLeftOfItsButton) {
  harness h;
  // The picker is narrowed to 80 x 18, with a date wide enough to test the fit.
  h.picker->SetBounds(0, 40, 80, 18);
  ASSERT_EQ(winsys::PickDate(h.at(u"sm_dtp"), 2026, 12, 12), winsys::input_status::ok);
  h.picker->PaintNow();
  // Keeps the last text operation painted on the picker's canvas.
  const canvas_op* text = nullptr;
  for (const canvas_op& op : h.picker->Canvas().Ops())
    if (op.kind == canvas_op_kind::text) text = &op;
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(narrow(text->text), "2026.12.12");
  // A separate canvas with the operation's font measures the drawn text's width.
  TCanvas measure;
  measure.Font = text->font;
  // The drawing is 80 wide, less the 17-pixel button and one more pixel, so the text must end at x
  // 62 or less.
  EXPECT_LE(text->rect.left + measure.TextWidth(text->text), 80 - 17 - 1);
}

// The keyboard as the class library's controls take it: a shown form focuses its first tab
// stop, Tab and Shift+Tab go round the tab stops (a Tab is never typed into an edit), combos
// answer Up, Down, Home, End and a typed letter, and a click drops their list.
TEST(UiHabitsTest, TheKeyboardGoesRoundTheTabStopsAndChoosesInCombos) {
  harness h;
  // The constructor moved focus to the form, so the form is hidden and shown again to see where a
  // fresh show puts the focus.
  h.form->Hide();
  h.form->Show();
  EXPECT_EQ(winsys::GetFocus(), h.at(u"e_name"));
  const auto focus_name = [] { return narrow(winsys::GetWindowName(winsys::GetFocus())); };
  std::vector<std::string> order;
  // Six Tabs starting from e_name cover all five tab stops and wrap back once. The speed button
  // and the panel do not appear in the order.
  for (int i = 0; i < 6; ++i) {
    winsys::Key(winsys::GetFocus(), winsys::VK_TAB);
    order.push_back(focus_name());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"cb_grp", "sm_dtp", "sg", "b_ok", "e_name", "cb_grp"}));
  winsys::Key(winsys::GetFocus(), winsys::VK_TAB, winsys::MK_SHIFT);
  EXPECT_EQ(focus_name(), "e_name");
  // The Tabs pressed while the edit had focus left its text empty.
  EXPECT_EQ(narrow(h.edit->Text()), "");

  const winsys::HWND combo = h.at(u"cb_grp");
  winsys::Focus(combo);
  h.log.clear();
  // The combo starts with no item shown. Down gives 0, Down gives 1, and a third Down at the last
  // item logs nothing. Up gives 0, End 1 and Home 0; typing 2 picks the item starting with that
  // letter, 1. That makes seven inputs and six changes.
  for (int key : {winsys::VK_DOWN, winsys::VK_DOWN, winsys::VK_DOWN, winsys::VK_UP, winsys::VK_END,
                  winsys::VK_HOME})
    winsys::Key(combo, key);
  winsys::TypeText(combo, u"2");
  EXPECT_EQ(h.log, (std::vector<std::string>{"combo.change 0", "combo.change 1", "combo.change 0",
                                             "combo.change 1", "combo.change 0",
                                             "combo.change 1"}));
  winsys::Click(combo);
  EXPECT_TRUE(h.combo->DroppedDown());
  // While the list is dropped, Up moves the index from 1 to 0.
  winsys::Key(combo, winsys::VK_UP);
  EXPECT_EQ(h.combo->ItemIndex(), 0);
  winsys::Key(combo, winsys::VK_RETURN);
  EXPECT_FALSE(h.combo->DroppedDown());
}

// A modal form takes the focus while it runs and gives it back to the control that had it.
TEST(UiHabitsTest, TheFocusReturnsToItsControlWhenAModalFormCloses) {
  harness h;
  winsys::Focus(h.at(u"cb_grp"));
  auto* dialog = new TForm(h.form);
  dialog->SetName(u"frm_dlg");
  dialog->SetBounds(0, 0, 200, 100);
  auto* ok = new TButton(dialog);
  ok->SetName(u"b_ok");
  ok->SetParent(dialog);
  ok->SetBounds(10, 10, 80, 25);
  ok->ModalResult = mrOk;
  winsys::HWND focus_inside = nullptr;
  // The first queued step only records which window has focus inside the running modal loop; the
  // second ends the loop.
  winsys::modal_step look;
  look.input = [&] {
    focus_inside = winsys::GetFocus();
    return winsys::input_status::ok;
  };
  winsys::modal_step click;
  click.input = [] { return winsys::Click(FindWindowByPath(u"frm_dlg/b_ok")); };
  winsys::QueueModalInput({look, click});
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  // Inside the dialog, focus was on its only control, the OK button.
  EXPECT_EQ(focus_inside, ok->Handle());
  EXPECT_EQ(winsys::GetFocus(), h.at(u"cb_grp"));
}

TEST(UiHabitsTest, ClampsOfCounts) {
  harness h;
  // A row count at or below the fixed rows lowers them; the current row follows.
  h.grid->SetRow(5);
  // With a row count of 1 the fixed row cannot stay, so FixedRows falls to 0 and the current row 5
  // falls to 0.
  h.grid->SetRowCount(1);
  EXPECT_EQ(h.grid->FixedRows(), 0);
  EXPECT_EQ(h.grid->Row(), 0);
  h.grid->SetRowCount(4);
  // A request for 9 fixed rows against 4 rows is clamped to 3, leaving one scrollable row.
  h.grid->SetFixedRows(9);
  EXPECT_EQ(h.grid->FixedRows(), 3);
  // Hidden column: width -1 takes no space; the next column starts where it would have.
  h.grid->SetFixedRows(1);
  h.grid->SetColWidths(1, -1);
  EXPECT_TRUE(h.grid->CellRect(1, 1).Empty());
  // Column 0 is 50 wide plus a line of 1, and the hidden column 1 adds nothing, so column 2 starts
  // at 51.
  EXPECT_EQ(h.grid->CellRect(2, 1).left, 51);
  // A scroll box's position stays within its range less its client size.
  auto* box = new TScrollBox(h.form);
  box->SetParent(h.form);
  box->SetBounds(0, 0, 100, 50);
  box->HorzScrollBar.SetRange(250);
  box->HorzScrollBar.SetPosition(400);
  // For the box 100 wide with a range of 250, the highest position is 250 - 100 = 150.
  EXPECT_EQ(box->HorzScrollBar.Position(), 150);
  box->HorzScrollBar.SetPosition(-5);
  EXPECT_EQ(box->HorzScrollBar.Position(), 0);
  box->HorzScrollBar.SetPosition(150);
  box->HorzScrollBar.SetRange(120);
  // Shrinking the range to 120 lowers the highest position to 20, and the position of 150 is
  // pulled down to it.
  EXPECT_EQ(box->HorzScrollBar.Position(), 20);
}

TEST(UiHabitsTest, AnchoredControlsKeepTheirDistanceToTheAnchoredEdges) {
  harness h;
  auto* bar = new TPanel(h.form);
  bar->SetParent(h.form);
  bar->SetBounds(0, 0, 200, 30);
  struct anchor_case {
    TAnchors anchors;
    TRect expected;  // after the bar grows by 50 x 10
  };
  // The bar grows by 50 x 10. A right anchor moves the left edge by 50 unless a left anchor also
  // holds, in which case the width grows by 50. A bottom anchor moves the top by 10 unless a top
  // anchor also holds, in which case the height grows by 10.
  const anchor_case cases[] = {
      {akLeft | akTop, Bounds(10, 2, 80, 20)},
      {akTop | akRight | akBottom, Bounds(60, 2, 80, 30)},
      {akLeft | akRight, Bounds(10, 2, 130, 20)},
      {akRight | akBottom, Bounds(60, 12, 80, 20)},
  };
  for (const anchor_case& c : cases) {
    auto* b = new TButton(h.form);
    b->SetParent(bar);
    b->SetBounds(10, 2, 80, 20);
    b->Anchors = c.anchors;
    bar->SetBounds(0, 0, 250, 40);
    EXPECT_EQ(b->BoundsRect(), c.expected);
    // Shrinking the bar back must restore the starting bounds, so anchoring works in both
    // directions.
    bar->SetBounds(0, 0, 200, 30);
    EXPECT_EQ(b->BoundsRect(), Bounds(10, 2, 80, 20));
    // Each case uses its own button, deleted before the next so the bar holds only one.
    delete b;
  }
}

}  // namespace
