// An action tells its linked clients of each change in linking order, copes with a client that
// unlinks itself while it is told, and tells the clients still linked when it is freed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/actions.h"

namespace {

using namespace ui;

class recording_client : public action_client {
 public:
  recording_client(std::string name, std::vector<std::string>& log) : name_(name), log_(log) {}
  void ActionChanged(action_change what) override {
    log_.push_back(name_ + (what == acEnabled ? ":enabled" : ":other"));
    if (unlink_when_told != nullptr) unlink_when_told->remove_client(this);
  }
  void ActionFreed(TAction*) override { log_.push_back(name_ + ":freed"); }
  TAction* unlink_when_told = nullptr;

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

std::vector<std::string> take(std::vector<std::string>& log) {
  std::vector<std::string> out;
  out.swap(log);
  return out;
}

TEST(ActionClientsTest, ChangesReachTheLinkedClientsInLinkingOrderUntilTheActionIsFreed) {
  std::vector<std::string> log;
  recording_client a("a", log), b("b", log), c("c", log);
  auto* action = new TAction(nullptr);
  action->add_client(&a);
  action->add_client(&b);
  action->add_client(&a);  // linked once only
  action->add_client(&c);
  action->SetEnabled(false);
  EXPECT_EQ(take(log), (std::vector<std::string>{"a:enabled", "b:enabled", "c:enabled"}));

  // The first one leaves; linked again it comes last.
  action->remove_client(&a);
  action->SetEnabled(true);
  EXPECT_EQ(take(log), (std::vector<std::string>{"b:enabled", "c:enabled"}));
  action->add_client(&a);
  action->SetEnabled(false);
  EXPECT_EQ(take(log), (std::vector<std::string>{"b:enabled", "c:enabled", "a:enabled"}));

  // A client that unlinks itself while told: the others are still told, and it is not again.
  b.unlink_when_told = action;
  action->SetEnabled(true);
  EXPECT_EQ(take(log), (std::vector<std::string>{"b:enabled", "c:enabled", "a:enabled"}));
  action->SetEnabled(false);
  EXPECT_EQ(take(log), (std::vector<std::string>{"c:enabled", "a:enabled"}));

  delete action;
  EXPECT_EQ(take(log), (std::vector<std::string>{"c:freed", "a:freed"}));
}

}  // namespace
