#include "windows/tm_undo.h"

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

std::optional<tm_undo_rec_t> apply_tm_undo_rec(kq_core_t& core, tm_undo_target_t& target,
                                               const tm_undo_rec_t& rec, bool undo) {
  const int32_t t = rec.template_index;
  const int32_t s = rec.status_index;
  std::optional<tm_undo_rec_t> out = rec;
  const auto done = [&](bool ok) { return ok ? out : std::nullopt; };
  switch (rec.type) {
    case tm_template_deleted:
      return done(undo ? target.insert_template(t, rec.snapshot, rec.expanded)
                       : target.delete_template(t));
    case tm_template_added:
      return done(undo ? target.delete_template(t)
                       : target.insert_template(t, rec.snapshot, false));
    case tm_template_renamed: {
      // The name goes straight into the record: no rename is reported and no change flag set.
      template_t* current = core.template_at(t);
      if (current == nullptr) return std::nullopt;
      out->snapshot = *current;
      current->name = rec.snapshot.name;
      target.refresh_name(t);
      return out;
    }
    case tm_status_changed: {
      template_t* current = core.template_at(t);
      if (current == nullptr || !status_in(*current, s) || !status_in(rec.snapshot, s))
        return std::nullopt;
      out->snapshot = *current;
      current->statuses[static_cast<size_t>(s)] = rec.snapshot.statuses[static_cast<size_t>(s)];
      target.select_row(t, s + 1);
      return out;
    }
    case tm_status_deleted:
    case tm_status_added: {
      if (!status_in(rec.snapshot, s)) return std::nullopt;
      const bool insert = (rec.type == tm_status_deleted) == undo;
      return done(insert
                      ? target.insert_status_at(t, s, rec.snapshot.statuses[static_cast<size_t>(s)])
                      : target.delete_status_at(t, s));
    }
    case tm_status_moved_up:
    case tm_status_moved_down: {
      // Undoing a move up moves the status down again, and so on; the record then points at
      // where the status stands, so that the next step moves the same status.
      const bool down = (rec.type == tm_status_moved_up) == undo;
      if (down ? !target.move_status_down_at(t, s) : !target.move_status_up_at(t, s))
        return std::nullopt;
      out->status_index = down ? s + 1 : s - 1;
      return out;
    }
    default:
      return std::nullopt;
  }
}
