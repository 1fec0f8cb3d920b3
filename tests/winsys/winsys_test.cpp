// The window system and the form layer over it.
#include "winsys/winsys.h"

#include <gtest/gtest.h>

#include "ui/form.h"

namespace {

using namespace winsys;

// The window procedure returns wp + lp, so sending 3 and 4 must answer 7. After DestroyWindow the
// handle is dead: SendMessageW answers 0 without reaching the procedure, and the window reads as
// not visible.
TEST(WinsysTest, MessagesAreDispatchedSynchronouslyAndDeadHandlesAnswerZero) {
  std::vector<UINT> seen;
  // The procedure captures seen by reference and records every message it gets, including the one
  // sent while the window is being destroyed.
  HWND w = CreateWindowW(u"Test", u"w", nullptr, [&](UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    seen.push_back(m);
    return static_cast<LRESULT>(wp) + lp;
  });
  EXPECT_EQ(SendMessageW(w, WM_USER + 100, 3, 4), 7);
  EXPECT_EQ(seen, std::vector<UINT>{WM_USER + 100});
  DestroyWindow(w);
  // DestroyWindow must deliver WM_DESTROY to the procedure before the handle dies, so it is the
  // last message recorded.
  EXPECT_EQ(seen.back(), WM_DESTROY);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(SendMessageW(w, WM_USER, 1, 1), 0);
  EXPECT_FALSE(IsWindowVisible(w));
  DestroyWindow(w);  // a dead handle is ignored
}

// The form is owned by main but has no parent, so it stays a top-level window. Destroying it takes
// its panel and the panel's edit, but not its owner.
TEST(WinsysTest, ChildrenDieWithTheirParentAndOwnedWindowsStayTopLevel) {
  HWND main = CreateWindowW(u"Main", u"main", nullptr, nullptr);
  HWND form = CreateWindowW(u"Form", u"form", nullptr, nullptr);
  SetWindowOwner(form, main);
  HWND panel = CreateWindowW(u"Panel", u"p_top", form, nullptr);
  HWND edit = CreateWindowW(u"Edit", u"e_name", panel, nullptr);
  EXPECT_EQ(GetWindowOwner(form), main);
  EXPECT_EQ(GetParent(form), nullptr);
  // The edit is a grandchild of the form through the panel, so FindChildWindow must search below
  // the direct children, matching on the window name.
  EXPECT_EQ(FindChildWindow(form, u"e_name"), edit);
  EXPECT_EQ(FindChildWindow(form, u"none"), nullptr);
  // TopLevelWindows must list the owned form and leave out the panel, which has a parent.
  const auto tops = TopLevelWindows();
  EXPECT_NE(std::find(tops.begin(), tops.end(), form), tops.end());
  EXPECT_EQ(std::find(tops.begin(), tops.end(), panel), tops.end());
  DestroyWindow(form);
  EXPECT_FALSE(IsWindow(panel));
  EXPECT_FALSE(IsWindow(edit));
  EXPECT_TRUE(IsWindow(main));
  DestroyWindow(main);
}

TEST(WinsysTest, DeferredChildrenAreAskedForOnceWhenFirstWantedAndNotToBeDestroyed) {
  int asked = 0;
  HWND form = CreateWindowW(u"Form", u"form", nullptr, nullptr);
  HWND frame = nullptr;
  HWND edit = nullptr;
  // The procedure captures frame by reference. frame already holds the handle when
  // WM_KQ_MAKE_CHILDREN arrives, because that message comes only later, from the path lookup.
  frame = CreateWindowW(u"Frame", u"frame", form, [&](UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m == WM_KQ_MAKE_CHILDREN) {
      ++asked;
      edit = CreateWindowW(u"Edit", u"e_name", frame, nullptr);
    }
    return 0;
  });
  // After deferring, no children exist and the procedure has not been asked yet.
  DeferChildWindows(frame);
  EXPECT_EQ(asked, 0);
  // Walking the path through frame is what first asks it for its children, once. The edit that the
  // procedure creates is the one found.
  EXPECT_EQ(FindWindowByPath(u"form/frame/e_name"), edit);
  EXPECT_EQ(asked, 1);
  EXPECT_NE(edit, nullptr);
  EXPECT_EQ(ChildWindows(frame), std::vector<HWND>{edit});
  // The children already exist, so asking again must not send a second request.
  MakeChildWindows(frame);
  EXPECT_EQ(asked, 1);

  // Destroying a window whose children were never wanted does not make them.
  HWND other = CreateWindowW(u"Frame", u"other", form, [&](UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m == WM_KQ_MAKE_CHILDREN) ++asked;
    return 0;
  });
  DeferChildWindows(other);
  // Destroying the form takes frame, edit and other. other's deferred children must not be
  // requested on the way, so asked stays 1.
  DestroyWindow(form);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(IsWindow(edit));
  EXPECT_FALSE(IsWindow(other));
}

// An installed handler gets the caption and decides the answer. With no handler, the default
// answer depends on the buttons: IDNO for MB_YESNO and IDOK for MB_OK.
TEST(WinsysTest, MessageBoxGoesToTheInstalledHandler) {
  std::u16string caption;
  SetMessageBoxHandler([&](HWND, std::u16string_view, std::u16string_view c, UINT) {
    caption = c;
    return IDYES;
  });
  EXPECT_EQ(MessageBoxW(nullptr, u"text", u"Title", MB_YESNO), IDYES);
  EXPECT_EQ(caption, u"Title");
  SetMessageBoxHandler(nullptr);
  EXPECT_EQ(MessageBoxW(nullptr, u"no handler", u"Title", MB_YESNO), IDNO);
  EXPECT_EQ(MessageBoxW(nullptr, u"no handler", u"Title", MB_OK), IDOK);
}

// One timer with id 1 and an interval of 10000. Advancing 9999 leaves it short, and 1 more makes
// it due. An advance of 25000 still fires it only once.
TEST(WinsysTest, TimersFireWhenDueAndStopWithTheirWindow) {
  HWND w = CreateWindowW(u"Timer", u"t", nullptr, nullptr);
  int ticks = 0;
  SetTimer(w, 1, 10000, [&] { ++ticks; });
  advance_timers(9999);
  EXPECT_EQ(ticks, 0);
  advance_timers(1);
  EXPECT_EQ(ticks, 1);
  advance_timers(25000);  // at most once per advance
  EXPECT_EQ(ticks, 2);
  SetTimer(w, 1, 10000, [&] { ticks += 10; });  // the same id replaces the timer
  advance_timers(10000);
  EXPECT_EQ(ticks, 12);
  DestroyWindow(w);
  // Destroying the window must remove its timers, so later advances never call them.
  EXPECT_EQ(active_timer_count(), 0u);
  advance_timers(10000);
  EXPECT_EQ(ticks, 12);
}

TEST(WinsysTest, ATimerMayKillItselfWhileItRuns) {
  HWND w = CreateWindowW(u"Timer", u"t", nullptr, nullptr);
  int ticks = 0;
  // The callback kills its own timer while it runs. The second advance must not fire it, and a
  // later KillTimer on that id reports false.
  SetTimer(w, 7, 5, [&] {
    ++ticks;
    KillTimer(w, 7);
  });
  advance_timers(5);
  advance_timers(5);
  EXPECT_EQ(ticks, 1);
  EXPECT_FALSE(KillTimer(w, 7));
  DestroyWindow(w);
}

// Counts its own destruction through a shared counter, so the test can see which components an
// owner frees.
class Probe : public ui::TComponent {
 public:
  Probe(ui::TComponent* owner, int* freed) : ui::TComponent(owner), freed_(freed) {}
  ~Probe() override { ++*freed_; }

 private:
  int* freed_;
};

// b is deleted first and counts 1. Deleting owner then frees a, and a frees the Probe it owns, for
// 3 in total. owner is a plain TComponent and adds nothing to the count.
TEST(FormTest, OwnerFreesItsComponents) {
  int freed = 0;
  auto* owner = new ui::TComponent(nullptr);
  auto* a = new Probe(owner, &freed);
  a->SetName(u"a");
  new Probe(a, &freed);  // owned by a
  auto* b = new Probe(owner, &freed);
  EXPECT_EQ(owner->FindComponent(u"a"), a);
  delete b;  // freed early: leaves its owner's list
  EXPECT_EQ(owner->Components().size(), 1u);
  delete owner;
  EXPECT_EQ(freed, 3);
}

// SetParentWindow makes main the owner of the form's window, not its parent. OnShow runs only on a
// change from hidden to shown, so the second Show adds nothing, while Hide followed by Show counts
// again.
TEST(FormTest, ShowRunsOnShowOnlyWhenTheFormWasHidden) {
  HWND main = CreateWindowW(u"Main", u"main", nullptr, nullptr);
  ui::TForm form(nullptr);
  int shows = 0;
  form.OnShow = [&](ui::TObject*) { ++shows; };
  form.SetParentWindow(main);
  EXPECT_EQ(GetWindowOwner(form.Handle()), main);
  EXPECT_FALSE(IsWindowVisible(form.Handle()));
  form.Show();
  form.Show();
  EXPECT_EQ(shows, 1);
  EXPECT_TRUE(IsWindowVisible(form.Handle()));
  form.Hide();
  form.Show();
  EXPECT_EQ(shows, 2);
  DestroyWindow(main);
}

TEST(FormTest, CloseAsksOnCloseAndHides) {
  ui::TForm form(nullptr);
  std::vector<ui::TCloseAction> actions = {ui::TCloseAction::caNone, ui::TCloseAction::caHide};
  size_t next = 0;
  // Each close request takes the next action from the list: caNone for the WM_CLOSE, which keeps
  // the form visible, then caHide for Close, which hides it.
  form.OnClose = [&](ui::TObject*, ui::TCloseAction& action) { action = actions[next++]; };
  form.Show();
  SendMessageW(form.Handle(), WM_CLOSE, 0, 0);  // as the user closing the window
  EXPECT_TRUE(form.Visible());
  form.Close();
  EXPECT_FALSE(form.Visible());
  EXPECT_FALSE(IsWindowVisible(form.Handle()));
}

// The form's destructor must destroy its window, so the handle is dead once the scope ends.
TEST(FormTest, DestroyingAFormKillsItsWindow) {
  HWND handle;
  {
    ui::TForm form(nullptr);
    handle = form.Handle();
    EXPECT_TRUE(IsWindow(handle));
  }
  EXPECT_FALSE(IsWindow(handle));
}

}  // namespace
