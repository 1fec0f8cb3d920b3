// A frame deleted from inside its own handler: detached at once, freed after the outermost
// dispatch, so the handler that is still running never touches freed memory. Run under the
// sanitizer preset this also proves the order.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ui/actions.h"
#include "ui/buttons.h"
#include "ui/dispatch.h"
#include "ui/stdctrls.h"
#include "ui/form.h"
#include "ui_fixture.h"

namespace {

using namespace ui;

constexpr winsys::UINT WM_DELETE_FRAME = winsys::WM_USER + 1;

// A window that deletes the frame named by wParam when asked, as the groups window does.
class Window : public TForm {
 public:
  explicit Window(TComponent* owner) : TForm(owner) {}
  TFrame* frame = nullptr;

 protected:
  winsys::LRESULT WndProc(winsys::UINT m, winsys::WPARAM w, winsys::LPARAM l) override {
    if (m == WM_DELETE_FRAME) {
      release_control(frame);
      frame = nullptr;
      return 0;
    }
    return TForm::WndProc(m, w, l);
  }
};

// A frame whose delete action asks the window to delete it, then goes on using its own fields.
class Frame : public TFrame {
 public:
  Frame(TComponent* owner, int* freed) : TFrame(owner), freed_(freed) {
    del = new TAction(this);
    del->SetName(u"gm_del");
    del->OnExecute = [this](TObject*) {
      winsys::SendMessageW(owner_window, WM_DELETE_FRAME, 0, 0);
      // Still alive here: the window only detached it.
      after_send = name_seen_after();
    };
    button = new TSpeedButton(this);
    button->SetName(u"sb_del");
    button->SetParent(this);
    button->SetBounds(0, 0, 23, 22);
    button->SetAction(del);
  }
  ~Frame() override { ++*freed_; }
  std::u16string name_seen_after() const { return Name(); }

  winsys::HWND owner_window = nullptr;
  TAction* del;
  TSpeedButton* button;
  std::u16string after_send = u"unset";

 private:
  int* freed_;
};

TEST(FrameReleaseTest, AFrameDeletedFromItsOwnHandlerIsDetachedAtOnceAndFreedAfterTheDispatch) {
  int freed = 0;
  auto* window = new Window(nullptr);
  window->SetName(u"frm_gm");
  window->SetBounds(0, 0, 300, 200);
  auto* frame = new Frame(window, &freed);
  frame->SetName(u"frm_1");
  frame->SetParent(window);
  frame->SetBounds(0, 0, 300, 50);
  window->frame = frame;
  window->Show();
  frame->owner_window = window->Handle();
  const winsys::HWND frame_window = frame->Handle();

  TAction* del = frame->del;
  del->OnExecute = [&, frame, del](TObject*) {
    winsys::SendMessageW(frame->owner_window, WM_DELETE_FRAME, 0, 0);
    // Detached at once: out of the owner's list, hidden, nameless, its actions off.
    EXPECT_EQ(freed, 0);
    EXPECT_EQ(window->FindComponent(u"frm_1"), nullptr);
    EXPECT_FALSE(frame->Visible());
    EXPECT_EQ(winsys::GetWindowName(frame_window), u"");
    EXPECT_FALSE(del->Enabled());
    EXPECT_EQ(winsys::FindWindowByPath(u"frm_gm/frm_1"), nullptr);
    frame->after_send = frame->Name();  // the frame's memory is still valid
  };
  EXPECT_EQ(winsys::Click(winsys::FindWindowByPath(u"frm_gm/frm_1/sb_del")),
            winsys::input_status::ok);
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(pending_frees(), 0);
  EXPECT_TRUE(window->Controls().empty());
  delete window;
  EXPECT_EQ(freed, 1);
  winsys::TakeNotes();
}

TEST(FrameReleaseTest, OutsideAnyDispatchTheFrameIsFreedAtOnce) {
  int freed = 0;
  auto* window = new Window(nullptr);
  auto* frame = new Frame(window, &freed);
  frame->SetParent(window);
  release_control(frame);
  EXPECT_EQ(freed, 1);
  delete window;
  EXPECT_EQ(freed, 1);
}

// Counts the panels being freed at once: its destructor runs after the panel's, which destroys
// the panel's window.
struct nesting_probe {
  static inline int freeing = 0;
  static inline int deepest = 0;
  ~nesting_probe() { --freeing; }
};

class ProbedPanel : public nesting_probe, public TPanel {
 public:
  explicit ProbedPanel(TComponent* owner) : TPanel(owner) {}
  ~ProbedPanel() override { deepest = std::max(deepest, ++freeing); }
};

TEST(FrameReleaseTest, ControlsReleasedInOneDispatchAreFreedOneAfterTheOther) {
  // Each window's WM_DESTROY is a dispatch of its own; its end used to free the next released
  // control from inside the destructor of the one before, so thousands of frames released by
  // one import overflowed the stack.
  auto* window = new Window(nullptr);
  window->SetName(u"frm_tm");
  window->Show();
  std::vector<TControl*> panels;
  for (int i = 0; i < 5; ++i) {
    auto* p = new ProbedPanel(window);
    p->SetParent(window);
    panels.push_back(p);
  }
  nesting_probe::deepest = 0;
  {
    dispatch_scope scope;
    for (TControl* p : panels) release_control(p);
    EXPECT_EQ(pending_frees(), 5);
  }
  EXPECT_EQ(pending_frees(), 0);
  EXPECT_EQ(nesting_probe::freeing, 0);
  EXPECT_EQ(nesting_probe::deepest, 1);
  EXPECT_TRUE(window->Controls().empty());
  delete window;
  winsys::TakeNotes();
}

}  // namespace
