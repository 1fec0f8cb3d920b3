// Popup menus through the window system's popup input, toolbars and action shortcuts.
#include "ui/menus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/ustring.h"
#include "ui/actions.h"
#include "ui/buttons.h"
#include "ui/grid.h"
#include "ui/stdctrls.h"
#include "ui_fixture.h"

namespace {

using namespace ui;

// Builds a panel holding a grid, a popup menu attached to the grid, and one status item with a
// bitmap and four sub-items whose clicks log their tags. The tests choose items through the window
// system's popup input, by path or by name, and compare the shared log. They also cover a parent's
// menu offered for a child, clearing the items, and toolbar buttons and shortcuts driven by an
// action.
class MenusTest : public ui_test::UiTest {
 protected:
  MenusTest() {
    panel = new TPanel(form);
    panel->SetName(u"p_main");
    panel->SetParent(form);
    panel->SetBounds(0, 0, 300, 200);
    grid = new TStringGrid(form);
    grid->SetName(u"sm_sg");
    grid->SetParent(panel);
    grid->SetBounds(0, 0, 200, 100);
    menu = new TPopupMenu(form);
    menu->OnPopup = [this](TObject*) { log.push_back("popup"); };
    grid->PopupMenu = menu;
    // One status item with four sub-items, as the column menu builds them.
    TBitmap bmp;
    bmp.SetSize(16, 16);
    bmp.Canvas().Brush.Color = 0x00FF00;
    bmp.Canvas().Pen.Color = 0x00FF00;
    bmp.Canvas().Rectangle(0, 0, 15, 15);
    auto* status = new TMenuItem(menu);
    status->SetName(u"mi_0");
    status->Tag = -1;
    status->SetBitmap(bmp);
    menu->Items().Add(status);
    for (int j = 0; j < 4; ++j) {
      auto* sub = new TMenuItem(status);
      sub->SetName(u"si_0_" + platform::int_to_text(j));
      // Tags run from 1 to 4, so si_0_2 logs tag 3 and si_0_3 logs tag 4.
      sub->Tag = 1 + j;
      sub->Checked = j != 2;
      sub->OnClick = [this](TObject* sender) {
        log.push_back("click tag " + std::to_string(static_cast<TMenuItem*>(sender)->Tag));
      };
      status->Add(sub);
    }
    form->Show();
  }
  TPanel* panel;
  TStringGrid* grid;
  TPopupMenu* menu;
};

TEST_F(MenusTest, APopupItemIsChosenByPathOrNameAfterOnPopup) {
  EXPECT_EQ(winsys::ChoosePopupItem(path(u"sm_sg"), u"mi_0/si_0_2"), winsys::input_status::ok);
  EXPECT_EQ(winsys::ChoosePopupItem(path(u"sm_sg"), u"si_0_3"), winsys::input_status::ok);
  EXPECT_EQ(take_log(), (std::vector<std::string>{"popup", "click tag 3", "popup", "click tag 4"}));
  // A disabled item, or one under a hidden item, is not clicked; no such item neither.
  menu->Items().Find(u"mi_0")->Items(1)->Enabled = false;
  EXPECT_NE(winsys::ChoosePopupItem(path(u"sm_sg"), u"mi_0/si_0_1"), winsys::input_status::ok);
  menu->Items().Find(u"mi_0")->Visible = false;
  EXPECT_NE(winsys::ChoosePopupItem(path(u"sm_sg"), u"mi_0/si_0_0"), winsys::input_status::ok);
  EXPECT_NE(winsys::ChoosePopupItem(path(u"sm_sg"), u"nothing"), winsys::input_status::ok);
  // Each of the three failed choices still logged popup, so OnPopup runs before the item is looked
  // up.
  EXPECT_EQ(take_log(), (std::vector<std::string>{"popup", "popup", "popup"}));
  // The first pixel of the item's bitmap picture still holds the colour drawn in the constructor.
  EXPECT_EQ(menu->Items().Find(u"mi_0")->Bitmap().Picture()->pixels[0], 0xFF00FF00u);
}

TEST_F(MenusTest, AControlWithoutAMenuOffersItsParentsAndClearFreesTheItems) {
  panel->PopupMenu = menu;
  grid->PopupMenu = nullptr;
  EXPECT_EQ(winsys::ChoosePopupItem(path(u"sm_sg"), u"si_0_0"), winsys::input_status::ok);
  // PopupComponent is the grid where the menu was opened, not the panel that owns the menu.
  EXPECT_EQ(menu->PopupComponent, grid);
  menu->Items().Clear();
  // Clear empties the list and also removes the items from both the form's and the menu's
  // components.
  EXPECT_EQ(menu->Items().Count(), 0);
  EXPECT_EQ(form->FindComponent(u"mi_0"), nullptr);
  EXPECT_EQ(menu->FindComponent(u"mi_0"), nullptr);
}

TEST_F(MenusTest, ToolButtonsFollowTheirActionsAndShortcutsRunThem) {
  auto* list = new TActionList(form);
  auto* undo = new TAction(form);
  undo->SetActionList(list);
  undo->ImageIndex = 4;
  undo->ShortCut = ShortCut('Z', ssCtrl);
  undo->OnExecute = [this](TObject*) { log.push_back("undo"); };
  auto* bar = new TToolBar(form);
  bar->SetName(u"tm_tb");
  bar->SetParent(form);
  auto* sep = new TToolButton(form);
  sep->Style = TToolButtonStyle::tbsSeparator;
  sep->SetWidth(8);
  sep->SetParent(bar);
  auto* button = new TToolButton(form);
  button->SetName(u"tb_undo");
  button->SetParent(bar);
  button->SetAction(undo);
  bar->SetAlign(TAlign::alTop);
  bar->ArrangeButtons();
  // The separator is 8 wide, so the button placed after it starts at 8.
  EXPECT_EQ(button->Left(), 8);
  EXPECT_EQ(button->ImageIndex, 4);
  winsys::Click(path(u"tm_tb/tb_undo"));
  undo->SetEnabled(false);
  EXPECT_FALSE(button->Enabled());
  // The action is disabled, so this click runs nothing. The two undo lines come from the first
  // click and from the Ctrl+Z pressed on the grid after the action is enabled again.
  winsys::Click(path(u"tm_tb/tb_undo"));
  undo->SetEnabled(true);
  winsys::Key(path(u"sm_sg"), 'Z', winsys::MK_CONTROL);
  EXPECT_EQ(take_log(), (std::vector<std::string>{"undo", "undo"}));
}

}  // namespace
