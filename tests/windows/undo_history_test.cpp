// The undo and redo stacks every editing window keeps.
#include "windows/undo_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> items(const std::deque<std::string>& d) {
  return {d.begin(), d.end()};
}

TEST(UndoHistoryTest, StepsMoveBetweenTheStacksAndAFailedStepIsDropped) {
  undo_history<std::string> h;
  const auto keep = [](std::string r) { return std::optional<std::string>(r); };
  EXPECT_FALSE(h.undo([](std::string) -> std::optional<std::string> {
    ADD_FAILURE() << "nothing to apply";
    return std::nullopt;
  }));
  h.record("a");
  h.record("b");
  h.record("c");
  EXPECT_TRUE(h.undo(keep));
  EXPECT_TRUE(h.undo([](std::string r) { return std::optional<std::string>(r + "'"); }));
  EXPECT_EQ(items(h.undo_stack()), (std::vector<std::string>{"a"}));
  EXPECT_EQ(items(h.redo_stack()), (std::vector<std::string>{"c", "b'"}));

  // The step gives back nothing: the record is gone from both stacks.
  EXPECT_TRUE(h.redo([](std::string) { return std::optional<std::string>(); }));
  EXPECT_EQ(items(h.undo_stack()), (std::vector<std::string>{"a"}));
  EXPECT_EQ(items(h.redo_stack()), (std::vector<std::string>{"c"}));

  // A new edit empties the redo stack.
  h.record("d");
  EXPECT_FALSE(h.can_redo());
  EXPECT_EQ(items(h.undo_stack()), (std::vector<std::string>{"a", "d"}));
  h.clear();
  EXPECT_FALSE(h.can_undo());
}

}  // namespace
