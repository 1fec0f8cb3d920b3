// A core with templates, one template editor per template and a stand-in for the templates
// window: a real window of the window system that logs every message it receives, together with
// the state of the core's template at that moment, and records undo steps as the templates
// window does. It also carries out the steps, with the editors as frames. New status colours
// come from a fixed sequence of random numbers.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kq_core/kq_core.h"
#include "rtl/process.h"
#include "support/fake_host.h"
#include "windows/tm_editor.h"
#include "windows/tm_messages.h"
#include "windows/tm_undo.h"
#include "winsys/winsys.h"

namespace kqtest {

struct tm_message {
  winsys::UINT message = 0;
  int32_t wparam = 0;
  int32_t lparam = 0;
  template_t at_send;  // the template wparam as the core held it when the message arrived
};

class TmFixture : public ::testing::Test, public tm_undo_target_t {
 public:
  TmFixture() : core(fake.api()) {
    fake.texts["ti_tpl_n.caption"] = u"NEW STATUS";
    previous_random_ = platform::set_random_source([this] {
      const int v = random_values[next_random_ % random_values.size()];
      ++next_random_;
      return v;
    });
    window = winsys::CreateWindowW(
        u"Tfrm_tm", u"frm_tm", nullptr, [this](winsys::UINT m, winsys::WPARAM w, winsys::LPARAM l) {
          return on_message(m, static_cast<int32_t>(w), static_cast<int32_t>(l));
        });
  }
  ~TmFixture() override {
    winsys::DestroyWindow(window);
    platform::set_random_source(std::move(previous_random_));
  }

  // Makes template i of the core with the given colours ("S1", "S2", ... by position) and binds
  // an editor to each template.
  void set_templates(const std::vector<std::vector<int32_t>>& colors) {
    core.templates.clear();
    for (size_t i = 0; i < colors.size(); ++i) {
      template_t t{static_cast<int32_t>(i + 1), u"T" + platform::int_to_text(int64_t(i + 1)), {}};
      for (size_t k = 0; k < colors[i].size(); ++k)
        t.statuses.push_back({colors[i][k], u"S" + platform::int_to_text(int64_t(k + 1))});
      core.templates.push_back(t);
    }
    rebuild();
  }
  void rebuild() {
    editors.clear();
    for (int32_t i = 0; i < core.template_count(); ++i) {
      editors.push_back(std::make_unique<tm_editor_t>());
      editors.back()->color_dialog = [this](int32_t& color) {
        dialog_offered.push_back(color);
        if (dialog_answers.empty()) return false;
        color = dialog_answers.front();
        dialog_answers.erase(dialog_answers.begin());
        return color >= 0;
      };
      editors.back()->init(window, &core, i);
    }
  }
  tm_editor_t& ed(size_t i = 0) { return *editors.at(i); }
  std::vector<int32_t> colors(int32_t t = 0) const {
    std::vector<int32_t> out;
    for (const status_t& s : core.templates.at(static_cast<size_t>(t)).statuses)
      out.push_back(s.color);
    return out;
  }
  std::vector<std::u16string> names(int32_t t = 0) const {
    std::vector<std::u16string> out;
    for (const status_t& s : core.templates.at(static_cast<size_t>(t)).statuses)
      out.push_back(s.name);
    return out;
  }
  // "number wparam lparam" per message, e.g. "1029 0 1".
  std::vector<std::string> sent() const {
    std::vector<std::string> out;
    for (const tm_message& m : messages)
      out.push_back(std::to_string(m.message) + " " + std::to_string(m.wparam) + " " +
                    std::to_string(m.lparam));
    return out;
  }

  // The window's side: record the step; a template deletion is carried out here.
  winsys::LRESULT on_message(winsys::UINT m, int32_t w, int32_t l) {
    const template_t* t = core.template_at(w);
    messages.push_back({m, w, l, t != nullptr ? *t : template_t{}});
    tm_undo_rec_t rec;
    if (!make_tm_undo_rec(core, m, w, l, rec)) return 0;
    if (m == WM_TM_TEMPLATE_DELETE && !delete_template(w)) return 0;
    history.record(std::move(rec));
    return 0;
  }

  // tm_undo_target_t, with the editors as frames.
  bool delete_template(int32_t t) override {
    if (!core.delete_template(t)) return false;
    editors.erase(editors.begin() + t);
    for (size_t i = static_cast<size_t>(t); i < editors.size(); ++i) editors[i]->decrement_index();
    return true;
  }
  bool insert_template(int32_t t, const template_t& snapshot, bool expand) override {
    if (!core.restore_template(t, snapshot)) return false;
    rebuild();
    expanded_after_insert = expand ? t : -1;
    return true;
  }
  bool delete_status_at(int32_t t, int32_t s) override { return ed(t).delete_status_at(s); }
  bool insert_status_at(int32_t t, int32_t s, const status_t& status) override {
    return ed(t).insert_status_at(s, status);
  }
  bool move_status_up_at(int32_t t, int32_t s) override { return ed(t).move_status_up_at(s); }
  bool move_status_down_at(int32_t t, int32_t s) override { return ed(t).move_status_down_at(s); }
  void refresh_name(int32_t t) override { refreshed_names.push_back(t); }
  void select_row(int32_t t, int32_t r) override { ed(t).select_row(r); }

  // True when a step was taken; false when the stack was empty or the step refused (dropped).
  bool undo() { return step(true); }
  bool redo() { return step(false); }
  bool step(bool undo) {
    bool applied = false;
    const auto apply = [&](tm_undo_rec_t rec) {
      std::optional<tm_undo_rec_t> back = apply_tm_undo_rec(core, *this, rec, undo);
      applied = back.has_value();
      return back;
    };
    if (undo)
      history.undo(apply);
    else
      history.redo(apply);
    return applied;
  }

  FakeHost fake;
  kq_core_t core;
  winsys::HWND window = nullptr;
  std::vector<std::unique_ptr<tm_editor_t>> editors;
  std::vector<tm_message> messages;
  tm_history_t history;
  std::vector<int32_t> refreshed_names;
  int32_t expanded_after_insert = -1;
  std::vector<int32_t> dialog_offered;
  std::vector<int32_t> dialog_answers;  // a negative answer cancels
  std::vector<int> random_values{0x112, 0x234, 0x356, 0x478, 0x59A, 0x6BC, 0x7DE, 0x8F0, 0x901};

 private:
  std::function<int()> previous_random_;
  size_t next_random_ = 0;
};

}  // namespace kqtest
