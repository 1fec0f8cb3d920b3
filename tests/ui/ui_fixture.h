// A form with a log of the events its controls fire, and a window system left clean after each
// test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/form.h"
#include "winsys/input.h"
#include "winsys/winsys.h"

namespace ui_test {

class UiTest : public ::testing::Test {
 protected:
  UiTest() {
    form = new ui::TForm(nullptr);
    form->SetName(u"frm_test");
    form->SetBounds(100, 100, 400, 300);
  }
  ~UiTest() override {
    delete form;
    for (winsys::HWND w : winsys::TopLevelWindows()) winsys::DestroyWindow(w);
    winsys::ClearModalQueue();
    winsys::TakeNotes();
    for (int vk : {winsys::VK_SHIFT, winsys::VK_CONTROL}) winsys::SetKeyState(vk, false);
  }

  winsys::HWND path(std::u16string_view p) {
    return winsys::FindWindowByPath(std::u16string(u"frm_test/") + std::u16string(p));
  }

  void log_event(std::string what) { log.push_back(std::move(what)); }
  std::vector<std::string> take_log() {
    std::vector<std::string> out;
    out.swap(log);
    return out;
  }

  ui::TForm* form;
  std::vector<std::string> log;
};

}  // namespace ui_test
