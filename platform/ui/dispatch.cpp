#include "ui/dispatch.h"

#include <algorithm>
#include <vector>

#include "ui/actions.h"
#include "ui/control.h"
#include "winsys/input.h"

namespace ui {
namespace {

int depth = 0;

std::vector<TComponent*>& doomed() {
  static std::vector<TComponent*> list;
  return list;
}

void flush() {
  // Freeing may release more components; take them in turn.
  while (!doomed().empty()) {
    TComponent* c = doomed().front();
    doomed().erase(doomed().begin());
    delete c;
  }
}

void disable_actions(TComponent* component) {
  for (TComponent* c : component->Components()) {
    if (auto* action = dynamic_cast<TAction*>(c)) action->SetEnabled(false);
    disable_actions(c);
  }
}

}  // namespace

dispatch_scope::dispatch_scope() {
  ++depth;
}

dispatch_scope::~dispatch_scope() {
  if (--depth == 0) flush();
}

bool in_dispatch() {
  return depth > 0;
}

void free_after_dispatch(TComponent* component) {
  if (component == nullptr) return;
  if (depth == 0) {
    // Inside the window system's dispatch but outside any control's handler (a timer, a host
    // callback): free when that dispatch ends.
    if (winsys::DispatchDepth() > 0) {
      winsys::RunAfterDispatch([component] { delete component; });
      return;
    }
    delete component;
    return;
  }
  if (std::find(doomed().begin(), doomed().end(), component) == doomed().end())
    doomed().push_back(component);
}

void release_control(TControl* control) {
  if (control == nullptr) return;
  control->SetVisible(false);
  disable_actions(control);
  control->RemoveFromOwner();
  if (control->parent_ != nullptr) {
    auto& siblings = control->parent_->controls_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), control), siblings.end());
    control->parent_ = nullptr;
  }
  control->SetName(u"");
  free_after_dispatch(control);
}

int pending_frees() {
  return static_cast<int>(doomed().size());
}

}  // namespace ui
