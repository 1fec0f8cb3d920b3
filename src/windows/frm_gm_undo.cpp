// Tfrm_gm: the messages of the frames, the steps they record, and undo and redo.
#include "windows/frm_gm.h"

namespace {

// What a step of the type needs of the group: all of it for a deletion or an addition (it may
// be put back), its id and name otherwise.
group_t snapshot(const group_t& group, gm_undo_type_t type) {
  if (type == gm_group_deleted || type == gm_group_added) return group;
  return group_t{group.id, group.button_id, group.name, {}};
}

}  // namespace

winsys::LRESULT Tfrm_gm::WndProc(winsys::UINT message, winsys::WPARAM wparam,
                                 winsys::LPARAM lparam) {
  switch (message) {
    case WM_GM_GROUP_DELETE:
    case WM_GM_GROUP_RENAME:
    case WM_GM_GROUP_ADDED:
    case WM_GM_ITEMS_REMOVED:
    case WM_GM_ITEMS_ADDED:
      record(message, static_cast<int32_t>(wparam), static_cast<int32_t>(lparam) != 0);
      return 0;
    case WM_GM_REFRESH_GROUP:
      if (Tframe_gm* frame =
              frames_.at(wparam < frames_.size() ? static_cast<int64_t>(wparam) : -1))
        frame->fill_grid();
      return 0;
    case WM_GM_REFRESH_ALL:
      for (Tframe_gm* frame : frames_) frame->fill_grid();
      return 0;
    default:
      return ui::TForm::WndProc(message, wparam, lparam);
  }
}

void Tfrm_gm::record(winsys::UINT message, int32_t index, bool expanded) {
  // A position the core does not hold names no group: nothing to record. Group 0 is never
  // deleted (its frame offers no deletion).
  if (index < 0 || index >= core->group_count()) return;
  if (message == WM_GM_GROUP_DELETE && index == 0) return;
  gm_undo_rec_t rec;
  rec.type = static_cast<gm_undo_type_t>(message - winsys::WM_USER);
  rec.index = index;
  rec.group = snapshot(*core->group_at(index), rec.type);
  if (rec.type == gm_items_removed || rec.type == gm_items_added)
    // Nothing reads the list after the step is recorded: it is moved, not copied.
    core->take_changed_elements(rec.changed);
  if (rec.type == gm_group_deleted) {
    rec.expanded = expanded;
    // A deletion the core refused changed nothing, so there is nothing to undo.
    if (!delete_group(index)) return;
  }
  history_.record(std::move(rec));
  gm_redo->SetEnabled(false);
  gm_undo->SetEnabled(true);
}

bool Tfrm_gm::apply_undo(gm_undo_rec_t& rec) {
  Tframe_gm* frame = frames_.at(rec.index);
  switch (rec.type) {
    case gm_group_deleted:
      return insert_group(rec.index, rec.group, rec.expanded);
    case gm_group_added:
      return delete_group(rec.index);
    case gm_items_removed:
      return frame != nullptr && frame->add_items(rec.changed);
    case gm_items_added:
      return frame != nullptr && frame->remove_items(rec.changed);
    case gm_group_renamed:
      break;
  }
  // The name goes straight into the group record: no rename, no change flag, no message.
  if (frame == nullptr || rec.index >= core->group_count()) return false;
  group_t* group = core->group_at(rec.index);
  group_t now = snapshot(*group, gm_group_renamed);
  group->name = rec.group.name;
  rec.group = std::move(now);
  frame->refresh_name();
  return true;
}

bool Tfrm_gm::apply_redo(gm_undo_rec_t& rec) {
  Tframe_gm* frame = frames_.at(rec.index);
  switch (rec.type) {
    case gm_group_deleted:
      return delete_group(rec.index);
    case gm_group_added:
      return insert_group(rec.index, rec.group, false);
    case gm_items_removed:
      return frame != nullptr && frame->remove_items(rec.changed);
    case gm_items_added:
      return frame != nullptr && frame->add_items(rec.changed);
    case gm_group_renamed:
      return apply_undo(rec);  // the same step: swap the names back
  }
  return false;
}

// A step that failed on the database stays to be tried again; one the core refused is dropped.
// The record is applied where it is, not copied: it may hold a whole group.
void Tfrm_gm::step(bool undo) {
  const uint32_t failures = core->dm_sm->database_failures();
  const auto passing = [&] { return core->dm_sm->database_failures() != failures; };
  if (undo)
    history_.undo_in_place([this](gm_undo_rec_t& rec) { return apply_undo(rec); }, passing);
  else
    history_.redo_in_place([this](gm_undo_rec_t& rec) { return apply_redo(rec); }, passing);
  update_history_actions();
  update_export();
}

void Tfrm_gm::gm_undoExecute(ui::TObject*) {
  step(true);
}

void Tfrm_gm::gm_redoExecute(ui::TObject*) {
  step(false);
}
