// The undo and redo stacks of an editing window: the newest record at the back, no depth limit.
// A window records every edit its frames report; undo and redo take the newest record off one
// stack, apply it and put what the step gives back onto the other stack. A step that fails gives
// nothing back and is dropped from both stacks.
//
// Thread: the host's UI thread.
#pragma once

#include <deque>
#include <optional>
#include <utility>

template <class Rec>
class undo_history {
 public:
  // A newly recorded edit: the redo stack is emptied.
  void record(Rec rec) {
    redo_.clear();
    undo_.push_back(std::move(rec));
  }

  // Applies the newest record of the undo stack: `apply` (Rec) -> std::optional<Rec> does the
  // step; what it returns goes onto the redo stack, std::nullopt drops the record. False when the
  // stack was empty (nothing is called).
  template <class F>
  bool undo(F&& apply) {
    return step(undo_, redo_, std::forward<F>(apply));
  }
  // The same from the redo stack onto the undo stack.
  template <class F>
  bool redo(F&& apply) {
    return step(redo_, undo_, std::forward<F>(apply));
  }

  void clear() {
    undo_.clear();
    redo_.clear();
  }
  void clear_redo() { redo_.clear(); }
  bool can_undo() const { return !undo_.empty(); }
  bool can_redo() const { return !redo_.empty(); }
  const std::deque<Rec>& undo_stack() const { return undo_; }
  const std::deque<Rec>& redo_stack() const { return redo_; }

 private:
  template <class F>
  static bool step(std::deque<Rec>& from, std::deque<Rec>& to, F&& apply) {
    if (from.empty()) return false;
    Rec rec = std::move(from.back());
    from.pop_back();
    std::optional<Rec> back = apply(std::move(rec));
    if (back) to.push_back(std::move(*back));
    return true;
  }

  std::deque<Rec> undo_;
  std::deque<Rec> redo_;
};
