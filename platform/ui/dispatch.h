// Event dispatch and deferred freeing. Every window message that reaches a control runs inside a
// dispatch scope; scopes nest as handlers send further messages. A control released while a
// scope runs (a frame deleted from inside its own action) is detached at once and freed only
// when the outermost scope ends, so the code still running in it never touches freed memory.
//
// Thread: the host's UI thread.
#pragma once

#include "ui/component.h"

namespace ui {

class TControl;

class dispatch_scope {
 public:
  dispatch_scope();
  ~dispatch_scope();
  dispatch_scope(const dispatch_scope&) = delete;
  dispatch_scope& operator=(const dispatch_scope&) = delete;
};

// True while a message is being dispatched.
bool in_dispatch();

// Frees the component after the outermost dispatch ends; at once when none runs.
void free_after_dispatch(TComponent* component);

// Detaches a control at once and frees it after the outermost dispatch: it leaves its owner's
// component list and its parent, is hidden, its window's name is cleared (no path reaches it)
// and every action it owns is disabled. Freed at once when no dispatch runs.
void release_control(TControl* control);

// How many components wait to be freed (for tests).
int pending_frees();

}  // namespace ui
