// kq_core_t: the groups, their elements, group 0 and the status rows that follow each change.
#include <algorithm>
#include <iterator>

#include "host/host_functions.h"
#include "kq_core/helpers.h"
#include "kq_core/kq_core.h"
#include "kq_core/map_cursor.h"
#include "kq_core/progress.h"
#include "kq_core/report.h"

namespace {

bool element_equal(const element_t& a, const element_t& b) {
  return a.guid == b.guid && a.name == b.name && a.type == b.type;
}

bool group_equal(const group_t& a, const group_t& b) {
  if (a.id != b.id || a.name != b.name || a.button_id != b.button_id ||
      a.elements.size() != b.elements.size())
    return false;
  return std::equal(a.elements.begin(), a.elements.end(), b.elements.begin(),
                    [](const auto& x, const auto& y) {
                      return x.first == y.first && element_equal(x.second, y.second);
                    });
}

template <class It>
It find_group(It first, It last, const group_t& group) {
  return std::find_if(first, last, [&](const group_t& g) { return group_equal(g, group); });
}

int32_t highest_id(const std::vector<group_t>& groups) {
  int32_t highest = 0;
  for (const group_t& g : groups) highest = std::max(highest, g.id);
  return highest;
}

}  // namespace

bool kq_core_t::import_groups(const ustring& path) {
  kq::progress_scope progress(api);
  // Everything the import replaces is set aside and comes back unless the whole file was read.
  std::vector<uint64_t> old_ids;
  std::vector<object_info_t> old_infos;
  kq::guid_index old_index;
  std::vector<group_t> old_groups;
  std::map<ustring, std::vector<int32_t>> old_element_groups;
  std::vector<element_t> old_removed;
  const uint8_t old_changed = groups_changed;
  old_ids.swap(object_ids);
  old_infos.swap(object_infos);
  old_index.swap(object_index);
  old_groups.swap(groups);
  old_element_groups.swap(element_groups);
  old_removed.swap(removed_elements);

  groups.push_back(group_t{});
  load_model_objects(false);
  build_group_zero();
  if (!dm_gm->load_file(path)) {
    object_ids.swap(old_ids);
    object_infos.swap(old_infos);
    object_index.swap(old_index);
    groups.swap(old_groups);
    element_groups.swap(old_element_groups);
    removed_elements.swap(old_removed);
    groups_changed = old_changed;
    return false;
  }
  highest_group_id = std::max(highest_group_id, highest_id(groups));
  collect_removed_elements();
  remove_grouped_from_group_zero();
  groups_loaded = 1;
  groups_changed = 1;
  return true;
}

void kq_core_t::reconcile_groups() {
  collect_removed_elements();
  remove_grouped_from_group_zero();
  if (!removed_elements.empty()) groups_changed = 1;
}

void kq_core_t::collect_removed_elements() {
  if (groups.size() < 2) return;
  const auto& model = groups[0].elements;
  // The marks of one collection are one action: all of them or none.
  Tdm_sm::action_t action(*dm_sm);
  const size_t removed_before = removed_elements.size();
  std::vector<size_t> moved_from;  // the group position of each element moved
  for (size_t p = 1; p < groups.size(); ++p) {
    group_t& group = groups[p];
    for (auto it = group.elements.begin(); it != group.elements.end();) {
      if (model.count(it->first) != 0) {
        ++it;
        continue;
      }
      removed_elements.push_back(it->second);
      moved_from.push_back(p);
      if (db_open) dm_sm->mark_element_missing(group.id, it->first);
      it = group.elements.erase(it);
    }
  }
  if (!action.commit()) {
    // The marks were rolled back (and the failure reported): the elements stay in their groups,
    // so the next collection finds them again.
    for (size_t k = 0; k < moved_from.size(); ++k) {
      const element_t& element = removed_elements[removed_before + k];
      groups[moved_from[k]].elements.emplace(element.guid, element);
    }
    removed_elements.erase(removed_elements.begin() + static_cast<ptrdiff_t>(removed_before),
                           removed_elements.end());
  }
}

void kq_core_t::remove_grouped_from_group_zero() {
  for (size_t p = 1; p < groups.size(); ++p)
    for (const auto& [guid, element] : groups[p].elements) drop_from_group_zero(element);
}

void kq_core_t::drop_from_group_zero(const element_t& element) {
  const auto it = element_groups.find(element.guid);
  if (it != element_groups.end() && !it->second.empty()) groups[0].elements.erase(element.guid);
}

bool kq_core_t::export_groups(const ustring& path) {
  kq::progress_scope progress(api);
  return dm_gm->save_file(path.empty() ? groups_entry : path);
}

int32_t kq_core_t::add_group(const ustring& name) {
  const int32_t last = groups.empty() ? 0 : groups.back().id;
  const int32_t id = next_id(std::max(last, highest_group_id), [this](int32_t candidate) {
    return std::any_of(groups.begin(), groups.end(),
                       [&](const group_t& g) { return g.id == candidate; });
  });
  highest_group_id = id;
  groups.push_back(group_t{id, 0, name, {}});
  groups_changed = 1;
  return group_count();
}

void kq_core_t::rename_group(int32_t position, const ustring& name) {
  if (static_cast<uint32_t>(position) >= groups.size()) return;
  groups[static_cast<size_t>(position)].name = name;
  groups_changed = 1;
}

bool kq_core_t::delete_group(int32_t position) {
  if (static_cast<uint32_t>(position) >= groups.size()) return false;
  const int32_t id = groups[static_cast<size_t>(position)].id;
  if (db_open && !dm_sm->delete_group_rows(id)) return false;
  bool returned = false;
  // Copies: leave_group may insert into group 0, which is this group when position is 0.
  const std::map<ustring, element_t> elements = groups[static_cast<size_t>(position)].elements;
  for (const auto& [guid, element] : elements)
    if (leave_group(id, element)) returned = true;
  groups.erase(groups.begin() + position);
  groups_changed = 1;
  return returned;
}

bool kq_core_t::leave_group(int32_t group_id, const element_t& element) {
  const auto it = element_groups.find(element.guid);
  if (it == element_groups.end()) return false;
  auto& ids = it->second;
  const auto id = std::find(ids.begin(), ids.end(), group_id);
  if (id == ids.end()) return false;
  ids.erase(id);
  if (!ids.empty()) return false;
  add_element(0, element);
  return true;
}

bool kq_core_t::db_delete_group(int32_t group_id) {
  return dm_sm->delete_group_rows(group_id);
}

bool kq_core_t::detach_stale_rows(int32_t group_id) {
  // A template list the load did not read whole names none of the rows' templates: none of them
  // is stale until the user makes a list of their own.
  if (!db_open || (!templates_loaded && !templates_changed)) return true;
  std::vector<int32_t> ids;
  ids.reserve(templates.size());
  for (const template_t& t : templates) ids.push_back(t.id);
  return dm_sm->detach_stale_rows(group_id, ids);
}

bool kq_core_t::restore_group(int32_t position, const group_t& group) {
  if (position < 0 || static_cast<size_t>(position) > groups.size()) return false;
  if (find_group(groups.begin(), groups.end(), group) != groups.end()) return false;
  if (db_open) {
    Tdm_sm::action_t action(*dm_sm);
    dm_sm->restore_group_rows(group.id, group.elements);
    detach_stale_rows(group.id);
    if (!action.commit()) return false;
  }
  groups.insert(groups.begin() + position, group_t{group.id, group.button_id, group.name, {}});
  highest_group_id = std::max(highest_group_id, group.id);
  std::map<ustring, element_t>& restored = groups[static_cast<size_t>(position)].elements;
  if (position == 0) {
    restored = group.elements;
    return true;
  }
  // Its elements are grouped again: each gets the group's id and leaves group 0. The group's
  // elements come in GUID order, so each search starts where the previous one ended. An
  // element that leaves group 0 as the group holds it takes its entry there along.
  kq::map_cursor memberships(element_groups);
  std::map<ustring, element_t>& zero = groups[0].elements;
  kq::map_cursor ungrouped(zero);
  for (const auto& [guid, element] : group.elements) {
    auto entry = memberships.find(guid);
    if (entry == element_groups.end()) entry = element_groups.try_emplace(guid).first;
    std::vector<int32_t>& ids = entry->second;
    ids.push_back(group.id);
    if (ids.size() == 1) {
      if (const auto it = ungrouped.find(guid); it != zero.end()) {
        if (element_equal(it->second, element)) {
          restored.insert(restored.end(), zero.extract(it));
          continue;
        }
        zero.erase(it);
      }
    }
    restored.emplace_hint(restored.end(), guid, element);
  }
  return true;
}

bool kq_core_t::db_restore_group(int32_t group_id) {
  const auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const group_t& g) { return g.id == group_id; });
  static const std::map<ustring, element_t> none;
  Tdm_sm::action_t action(*dm_sm);
  dm_sm->restore_group_rows(group_id, it != groups.end() ? it->elements : none);
  detach_stale_rows(group_id);
  return action.commit();
}

void kq_core_t::add_element(int32_t position, const element_t& element) {
  // A copy: the element may be group 0's own entry, which hold_element erases.
  const element_t held = element;
  // An element the group already holds already has its row.
  if (hold_element(position, held) && db_open)
    db_add_element(groups[static_cast<size_t>(position)].id, held);
}

bool kq_core_t::hold_element(int32_t position, const element_t& element) {
  group_t& group = groups[static_cast<size_t>(position)];
  const bool inserted = group.elements.emplace(element.guid, element).second;
  groups_changed = 1;
  if (position == 0 || !inserted) return false;
  auto& ids = element_groups[element.guid];
  ids.push_back(group.id);
  if (ids.size() == 1) groups[0].elements.erase(element.guid);
  return true;
}

bool kq_core_t::remove_element(int32_t position, const element_t& element) {
  // The GUID is kept first: the element may be the group's own entry, which release_element erases.
  const ustring guid = element.guid;
  const bool returned = release_element(position, element);
  if (position != 0 && db_open)
    dm_sm->delete_element_row(groups[static_cast<size_t>(position)].id, guid);
  return returned;
}

bool kq_core_t::release_element(int32_t position, const element_t& given) {
  // A copy: the element may be the group's own entry, which the erase below frees.
  const element_t element = given;
  group_t& group = groups[static_cast<size_t>(position)];
  group.elements.erase(element.guid);
  if (position == 0) return false;
  const bool returned = leave_group(group.id, element);
  changed_elements.push_back(element);
  groups_changed = 1;
  return returned;
}

bool kq_core_t::db_remove_element(int32_t group_id, const ustring& guid) {
  return dm_sm->delete_element_row(group_id, guid);
}

bool kq_core_t::db_add_element(int32_t group_id, const element_t& element) {
  Tdm_sm::action_t action(*dm_sm);
  const bool added = dm_sm->add_element_row(group_id, element, object_index.contains(element.guid));
  if (added) detach_stale_rows(group_id);
  return action.commit() && added;
}

bool kq_core_t::add_selection(int32_t position) {
  kq::progress_scope progress(api);
  const ustring loading = kq::text(api, "trelvane.load.objects");
  const ustring params = kq::text(api, "trelvane.load.params");
  host::update_progress_bar(api, 0, loading.c_str(), 0, params.c_str());

  std::vector<uint64_t> ids;
  selected_ids(ids);
  const size_t n = ids.size();
  std::vector<object_info_t> infos(n);
  host::get_object_info2(api, ids.data(), infos.data(), static_cast<int32_t>(n));

  group_t& group = groups[static_cast<size_t>(position)];
  using element_map = std::map<ustring, element_t>;
  // Which selected objects are new members: the selection's GUIDs in GUID order (one object
  // selected twice: in selection order) beside the group's, so that neither the group nor the
  // GUIDs are searched at random. The first of equal GUIDs is the one a walk in selection order
  // would read.
  std::vector<ustring_view> selected;  // the host's GUIDs, which outlive the call
  std::vector<size_t> selected_at;     // the position in the selection of each of `selected`
  selected.reserve(n);
  selected_at.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    if (infos[i].guid == nullptr) continue;
    selected.emplace_back(infos[i].guid);
    selected_at.push_back(i);
  }
  const kq::guid_walk walk(selected);
  std::vector<char> new_member(selected.size(), 0);
  {
    kq::map_cursor held(group.elements);
    for (size_t r = 0; r < walk.size(); ++r) {
      const ustring_view guid = walk.guid(r);
      if (r == 0 || walk.guid(r - 1) != guid)
        new_member[walk.at(r)] = held.find(guid) == group.elements.end() ? 1 : 0;
    }
  }
  // What this call changed in memory, taken back when the rows cannot follow.
  struct added_t {
    ustring_view guid;            // the row's, in the walk
    bool new_entry;               // the element had no membership entry before
    element_map::node_type zero;  // the element as group 0 held it
  };
  std::vector<added_t> added;
  std::vector<element_t> rows;
  std::vector<size_t> row_of(selected.size());  // the row of each new member of `selected`
  Tdm_sm::action_t action(*dm_sm);
  uint32_t percent = 0;
  // The host is asked in selection order, once per new member.
  for (size_t j = 0, i = 0; i < n; ++i) {
    if (j < selected.size() && selected_at[j] == i) {
      if (new_member[j] != 0) {
        element_t element{ustring(selected[j]), {}, {}};
        read_type_and_name(ids[i], element, percent);
        row_of[j] = rows.size();
        rows.push_back(std::move(element));
      }
      ++j;
    }
    percent = progress_percent(i, n);
    host::update_progress_bar(api, static_cast<int32_t>(percent), nullptr, 0, nullptr);
  }
  // The new members join the group, and their memberships, each on its own, in GUID order: each
  // search of a map starts where the previous one ended.
  added.reserve(rows.size());
  element_map& zero = groups[0].elements;
  auto hint = group.elements.end();
  kq::map_cursor memberships(element_groups);
  kq::map_cursor ungrouped(zero);
  for (size_t r = 0; r < walk.size(); ++r) {
    const size_t j = walk.at(r);
    if (new_member[j] == 0) continue;
    const ustring_view guid = walk.guid(r);
    // The group's entry is a copy made here, in GUID order, so that its texts lie in the order
    // the group is walked in.
    const element_t& row = rows[row_of[j]];
    hint = std::next(group.elements.emplace_hint(hint, ustring(guid),
                                                 element_t{ustring(guid), row.type, row.name}));
    auto entry = memberships.find(guid);
    const bool new_entry = entry == element_groups.end();
    if (new_entry) entry = element_groups.try_emplace(ustring(guid)).first;
    entry->second.push_back(group.id);
    added_t& done = added.emplace_back(added_t{guid, new_entry, {}});
    if (entry->second.size() == 1) {
      if (const auto it = ungrouped.find(guid); it != zero.end()) done.zero = zero.extract(it);
    }
  }
  // Which new members are in the model, in one pass of look-ups that do not wait on each other.
  std::vector<bool> in_model(rows.size());
  for (size_t k = 0; k < rows.size(); ++k) in_model[k] = object_index.contains(rows[k].guid);
  // The new members' rows in one batch.
  if (db_open) dm_sm->add_element_rows(group.id, rows, in_model);
  if (!added.empty()) detach_stale_rows(group.id);
  const bool ok = action.commit();
  if (!ok) {
    // The rows were rolled back (and the failure reported): the groups stay as they were.
    for (auto a = added.rbegin(); a != added.rend(); ++a) {
      const ustring guid(a->guid);
      group.elements.erase(guid);
      const auto entry = element_groups.find(guid);
      if (a->new_entry)
        element_groups.erase(entry);
      else
        entry->second.pop_back();
      if (a->zero) groups[0].elements.insert(std::move(a->zero));
    }
  } else {
    changed_elements.insert(changed_elements.end(), std::make_move_iterator(rows.begin()),
                            std::make_move_iterator(rows.end()));
  }
  groups_changed = 1;
  return ok;
}

void kq_core_t::selected_ids(std::vector<uint64_t>& ids) {
  ids.clear();
  if (!model_loaded) return;
  const int32_t n = host::get_selected(api, nullptr, 0);
  if (n <= 0) return;
  ids.resize(static_cast<size_t>(n));
  host::get_selected(api, ids.data(), n);
}

void kq_core_t::add_selection_by_button(int32_t button_id) {
  if (button_id == 0) return;
  for (size_t p = 1; p < groups.size(); ++p) {
    if (groups[p].button_id == button_id) {
      add_selection(static_cast<int32_t>(p));
      return;
    }
  }
}
