// The templates window over the core of CoreModelFixture (templates 2 "Build" with Planned,
// Started and Done, 4 "Check" with Open and Closed; the working database open with rows of both),
// shown once, with every message of its own set written down in the order it received them.
// New status colours come from a fixed sequence of random numbers.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core_model/core_model_fixture.h"
#include "rtl/process.h"
#include "ui/dispatch.h"
#include "windows/frm_tm.h"
#include "windows/list_window_fixture.h"
#include "winsys/input.h"

namespace kqtest {

inline bool tm_own_message(winsys::UINT message) {
  return message >= WM_TM_TEMPLATE_DELETE && message <= WM_TM_STATUS_MOVED_DOWN;
}

// The templates window with its messages written down as "number(wParam,lParam)" before it
// handles them.
using RecordingTm = RecordingWindow<Tfrm_tm, tm_own_message>;

class TmWindowFixture : public ListWindowFixture<RecordingTm> {
 protected:
  void SetUp() override {
    CoreModelFixture::SetUp();
    fake.texts["ti_tpl_n.caption"] = u"NEW STATUS";
    fake.texts["tm_tpl_n.caption"] = u"NEW TEMPLATE";
    core.highest_template_id = 4;  // as the load of the templates leaves it
    previous_random_ = platform::set_random_source([this] {
      const int v = random_values[next_random_ % random_values.size()];
      ++next_random_;
      return v;
    });
    show_window();
  }

  void TearDown() override {
    window.reset();
    winsys::ClearModalQueue();
    winsys::TakeNotes();
    platform::set_random_source(std::move(previous_random_));
    ListWindowFixture::TearDown();
  }

  // Runs an action the way a click on its button does: inside one event dispatch, so that a
  // frame released by its own action is freed only afterwards.
  static void click(ui::TAction* action) {
    ui::dispatch_scope scope;
    action->Execute();
  }

  // A left click on a cell of the frame's grid, as the user gives it.
  static void click_cell(Tframe_tm& f, int col, int row,
                         winsys::mouse_button button = winsys::mouse_button::left) {
    const ui::TRect r = f.tm_sg->CellRect(col, row);
    ASSERT_FALSE(r.Empty()) << "cell " << col << "," << row << " is not in view";
    ASSERT_EQ(
        winsys::Click(f.tm_sg->Handle(), button, (r.left + r.right) / 2, (r.top + r.bottom) / 2),
        winsys::input_status::ok);
  }

  // Types into the frame's grid (its in-place editor, once editing).
  static void type(Tframe_tm& f, std::u16string_view text) {
    ASSERT_EQ(winsys::TypeText(f.tm_sg->Handle(), text), winsys::input_status::ok);
  }

  // The colour dialog's next answer: OK with the colour, or cancel.
  static void answer_color(int32_t color) {
    winsys::modal_step step;
    step.is_answer = true;
    step.answer.result = winsys::IDOK;
    step.answer.value = color;
    winsys::QueueModalInput({step});
  }
  static void cancel_color() {
    winsys::modal_step step;
    step.is_answer = true;
    step.answer.result = winsys::IDCANCEL;
    winsys::QueueModalInput({step});
  }

  // The template's statuses as "name colour" lines.
  Lines statuses(int32_t t) const {
    Lines out;
    for (const status_t& s : core.templates.at(static_cast<size_t>(t)).statuses)
      out.push_back(narrow(s.name) + " " + std::to_string(s.color));
    return out;
  }

  // The frame's grid rows as "number name colour".
  static Lines grid_rows(const Tframe_tm& f) {
    Lines out;
    for (int r = 1; r < f.tm_sg->RowCount(); ++r)
      out.push_back(narrow(f.tm_sg->Cells(0, r)) + " " + narrow(f.tm_sg->Cells(1, r)) + " " +
                    narrow(f.tm_sg->Cells(2, r)));
    return out;
  }

  // The enabled states of the frame's status actions: tm_del ti_add ti_rmv ti_up ti_down ti_grad.
  static std::string enabled(const Tframe_tm& f) {
    std::string out;
    for (const ui::TAction* a : {f.tm_del, f.ti_add, f.ti_rmv, f.ti_up, f.ti_down, f.ti_grad})
      out += a->Enabled() ? '1' : '0';
    return out;
  }

  // The undo stack as "type:template,status" records, oldest first.
  Lines undo_records() const {
    Lines out;
    for (const tm_undo_rec_t& r : tm->history().undo_stack())
      out.push_back(std::to_string(r.type) + ":" + std::to_string(r.template_index) + "," +
                    std::to_string(r.status_index));
    return out;
  }

  std::vector<int32_t> ids() const {
    std::vector<int32_t> out;
    for (const template_t& t : core.templates) out.push_back(t.id);
    return out;
  }

  std::unique_ptr<RecordingTm>& tm = window;
  std::vector<int> random_values{0x112, 0x234, 0x356, 0x478, 0x59A, 0x6BC, 0x7DE, 0x8F0, 0x901};

 private:
  std::function<int()> previous_random_;
  size_t next_random_ = 0;
};

}  // namespace kqtest
