// The window system's C interface: listing, state, input by path, the modal queue, pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/ustring.h"
#include "winsys/input.h"
#include "winsys/kq_winsys.h"
#include "winsys/winsys.h"

namespace {

using namespace winsys;

// Two calls size the text: with no buffer the call returns the full length, then a string of that
// length lends the second call n + 1 bytes, so the closing NUL falls on the string's own
// terminator.
std::string listing(const char* path) {
  const size_t n = kq_ws_list(path, nullptr, 0);
  std::string out(n, '\0');
  kq_ws_list(path, out.data(), n + 1);
  return out;
}

std::string state(const char* path) {
  const size_t n = kq_ws_control_state(path, nullptr, 0);
  std::string out(n, '\0');
  kq_ws_control_state(path, out.data(), n + 1);
  return out;
}

// Reading the notes leaves them in place, so a test can call this twice and see the same text.
std::string notes() {
  std::string out(kq_ws_notes(nullptr, 0), '\0');
  kq_ws_notes(out.data(), out.size() + 1);
  return out;
}

// A small dialog made directly with the window system: a form "dlg" owned by "main", a panel
// with an OK button and a list that tells its state, paints and writes pictures.
class CApiTest : public ::testing::Test {
 protected:
  // The owner link is what the listing shows as "owner main"; the 100 by 24 size of cb fixes its
  // state's bounds line and its centre point.
  void SetUp() override {
    main = CreateWindowW(u"TMain", u"main", nullptr, nullptr);
    ShowWindow(main, true);
    dlg = make(u"TForm", u"dlg", nullptr);
    SetWindowTextW(dlg, u"Pick \"one\"");
    SetWindowOwner(dlg, main);
    panel = make(u"TPanel", u"p_bot", dlg);
    ok = make(u"TButton", u"b_ok", panel);
    SetWindowTextW(ok, u"OK");
    list = make(u"TComboBox", u"cb", dlg);
    SetWindowBounds(list, 10, 20, 100, 24);
  }
  // The window system keeps windows, queued input and notes from one test to the next, so all
  // three are emptied here.
  void TearDown() override {
    for (HWND w : TopLevelWindows()) DestroyWindow(w);
    kq_ws_queue_clear();
    kq_ws_clear_notes();
  }

  HWND make(std::u16string cls, std::u16string name, HWND parent) {
    HWND w = CreateWindowW(cls, name, parent, [this, name](UINT m, WPARAM wp, LPARAM lp) {
      return proc(name, m, wp, lp);
    });
    ShowWindow(w, true);
    return w;
  }

  LRESULT proc(const std::u16string& name, UINT m, WPARAM wp, LPARAM lp) {
    // These messages stay out of the log so tests can check its exact length; paints are only
    // counted.
    if (m == WM_DESTROY || m == WM_KQ_MOUSE_ENTER || m == WM_KQ_MOUSE_LEAVE) return 0;
    if (m == WM_PAINT) {
      ++paints;
      return 0;
    }
    log.push_back({name, m, wp, lp});
    // The state string being built comes by pointer in lParam; cb appends its own lines after
    // those the window system wrote.
    if (name == u"cb" && m == WM_KQ_GET_STATE) {
      *reinterpret_cast<std::u16string*>(lp) += u"item index: 1\nitems: a | b\n";
      return 1;
    }
    // Only item 1 is taken, so choosing item 5 comes back as KQ_WS_REFUSED.
    if (name == u"cb" && m == WM_KQ_CHOOSE_ITEM) return wp == 1 ? 1 : 0;
    // The path arrives by pointer in lParam and is stored before answering; a path containing
    // "bad" answers 0, which the C call reports as KQ_WS_FAILED.
    if (name == u"dlg" && m == WM_KQ_WRITE_PNG) {
      png = *reinterpret_cast<const std::u16string*>(lp);
      return png.find(u"bad") == std::u16string::npos ? 1 : 0;
    }
    // Hiding on WM_CLOSE is what lets the modal loop's own close leave dlg invisible.
    if (name == u"dlg" && m == WM_CLOSE) ShowWindow(dlg, false);
    if (name == u"b_ok" && m == WM_LBUTTONUP) result = IDOK;
    return 1;
  }

  struct msg_t {
    std::u16string window;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
  };
  std::vector<msg_t> log;
  int paints = 0;
  int result = 0;
  std::u16string png;
  HWND main = nullptr, dlg = nullptr, panel = nullptr, ok = nullptr, list = nullptr;
};

// Each line gives class, quoted name, caption with its quotes escaped, owner and flags, indented
// two spaces per level; a path lists only that window's descendants, starting from no indent.
TEST_F(CApiTest, ListsWindowsAsAnIndentedTree) {
  SetFocus(ok);
  EnableWindow(list, false);
  EXPECT_EQ(listing(nullptr),
            "TMain \"main\" caption \"\", visible, enabled\n"
            "TForm \"dlg\" caption \"Pick \\\"one\\\"\", owner main, visible, enabled\n"
            "  TPanel \"p_bot\" caption \"\", visible, enabled\n"
            "    TButton \"b_ok\" caption \"OK\", visible, enabled, focused\n"
            "  TComboBox \"cb\" caption \"\", visible, disabled\n");
  EXPECT_EQ(listing("dlg"),
            "TPanel \"p_bot\" caption \"\", visible, enabled\n"
            "  TButton \"b_ok\" caption \"OK\", visible, enabled, focused\n"
            "TComboBox \"cb\" caption \"\", visible, disabled\n");
  EXPECT_EQ(listing("dlg/none"), "");
  EXPECT_EQ(kq_ws_list("dlg/none", nullptr, 0), 0u);
}

TEST_F(CApiTest, StateHasTheWindowSystemsLinesThenTheControlsOwn) {
  EXPECT_EQ(state("dlg/cb"),
            "class: TComboBox\nname: cb\ncaption: \"\"\nvisible: yes\nenabled: yes\n"
            "focused: no\nbounds: 10 20 100 24\nitem index: 1\nitems: a | b\n");
  EXPECT_EQ(state("dlg/nothing"), "");
  // Pending paints run before the state is read.
  InvalidateRect(list);
  // Reset after the mark, so the count below holds only the paint the state call ran.
  paints = 0;
  state("dlg/cb");
  EXPECT_EQ(paints, 1);
  // The buffer gets what fits and a NUL, as snprintf does.
  char small[8];
  // Eight bytes take seven characters and the NUL; the return value stays the full length, so a
  // caller can tell the text was cut.
  EXPECT_EQ(kq_ws_control_state("dlg/cb", small, sizeof small), state("dlg/cb").size());
  EXPECT_STREQ(small, "class: ");
}

TEST_F(CApiTest, InputByPathArrivesAsTheUsersMessages) {
  EXPECT_EQ(kq_ws_click("dlg/b_ok", KQ_WS_RIGHT, 3, 4, KQ_WS_SHIFT), KQ_WS_OK);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].message, WM_RBUTTONDOWN);
  EXPECT_EQ(log[0].wparam, MK_RBUTTON | MK_SHIFT);
  EXPECT_EQ(log[0].lparam, make_point(3, 4));
  log.clear();
  // KQ_WS_CENTRE takes half the control's size on each axis: 100 / 2 = 50 and 24 / 2 = 12.
  EXPECT_EQ(kq_ws_click("dlg/cb", KQ_WS_LEFT, KQ_WS_CENTRE, KQ_WS_CENTRE, 0), KQ_WS_OK);
  EXPECT_EQ(log[0].lparam, make_point(50, 12));
  log.clear();
  EXPECT_EQ(kq_ws_type("dlg/cb", "\xc3\xa9x"), KQ_WS_OK);  // "éx"
  std::vector<WPARAM> chars;
  for (const msg_t& m : log)
    if (m.message == WM_CHAR) chars.push_back(m.wparam);
  EXPECT_EQ(chars, (std::vector<WPARAM>{0xE9, u'x'}));

  EXPECT_EQ(kq_ws_choose("dlg/cb", 1), KQ_WS_OK);
  // Refused means the control answered 0; bad input covers a button number that is not known, a
  // date that does not exist and closing a control that is not top-level.
  EXPECT_EQ(kq_ws_choose("dlg/cb", 5), KQ_WS_REFUSED);
  EXPECT_EQ(kq_ws_click("dlg/none", 0, 0, 0, 0), KQ_WS_NO_WINDOW);
  EXPECT_EQ(kq_ws_click("dlg/b_ok", 7, 0, 0, 0), KQ_WS_BAD_INPUT);
  EXPECT_EQ(kq_ws_pick_date("dlg/cb", 2023, 2, 29), KQ_WS_BAD_INPUT);
  EXPECT_EQ(kq_ws_close("dlg/cb"), KQ_WS_BAD_INPUT);
  // A disabled ancestor is enough to refuse input to the button.
  EnableWindow(panel, false);
  EXPECT_EQ(kq_ws_click("dlg/b_ok", 0, 0, 0, 0), KQ_WS_DISABLED);
  EXPECT_STREQ(kq_ws_status_text(KQ_WS_DISABLED), "the window is hidden or disabled");
}

// The C interface reads its UTF-8 with the run-time library's codec: a malformed or overlong
// sequence types U+FFFD as from_utf8 gives it, never the character it would spell.
TEST_F(CApiTest, TypedTextIsDecodedAsTheRunTimeLibraryDecodesIt) {
  for (const char* text : {"\xC1\x81", "\xE0\x80\xAF", "\xED\xA0\x80", "a\xF0\x9F\x98\x80", "\xC3x",
                           "\xF4\x90\x80\x80"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(text)));
    log.clear();
    EXPECT_EQ(kq_ws_type("dlg/cb", text), KQ_WS_OK);
    std::u16string typed;
    for (const msg_t& m : log)
      if (m.message == WM_CHAR) typed.push_back(static_cast<char16_t>(m.wparam));
    EXPECT_EQ(typed, platform::from_utf8(text));
  }
}

TEST_F(CApiTest, KeysAreReadByName) {
  struct case_t {
    const char* text;
    int vk;
    int modifiers;
  };
  // Names are read without regard to case, modifiers are joined with "+", and a letter gives its
  // upper-case character code.
  const case_t cases[] = {{"Enter", VK_RETURN, 0},
                          {"esc", VK_ESCAPE, 0},
                          {"shift+F2", VK_F2, KQ_WS_SHIFT},
                          {"ctrl+shift+z", 'Z', KQ_WS_CTRL | KQ_WS_SHIFT},
                          {"F12", VK_F12, 0},
                          {"Down", VK_DOWN, 0},
                          {"PageUp", VK_PRIOR, 0},
                          {"7", '7', 0},
                          {"Delete", VK_DELETE, 0}};
  for (const case_t& c : cases) {
    int vk = 0, mods = -1;
    EXPECT_EQ(kq_ws_parse_key(c.text, &vk, &mods), 1) << c.text;
    EXPECT_EQ(vk, c.vk) << c.text;
    EXPECT_EQ(mods, c.modifiers) << c.text;
  }
  // Rejected: an empty name, function keys outside 1 to 12, a modifier with no key, a misspelling,
  // two characters, and alt, which is not read as a modifier.
  for (const char* bad : {"", "F13", "F0", "shift+", "Enterr", "ab", "alt+A"}) {
    int vk = 0, mods = 0;
    EXPECT_EQ(kq_ws_parse_key(bad, &vk, &mods), 0) << bad;
  }
}

TEST_F(CApiTest, QueuedInputDrivesTheNextModalWindow) {
  // Between begin and end each call is recorded as a step and answers as if delivered; nothing
  // reaches a window yet.
  kq_ws_queue_begin();
  EXPECT_EQ(kq_ws_choose("dlg/cb", 1), KQ_WS_OK);  // recorded, not delivered
  kq_ws_pass(20000);
  EXPECT_EQ(kq_ws_click("dlg/b_ok", 0, KQ_WS_CENTRE, KQ_WS_CENTRE, 0), KQ_WS_OK);
  EXPECT_EQ(kq_ws_pick_date("dlg/cb", 2023, 13, 1), KQ_WS_BAD_INPUT);  // not recorded
  kq_ws_queue_end();
  // Each begin/end pair makes one batch: the first drives RunModal, the second answers RunDialog.
  kq_ws_queue_begin();
  EXPECT_EQ(kq_ws_queue_answer(1, 0x0000FF, nullptr), KQ_WS_OK);
  kq_ws_queue_end();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(kq_ws_queued(), 2u);

  int ticks = 0;
  SetTimer(main, 1, 10000, [&] { ++ticks; });
  EXPECT_EQ(RunModal(dlg, [&] { return result != 0; }), modal_end::done);
  EXPECT_EQ(result, IDOK);
  // Though a pass of 20000 ms was recorded into the loop, the 10000 ms timer did not tick inside
  // it.
  EXPECT_EQ(ticks, 0);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0].message, WM_KQ_CHOOSE_ITEM);
  const dialog_answer colour = RunDialog(dlg, u"colour dialog");
  EXPECT_EQ(colour.result, IDOK);
  EXPECT_EQ(colour.value, 0x0000FF);
  EXPECT_EQ(notes(), "");
  KillTimer(main, 1);

  EXPECT_EQ(kq_ws_queue_answer(0, 0, nullptr), KQ_WS_BAD_INPUT);  // outside begin/end
}

TEST_F(CApiTest, AModalWindowWithoutQueuedInputClosesAndLeavesANote) {
  // With nothing queued the loop closes dlg itself and returns, although result stays 0.
  RunModal(dlg, [&] { return result != 0; });
  EXPECT_FALSE(IsWindowVisible(dlg));
  EXPECT_EQ(notes(), "dlg: no queued input left; closed as Cancel\n");
  EXPECT_EQ(notes(), "dlg: no queued input left; closed as Cancel\n");  // kept until cleared
  kq_ws_clear_notes();
  EXPECT_EQ(notes(), "");
}

TEST_F(CApiTest, PicturesAreWrittenByTheTopLevelWindow) {
  RunPendingPaints();
  paints = 0;
  InvalidateRect(ok);
  EXPECT_EQ(kq_ws_picture("dlg", "/tmp/dlg.png"), KQ_WS_OK);
  EXPECT_EQ(png, u"/tmp/dlg.png");
  EXPECT_EQ(paints, 1);  // pending paints ran first
  EXPECT_EQ(kq_ws_picture("dlg", "/tmp/bad.png"), KQ_WS_FAILED);
  EXPECT_EQ(kq_ws_picture("dlg/b_ok", "/tmp/x.png"), KQ_WS_BAD_INPUT);
  EXPECT_EQ(kq_ws_picture("nothing", "/tmp/x.png"), KQ_WS_NO_WINDOW);
  // main was made with no procedure, so nothing answers its picture request.
  EXPECT_EQ(kq_ws_picture("main", "/tmp/x.png"), KQ_WS_FAILED);  // a window without pictures

  // Recorded, the picture is taken when the step runs, with the modal window open.
  png.clear();
  kq_ws_queue_begin();
  EXPECT_EQ(kq_ws_picture("dlg", "/tmp/open.png"), KQ_WS_OK);
  EXPECT_EQ(kq_ws_picture("dlg", "/tmp/bad.png"), KQ_WS_OK);
  kq_ws_click("dlg/b_ok", KQ_WS_LEFT, KQ_WS_CENTRE, KQ_WS_CENTRE, 0);
  kq_ws_queue_end();
  EXPECT_TRUE(png.empty());
  EXPECT_EQ(RunModal(dlg, [&] { return result != 0; }), modal_end::done);
  // png keeps the last path, stored before the refusal; the refusal becomes a note and the
  // recorded click still ends the loop.
  EXPECT_EQ(png, u"/tmp/bad.png");
  EXPECT_EQ(notes(), "dlg: queued input \"picture dlg\" not delivered: refused by the control\n");
}

}  // namespace
