// The undo and redo stacks of an editing window: the newest record at the back, no depth limit.
// A window records every edit its frames report; undo and redo take the newest record off one
// stack, apply it and put what the step gives back onto the other stack. A step that fails gives
// nothing back and is dropped from both stacks, unless it failed on a passing cause: then it goes
// back where it was, to be tried again.
//
// Thread: the host's UI thread.
#pragma once

#include <deque>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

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
    return step(undo_, redo_, std::forward<F>(apply), [] { return false; });
  }
  // The same from the redo stack onto the undo stack.
  template <class F>
  bool redo(F&& apply) {
    return step(redo_, undo_, std::forward<F>(apply), [] { return false; });
  }
  // As undo and redo, but a step that gave nothing back returns to the stack it came from when
  // `passing` () then answers true: it failed on something that may be gone at the next try (a
  // locked database), not on a refusal that would hold every time.
  template <class F, class Passing>
  bool undo(F&& apply, Passing&& passing) {
    return step(undo_, redo_, std::forward<F>(apply), std::forward<Passing>(passing));
  }
  template <class F, class Passing>
  bool redo(F&& apply, Passing&& passing) {
    return step(redo_, undo_, std::forward<F>(apply), std::forward<Passing>(passing));
  }
  // The same for records too large to copy: `apply` (Rec&) -> bool does the step on the record
  // where it lies and turns it into the record for the other stack; a step that fails (false)
  // leaves the record as it was.
  template <class F, class Passing>
  bool undo_in_place(F&& apply, Passing&& passing) {
    return step_in_place(undo_, redo_, std::forward<F>(apply), std::forward<Passing>(passing));
  }
  template <class F, class Passing>
  bool redo_in_place(F&& apply, Passing&& passing) {
    return step_in_place(redo_, undo_, std::forward<F>(apply), std::forward<Passing>(passing));
  }

  // Takes the newest record off the undo (redo) stack together with the records under it that
  // belong to the same step (`same`(newest, record) true), newest first; empty when the stack is
  // empty. For steps recorded as several records, such as one record per row of a column fill.
  template <class Same>
  std::vector<Rec> take_undo(Same same) {
    return take(undo_, same);
  }
  template <class Same>
  std::vector<Rec> take_redo(Same same) {
    return take(redo_, same);
  }
  // Puts a record onto a stack as it is (the other stack stays).
  void push_undo(Rec rec) { undo_.push_back(std::move(rec)); }
  void push_redo(Rec rec) { redo_.push_back(std::move(rec)); }

  void clear() {
    undo_.clear();
    redo_.clear();
  }
  void clear_redo() { redo_.clear(); }
  // Forgets the newest record of the undo stack (a step taken back before it was applied).
  void drop_newest_undo() {
    if (!undo_.empty()) undo_.pop_back();
  }
  bool can_undo() const { return !undo_.empty(); }
  bool can_redo() const { return !redo_.empty(); }
  const std::deque<Rec>& undo_stack() const { return undo_; }
  const std::deque<Rec>& redo_stack() const { return redo_; }

 private:
  // `apply` gets a copy, so that the record returns as it was when the step fails on a passing
  // cause.
  template <class F, class Passing>
  static bool step(std::deque<Rec>& from, std::deque<Rec>& to, F&& apply, Passing&& passing) {
    return step_in_place(
        from, to,
        [&apply](Rec& rec) {
          std::optional<Rec> back = apply(Rec(rec));
          if (!back) return false;
          rec = std::move(*back);
          return true;
        },
        std::forward<Passing>(passing));
  }

  template <class F, class Passing>
  static bool step_in_place(std::deque<Rec>& from, std::deque<Rec>& to, F&& apply,
                            Passing&& passing) {
    if (from.empty()) return false;
    // Taken off the stack, not copied: a record may hold a whole group.
    Rec rec = std::move(from.back());
    from.pop_back();
    if (apply(rec))
      to.push_back(std::move(rec));
    else if (passing())
      from.push_back(std::move(rec));
    return true;
  }

  template <class Same>
  static std::vector<Rec> take(std::deque<Rec>& from, Same& same) {
    std::vector<Rec> out;
    if (from.empty()) return out;
    // Counted first: a step may be a record per row of a large group, each moved once.
    size_t count = 1;
    for (auto it = std::next(from.rbegin()); it != from.rend() && same(from.back(), *it); ++it)
      ++count;
    out.reserve(count);
    for (size_t k = 0; k < count; ++k) {
      out.push_back(std::move(from.back()));
      from.pop_back();
    }
    return out;
  }

  std::deque<Rec> undo_;
  std::deque<Rec> redo_;
};
