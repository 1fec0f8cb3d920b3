// Modal forms: the input queued for them gives their result; with nothing queued they end as
// Cancel and the window system says so; no timer ticks inside; the colour dialog takes its
// answer from the same queue.
#include <gtest/gtest.h>

#include "ui/dialogs.h"
#include "ui/stdctrls.h"
#include "ui_fixture.h"

namespace {

using namespace ui;

// Shows a dialog owned by the fixture's form and feeds its modal loop from the window system's
// input queue; each queued step either injects input or stands as an answer. The tests cover the
// result given by a queued click, centring on the first show, an empty queue ending as Cancel with
// a note, the close box, timers held back inside the loop, and the colour dialog reading its
// answer from the queue.
class ModalTest : public ui_test::UiTest {
 protected:
  ModalTest() {
    dialog = new TForm(form);
    dialog->SetName(u"frm_dlg");
    dialog->SetBounds(0, 0, 200, 100);
    dialog->Position = TPosition::poOwnerFormCenter;
    ok = new TButton(dialog);
    ok->SetName(u"b_ok");
    ok->SetParent(dialog);
    ok->SetBounds(10, 60, 80, 25);
    ok->ModalResult = mrOk;
    ok->OnClick = [this](TObject*) { ++ok_clicks; };
    form->Show();
  }

  // The description names the step in the window system's reports. The path is copied into the
  // lambda so the step outlives the argument.
  static winsys::modal_step click(std::u16string path) {
    winsys::modal_step s;
    s.description = u"click " + path;
    s.input = [path] { return winsys::Click(winsys::FindWindowByPath(path)); };
    return s;
  }

  TForm* dialog;
  TButton* ok;
  int ok_clicks = 0;
};

TEST_F(ModalTest, QueuedInputGivesTheResultAndTheFirstShowCentresOnTheOwner) {
  winsys::QueueModalInput({click(u"frm_dlg/b_ok")});
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_EQ(ok_clicks, 1);
  EXPECT_FALSE(dialog->Visible());
  // Centred on the owner form (100, 100, 400 x 300) once.
  EXPECT_EQ(dialog->Left(), 100 + (400 - 200) / 2);
  EXPECT_EQ(dialog->Top(), 100 + (300 - 100) / 2);
  // After the first show the position is left alone: a moved dialog stays at 5 when shown again.
  dialog->SetLeft(5);
  winsys::QueueModalInput({click(u"frm_dlg/b_ok")});
  dialog->ShowModal();
  EXPECT_EQ(dialog->Left(), 5);
}

TEST_F(ModalTest, AnEmptyQueueEndsAsCancelAndSaysSo) {
  int closes = 0;
  dialog->OnClose = [&](TObject*, TCloseAction&) { ++closes; };
  // Nothing is queued, so the loop ends at once as Cancel. OnClose still runs exactly once, and a
  // note is left for TakeNotes.
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  EXPECT_FALSE(dialog->Visible());
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(winsys::TakeNotes().empty());
}

TEST_F(ModalTest, TheCloseBoxEndsAsCancel) {
  winsys::modal_step close;
  close.description = u"close box";
  close.input = [] { return winsys::CloseBox(winsys::FindWindowByPath(u"frm_dlg")); };
  winsys::QueueModalInput({close});
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  EXPECT_EQ(ok_clicks, 0);
}

TEST_F(ModalTest, NoTimerTicksInsideTheLoop) {
  int ticks = 0;
  winsys::SetTimer(form->Handle(), 1, 100, [&] { ++ticks; });
  winsys::modal_step wait;
  wait.description = u"time passes";
  wait.input = [&] {
    winsys::advance_timers(1000);
    return winsys::input_status::ok;
  };
  // The wait step advances time by ten 100-ms periods inside the loop, and still nothing ticks.
  winsys::QueueModalInput({wait, click(u"frm_dlg/b_ok")});
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_EQ(ticks, 0);
  // Once the loop has ended, a single 100-ms advance produces exactly one tick.
  winsys::advance_timers(100);
  EXPECT_EQ(ticks, 1);
  winsys::KillTimer(form->Handle(), 1);
}

TEST_F(ModalTest, TheColourDialogTakesItsAnswerFromTheQueue) {
  TColorDialog cd(form);
  cd.Color = 0x123456;
  winsys::modal_step answer;
  answer.is_answer = true;
  answer.answer.result = winsys::IDOK;
  // The answer's value becomes the dialog's Color when the result is IDOK.
  answer.answer.value = 0x00FF8040;
  winsys::QueueModalInput({answer});
  EXPECT_TRUE(cd.Execute());
  EXPECT_EQ(cd.Color, 0xFF8040);
  EXPECT_FALSE(cd.Execute());  // nothing queued: cancelled, the colour kept
  EXPECT_EQ(cd.Color, 0xFF8040);
}

}  // namespace
