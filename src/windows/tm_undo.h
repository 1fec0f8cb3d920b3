// The templates window's undo records and the rule that takes one step back or forward.
//
// A record is made from a frame's message (windows/tm_messages.h) and holds a full copy of the
// template as it was at that moment. Undo and redo apply a record through a tm_undo_target_t,
// which the templates window implements with its frames, so that the frames refill themselves;
// applying a record sends no message. Thread: the host's UI thread.
#pragma once

#include <cstdint>
#include <optional>

#include "kq_core/kq_core.h"
#include "windows/undo_history.h"
#include "winsys/winsys.h"

// The message number minus WM_USER.
enum tm_undo_type_t : int32_t {
  tm_template_deleted = 1,
  tm_template_renamed = 2,
  tm_template_added = 3,
  tm_status_deleted = 4,
  tm_status_changed = 5,
  tm_status_added = 6,
  tm_status_moved_up = 7,
  tm_status_moved_down = 8,
};

// One undo or redo step.
struct tm_undo_rec_t {
  int32_t type = 0;     // tm_undo_type_t
  template_t snapshot;  // the template when the record was made
  int32_t template_index = 0;
  int32_t status_index = 0;  // the 0-based status concerned (types 4 to 8)
  bool expanded = false;     // type 1: whether the template's frame was expanded
};

// What a step needs of the templates window: its template operations, and the operations of the
// frame of template t. Each returns false when the core refused and nothing changed.
class tm_undo_target_t {
 public:
  virtual ~tm_undo_target_t() = default;
  virtual bool delete_template(int32_t t) = 0;
  virtual bool insert_template(int32_t t, const template_t& snapshot, bool expand) = 0;
  virtual bool delete_status_at(int32_t t, int32_t s) = 0;
  virtual bool insert_status_at(int32_t t, int32_t s, const status_t& status) = 0;
  virtual bool move_status_up_at(int32_t t, int32_t s) = 0;
  virtual bool move_status_down_at(int32_t t, int32_t s) = 0;
  // The frame of template t shows the template's name again, without reporting a rename.
  virtual void refresh_name(int32_t t) = 0;
  virtual void select_row(int32_t t, int32_t r) = 0;
};

// Builds the record of one of the eight messages from the core's template wparam as it is now.
// False, with no record, for another message, for an index that names no template, and for a
// status message (types 4 to 6) whose status index lies outside the template.
bool make_tm_undo_rec(kq_core_t& core, winsys::UINT message, int32_t wparam, int32_t lparam,
                      tm_undo_rec_t& rec);

// Takes record `rec` back (undo) or forward (redo) on the core and the target. Gives the record
// to push on the other stack (types 2 and 5: a record of the state just replaced), or nothing
// when the step was refused; the record is then dropped.
std::optional<tm_undo_rec_t> apply_tm_undo_rec(kq_core_t& core, tm_undo_target_t& target,
                                               const tm_undo_rec_t& rec, bool undo);

// The templates window's two stacks.
using tm_history_t = undo_history<tm_undo_rec_t>;
