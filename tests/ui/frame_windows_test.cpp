// A frame's controls get their windows when first wanted: by a path, a listing, or a control of
// the frame that needs its own. They then carry the state the controls hold, in their order.
#include <gtest/gtest.h>

#include <vector>

#include "ui/buttons.h"
#include "ui/extctrls.h"
#include "ui/form.h"
#include "ui/lists.h"
#include "ui/stdctrls.h"
#include "ui_fixture.h"

namespace {

using namespace ui;

// A panel that counts the windows made for it.
class CountedPanel : public TPanel {
 public:
  CountedPanel(TComponent* owner, int* made) : TPanel(owner), made_(made) {}

 protected:
  void CreateHandle() override {
    TPanel::CreateHandle();
    if (RawHandle() != nullptr && RawHandle() != last_) {
      last_ = RawHandle();
      ++*made_;
    }
  }

 private:
  int* made_;
  winsys::HWND last_ = nullptr;
};

class FrameWindowsTest : public ui_test::UiTest {
 protected:
  // A frame on the shown form: a header panel holding a button, an edit and a second button.
  void build() {
    form->Show();
    frame = new TFrame(form);
    frame->SetName(u"frame_0");
    frame->SetParent(form);
    frame->SetBounds(0, 0, 300, 22);
    p_top = new CountedPanel(frame, &panels_made);
    p_top->SetName(u"p_top");
    p_top->SetParent(frame);
    p_top->SetAlign(TAlign::alClient);
    sb_exp = new TSpeedButton(frame);
    sb_exp->SetName(u"sb_exp");
    sb_exp->SetParent(p_top);
    e_name = new TEdit(frame);
    e_name->SetName(u"e_name");
    e_name->SetParent(p_top);
    sb_del = new TSpeedButton(frame);
    sb_del->SetName(u"sb_del");
    sb_del->SetParent(p_top);
  }

  std::vector<winsys::HWND> handles(std::initializer_list<TControl*> controls) {
    std::vector<winsys::HWND> out;
    for (TControl* c : controls) out.push_back(c->Handle());
    return out;
  }

  int panels_made = 0;
  TFrame* frame = nullptr;
  TPanel* p_top = nullptr;
  TSpeedButton* sb_exp = nullptr;
  TEdit* e_name = nullptr;
  TSpeedButton* sb_del = nullptr;
};

TEST_F(FrameWindowsTest, APathMakesTheWindowsWithTheStateTheControlsHoldThen) {
  build();
  e_name->SetText(u"TEMPLATE 1");
  sb_exp->SetCaption(u"Expand");
  sb_exp->SetVisible(false);
  sb_del->SetEnabled(false);
  EXPECT_TRUE(frame->HandleAllocated());
  EXPECT_FALSE(p_top->HandleAllocated());
  EXPECT_FALSE(e_name->HandleAllocated());

  const winsys::HWND edit = path(u"frame_0/p_top/e_name");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit, e_name->Handle());
  EXPECT_EQ(winsys::GetWindowTextW(edit), u"TEMPLATE 1");
  const winsys::HWND expand = path(u"frame_0/p_top/sb_exp");
  EXPECT_EQ(winsys::GetWindowTextW(expand), u"Expand");
  EXPECT_FALSE(winsys::IsWindowVisible(expand));
  EXPECT_FALSE(winsys::IsWindowEnabled(path(u"frame_0/p_top/sb_del")));
  EXPECT_EQ(winsys::ChildWindows(p_top->Handle()), handles({sb_exp, e_name, sb_del}));
  EXPECT_EQ(panels_made, 1);
}

// A date picker's window shows its date: one made late shows the date it holds then.
TEST_F(FrameWindowsTest, ADatePickerMadeLateShowsItsDate) {
  build();
  auto* picker = new TDateTimePicker(frame);
  picker->SetName(u"dtp");
  picker->SetParent(p_top);
  picker->SetDate(platform::date_t{2024, 3, 5});
  const winsys::HWND window = path(u"frame_0/p_top/dtp");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(winsys::GetWindowTextW(window), u"2024.03.05");
}

TEST_F(FrameWindowsTest, AControlThatNeedsItsWindowMakesItsSiblingsFirstInTheirOrder) {
  build();
  // Focusing the edit needs its window, which needs the panel's.
  e_name->SetFocus();
  EXPECT_TRUE(e_name->Focused());
  EXPECT_EQ(winsys::ChildWindows(frame->Handle()), handles({p_top}));
  EXPECT_EQ(winsys::ChildWindows(p_top->Handle()), handles({sb_exp, e_name, sb_del}));

  // A control added later takes its window at once, after the others.
  auto* late = new TSpeedButton(frame);
  late->SetName(u"sb_late");
  late->SetParent(p_top);
  EXPECT_TRUE(late->HandleAllocated());
  EXPECT_EQ(winsys::ChildWindows(p_top->Handle()), handles({sb_exp, e_name, sb_del, late}));
  EXPECT_EQ(panels_made, 1);
}

TEST_F(FrameWindowsTest, AFrameNeverReachedIsFreedWithoutMakingItsControlsWindows) {
  build();
  const winsys::HWND frame_window = frame->Handle();
  delete frame;
  EXPECT_FALSE(winsys::IsWindow(frame_window));
  EXPECT_EQ(panels_made, 0);
  EXPECT_EQ(winsys::ChildWindows(form->Handle()), std::vector<winsys::HWND>{});
}

TEST_F(FrameWindowsTest, AFrameMovedToAnotherParentDefersItsControlsAgain) {
  build();
  EXPECT_NE(path(u"frame_0/p_top/sb_del"), nullptr);
  auto* box = new TPanel(form);
  box->SetName(u"box");
  box->SetParent(form);
  frame->SetParent(box);
  EXPECT_TRUE(frame->HandleAllocated());
  EXPECT_FALSE(p_top->HandleAllocated());
  EXPECT_EQ(path(u"box/frame_0/p_top/sb_del"), sb_del->Handle());
  EXPECT_EQ(panels_made, 2);
}

}  // namespace
