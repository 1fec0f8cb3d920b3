// The editor frames of the groups and templates windows as the user sees them through the window
// system: one fold button per frame, whatever changes its actions go through afterwards, every
// frame within reach of the frame box's scroll bar, and every button's hint its action's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "windows/gm_window_fixture.h"
#include "windows/tm_window_fixture.h"
#include "ui/extctrls.h"
#include "winsys/input.h"

namespace {

using kqtest::GmWindowFixture;
using kqtest::narrow;
using kqtest::TmWindowFixture;

// "exp" or "clp": the fold buttons of the frame that show; both or none is a fault.
std::string fold_buttons(const std::u16string& frame_path) {
  std::string out;
  if (winsys::IsWindowShowing(winsys::FindWindowByPath(frame_path + u"/sb_exp"))) out += "exp";
  if (winsys::IsWindowShowing(winsys::FindWindowByPath(frame_path + u"/sb_clp"))) out += "clp";
  return out;
}

// The controls under `root` whose hint is not the one of the action they show, as
// "name: shown | action's".
void stale_hints(const ui::TWinControl& root, std::vector<std::string>& out) {
  for (const ui::TControl* c : root.Controls()) {
    if (const ui::TAction* a = c->Action(); a != nullptr && c->Hint != a->Hint())
      out.push_back(narrow(c->Name()) + ": " + narrow(c->Hint) + " | " + narrow(a->Hint()));
    if (const auto* w = dynamic_cast<const ui::TWinControl*>(c)) stale_hints(*w, out);
  }
}

// The hint of the window's control with this name.
std::string hint_of(const ui::TForm& form, const char16_t* name) {
  const auto* c = dynamic_cast<const ui::TControl*>(form.FindComponent(name));
  return c != nullptr ? narrow(c->Hint) : "(no control)";
}

std::vector<std::string> stale_hints(const ui::TWinControl& root) {
  std::vector<std::string> out;
  stale_hints(root, out);
  return out;
}

using TemplateFramesTest = TmWindowFixture;

TEST_F(TemplateFramesTest, EveryButtonShowsTheHintOfItsAction) {
  // The window's first show, a frame added afterwards and a frame's body made when it opens.
  ASSERT_EQ(winsys::Click(winsys::FindWindowByPath(u"frm_tm/tb_add")), winsys::input_status::ok);
  ASSERT_EQ(winsys::Click(winsys::FindWindowByPath(u"frm_tm/frm_0/sb_exp")),
            winsys::input_status::ok);
  EXPECT_EQ(stale_hints(*window), std::vector<std::string>{});
  EXPECT_EQ(hint_of(*window, u"tb_imp"), "<tm_imp.hint>");
  EXPECT_EQ(narrow(frame(0).sb_clp->Hint), "<tm_clp.hint>");
  EXPECT_EQ(narrow(frame(1).sb_exp->Hint), "<tm_exp.hint>");
  EXPECT_EQ(narrow(frame(2).sb_del->Hint), "<tm_del.hint>");
  EXPECT_EQ(narrow(frame(0).sb_grad->Hint), "<ti_grad.hint>");
}

TEST_F(TemplateFramesTest, EveryFrameShowsOneFoldButton) {
  // A new frame, then actions that change captions and enabled states of every frame.
  ASSERT_EQ(winsys::Click(winsys::FindWindowByPath(u"frm_tm/tb_add")), winsys::input_status::ok);
  ASSERT_EQ(window->frames().size(), 3u);
  for (const char16_t* f : {u"frm_tm/frm_0", u"frm_tm/frm_1", u"frm_tm/frm_2"})
    EXPECT_EQ(fold_buttons(f), "exp") << narrow(f);

  ASSERT_EQ(winsys::Click(winsys::FindWindowByPath(u"frm_tm/frm_1/sb_exp")),
            winsys::input_status::ok);
  EXPECT_EQ(fold_buttons(u"frm_tm/frm_1"), "clp");
  // An action of the open frame changes its enabled state; the fold buttons stay as they are.
  click_cell(frame(1), 1, 1);
  EXPECT_EQ(fold_buttons(u"frm_tm/frm_1"), "clp");
  ASSERT_EQ(winsys::Click(winsys::FindWindowByPath(u"frm_tm/frm_1/sb_clp")),
            winsys::input_status::ok);
  EXPECT_EQ(fold_buttons(u"frm_tm/frm_1"), "exp");
}

// Whether the frame lies wholly inside the part of the frame box the user sees.
bool in_view(const ui::TScrollBox& box, const ui::TControl& frame) {
  const ui::TPoint box_at = box.WindowOrigin();
  const ui::TPoint at = frame.WindowOrigin();
  return at.y >= box_at.y && at.y + frame.Height() <= box_at.y + box.ClientHeight();
}

TEST_F(TemplateFramesTest, TheScrollBarReachesEveryFrameAndFollowsAnExpandedOne) {
  for (int i = 0; i < 28; ++i)
    ASSERT_EQ(winsys::Click(winsys::FindWindowByPath(u"frm_tm/tb_add")), winsys::input_status::ok);
  ASSERT_EQ(window->frames().size(), 30u);
  ui::TScrollBox& box = *window->sb_main;
  // Thirty folded frames of 24 pixels do not fit: the bar shows and takes its room.
  EXPECT_EQ(box.VertScrollBar.Range(), 30 * 24);
  EXPECT_EQ(box.VertScrollBarWidth(), ui::kScrollBarSize);
  EXPECT_EQ(box.ClientWidth(), box.Width() - ui::kScrollBarSize);
  EXPECT_EQ(frame(29).Width(), box.ClientWidth());
  EXPECT_FALSE(in_view(box, frame(29)));

  ASSERT_EQ(winsys::Scroll(box.Handle(), true, 0xFFFF), winsys::input_status::ok);
  EXPECT_EQ(box.VertScrollBar.Position(), 30 * 24 - box.ClientHeight());
  EXPECT_TRUE(in_view(box, frame(29)));
  // The last frame opens with a click on its button where the user sees it.
  ASSERT_EQ(winsys::Click(winsys::FindWindowByPath(u"frm_tm/frm_29/sb_exp")),
            winsys::input_status::ok);
  ASSERT_TRUE(frame(29).is_expanded());
  EXPECT_EQ(box.VertScrollBar.Range(), 29 * 24 + 2 + frame(29).Height());
  ASSERT_EQ(winsys::Scroll(box.Handle(), true, 0xFFFF), winsys::input_status::ok);
  EXPECT_TRUE(in_view(box, frame(29)));
  // Deleting frames shrinks the range until the bar goes and the frames widen again.
  while (window->frames().size() > 3)
    ASSERT_EQ(winsys::Click(winsys::FindWindowByPath(u"frm_tm/frm_0/sb_del")),
              winsys::input_status::ok);
  EXPECT_EQ(box.VertScrollBarWidth(), 0);
  EXPECT_EQ(box.VertScrollBar.Position(), 0);
  EXPECT_EQ(frame(0).Width(), box.Width());
}

using GroupFramesTest = GmWindowFixture;

TEST_F(GroupFramesTest, EveryButtonShowsTheHintOfItsAction) {
  ASSERT_EQ(winsys::Click(winsys::FindWindowByPath(u"frm_gm/tb_add")), winsys::input_status::ok);
  for (size_t i = 0; i < window->frames().size(); ++i)
    if (!frame(i).is_expanded()) frame(i).build_body();
  EXPECT_EQ(stale_hints(*window), std::vector<std::string>{});
  EXPECT_EQ(hint_of(*window, u"tb_imp"), "<gm_imp.hint>");
  EXPECT_EQ(narrow(frame(1).sb_del->Hint), "<gm_del.hint>");
  EXPECT_EQ(narrow(frame(3).sb_sel->Hint), "<gm_sel.hint>");
  EXPECT_EQ(narrow(frame(1).sb_fnd->Hint), "<gi_fnd.hint>");
}

TEST_F(GroupFramesTest, EveryFrameShowsOneFoldButton) {
  ASSERT_EQ(winsys::Click(winsys::FindWindowByPath(u"frm_gm/tb_add")), winsys::input_status::ok);
  ASSERT_EQ(window->frames().size(), 4u);
  for (size_t i = 0; i < window->frames().size(); ++i) {
    const std::u16string path = u"frm_gm/frm_" + platform::int_to_text(static_cast<int64_t>(i));
    EXPECT_EQ(fold_buttons(path), frame(i).is_expanded() ? "clp" : "exp") << i;
  }
  const std::u16string last = u"frm_gm/frm_3";
  const std::string before = fold_buttons(last);
  ASSERT_EQ(winsys::Click(winsys::FindWindowByPath(last + (before == "exp" ? u"/sb_exp" : u"/sb_clp"))),
            winsys::input_status::ok);
  EXPECT_EQ(fold_buttons(last), before == "exp" ? "clp" : "exp");
}

}  // namespace
