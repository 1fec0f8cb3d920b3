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
#include "windows/list_window_fixture.h"

namespace kqtest {

inline bool gm_own_message(winsys::UINT message) {
  return (message >= WM_GM_GROUP_DELETE && message <= WM_GM_ITEMS_ADDED) ||
         message == WM_GM_REFRESH_GROUP || message == WM_GM_REFRESH_ALL;
}

// The groups window with its messages written down as "number(wParam,lParam)" before it
// handles them.
using RecordingGm = RecordingWindow<Tfrm_gm, gm_own_message>;

class GmWindowFixture : public ListWindowFixture<RecordingGm> {
 protected:
  void SetUp() override {
    CoreModelFixture::SetUp();
    arrange_groups();
    show_window();
  }

  // The frame's grid is made when it is first shown or needed; these read it as it would show.
  // The frame's data rows as "number name|type|guid".
  static Lines grid_rows(Tframe_gm& f) {
    f.build_body();
    Lines out;
    for (int r = 1; r < f.gm_sg->RowCount(); ++r)
      out.push_back(narrow(f.gm_sg->Cells(0, r)) + " " + narrow(f.gm_sg->Cells(1, r)) + "|" +
                    narrow(f.gm_sg->Cells(2, r)) + "|" + narrow(f.gm_sg->Cells(3, r)));
    return out;
  }

  // The GUIDs the frame lists, top to bottom.
  static std::string grid_guids(Tframe_gm& f) {
    f.build_body();
    std::string out;
    for (int r = 1; r < f.gm_sg->RowCount(); ++r)
      out += (out.empty() ? "" : " ") + narrow(f.gm_sg->Cells(3, r));
    return out;
  }

  // Selects the data rows top..bottom of the frame's grid as a user's drag does.
  static void select_rows(Tframe_gm& f, int top, int bottom) {
    f.build_body();
    f.gm_sg->SetRow(top);
    f.gm_sg->SetSelection({0, top, 3, bottom});
  }

  std::unique_ptr<RecordingGm>& gm = window;
};

}  // namespace kqtest
