// Input through the window system: which messages reach which window in which order, focus,
// painting, modal loops with their queue, timers held back, and the dispatch hook.
#include "winsys/input.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "winsys/winsys.h"

namespace {

using namespace winsys;

// The defaulted == lets whole logs be compared with EXPECT_EQ, and the operator<< below lets gtest
// print a mismatch.
struct msg_t {
  std::u16string window;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
  bool operator==(const msg_t&) const = default;
};

std::ostream& operator<<(std::ostream& os, const msg_t& m) {
  // Each UTF-16 unit of the name is narrowed to one char, which prints these ASCII names as they
  // are; std::dec undoes the hex so later output is decimal again.
  return os << std::string(m.window.begin(), m.window.end()) << " 0x" << std::hex << m.message
            << " " << m.wparam << " " << m.lparam << std::dec;
}

// Windows that record the messages they get; the fixture leaves the window system clean.
class InputTest : public ::testing::Test {
 protected:
  // Windows, the modal queue, the dispatch hook, the message box handler and notes all live in the
  // window system, so each is reset here before the next test.
  ~InputTest() override {
    for (HWND w : TopLevelWindows()) DestroyWindow(w);
    ClearModalQueue();
    SetDispatchHook(nullptr);
    SetMessageBoxHandler(nullptr);
    TakeNotes();
  }

  // A recording window; `extra` runs after the message is recorded and gives the answer.
  HWND make(std::u16string name, HWND parent = nullptr,
            std::function<LRESULT(UINT, WPARAM, LPARAM)> extra = nullptr) {
    HWND w = CreateWindowW(u"TTest", name, parent,
                           [this, name, extra](UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
                             // The message is recorded before `extra` runs, so it shows in the log
                             // even when `extra` throws; WM_DESTROY alone is never recorded.
                             if (m != WM_DESTROY) log.push_back({name, m, wp, lp});
                             return extra ? extra(m, wp, lp) : 1;
                           });
    ShowWindow(w, true);
    SetWindowBounds(w, 0, 0, 100, 40);
    return w;
  }

  // The log without mouse enter/leave and paint messages, which most tests do not look at.
  std::vector<msg_t> input_log() const {
    std::vector<msg_t> out;
    for (const msg_t& m : log)
      if (m.message != WM_KQ_MOUSE_ENTER && m.message != WM_KQ_MOUSE_LEAVE && m.message != WM_PAINT)
        out.push_back(m);
    return out;
  }

  std::vector<msg_t> log;
};

TEST_F(InputTest, ClicksAndMouseMessagesCarryButtonModifiersAndPoint) {
  HWND form = make(u"form");
  HWND grid = make(u"grid", form);
  struct case_t {
    mouse_button button;
    key_modifiers keys;
    UINT down, up;
    WPARAM down_flags, up_flags;
  };
  // The down message carries the button's flag with the held modifiers; the up carries only the
  // modifiers, as the button is no longer down.
  const case_t cases[] = {
      {mouse_button::left, 0, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, 0},
      {mouse_button::left, MK_SHIFT, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON | MK_SHIFT, MK_SHIFT},
      {mouse_button::right, MK_CONTROL, WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON | MK_CONTROL,
       MK_CONTROL},
      {mouse_button::middle, MK_SHIFT | MK_CONTROL, WM_MBUTTONDOWN, WM_MBUTTONUP,
       MK_MBUTTON | MK_SHIFT | MK_CONTROL, MK_SHIFT | MK_CONTROL},
  };
  for (const case_t& c : cases) {
    log.clear();
    EXPECT_EQ(Click(grid, c.button, 5, -3, c.keys), input_status::ok);
    const std::vector<msg_t> want = {{u"grid", c.down, c.down_flags, make_point(5, -3)},
                                     {u"grid", c.up, c.up_flags, make_point(5, -3)}};
    EXPECT_EQ(input_log(), want) << static_cast<int>(c.button) << " " << c.keys;
    // GetKeyState is negative while a key is held, as the modifier test below reads it, so 0 or
    // more means the modifier was released.
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);  // released after the input
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);
  }
  // A point packs signed 16-bit halves.
  EXPECT_EQ(point_x(make_point(-3, 7)), -3);
  EXPECT_EQ(point_y(make_point(-3, 7)), 7);

  // Without a point the centre of the bounds; a drag holds the button across moves.
  log.clear();
  SetWindowBounds(grid, 10, 10, 60, 30);
  // With no button the left one is used, and with no point the centre of the bounds: 60 / 2 = 30
  // and 30 / 2 = 15.
  EXPECT_EQ(Mouse(grid, mouse_action::down), input_status::ok);
  EXPECT_EQ(Mouse(grid, mouse_action::move, mouse_button::left, 40, 20), input_status::ok);
  EXPECT_EQ(Mouse(grid, mouse_action::up, mouse_button::left, 40, 20), input_status::ok);
  // The move carries MK_LBUTTON because the button is still down from the first call; the release
  // clears it to 0.
  const std::vector<msg_t> drag = {{u"grid", WM_LBUTTONDOWN, MK_LBUTTON, make_point(30, 15)},
                                   {u"grid", WM_MOUSEMOVE, MK_LBUTTON, make_point(40, 20)},
                                   {u"grid", WM_LBUTTONUP, 0, make_point(40, 20)}};
  EXPECT_EQ(input_log(), drag);
}

TEST_F(InputTest, MouseEnterAndLeaveGoBeforeTheFirstMessageToAnotherWindow) {
  HWND form = make(u"form");
  HWND a = make(u"a", form);
  HWND b = make(u"b", form);
  // Creation paints are run and the log cleared so only the moves are seen; this test reads the
  // raw log, enter and leave included.
  RunPendingPaints();
  log.clear();
  Mouse(a, mouse_action::move, mouse_button::left, 1, 1);
  Mouse(a, mouse_action::move, mouse_button::left, 2, 2);
  Mouse(b, mouse_action::move, mouse_button::left, 1, 1);
  std::vector<std::pair<std::u16string, UINT>> seen;
  for (const msg_t& m : log) seen.emplace_back(m.window, m.message);
  // A window's first message brings its enter before it, and the first message to another window
  // brings the previous one's leave, then the new one's enter.
  const std::vector<std::pair<std::u16string, UINT>> want = {
      {u"a", WM_KQ_MOUSE_ENTER}, {u"a", WM_MOUSEMOVE},      {u"a", WM_MOUSEMOVE},
      {u"a", WM_KQ_MOUSE_LEAVE}, {u"b", WM_KQ_MOUSE_ENTER}, {u"b", WM_MOUSEMOVE}};
  EXPECT_EQ(seen, want);
}

TEST_F(InputTest, InputReachesOnlyLiveShowingEnabledWindows) {
  HWND form = make(u"form");
  HWND panel = make(u"panel", form);
  HWND edit = make(u"edit", panel);
  struct case_t {
    const char* name;
    std::function<void()> arrange;
    input_status want;
  };
  const case_t cases[] = {
      {"hidden parent", [&] { ShowWindow(panel, false); }, input_status::disabled},
      {"disabled self", [&] { EnableWindow(edit, false); }, input_status::disabled},
      {"disabled top-level", [&] { EnableWindow(form, false); }, input_status::disabled},
      {"all well", [] {}, input_status::ok},
  };
  // Every case first restores all three windows to shown and enabled, so one case's arrangement
  // does not carry into the next.
  for (const case_t& c : cases) {
    ShowWindow(panel, true);
    EnableWindow(edit, true);
    EnableWindow(form, true);
    c.arrange();
    log.clear();
    EXPECT_EQ(Click(edit), c.want) << c.name;
    EXPECT_EQ(Key(edit, VK_RETURN), c.want) << c.name;
    // Refused input leaves no message at all, not even a focus change.
    if (c.want != input_status::ok) {
      EXPECT_TRUE(input_log().empty()) << c.name;
    }
  }
  DestroyWindow(edit);
  EXPECT_EQ(Click(edit), input_status::no_window);
  EXPECT_EQ(TypeText(nullptr, u"x"), input_status::no_window);
}

TEST_F(InputTest, KeysFocusTheirWindowAndGoToTheFocusAsDownCharUp) {
  HWND form = make(u"form");
  HWND edit = make(u"edit", form);
  HWND other = make(u"other", form);
  SetFocus(other);
  log.clear();
  EXPECT_EQ(Key(edit, VK_RETURN), input_status::ok);
  // Key first moves the focus to its window: the loser's WM_KILLFOCUS names the new focus in
  // wParam and the winner's WM_SETFOCUS names the old one; down, char and up follow.
  std::vector<msg_t> want = {{u"other", WM_KILLFOCUS, reinterpret_cast<WPARAM>(edit), 0},
                             {u"edit", WM_SETFOCUS, reinterpret_cast<WPARAM>(other), 0},
                             {u"edit", WM_KEYDOWN, VK_RETURN, 0},
                             {u"edit", WM_CHAR, u'\r', 0},
                             {u"edit", WM_KEYUP, VK_RETURN, 0}};
  EXPECT_EQ(input_log(), want);

  // Keys that make no character; control + letter makes a control character; shift is held.
  struct case_t {
    int vk;
    key_modifiers keys;
    char16_t c;  // 0: no WM_CHAR
  };
  // Navigation and function keys make no character; escape gives 0x1B; a letter is lower case
  // unless shift is held, and control with a letter gives its place in the alphabet, so C gives 3.
  const case_t cases[] = {{VK_DOWN, 0, 0},       {VK_F2, 0, 0},        {VK_DELETE, 0, 0},
                          {VK_ESCAPE, 0, 0x1B},  {VK_TAB, 0, u'\t'},   {'A', 0, u'a'},
                          {'A', MK_SHIFT, u'A'}, {'C', MK_CONTROL, 3}, {VK_SPACE, 0, u' '}};
  for (const case_t& c : cases) {
    log.clear();
    EXPECT_EQ(Key(edit, c.vk, c.keys), input_status::ok);
    std::vector<msg_t> keys = {{u"edit", WM_KEYDOWN, static_cast<WPARAM>(c.vk), 0}};
    if (c.c != 0) keys.push_back({u"edit", WM_CHAR, c.c, 0});
    keys.push_back({u"edit", WM_KEYUP, static_cast<WPARAM>(c.vk), 0});
    EXPECT_EQ(input_log(), keys) << c.vk;
  }

  // A key to the top-level window goes to its focused control; typed text one key per unit.
  log.clear();
  // form has no focus of its own here; edit, focused by the keys above, receives the text.
  EXPECT_EQ(TypeText(form, u"bZ."), input_status::ok);
  // A letter goes as its upper-case key code with the character in WM_CHAR; a character with no
  // key of its own, such as '.', goes as VK_PACKET.
  want = {{u"edit", WM_KEYDOWN, 'B', 0},       {u"edit", WM_CHAR, u'b', 0},
          {u"edit", WM_KEYUP, 'B', 0},         {u"edit", WM_KEYDOWN, 'Z', 0},
          {u"edit", WM_CHAR, u'Z', 0},         {u"edit", WM_KEYUP, 'Z', 0},
          {u"edit", WM_KEYDOWN, VK_PACKET, 0}, {u"edit", WM_CHAR, u'.', 0},
          {u"edit", WM_KEYUP, VK_PACKET, 0}};
  EXPECT_EQ(input_log(), want);
}

TEST_F(InputTest, ModifiersAreHeldWhileTheKeyRuns) {
  std::vector<std::pair<bool, bool>> held;
  HWND form = make(u"form", nullptr, [&](UINT m, WPARAM, LPARAM) -> LRESULT {
    // Read inside the handler, the state shows each modifier is down only for the key that asked
    // for it.
    if (m == WM_KEYDOWN) held.emplace_back(GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0);
    return 1;
  });
  Key(form, VK_F2, MK_SHIFT);
  Key(form, VK_F2, MK_CONTROL);
  Key(form, VK_F2);
  const std::vector<std::pair<bool, bool>> want = {{true, false}, {false, true}, {false, false}};
  EXPECT_EQ(held, want);
}

TEST_F(InputTest, FocusMovesOnlyToShowingEnabledWindows) {
  HWND form = make(u"form");
  HWND panel = make(u"panel", form);
  HWND a = make(u"a", panel);
  HWND b = make(u"b", form);
  EXPECT_EQ(SetFocus(a), nullptr);
  EXPECT_EQ(GetFocus(), a);
  EnableWindow(b, false);
  log.clear();
  // A disabled window takes no focus and receives no message, while Focus, the input call, reports
  // the refusal as disabled.
  EXPECT_EQ(SetFocus(b), nullptr);  // disabled: nothing happens
  EXPECT_EQ(GetFocus(), a);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(Focus(b), input_status::disabled);

  // Hiding an ancestor of the focus takes the focus away with a WM_KILLFOCUS.
  ShowWindow(panel, false);
  EXPECT_EQ(GetFocus(), nullptr);
  // The WM_KILLFOCUS carries wParam 0, as no window gains the focus; while panel stays hidden,
  // asking to focus a does nothing.
  const std::vector<msg_t> want = {{u"a", WM_KILLFOCUS, 0, 0}};
  EXPECT_EQ(input_log(), want);
  EXPECT_EQ(SetFocus(a), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);

  // A move made by the losing window's WM_KILLFOCUS stands.
  ShowWindow(panel, true);
  EnableWindow(b, true);
  HWND c = make(u"c", form);
  // d moves the focus to c from inside its own WM_KILLFOCUS, while the request to focus b is still
  // under way.
  HWND d = make(u"d", form, [&](UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m == WM_KILLFOCUS) SetFocus(c);
    return 1;
  });
  SetFocus(d);
  EXPECT_EQ(SetFocus(b), nullptr);
  // The move made by the handler wins over the request, so c, not b, holds the focus.
  EXPECT_EQ(GetFocus(), c);

  DestroyWindow(c);
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(InputTest, PendingPaintsRunAfterInputInMarkingOrderAndWaitWhileHidden) {
  HWND form = make(u"form");
  HWND hidden = make(u"hidden", form);
  HWND grid = make(u"grid", form, [&](UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m == WM_LBUTTONDOWN) {
      InvalidateRect(hidden);
      InvalidateRect(form);
      InvalidateRect(form);  // marked once
    }
    return 1;
  });
  // hidden is hidden before the click, so its mark must wait; pending paints run and the log is
  // cleared so only the click's paints are seen.
  ShowWindow(hidden, false);
  RunPendingPaints();
  log.clear();
  Click(grid);
  std::vector<std::u16string> painted;
  for (const msg_t& m : log)
    if (m.message == WM_PAINT) painted.push_back(m.window);
  // Only form paints: hidden's mark waits while it is hidden, and form's two marks give one paint.
  EXPECT_EQ(painted, std::vector<std::u16string>{u"form"});
  EXPECT_EQ(log.back().message, WM_PAINT);  // after the input's messages
  EXPECT_TRUE(IsPaintPending(hidden));
  log.clear();
  // Showing hidden sends it nothing; the next run of pending paints delivers its one waiting
  // WM_PAINT, with zero parameters.
  ShowWindow(hidden, true);
  RunPendingPaints();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], (msg_t{u"hidden", WM_PAINT, 0, 0}));
}

TEST_F(InputTest, ChoicesDatesMenusScrollsAndSizesArriveAsTheirMessages) {
  HWND form = make(u"form");
  std::u16string text_seen;
  LRESULT answer = 1;
  // The control keeps any string passed by pointer in lParam with a choice or popup item, and
  // answers with `answer`, which the end of the test sets to 0.
  HWND control = make(u"control", form, [&](UINT m, WPARAM, LPARAM lp) -> LRESULT {
    if ((m == WM_KQ_CHOOSE_ITEM || m == WM_KQ_POPUP_ITEM) && lp != 0)
      text_seen = *reinterpret_cast<const std::u16string*>(lp);
    return answer;
  });
  SetWindowBounds(control, 0, 0, 20, 10);

  log.clear();
  EXPECT_EQ(ChooseItem(control, 2), input_status::ok);
  EXPECT_EQ(input_log(), (std::vector<msg_t>{{u"control", WM_KQ_CHOOSE_ITEM, 2, 0}}));
  log.clear();
  EXPECT_EQ(ChooseItemText(control, u"3. Walls"), input_status::ok);
  EXPECT_EQ(text_seen, u"3. Walls");
  log.clear();
  // The date arrives in wParam as year * 10000 + month * 100 + day; a day the month does not have
  // is bad input.
  EXPECT_EQ(PickDate(control, 2024, 2, 29), input_status::ok);
  EXPECT_EQ(input_log(), (std::vector<msg_t>{{u"control", WM_KQ_PICK_DATE, 20240229, 0}}));
  EXPECT_EQ(PickDate(control, 2023, 2, 29), input_status::bad_input);
  log.clear();
  // A popup item is chosen as the user does it: a right click at the point, then WM_KQ_POPUP_ITEM
  // with the point in wParam and the item path by pointer in lParam.
  EXPECT_EQ(ChoosePopupItem(control, u"mi_1/si_1_2", 4, 5), input_status::ok);
  const std::vector<msg_t> popup = {
      {u"control", WM_RBUTTONDOWN, MK_RBUTTON, make_point(4, 5)},
      {u"control", WM_RBUTTONUP, 0, make_point(4, 5)},
      {u"control", WM_KQ_POPUP_ITEM, static_cast<WPARAM>(make_point(4, 5)), 0}};
  auto got = input_log();
  ASSERT_EQ(got.size(), 3u);
  // lParam is a pointer whose value cannot be known beforehand, so it is zeroed before comparing;
  // the text it pointed to is checked through text_seen.
  got[2].lparam = 0;
  EXPECT_EQ(got, popup);
  EXPECT_EQ(text_seen, u"mi_1/si_1_2");
  log.clear();
  // true scrolls vertically; the position goes in the high 16 bits of wParam and SB_THUMBPOSITION
  // in the low bits, so 300 gives (300 << 16) | SB_THUMBPOSITION.
  EXPECT_EQ(Scroll(control, true, 300), input_status::ok);
  EXPECT_EQ(Scroll(control, false, 7), input_status::ok);
  EXPECT_EQ(Resize(form, 230, 400), input_status::ok);
  EXPECT_EQ(CloseBox(form), input_status::ok);
  const std::vector<msg_t> rest = {{u"control", WM_VSCROLL, (300u << 16) | SB_THUMBPOSITION, 0},
                                   {u"control", WM_HSCROLL, (7u << 16) | SB_THUMBPOSITION, 0},
                                   {u"form", WM_SIZE, 0, make_point(230, 400)},
                                   {u"form", WM_CLOSE, 0, 0}};
  EXPECT_EQ(input_log(), rest);
  EXPECT_EQ(CloseBox(control), input_status::bad_input);  // only top-level windows have one

  // A control that does not take the choice answers 0.
  answer = 0;
  // A control that answers 0 to a choice or a date makes the call return refused.
  EXPECT_EQ(ChooseItem(control, 9), input_status::refused);
  EXPECT_EQ(PickDate(control, 2024, 1, 1), input_status::refused);
}

TEST_F(InputTest, PathsFindTopLevelWindowsByNameOrClassAndDescendantsByName) {
  // form has an empty name, so its path begins with its class; these windows have no procedure, as
  // only lookup is tested.
  HWND form = CreateWindowW(u"Tfrm_st", u"", nullptr, nullptr);
  HWND panel = CreateWindowW(u"TPanel", u"p_bot", form, nullptr);
  HWND button = CreateWindowW(u"TButton", u"b_ok", panel, nullptr);
  HWND named = CreateWindowW(u"TForm", u"frm_sm", nullptr, nullptr);
  HWND frame = CreateWindowW(u"TFrame", u"frm_1", named, nullptr);
  // After the top-level part, a name finds a descendant at any depth, so b_ok is found with or
  // without p_bot; GetWindowPath spells out every level.
  EXPECT_EQ(FindWindowByPath(u"Tfrm_st/b_ok"), button);
  EXPECT_EQ(FindWindowByPath(u"Tfrm_st/p_bot/b_ok"), button);
  EXPECT_EQ(FindWindowByPath(u"Tfrm_st"), form);
  EXPECT_EQ(FindWindowByPath(u"frm_sm/frm_1"), frame);
  EXPECT_EQ(GetWindowPath(button), u"Tfrm_st/p_bot/b_ok");
  SetWindowName(frame, u"frm_0");
  EXPECT_EQ(FindWindowByPath(u"frm_sm/frm_1"), nullptr);
  EXPECT_EQ(FindWindowByPath(u"frm_sm/frm_0"), frame);
  // Rejected: an empty path, a leading or trailing slash, an empty segment and an unknown
  // top-level name.
  for (std::u16string_view bad : {u"", u"/b_ok", u"Tfrm_st/", u"Tfrm_st//b_ok", u"nothing"})
    EXPECT_EQ(FindWindowByPath(bad), nullptr) << std::string(bad.begin(), bad.end());
}

// ---- modal loops ----

class ModalTest : public InputTest {
 protected:
  // A dialog with an OK button whose click sets the result, and a close box that hides it.
  void SetUp() override {
    // owner lets the modal tests show that even the dialog's owner takes no input during the loop;
    // the dialog's close box hides it and its OK button sets the result the loop waits for.
    owner = make(u"owner");
    dialog = make(u"dialog", nullptr, [&](UINT m, WPARAM, LPARAM) -> LRESULT {
      if (m == WM_CLOSE) ShowWindow(dialog, false);
      return 1;
    });
    SetWindowOwner(dialog, owner);
    ok = make(u"b_ok", dialog, [&](UINT m, WPARAM, LPARAM) -> LRESULT {
      if (m == WM_LBUTTONUP) result = IDOK;
      return 1;
    });
    grid = make(u"grid", dialog);
  }

  // The path is looked up when the step runs, not when it is queued, so a step for a missing
  // window fails only inside the loop and leaves a note.
  static modal_step click(std::u16string path) {
    modal_step step;
    step.description = u"click " + path;
    step.input = [path] { return Click(FindWindowByPath(path)); };
    return step;
  }

  modal_end run() {
    return RunModal(dialog, [&] { return result != 0; });
  }

  HWND owner = nullptr;
  HWND dialog = nullptr;
  HWND ok = nullptr;
  HWND grid = nullptr;
  int result = 0;
};

TEST_F(ModalTest, QueuedInputRunsInOrderAndGivesItsResult) {
  // Both steps form one batch and run in queue order, so grid is clicked before b_ok.
  QueueModalInput({click(u"dialog/grid"), click(u"dialog/b_ok")});
  EXPECT_EQ(run(), modal_end::done);
  EXPECT_EQ(result, IDOK);
  std::vector<std::u16string> clicked;
  for (const msg_t& m : input_log())
    if (m.message == WM_LBUTTONDOWN) clicked.push_back(m.window);
  EXPECT_EQ(clicked, (std::vector<std::u16string>{u"grid", u"b_ok"}));
  EXPECT_TRUE(TakeNotes().empty());
  EXPECT_EQ(QueuedModalBatches(), 0u);
}

TEST_F(ModalTest, AnEmptyQueueEndsWithTheCloseBoxAndANote) {
  // With nothing queued the loop sends WM_CLOSE, which hides the dialog, and returns queue_empty
  // with result still 0.
  EXPECT_EQ(run(), modal_end::queue_empty);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(input_log().back(), (msg_t{u"dialog", WM_CLOSE, 0, 0}));
  const auto notes = TakeNotes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], u"dialog: no queued input left; closed as Cancel");

  // A dialog that refuses to close still ends the loop.
  ShowWindow(dialog, true);
  HWND stubborn = make(u"stubborn");
  // Its predicate never turns true and its procedure ignores WM_CLOSE, so the loop's own ending is
  // the only way out.
  EXPECT_EQ(RunModal(stubborn, [] { return false; }), modal_end::queue_empty);
  TakeNotes();
}

TEST_F(ModalTest, OnlyTheModalWindowAndWhatItOwnsTakeInput) {
  HWND other = make(u"other");
  HWND owned = make(u"owned");
  SetWindowOwner(owned, dialog);
  std::vector<input_status> got;
  modal_step probe;
  // Run inside the loop, the probe tries each kind of window: another top-level window and the
  // dialog's owner are blocked, while a window the dialog owns and the dialog's own child take
  // input.
  probe.input = [&] {
    got.push_back(Click(other));
    got.push_back(Click(owner));
    got.push_back(Click(owned));
    got.push_back(Click(grid));
    return input_status::ok;
  };
  QueueModalInput({probe, click(u"dialog/b_ok")});
  EXPECT_EQ(run(), modal_end::done);
  EXPECT_EQ(got, (std::vector<input_status>{input_status::blocked, input_status::blocked,
                                            input_status::ok, input_status::ok}));
  EXPECT_EQ(Click(other), input_status::ok);  // free again after the loop
}

TEST_F(ModalTest, EachModalLoopTakesOneBatchAndReportsWhatItCouldNotUse) {
  // The loop takes only the first batch: the missing window gives a note and the next step still
  // runs, b_ok ends the loop, and the unused grid click is counted in a second note.
  QueueModalInput({click(u"dialog/none"), click(u"dialog/b_ok"), click(u"dialog/grid")});
  QueueModalInput({click(u"dialog/b_ok")});
  EXPECT_EQ(run(), modal_end::done);
  const auto notes = TakeNotes();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0], u"dialog: queued input \"click dialog/none\" not delivered: no such window");
  EXPECT_EQ(notes[1], u"dialog: 1 queued step(s) left unused");
  EXPECT_EQ(QueuedModalBatches(), 1u);  // the next dialog's batch stays
  result = 0;
  EXPECT_EQ(run(), modal_end::done);
}

TEST_F(ModalTest, ASystemDialogTakesItsAnswerFromTheQueue) {
  // An answer step carries the result and value a system dialog gives back, and RunDialog returns
  // them as they are.
  modal_step colour;
  colour.is_answer = true;
  colour.answer = {IDOK, 0x00FF00, u""};
  QueueModalInput({colour});
  const dialog_answer a = RunDialog(dialog, u"colour dialog");
  EXPECT_EQ(a.result, IDOK);
  EXPECT_EQ(a.value, 0x00FF00);
  EXPECT_TRUE(TakeNotes().empty());

  // No answer queued, or input where the answer should be: cancelled, with a note.
  EXPECT_EQ(RunDialog(dialog, u"colour dialog").result, IDCANCEL);
  // An input step sits where an answer is expected, so the dialog is cancelled again; the two
  // cancelled calls leave three notes, of which only the first is checked.
  QueueModalInput({click(u"dialog/b_ok")});
  EXPECT_EQ(RunDialog(dialog, u"colour dialog").result, IDCANCEL);
  const auto notes = TakeNotes();
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0], u"colour dialog: no queued answer; cancelled");
}

TEST_F(ModalTest, NoTimerTicksInsideAModalLoopADialogOrABox) {
  int ticks = 0;
  SetTimer(owner, 1, 10000, [&] { ++ticks; });
  modal_step wait;
  wait.input = [&] {
    // The 20000 ms passed inside the loop covers the 10000 ms period twice, yet no tick is
    // delivered there.
    advance_timers(20000);
    return input_status::ok;
  };
  QueueModalInput({wait, click(u"dialog/b_ok")});
  EXPECT_EQ(run(), modal_end::done);
  EXPECT_EQ(ticks, 0);
  SetMessageBoxHandler([&](HWND, std::u16string_view, std::u16string_view, UINT) {
    advance_timers(20000);
    return IDOK;
  });
  MessageBoxW(owner, u"text", u"title", MB_OK);
  EXPECT_EQ(ticks, 0);
  // Though 40000 ms passed in the loop and the box, the missed periods are not replayed one by
  // one; ticks becomes 1.
  advance_timers(0);  // outside: the due timer fires once
  EXPECT_EQ(ticks, 1);
  KillTimer(owner, 1);
}

// ---- the dispatch hook ----

struct hook_log_t {
  // The hook is a plain function with no state of its own, so it records into this global, which
  // the test resets first.
  std::vector<std::pair<dispatch_kind, HWND>> seen;
  int boxes = 0;
};
hook_log_t hook_log;

// A barrier like the plug-in's: runs the body, turns an exception into one box.
void barrier_hook(dispatch_kind kind, HWND window, dispatch_body body, void* context) {
  // The call is recorded before the body runs, so it shows even when the body throws; catching
  // here keeps the exception from going further.
  hook_log.seen.emplace_back(kind, window);
  try {
    body(context);
  } catch (...) {
    ++hook_log.boxes;
  }
}

TEST_F(InputTest, EveryInputAndTickPassesTheHookAndAnExceptionStaysInside) {
  hook_log = {};
  HWND form = make(u"form");
  bool fail = true;
  HWND button = make(u"button", form, [&](UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m == WM_LBUTTONDOWN && fail) throw std::runtime_error("handler failed");
    return 1;
  });
  SetDispatchHook(barrier_hook);
  SetTimer(form, 3, 100, [] {});
  // The click and the key each pass the hook once as input for button, and the tick once as timer
  // for form, whose timer it is.
  Click(button);
  Key(button, VK_SPACE);
  advance_timers(100);
  KillTimer(form, 3);
  const std::vector<std::pair<dispatch_kind, HWND>> want = {
      {dispatch_kind::input, button}, {dispatch_kind::input, button}, {dispatch_kind::timer, form}};
  EXPECT_EQ(hook_log.seen, want);
  // Only the click threw, as the handler throws on WM_LBUTTONDOWN alone; the hook caught it.
  EXPECT_EQ(hook_log.boxes, 1);
  EXPECT_GE(GetKeyState(VK_LBUTTON), 0);  // the failed click holds no button
  fail = false;
  log.clear();
  EXPECT_EQ(Click(button), input_status::ok);  // the window system keeps working
  EXPECT_EQ(input_log().size(), 2u);
  // A depth back at 0 shows the throwing dispatch unwound its count.
  EXPECT_EQ(DispatchDepth(), 0);

  // Without a hook the exception becomes a note.
  SetDispatchHook(nullptr);
  fail = true;
  // Without a hook the exception still does not reach the test: it is caught and turned into a
  // note carrying its what() text.
  Click(button);
  const auto notes = TakeNotes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], u"an exception escaped the input of a window: handler failed");
}

TEST_F(InputTest, WorkDeferredByAHandlerRunsAfterTheOutermostDispatchAndItsPaints) {
  std::vector<std::string> order;
  HWND form = make(u"form", nullptr, [&](UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m == WM_PAINT) order.push_back("paint");
    return 1;
  });
  HWND inner = make(u"inner", form, [&](UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m == WM_LBUTTONUP) {
      RunAfterDispatch([&] { order.push_back("deferred"); });
      order.push_back("inner click");
    }
    return 1;
  });
  HWND outer = make(u"outer", form, [&](UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m == WM_LBUTTONUP) {
      Click(inner);  // nested input, as a modal loop runs it
      // form is marked after the nested click, so its paint is still pending when the outer
      // dispatch ends.
      InvalidateRect(form);
      order.push_back("outer click");
    }
    return 1;
  });
  // Creation paints run first so that "paint" in order comes only from the click.
  RunPendingPaints();
  order.clear();
  Click(outer);
  // Deferred work waits for the outermost dispatch, not the nested one that asked for it, and runs
  // after that dispatch's pending paints.
  EXPECT_EQ(order, (std::vector<std::string>{"inner click", "outer click", "paint", "deferred"}));
  // Outside any dispatch there is nothing to wait for, so the work runs at once.
  RunAfterDispatch([&] { order.push_back("at once"); });
  EXPECT_EQ(order.back(), "at once");
}

}  // namespace
