// The groups window over the core of CoreModelFixture (groups 0 {g-d}, 1 Walls {g-a, g-b},
// 2 Doors {g-a, g-c}, the working database open), shown once, with every message of the
// window's own set recorded in the order the window received it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core_model/core_model_fixture.h"
#include "windows/frm_gm.h"

namespace kqtest {

// The groups window with its messages written down as "number(wParam,lParam)" before it
// handles them.
class RecordingGm : public Tfrm_gm {
 public:
  RecordingGm(kq_core_t* core, close_callback_t on_close) : Tfrm_gm(nullptr, core, on_close) {}
  Lines messages;

 protected:
  winsys::LRESULT WndProc(winsys::UINT message, winsys::WPARAM wparam,
                          winsys::LPARAM lparam) override {
    const bool ours = (message >= WM_GM_GROUP_DELETE && message <= WM_GM_ITEMS_ADDED) ||
                      message == WM_GM_REFRESH_GROUP || message == WM_GM_REFRESH_ALL;
    if (ours)
      messages.push_back(std::to_string(message) + "(" +
                         std::to_string(static_cast<intptr_t>(wparam)) + "," +
                         std::to_string(lparam) + ")");
    return Tfrm_gm::WndProc(message, wparam, lparam);
  }
};

class GmWindowFixture : public CoreModelFixture {
 protected:
  void SetUp() override {
    CoreModelFixture::SetUp();
    arrange_groups();
    closes() = 0;
    gm = std::make_unique<RecordingGm>(&core, &count_close);
    gm->Show();
    settle();
  }

  void TearDown() override {
    gm.reset();
    CoreModelFixture::TearDown();
  }

  // Forgets the messages, host calls and boxes so far.
  void settle() {
    gm->messages.clear();
    fake.clear_calls();
    fake.boxes.clear();
  }

  static int& closes() {
    static int n = 0;
    return n;
  }
  static void count_close(ui::TObject*, ui::TObject*, ui::TCloseAction&) { ++closes(); }

  Tframe_gm& frame(size_t i) const { return *gm->frames()[i]; }

  // The frame's data rows as "number name|type|guid".
  static Lines grid_rows(const Tframe_gm& f) {
    Lines out;
    for (int r = 1; r < f.gm_sg->RowCount(); ++r)
      out.push_back(narrow(f.gm_sg->Cells(0, r)) + " " + narrow(f.gm_sg->Cells(1, r)) + "|" +
                    narrow(f.gm_sg->Cells(2, r)) + "|" + narrow(f.gm_sg->Cells(3, r)));
    return out;
  }

  // The GUIDs the frame lists, top to bottom.
  static std::string grid_guids(const Tframe_gm& f) {
    std::string out;
    for (int r = 1; r < f.gm_sg->RowCount(); ++r)
      out += (out.empty() ? "" : " ") + narrow(f.gm_sg->Cells(3, r));
    return out;
  }

  // Selects the data rows top..bottom of the frame's grid as a user's drag does.
  static void select_rows(Tframe_gm& f, int top, int bottom) {
    f.gm_sg->SetRow(top);
    f.gm_sg->SetSelection({0, top, 3, bottom});
  }

  // The frames' names, in list order.
  Lines frame_names() const {
    Lines out;
    for (const Tframe_gm* f : gm->frames()) out.push_back(narrow(f->Name()));
    return out;
  }

  std::unique_ptr<RecordingGm> gm;
};

}  // namespace kqtest
