#include "ui/dispatch.h"

#include <algorithm>
#include <unordered_set>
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

// The components of the list not freed yet, so that one released twice is freed once without a
// walk of a list that an import fills with thousands of frames.
std::unordered_set<TComponent*>& doomed_set() {
  static std::unordered_set<TComponent*> set;
  return set;
}

bool flushing = false;

void flush() {
  // Freeing may release more components; they join the list and are taken in turn. A freed
  // control's window runs a dispatch of its own as it goes (its WM_DESTROY); the end of that
  // dispatch leaves the rest of the list to this loop instead of freeing it from inside the
  // destructor, one level deeper for each component (thousands of frames would overflow the
  // stack).
  if (flushing) return;
  flushing = true;
  // Freed entries are cleared, so that no later component at a freed address counts as doomed.
  for (size_t i = 0; i < doomed().size(); ++i) {
    delete doomed()[i];
    doomed_set().erase(doomed()[i]);
    doomed()[i] = nullptr;
  }
  doomed().clear();
  flushing = false;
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
  if (doomed_set().insert(component).second) doomed().push_back(component);
}

void release_control(TControl* control) {
  if (control == nullptr) return;
  control->SetVisible(false);
  disable_actions(control);
  control->RemoveFromOwner();
  if (control->parent_ != nullptr) {
    classes::erase_entry(control->parent_->controls_, control);
    control->parent_ = nullptr;
  }
  control->SetName(u"");
  free_after_dispatch(control);
}

int pending_frees() {
  return static_cast<int>(std::count_if(doomed().begin(), doomed().end(),
                                        [](const TComponent* c) { return c != nullptr; }));
}

}  // namespace ui
