// The scenario's window commands (window, modal, print windows and control, picture) on small
// windows made directly with the window system, in this process, with no plug-in loaded.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "scenario.h"
#include "viewer.h"
#include "winsys/input.h"
#include "winsys/kq_winsys.h"
#include "winsys/winsys.h"

namespace kqtest {
namespace {

using namespace winsys;

// A dialog "dlg" with an OK button, a combo "cb" and a date picker "dtp", each recording what
// it gets as text; the dialog runs modally when the test's "open" button is clicked.
class WindowCommandsTest : public ::testing::Test {
 protected:
  // Two top-level forms are built: frm_main holds b_open, and dlg holds b_ok, cb and dtp. make
  // shows every window as it creates it. dlg is hidden again at the end, so it is only up while
  // open_dialog runs it or a test shows it; until then a plain click on its button is refused as
  // hidden.
  void SetUp() override {
    opener = make(u"TForm", u"frm_main", nullptr);
    open = make(u"TButton", u"b_open", opener);
    dlg = make(u"TForm", u"dlg", nullptr);
    // print windows reports this as caption "Pick"; every other window keeps an empty caption.
    SetWindowTextW(dlg, u"Pick");
    ok = make(u"TButton", u"b_ok", dlg);
    cb = make(u"TComboBox", u"cb", dlg);
    dtp = make(u"TDateTimePicker", u"dtp", dlg);
    // print control echoes these bounds as 0 0 80 20. They also put a click on the combo that has
    // no at at 40,10, half its width and half its height.
    SetWindowBounds(cb, 0, 0, 80, 20);
    ShowWindow(dlg, false);
  }
  // Destroys each top-level window the test left and empties the window system's queue and notes,
  // so modal lines queued in one test cannot drive a dialog in the next.
  void TearDown() override {
    for (HWND w : TopLevelWindows()) DestroyWindow(w);
    kq_ws_queue_clear();
    kq_ws_clear_notes();
  }

  // Every window gets the same proc with its own name bound in, so each line in seen tells which
  // control got the message. name is captured by copy because the parameter ends when make
  // returns. this is captured too, so the callbacks must not run after the fixture is gone.
  HWND make(std::u16string cls, std::u16string name, HWND parent) {
    HWND w = CreateWindowW(cls, name, parent, [this, name](UINT m, WPARAM wp, LPARAM lp) {
      return proc(name, m, wp, lp);
    });
    ShowWindow(w, true);
    return w;
  }

  // Turns each message into one line in seen, or into characters in typed, and answers 1. The one
  // exception is a choose of index 9, which answers 0. Names are narrowed one char16_t at a time,
  // which holds for the ASCII names used here.
  LRESULT proc(const std::u16string& name, UINT m, WPARAM wp, LPARAM lp) {
    const std::string n(name.begin(), name.end());
    switch (m) {
      // The point comes from lp and the shift flag from wp, giving lines such as b_ok click 3,4
      // shift.
      case WM_LBUTTONUP:
        seen.push_back(n + " click " + std::to_string(point_x(lp)) + "," +
                       std::to_string(point_y(lp)) + ((wp & MK_SHIFT) ? " shift" : ""));
        // A nonzero result is what the RunModal predicate in open_dialog waits for.
        if (name == u"b_ok") result = IDOK;
        // The dialog runs inside this click handler, so its whole modal run and the lines it logs
        // come before this handler returns.
        if (name == u"b_open") open_dialog();
        return 1;
      case WM_RBUTTONUP:
        seen.push_back(n + " right click");
        return 1;
      // wp is the key code: F2 logs 113, and window type also sends key downs, 65, 32 and 66 for
      // "a b". Modifiers are not logged, so shift+F2 logs only 113.
      case WM_KEYDOWN:
        seen.push_back(n + " key " + std::to_string(wp));
        return 1;
      // Characters are collected apart from seen, so a test can check that window type delivered
      // its text unchanged.
      case WM_CHAR:
        typed += static_cast<char>(wp);
        return 1;
      // A nonzero lp points to the item text to choose. A zero lp means wp holds an index instead,
      // which is logged with a leading #.
      case WM_KQ_CHOOSE_ITEM:
        if (lp != 0) {
          const auto& text = *reinterpret_cast<const std::u16string*>(lp);
          seen.push_back(n + " choose " + std::string(text.begin(), text.end()));
        } else {
          seen.push_back(n + " choose #" + std::to_string(static_cast<intptr_t>(wp)));
        }
        // Answering 0 for index 9 is how window choose frm_main/b_open 9 comes to report refused
        // by the control.
        return static_cast<intptr_t>(wp) == 9 ? 0 : 1;
      // The date arrives in wp as one number, yyyymmdd: 2024.02.29 logs 20240229.
      case WM_KQ_PICK_DATE:
        seen.push_back(n + " date " + std::to_string(wp));
        return 1;
      // The item path arrives as text through lp. The click test expects a right click on the same
      // control to be logged just before it.
      case WM_KQ_POPUP_ITEM:
        seen.push_back(n + " popup " + [&] {
          const auto& text = *reinterpret_cast<const std::u16string*>(lp);
          return std::string(text.begin(), text.end());
        }());
        return 1;
      // print control prints the text appended here under the control's bounds.
      case WM_KQ_GET_STATE:
        *reinterpret_cast<std::u16string*>(lp) += u"item index: 2\n";
        return 1;
      // The path is recorded and no picture is written, so tests can see how a relative file name
      // was resolved against the run's base: shot.png becomes /base/shot.png.
      case WM_KQ_WRITE_PNG:
        picture_file = *reinterpret_cast<const std::u16string*>(lp);
        return 1;
      // Only dlg hides itself on close. result stays 0, so an open_dialog that was waiting logs
      // dialog cancelled afterwards.
      case WM_CLOSE:
        seen.push_back(n + " close");
        if (name == u"dlg") ShowWindow(dlg, false);
        return 1;
      default:
        return 1;
    }
  }

  // result must be reset first: a value still IDOK from an earlier run would satisfy the predicate
  // at once. The line logged after the dialog hides tells OK apart from any other ending.
  void open_dialog() {
    result = 0;
    ShowWindow(dlg, true);
    RunModal(dlg, [&] { return result != 0; });
    ShowWindow(dlg, false);
    seen.push_back(result == IDOK ? "dialog ok" : "dialog cancelled");
  }

  // Runs the scenario text; the output, with the failure line when one failed.
  std::string run(const std::string& text) {
    // Output and errors go to separate streams and are joined with the errors last, so runtime
    // notes appear after the normal output.
    std::ostringstream out, err;
    standin::viewer_t viewer(out, {});
    standin::scenario_t scenario;
    std::string error;
    // A parse failure comes back as malformed: plus its message, never as run output. /base is the
    // base that relative picture paths are resolved against.
    if (!scenario.parse(text, "s", "/base", error)) return "malformed: " + error;
    standin::scenario_runner runner(viewer, out, err);
    runner.run(scenario);
    return out.str() + err.str();
  }

  HWND opener = nullptr, open = nullptr, dlg = nullptr, ok = nullptr, cb = nullptr, dtp = nullptr;
  std::vector<std::string> seen;
  std::string typed;
  int result = 0;
  std::u16string picture_file;
};

// dlg is shown first, because input to the hidden dialog is refused.
TEST_F(WindowCommandsTest, WindowInputReachesTheControlByPath) {
  ShowWindow(dlg, true);
  EXPECT_EQ(run("window click dlg/b_ok shift at 3 4\n"
                "window click dlg/cb right\n"
                "window key dlg/cb shift+F2\n"
                "window type dlg/cb \"a b\"\n"
                "window choose dlg/cb 1\n"
                "window choose dlg/cb \"2. Walls\"\n"
                "window date dlg/dtp 2024.02.29\n"
                "window popup dlg/cb mi_1/si_1_2 at 5 5\n"
                "window close dlg\n"),
            "");
  // window type gives a key down for each character as well as the WM_CHAR collected in typed.
  // window popup right-clicks the control before it chooses the item.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "b_ok click 3,4 shift", "cb right click", "cb key 113", "cb key 65",
                      "cb key 32", "cb key 66", "cb choose #1", "cb choose 2. Walls",
                      "dtp date 20240229", "cb right click", "cb popup mi_1/si_1_2", "dlg close"}));
  EXPECT_EQ(typed, "a b");
}

// Input that a control ignores or refuses produces a message, and the scenario goes on to its next
// line. A path with no window fails the run at that line, so the echo never prints.
TEST_F(WindowCommandsTest, InputThatAWindowIgnoresIsSaidAndAMissingWindowFails) {
  EXPECT_EQ(run("window click dlg/b_ok\nwindow choose frm_main/b_open 9\n"),
            "window click dlg/b_ok: the window is hidden or disabled\n"
            "window choose frm_main/b_open: refused by the control\n");
  EXPECT_EQ(run("window click dlg/b_nothing\necho not reached\n"),
            "s:1: no window dlg/b_nothing\n");
}

// The three modal lines queue input for the next modal window. The first b_open click runs the
// dialog, which gets the choice and then the OK. The second run finds nothing left, and the window
// system closes it as Cancel with a note.
TEST_F(WindowCommandsTest, ModalLinesDriveTheNextModalWindow) {
  EXPECT_EQ(run("modal choose dlg/cb 0\n"
                "modal pass 30\n"
                "modal click dlg/b_ok\n"
                "window click frm_main/b_open\n"
                "window click frm_main/b_open\n"),
            "winsys: dlg: no queued input left; closed as Cancel\n");
  EXPECT_EQ(seen, (std::vector<std::string>{"b_open click 0,0", "cb choose #0", "b_ok click 0,0",
                                            "dialog ok", "b_open click 0,0", "dlg close",
                                            "dialog cancelled"}));
}

TEST_F(WindowCommandsTest, ModalNextStartsTheBatchOfTheFollowingDialog) {
  // The first dialog gets only the click on the combo and then its close box; the second, OK.
  run("modal click dlg/cb\nmodal next\nmodal click dlg/b_ok\n"
      "window click frm_main/b_open\nwindow click frm_main/b_open\n");
  // The first click lands at 40,10, the middle of the 80 by 20 combo. Once its batch is used up,
  // the first dialog gets its close and ends cancelled.
  EXPECT_EQ(seen, (std::vector<std::string>{"b_open click 0,0", "cb click 40,10", "dlg close",
                                            "dialog cancelled", "b_open click 0,0",
                                            "b_ok click 0,0", "dialog ok"}));
  // A picture taken while the modal window is open.
  seen.clear();
  picture_file.clear();
  // modal picture waits for the dialog like the other modal lines, and its file name still
  // resolves against /base.
  run("modal picture dlg shot.png\nmodal click dlg/b_ok\nwindow click frm_main/b_open\n");
  EXPECT_EQ(picture_file, u"/base/shot.png");
  EXPECT_EQ(seen.back(), "dialog ok");
  // A dialog answer for a system dialog.
  run("modal answer ok 0xFF00\n");
  const dialog_answer answer = RunDialog(dlg, u"colour dialog");
  EXPECT_EQ(answer.result, IDOK);
  EXPECT_EQ(answer.value, 0xFF00);
}

// print windows indents each level by two more spaces and marks dlg hidden with owner none. Only
// the block for dlg and its first two controls is checked.
TEST_F(WindowCommandsTest, PrintsTheWindowTreeAControlAndWritesPictures) {
  const std::string out = run("print windows\nprint control dlg/cb\npicture dlg out.png\n");
  EXPECT_NE(out.find("  TForm \"dlg\" caption \"Pick\", owner none, hidden\n"
                     "    TButton \"b_ok\" caption \"\", visible, enabled\n"
                     "    TComboBox \"cb\" caption \"\", visible, enabled\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("control dlg/cb:\n  class: TComboBox\n  name: cb\n"), std::string::npos)
      << out;
  // The bounds come first, then the state lines the control appended through WM_KQ_GET_STATE.
  EXPECT_NE(out.find("  bounds: 0 0 80 20\n  item index: 2\n"), std::string::npos) << out;
  EXPECT_NE(out.find("picture dlg -> out.png\n"), std::string::npos) << out;
  EXPECT_EQ(picture_file, u"/base/out.png");
  // A picture of a child control is refused at run time, and the message carries the scenario
  // line.
  EXPECT_EQ(run("picture dlg/cb x.png\n"), "s:1: picture needs a top-level window, not dlg/cb\n");
}

// Each case is only parsed, so nothing runs. Only the start of each message is compared, which
// lets several cases share a prefix such as window needs click.
TEST_F(WindowCommandsTest, MalformedWindowCommandsAreRefusedBeforeAnythingRuns) {
  const std::pair<const char*, const char*> cases[] = {
      {"window\n", "window needs click, down, up"},
      {"window wave dlg\n", "window needs click"},
      {"window click\n", "window click needs a window path"},
      {"window click dlg/b_ok twice\n", "window click: unknown option \"twice\""},
      {"window click dlg/b_ok at 3\n", "window click: at needs two numbers"},
      {"window move dlg/b_ok\n", "window move: needs at X Y"},
      {"window key dlg/cb\n", "window key: needs one key"},
      {"window key dlg/cb alt+F4\n", "window key: needs one key"},
      {"window type dlg/cb\n", "window type: needs a text"},
      {"window date dlg/dtp 2023.02.29\n", "window date: needs a real date as yyyy.MM.dd"},
      {"window date dlg/dtp 2024-01-01\n", "window date: needs a real date"},
      {"window choose dlg/cb -1\n", "window choose: needs an index from 0"},
      {"window popup dlg/cb\n", "window popup: needs an item name"},
      {"window scroll dlg/cb d 3\n", "window scroll: needs h or v and a position"},
      {"window resize dlg 10\n", "window resize: needs a width and a height"},
      {"window close dlg now\n", "window close: takes only the path"},
      {"window pass 3\n", "window needs click"},
      {"modal answer maybe\n", "modal answer needs ok, ok <colour> or cancel"},
      {"modal answer ok 0x1000000\n", "modal answer needs"},
      {"modal pass x\n", "modal pass needs a number of seconds"},
      {"modal next now\n", "modal next takes nothing else"},
      {"modal picture dlg\n", "modal picture needs a window path and a file"},
      {"picture dlg\n", "picture needs a window path and a file"},
      {"print control\n", "print control needs an argument"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    standin::scenario_t scenario;
    std::string error;
    EXPECT_FALSE(scenario.parse(text, "s", "/", error));
    // Every error starts with the scenario name and line, s:1:, because each case is a single
    // line.
    EXPECT_TRUE(error.starts_with(std::string("s:1: ") + message)) << error;
  }
}

}  // namespace
}  // namespace kqtest
