// What the groups and templates window fixtures share: a list window that writes down the
// messages of its own set before it handles them, shown once over the core of CoreModelFixture,
// with a counter of its close callbacks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core_model/core_model_fixture.h"
#include "windows/callbacks.h"
#include "winsys/winsys.h"

namespace kqtest {

// The window with the messages `ours` accepts written down as "number(wParam,lParam)" before it
// handles them.
template <class Window, bool (*ours)(winsys::UINT)>
class RecordingWindow : public Window {
 public:
  RecordingWindow(kq_core_t* core, close_callback_t on_close) : Window(nullptr, core, on_close) {}
  Lines messages;

 protected:
  winsys::LRESULT WndProc(winsys::UINT message, winsys::WPARAM wparam,
                          winsys::LPARAM lparam) override {
    if (ours(message))
      messages.push_back(std::to_string(message) + "(" +
                         std::to_string(static_cast<intptr_t>(wparam)) + "," +
                         std::to_string(lparam) + ")");
    return Window::WndProc(message, wparam, lparam);
  }
};

// REQUIRES: a derived SetUp arranges the core, then calls show_window().
template <class Recording>
class ListWindowFixture : public CoreModelFixture {
 protected:
  void TearDown() override {
    window.reset();
    CoreModelFixture::TearDown();
  }

  // Makes the window over the core, shows it and forgets what the showing recorded.
  void show_window() {
    closes() = 0;
    window = std::make_unique<Recording>(&core, &count_close);
    window->Show();
    settle();
  }

  // Forgets the messages, host calls and boxes so far.
  void settle() {
    window->messages.clear();
    fake.clear_calls();
    fake.boxes.clear();
  }

  static int& closes() {
    static int n = 0;
    return n;
  }
  static void count_close(ui::TObject*, ui::TObject*, ui::TCloseAction&) { ++closes(); }

  auto& frame(size_t i) const { return *window->frames()[i]; }

  // The frames' names, in list order.
  Lines frame_names() const {
    Lines out;
    for (const auto* f : window->frames()) out.push_back(narrow(f->Name()));
    return out;
  }

  std::unique_ptr<Recording> window;
};

}  // namespace kqtest
