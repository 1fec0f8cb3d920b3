// The templates window's undo and redo of each kind of step, the records the messages make, and
// refused steps.
#include <gtest/gtest.h>

#include "tm_fixture.h"

namespace {

using kqtest::TmFixture;

using TmUndoTest = TmFixture;

// The names and colours of template 0 together with the editor's selected grid row, compared as
// one value.
struct status_view {
  std::vector<std::u16string> names;
  std::vector<int32_t> colors;
  int32_t row;
  friend bool operator==(const status_view&, const status_view&) = default;
};

TEST_F(TmUndoTest, EachStatusStepUndoesAndRedoes) {
  struct step_case {
    const char* what;
    void (*edit)(TmUndoTest&);
    status_view after;
  };
  // Row 2, on S2, is the selection made before each edit.
  const status_view before{{u"S1", u"S2", u"S3"}, {255, 0x123456, 0xFF0000}, 2};
  // Remove leaves row 2 on S3, and the moves keep S2 selected. Add selects the new fourth row,
  // whose colour 0x563412 comes from the first three random values; this holds because no earlier
  // case draws any.
  const step_case cases[] = {
      {"remove",
       [](TmUndoTest& f) { f.ed().delete_selected_status(); },
       {{u"S1", u"S3"}, {255, 0xFF0000}, 2}},
      {"up",
       [](TmUndoTest& f) { f.ed().move_selected_up(); },
       {{u"S2", u"S1", u"S3"}, {0x123456, 255, 0xFF0000}, 1}},
      {"down",
       [](TmUndoTest& f) { f.ed().move_selected_down(); },
       {{u"S1", u"S3", u"S2"}, {255, 0xFF0000, 0x123456}, 3}},
      {"add",
       [](TmUndoTest& f) { f.ed().add_status(); },
       {{u"S1", u"S2", u"S3", u"NEW STATUS"}, {255, 0x123456, 0xFF0000, 0x563412}, 4}},
      {"rename",
       [](TmUndoTest& f) {
         f.ed().mouse_down(true, 1, 2);
         f.ed().key_press();
         f.ed().edit_text(1, 2, u"MID");
         // Selecting the cell the editor is already on still commits the pending name.
         f.ed().select_cell(1, 2);
       },
       {{u"S1", u"MID", u"S3"}, {255, 0x123456, 0xFF0000}, 2}},
      {"recolour",
       [](TmUndoTest& f) {
         f.dialog_answers = {0x00FF00};
         f.ed().mouse_down(true, 2, 2);
       },
       {{u"S1", u"S2", u"S3"}, {255, 0x00FF00, 0xFF0000}, 2}},
  };
  for (const step_case& c : cases) {
    set_templates({{255, 0x123456, 0xFF0000}});
    // set_templates leaves the history as it is, so each case clears it.
    history.clear();
    ed().select_cell(1, 2);
    c.edit(*this);
    const auto view = [&] { return status_view{names(), colors(), ed().row()}; };
    EXPECT_EQ(view(), c.after) << c.what;
    ASSERT_EQ(history.undo_stack().size(), 1u) << c.what;

    ASSERT_TRUE(undo()) << c.what;
    // After undo only names and colours are checked; the row is not.
    EXPECT_EQ(view().names, before.names) << c.what;
    EXPECT_EQ(view().colors, before.colors) << c.what;
    EXPECT_TRUE(history.undo_stack().empty()) << c.what;
    ASSERT_EQ(history.redo_stack().size(), 1u) << c.what;

    ASSERT_TRUE(redo()) << c.what;
    EXPECT_EQ(view(), c.after) << c.what;
    EXPECT_EQ(history.undo_stack().size(), 1u) << c.what;
    EXPECT_TRUE(history.redo_stack().empty()) << c.what;

    // A second round leaves the same result: the record still names the same status.
    ASSERT_TRUE(undo()) << c.what;
    ASSERT_TRUE(redo()) << c.what;
    EXPECT_EQ(view(), c.after) << c.what;
  }
}

TEST_F(TmUndoTest, AGradientIsUndoneOneStatusAtATime) {
  set_templates({{255, 0x123456, 0xFF0000}});
  ed().fill_gradient();
  EXPECT_EQ(colors(), (std::vector<int32_t>{255, 0x7F0080, 0xFF0000}));
  ASSERT_EQ(history.undo_stack().size(), 3u);
  // The last record, for status 2, is undone first. Its colour already was the gradient's end, so
  // nothing visibly changes.
  ASSERT_TRUE(undo());  // status 2: unchanged by the gradient
  EXPECT_EQ(colors(), (std::vector<int32_t>{255, 0x7F0080, 0xFF0000}));
  ASSERT_TRUE(undo());
  EXPECT_EQ(colors(), (std::vector<int32_t>{255, 0x123456, 0xFF0000}));
  // The undo selects the status it restored: index 1, shown on grid row 2.
  EXPECT_EQ(ed().row(), 2);
  ASSERT_TRUE(undo());
  // The stack held only the three gradient records.
  EXPECT_FALSE(undo());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(redo());
  EXPECT_EQ(colors(), (std::vector<int32_t>{255, 0x7F0080, 0xFF0000}));
  EXPECT_EQ(core.templates_changed, 1);
}

TEST_F(TmUndoTest, TemplateDeletionAndAdditionRoundTrip) {
  set_templates({{1}, {2, 3}, {4}});
  ed(1).delete_template(true);
  EXPECT_EQ(core.template_count(), 2);
  // After the deletion, editor 1 is the former editor 2, whose index was decremented.
  EXPECT_EQ(ed(1).template_index(), 1);  // the frame behind moved up
  EXPECT_EQ(core.templates[1].id, 3);

  ASSERT_TRUE(undo());
  EXPECT_EQ(core.template_count(), 3);
  EXPECT_EQ(core.templates[1].id, 2);
  EXPECT_EQ(names(1), (std::vector<std::u16string>{u"S1", u"S2"}));
  // The record kept the true passed to delete_template, so the reinsertion asks for its frame to
  // open.
  EXPECT_EQ(expanded_after_insert, 1);
  ASSERT_TRUE(redo());
  EXPECT_EQ(core.template_count(), 2);
  EXPECT_EQ(core.templates[1].id, 3);

  // An added template: undo deletes it, redo brings it back with its id and name.
  const int32_t count = core.add_template(u"NEW");
  rebuild();
  // The report is sent by hand once the core holds the new template, since on_message builds the
  // record from the core's state when the message arrives.
  winsys::SendMessageW(window, WM_TM_TEMPLATE_ADDED, static_cast<winsys::WPARAM>(count - 1), 0);
  const int32_t id = core.templates.back().id;
  ASSERT_TRUE(undo());
  EXPECT_EQ(core.template_count(), 2);
  ASSERT_TRUE(redo());
  EXPECT_EQ(core.templates.back().id, id);
  EXPECT_EQ(core.templates.back().name, u"NEW");
  EXPECT_EQ(expanded_after_insert, -1);
}

TEST_F(TmUndoTest, ANewStepEmptiesTheRedoStack) {
  set_templates({{1, 2}});
  ed().add_status();
  ASSERT_TRUE(undo());
  EXPECT_EQ(history.redo_stack().size(), 1u);
  ed().move_selected_up();
  EXPECT_TRUE(history.redo_stack().empty());
}

TEST_F(TmUndoTest, RefusedStepsAreDropped) {
  set_templates({{1, 2}, {3}});
  // Undoing a move down of status 0 would move status 0 up: refused and dropped.
  history.record({tm_status_moved_down, core.templates[0], 0, 0, false});
  EXPECT_FALSE(undo());
  EXPECT_TRUE(history.undo_stack().empty());
  EXPECT_TRUE(history.redo_stack().empty());
  EXPECT_EQ(names(), (std::vector<std::u16string>{u"S1", u"S2"}));

  // A re-insertion that the core refuses (an equal template is present) is dropped too.
  history.clear();
  ed(1).delete_template(false);
  ASSERT_EQ(history.undo_stack().size(), 1u);
  core.templates.push_back(history.undo_stack()[0].snapshot);
  EXPECT_FALSE(undo());
  EXPECT_TRUE(history.undo_stack().empty());
  EXPECT_TRUE(history.redo_stack().empty());
}

TEST_F(TmUndoTest, MessagesOutsideTheTemplatesMakeNoRecord) {
  set_templates({{1, 2}});
  tm_undo_rec_t rec;
  // No record is made for a status index beyond the two present, an index of -1, an added index of
  // 5, a template index 1 when only template 0 exists, or an unknown message number.
  EXPECT_FALSE(make_tm_undo_rec(core, WM_TM_STATUS_DELETE, 0, 2, rec));
  EXPECT_FALSE(make_tm_undo_rec(core, WM_TM_STATUS_CHANGE, 0, -1, rec));
  EXPECT_FALSE(make_tm_undo_rec(core, WM_TM_STATUS_ADDED, 0, 5, rec));
  EXPECT_FALSE(make_tm_undo_rec(core, WM_TM_TEMPLATE_RENAME, 1, 0, rec));
  EXPECT_FALSE(make_tm_undo_rec(core, winsys::WM_USER + 9, 0, 0, rec));
  // A move-up record snapshots the whole template and is not marked expanded.
  ASSERT_TRUE(make_tm_undo_rec(core, WM_TM_STATUS_MOVED_UP, 0, 0, rec));
  EXPECT_EQ(rec.type, tm_status_moved_up);
  EXPECT_EQ(rec.snapshot.statuses.size(), 2u);
  EXPECT_FALSE(rec.expanded);
  // A status-change record whose status has since gone is refused when applied.
  ASSERT_TRUE(make_tm_undo_rec(core, WM_TM_STATUS_CHANGE, 0, 1, rec));
  history.record(rec);
  // The status the record names is gone by the time it is applied, so the undo changes nothing.
  ASSERT_TRUE(core.delete_status(0, 1));
  EXPECT_FALSE(undo());
  EXPECT_EQ(names(), (std::vector<std::u16string>{u"S1"}));
}

}  // namespace
