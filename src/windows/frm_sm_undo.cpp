// Tfrm_sm: undo and redo of the three kinds of records: a field edit (the row found by its
// element's GUID), a column fill (all records of one fill at once, each row found by its GUID)
// and a removal of an element from the group (the group found by its id).
//
// A step the database refused (a statement failed, a row changed by another viewer) changes
// nothing and goes back onto its stack, so that it can be tried again; a step whose group is gone
// is dropped from both stacks.
#include <cstring>
#include <map>
#include <vector>

#include "kq_core/kq_core.h"
#include "windows/frm_sm.h"
#include "windows/sm_rows.h"

namespace {

bool same_fill(const sm_undo_rec_t& newest, const sm_undo_rec_t& rec) {
  return newest.op == sm_undo_fill && rec.op == sm_undo_fill && newest.batch == rec.batch;
}

bool is_date_field(const ustring& name) {
  return name.find(u"date") != ustring::npos;
}

char16_t lower_ascii(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// A hash under which GUIDs that compare equal without regard to ASCII case hash alike: each code
// unit with its 0x20 bit set (which lowers 'A' to 'Z' and leaves their lower forms), four at a
// time.
uint64_t guid_hash(platform::ustring_view guid) {
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  constexpr uint64_t kCase = 0x0020002000200020ull;
  uint64_t h = guid.size() * kMul;
  size_t i = 0;
  for (; i + 4 <= guid.size(); i += 4) {
    uint64_t word = 0;
    std::memcpy(&word, guid.data() + i, sizeof word);
    h = (h ^ (word | kCase)) * kMul;
    h ^= h >> 32;
  }
  for (; i < guid.size(); ++i) h = (h ^ (guid[i] | 0x20u)) * kMul;
  return h ^ (h >> 29);
}

bool same_guid(platform::ustring_view a, platform::ustring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
  return true;
}

// The records of one fill by their GUIDs, which compare as their guid_key does: the first record
// of each GUID is found. One flat table, as a fill may have a record for each of many rows; each
// slot keeps its GUID's hash, so that most probes compare no text.
class records_by_guid {
 public:
  explicit records_by_guid(const std::vector<sm_undo_rec_t>& recs) : recs_(recs) {
    size_t size = 16;
    while (size < recs.size() * 2) size *= 2;
    slots_.assign(size, slot_t{});
    for (size_t k = 0; k < recs.size(); ++k) {
      const uint64_t h = guid_hash(recs[k].guid);
      slot_t& slot = slot_of(recs[k].guid, h);
      if (slot.rec == kNone)
        slot = {static_cast<uint32_t>(k), static_cast<uint32_t>(h)};
      else
        unique_ = false;
    }
  }
  const sm_undo_rec_t* find(platform::ustring_view guid) const {
    const slot_t& slot = slot_of(guid, guid_hash(guid));
    return slot.rec == kNone ? nullptr : &recs_[slot.rec];
  }
  // The same for the row at `position` of `count` rows in view: the fill recorded the rows in
  // their order, so while they keep it the row's record is the one at its place or at the
  // mirrored place (the records of an undo come newest first), found without the table when no
  // two records share a GUID.
  const sm_undo_rec_t* find(platform::ustring_view guid, size_t position, size_t count) const {
    if (unique_ && count == recs_.size() && position < count) {
      for (const size_t k : {count - 1 - position, position})
        if (same_guid(recs_[k].guid, guid)) return &recs_[k];
    }
    return find(guid);
  }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  struct slot_t {
    uint32_t rec = kNone;
    uint32_t hash = 0;
  };
  slot_t& slot_of(platform::ustring_view guid, uint64_t h) const {
    const size_t mask = slots_.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      slot_t& slot = slots_[i];
      if (slot.rec == kNone ||
          (slot.hash == static_cast<uint32_t>(h) && same_guid(recs_[slot.rec].guid, guid)))
        return slot;
    }
  }
  const std::vector<sm_undo_rec_t>& recs_;
  mutable std::vector<slot_t> slots_;
  bool unique_ = true;  // no two records share a GUID
};

}  // namespace

// GUIDs compare without regard to ASCII case, as the query's locate does.
ustring Tfrm_sm::guid_key(const ustring& guid) {
  ustring key = guid;
  to_guid_key(key);
  return key;
}

void Tfrm_sm::to_guid_key(ustring& guid) {
  for (char16_t& c : guid)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
}

void Tfrm_sm::sm_undoExecute(ui::TObject* /*sender*/) {
  // A pending edit is stored (and recorded) first: it is the newest step.
  core->dm_sm->post_pending_edit();
  std::vector<sm_undo_rec_t> recs = stacks.take_undo(same_fill);
  if (recs.empty()) return;
  const bool moved = recs.front().op == sm_undo_remove && recs.front().added >= 0;
  // Newest first: the redo stack gets the fill's first row on top.
  switch (apply_undo(recs)) {
    case step_t::done:
      for (sm_undo_rec_t& rec : recs) stacks.push_redo(std::move(rec));
      break;
    case step_t::failed:
      put_back(recs, true);
      break;
    case step_t::refused:
      break;
  }
  after_history_step(moved);
}

void Tfrm_sm::sm_redoExecute(ui::TObject* /*sender*/) {
  // A pending edit is stored first; being a new step, it empties the redo stack.
  core->dm_sm->post_pending_edit();
  std::vector<sm_undo_rec_t> recs = stacks.take_redo(same_fill);
  if (recs.empty()) return;
  const bool moved = recs.front().op == sm_undo_remove && recs.front().added >= 0;
  switch (apply_redo(recs)) {
    case step_t::done:
      for (sm_undo_rec_t& rec : recs) stacks.push_undo(std::move(rec));
      break;
    case step_t::failed:
      put_back(recs, false);
      break;
    case step_t::refused:
      break;
  }
  after_history_step(moved);
}

void Tfrm_sm::put_back(std::vector<sm_undo_rec_t>& recs, bool undo) {
  // `recs` is newest first: the oldest goes back first.
  for (auto it = recs.rbegin(); it != recs.rend(); ++it) {
    if (undo)
      stacks.push_undo(std::move(*it));
    else
      stacks.push_redo(std::move(*it));
  }
}

void Tfrm_sm::after_history_step(bool element_moved) {
  sm_undo->SetEnabled(stacks.can_undo());
  sm_redo->SetEnabled(stacks.can_redo());
  const int32_t position = sm::group_position(*core, group_id);
  if (position >= 1) on_group_changed(position);
  if (element_moved) on_group_changed(0);
  if (group_id != 0) enable_row_actions(core->get_status_query()->RecordCount() > 0);
  show_record_count();
  update_template_rule(rows_written_in_place);
  rows_written_in_place = false;
}

Tfrm_sm::step_t Tfrm_sm::apply_undo(std::vector<sm_undo_rec_t>& recs) {
  switch (recs.front().op) {
    case sm_undo_remove:
      return apply_removal(recs.front(), true);
    case sm_undo_edit:
      return apply_edit(recs.front(), true);
    case sm_undo_fill:
      return apply_fill(recs, true);
    default:
      return step_t::refused;
  }
}

Tfrm_sm::step_t Tfrm_sm::apply_redo(std::vector<sm_undo_rec_t>& recs) {
  switch (recs.front().op) {
    case sm_undo_remove:
      return apply_removal(recs.front(), false);
    case sm_undo_edit:
      return apply_edit(recs.front(), false);
    case sm_undo_fill:
      return apply_fill(recs, false);
    default:
      return step_t::refused;
  }
}

// Writes the old (undo) or new value into the row of the record's element. The row's pending
// edit is stored first, so another value typed into it is kept. No row of that element shown:
// nothing is written, and the record still moves to the other stack.
Tfrm_sm::step_t Tfrm_sm::apply_edit(const sm_undo_rec_t& rec, bool undo) {
  db::TFDQuery* q = core->get_status_query();
  if (!q->Active()) return step_t::done;
  core->dm_sm->post_pending_edit();
  ds_sm->OnDataChange = nullptr;
  if (q->Locate(u"guid", rec.guid, true) && q->Edit()) {
    q->FieldByName(rec.field_name.text())
        .SetAsString(undo ? ustring(rec.old_value.view()) : rec.new_value.text());
    const bool posted = static_cast<bool>(q->Post());
    q->Refresh();
    // The element's statuses in the model follow the stored date.
    if (posted && is_date_field(rec.field_name.text())) core->write_row_properties();
  }
  hook_query();
  return step_t::done;
}

// Writes the old (undo) or new value of each record of one fill into its element's row, in one
// action. Rows no longer shown are skipped. False when the database refused a row: nothing of
// the step stays written. As for the fill itself, the rows are written by statement and taken
// into the rows held in place when nothing but this window's writes changed the table since
// they were read; otherwise row by row, refused at the first row another viewer changed.
Tfrm_sm::step_t Tfrm_sm::apply_fill(const std::vector<sm_undo_rec_t>& recs, bool undo) {
  db::TFDQuery* q = core->get_status_query();
  if (!q->Active()) return step_t::done;
  core->dm_sm->post_pending_edit();
  // The first record of each GUID, as guid_key tells them apart.
  records_by_guid by_guid(recs);
  const ustring& field = recs.front().field_name.text();
  unhook_query();
  ds_sm->SetDataSet(nullptr);
  const int recno = q->RecNo();
  // In place: the record number of each row written, and its value.
  std::vector<std::pair<int, platform::ustring_view>> changed;
  bool in_place = false;
  bool ok = true;
  {
    Tdm_sm::action_t action(*core->dm_sm);
    db::TField& id = q->FieldByName(u"id");
    db::TField& guid = q->FieldByName(u"guid");
    db::TField& target = q->FieldByName(field);
    in_place = target.DataType() == db::TFieldType::ftWideString && q->RowsCurrent();
    std::vector<std::pair<int64_t, platform::ustring_view>> rows;
    ustring row_guid, row_value;
    const size_t count = static_cast<size_t>(q->RecordCount());
    size_t position = 0;
    for (q->First(); !q->Eof(); q->Next(), ++position) {
      row_guid.clear();
      q->append_field_text(guid.Index(), row_guid);
      const sm_undo_rec_t* rec = by_guid.find(row_guid, position, count);
      if (rec == nullptr) continue;
      const platform::ustring_view value =
          undo ? rec->old_value.view() : platform::ustring_view(rec->new_value.text());
      row_value.clear();
      q->append_field_text(target.Index(), row_value);
      if (row_value == value) continue;
      if (in_place) {
        rows.emplace_back(id.AsLargeInt(), value);
        changed.emplace_back(q->RecNo(), value);
      } else if (!q->Edit() || !target.SetAsString(ustring(value)) || !q->Post()) {
        ok = false;
        break;
      }
    }
    if (in_place) ok = core->set_rows_column(field, std::move(rows));
    // A refused row leaves the action uncommitted: it rolls back whole.
    if (ok) ok = action.commit();
  }
  in_place = in_place && ok;
  if (in_place) {
    // The records of each value at once: a fill's rows mostly share a few.
    std::map<platform::ustring_view, std::vector<int>> records_of;
    for (const auto& [row, value] : changed) records_of[value].push_back(row);
    const int index = q->FieldByName(field).Index();
    for (const auto& [value, recnos] : records_of)
      q->SetStoredValues(index, recnos, db::TValue::Text(ustring(value)));
    q->StoredValuesChanged(true);
  } else {
    q->Refresh();
  }
  ds_sm->SetDataSet(q);
  if (ok && is_date_field(field)) {
    if (in_place)
      core->apply_held_rows(group_id);
    else
      core->apply_all_rows(false);
  }
  q->SetRecNo(recno);
  hook_query();
  rows_written_in_place = in_place;
  return ok ? step_t::done : step_t::failed;
}

// Undo puts the element back into the group (an element that left the model gets its row
// back only); redo takes it out again. False when the group is gone or the database refused.
Tfrm_sm::step_t Tfrm_sm::apply_removal(const sm_undo_rec_t& rec, bool undo) {
  const int32_t position = sm::group_position(*core, rec.group);
  if (position < 1) return step_t::refused;
  core->dm_sm->post_pending_edit();
  const element_t element{rec.guid, rec.type, rec.name};
  bool ok = false;
  if (rec.added < 0) {
    ok = undo ? core->db_add_element(rec.group, element)
              : core->db_remove_element(rec.group, rec.guid);
  } else if (undo) {
    ok = core->add_elements(position, {element});
  } else {
    bool returned = false;
    ok = core->remove_elements(position, {element}, returned);
  }
  return ok ? step_t::done : step_t::failed;
}
