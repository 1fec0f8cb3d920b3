#include "windows/tm_undo.h"

#include <utility>

namespace {

bool status_in(const template_t& t, int32_t s) {
  return s >= 0 && s < static_cast<int32_t>(t.statuses.size());
}

}  // namespace

bool make_tm_undo_rec(kq_core_t& core, winsys::UINT message, int32_t wparam, int32_t lparam,
                      tm_undo_rec_t& rec) {
  if (message < winsys::WM_USER + tm_template_deleted ||
      message > winsys::WM_USER + tm_status_moved_down)
    return false;
  const template_t* t = core.template_at(wparam);
  if (t == nullptr) return false;
  rec.type = static_cast<int32_t>(message - winsys::WM_USER);
  // Types 4 to 6 take the status back out of (or into) the snapshot; one it does not hold would
  // make a step that cannot be applied.
  if (rec.type >= tm_status_deleted && rec.type <= tm_status_added && !status_in(*t, lparam))
    return false;
  rec.snapshot = *t;
  rec.template_index = wparam;
  rec.status_index = lparam;
  rec.expanded = rec.type == tm_template_deleted && lparam != 0;
  return true;
}

bool apply_tm_undo_rec(kq_core_t& core, tm_undo_target_t& target, const tm_undo_rec_t& rec,
                       bool undo, tm_undo_rec_t& out) {
  const int32_t t = rec.template_index;
  const int32_t s = rec.status_index;
  out = rec;
  switch (rec.type) {
    case tm_template_deleted:
      return undo ? target.insert_template(t, rec.snapshot, rec.expanded)
                  : target.delete_template(t);
    case tm_template_added:
      return undo ? target.delete_template(t) : target.insert_template(t, rec.snapshot, false);
    case tm_template_renamed: {
      // The name goes straight into the record: no rename is reported and no change flag set.
      template_t* current = core.template_at(t);
      if (current == nullptr) return false;
      out.snapshot = *current;
      current->name = rec.snapshot.name;
      target.refresh_name(t);
      return true;
    }
    case tm_status_changed: {
      template_t* current = core.template_at(t);
      if (current == nullptr || !status_in(*current, s) || !status_in(rec.snapshot, s))
        return false;
      out.snapshot = *current;
      current->statuses[static_cast<size_t>(s)] = rec.snapshot.statuses[static_cast<size_t>(s)];
      target.select_row(t, s + 1);
      return true;
    }
    case tm_status_deleted:
    case tm_status_added: {
      if (!status_in(rec.snapshot, s)) return false;
      const bool insert = (rec.type == tm_status_deleted) == undo;
      return insert ? target.insert_status_at(t, s, rec.snapshot.statuses[static_cast<size_t>(s)])
                    : target.delete_status_at(t, s);
    }
    case tm_status_moved_up:
    case tm_status_moved_down: {
      // Undoing a move up moves the status down again, and so on; the record then points at
      // where the status stands, so that the next step moves the same status.
      const bool down = (rec.type == tm_status_moved_up) == undo;
      if (down ? !target.move_status_down_at(t, s) : !target.move_status_up_at(t, s)) return false;
      out.status_index = down ? s + 1 : s - 1;
      return true;
    }
    default:
      return false;
  }
}

void tm_history_t::record(tm_undo_rec_t rec) {
  redo_stack.clear();
  undo_stack.push_back(std::move(rec));
}

bool tm_history_t::undo(kq_core_t& core, tm_undo_target_t& target) {
  return step(core, target, true);
}

bool tm_history_t::redo(kq_core_t& core, tm_undo_target_t& target) {
  return step(core, target, false);
}

void tm_history_t::clear() {
  undo_stack.clear();
  redo_stack.clear();
}

bool tm_history_t::step(kq_core_t& core, tm_undo_target_t& target, bool undo) {
  std::deque<tm_undo_rec_t>& from = undo ? undo_stack : redo_stack;
  std::deque<tm_undo_rec_t>& to = undo ? redo_stack : undo_stack;
  if (from.empty()) return false;
  const tm_undo_rec_t rec = std::move(from.back());
  from.pop_back();
  tm_undo_rec_t out;
  if (!apply_tm_undo_rec(core, target, rec, undo, out)) return false;
  to.push_back(std::move(out));
  return true;
}
