// The editor frames of a window (one per group or template, in the core's order): frame i edits
// item i and is named "frm_" + i, so a path reaches it by position. The list does not own the
// frames (the window does, as their owner); it releases them through the widget layer's deferred
// freeing, so a frame deleted from inside its own action is detached at once and freed only
// after the outermost event dispatch.
//
// Frame needs: decrement_index().
// Thread: the host's UI thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rtl/ustring.h"
#include "ui/control.h"
#include "ui/dispatch.h"

template <class Frame>
class frame_list {
 public:
  static std::u16string frame_name(size_t i) {
    return u"frm_" + platform::int_to_text(static_cast<int64_t>(i));
  }

  size_t size() const { return frames_.size(); }
  bool empty() const { return frames_.empty(); }
  Frame* operator[](size_t i) const { return frames_[i]; }
  // The frame at i; null for any position outside the list (negative included).
  Frame* at(int64_t i) const {
    return i >= 0 && static_cast<size_t>(i) < frames_.size() ? frames_[static_cast<size_t>(i)]
                                                             : nullptr;
  }
  typename std::vector<Frame*>::const_iterator begin() const { return frames_.begin(); }
  typename std::vector<Frame*>::const_iterator end() const { return frames_.end(); }

  void append(Frame* frame) { frames_.push_back(frame); }

  // Releases frame i; every later frame moves up one place: decrement_index and its new name.
  // REQUIRES: i < size().
  void release(size_t i) {
    Frame* frame = frames_[i];
    frames_.erase(frames_.begin() + static_cast<ptrdiff_t>(i));
    ui::release_control(frame);
    for (size_t k = i; k < frames_.size(); ++k) {
      frames_[k]->decrement_index();
      frames_[k]->SetName(frame_name(k));
    }
  }

  // Releases every frame; the list is empty afterwards.
  void release_all() {
    std::vector<Frame*> frames;
    frames.swap(frames_);
    if (frames.empty()) return;
    // The frames' box lays its rest out once, not once per frame; the newest go first, so that
    // each leaves the end of its box's and owner's lists.
    ui::align_batch batch(frames.front()->Parent());
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) ui::release_control(*it);
  }

 private:
  std::vector<Frame*> frames_;
};
