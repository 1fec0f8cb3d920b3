// kq_core_t: edits of several elements of one group that succeed or fail as a whole.
#include <algorithm>
#include <iterator>
#include <optional>

#include "kq_core/kq_core.h"
#include "kq_core/map_cursor.h"

namespace {

using element_map = std::map<ustring, element_t>;

// What one element's edit changed in memory, each change with what takes it back. An edit that
// changed nothing leaves an empty entry.
struct change_t {
  const ustring* guid = nullptr;           // the element's, in the edit's list
  element_map::node_type taken;            // the group's entry, taken out of the group
  bool put = false;                        // the element was put into the group
  std::optional<size_t> left_at;           // the group's id was erased from its membership here
  bool joined = false;                     // the group's id was appended to its membership
  bool membership_made = false;            // its membership entry was made for that
  element_map::node_type taken_from_zero;  // group 0's entry, taken out of group 0
  bool put_into_zero = false;              // the element was put into group 0
};

// The changes of one edit, taken back newest first when the edit is refused, so that the
// memory is as it was before it: the groups, group 0, the membership index, changed_elements
// and groups_changed.
class edit_log {
 public:
  edit_log(kq_core_t& core, int32_t position)
      : core_(core),
        group_(core.groups[static_cast<size_t>(position)]),
        changed_size_(core.changed_elements.size()),
        flag_(core.groups_changed) {}

  void reserve(size_t n) { changes_.reserve(n); }

  // `guid` stays where it is until the edit ends.
  change_t& add(const ustring& guid) {
    change_t& c = changes_.emplace_back();
    c.guid = &guid;
    return c;
  }

  void roll_back() {
    element_map& zero = core_.groups[0].elements;
    for (auto c = changes_.rbegin(); c != changes_.rend(); ++c) {
      if (c->taken_from_zero) zero.insert(std::move(c->taken_from_zero));
      if (c->put_into_zero) zero.erase(*c->guid);
      if (c->joined) {
        const auto ids = core_.element_groups.find(*c->guid);
        if (c->membership_made)
          core_.element_groups.erase(ids);
        else
          ids->second.pop_back();
      }
      if (c->left_at) {
        std::vector<int32_t>& ids = core_.element_groups.find(*c->guid)->second;
        ids.insert(ids.begin() + static_cast<ptrdiff_t>(*c->left_at), group_.id);
      }
      if (c->put) group_.elements.erase(*c->guid);
      if (c->taken) group_.elements.insert(std::move(c->taken));
    }
    core_.changed_elements.resize(changed_size_);
    core_.groups_changed = flag_;
  }

 private:
  kq_core_t& core_;
  group_t& group_;  // std::vector<group_t> does not move while an edit runs
  std::vector<change_t> changes_;
  size_t changed_size_;
  uint8_t flag_;
};

}  // namespace

// Each element as release_element does it, with every search of a map starting where the
// previous element's ended (a grid's rows come in GUID order).
bool kq_core_t::remove_elements(int32_t position, const std::vector<element_t>& elements,
                                bool& returned) {
  return remove_listed(position, elements, returned, nullptr);
}

bool kq_core_t::remove_elements(int32_t position, std::vector<element_t>&& elements,
                                bool& returned) {
  return remove_listed(position, elements, returned, &elements);
}

bool kq_core_t::remove_lent_elements(int32_t position, std::vector<element_t>& elements,
                                     bool& returned) {
  clear_changed_elements();
  if (!remove_listed(position, elements, returned, &elements)) return false;
  // A user group's removal took the list over as its changed elements; group 0's records none.
  if (position != 0) take_changed_elements(elements);
  return true;
}

bool kq_core_t::remove_listed(int32_t position, const std::vector<element_t>& elements,
                              bool& returned, std::vector<element_t>* movable) {
  group_t& group = groups[static_cast<size_t>(position)];
  edit_log log(*this, position);
  log.reserve(elements.size());
  Tdm_sm::action_t action(*dm_sm);
  kq::map_cursor held(group.elements);
  kq::map_cursor memberships(element_groups);
  element_map& zero = groups[0].elements;
  auto zero_hint = zero.end();
  bool any = false;
  // The memory element by element; the rows in one statement.
  const kq::guid_walk walk(elements);
  for (size_t r = 0; r < walk.size(); ++r) {
    const element_t& element = elements[walk.at(r)];
    const ustring_view guid = walk.guid(r);
    change_t& change = log.add(element.guid);
    if (const auto it = held.find(guid); it != group.elements.end())
      change.taken = group.elements.extract(it);
    if (position == 0) continue;
    // It leaves the group; with no group left it goes back to group 0.
    if (const auto entry = memberships.find(guid); entry != element_groups.end()) {
      std::vector<int32_t>& ids = entry->second;
      if (const auto id = std::find(ids.begin(), ids.end(), group.id); id != ids.end()) {
        change.left_at = static_cast<size_t>(id - ids.begin());
        ids.erase(id);
        if (ids.empty()) {
          const size_t before = zero.size();
          zero_hint = std::next(zero.emplace_hint(zero_hint, element.guid, element));
          change.put_into_zero = zero.size() != before;
          any = true;
        }
      }
    }
    groups_changed = 1;
  }
  if (db_open && position != 0) dm_sm->delete_element_rows(group.id, elements);
  if (!action.commit()) {
    log.roll_back();
    return false;
  }
  // The list is recorded once the edit stands (the log points into it until then).
  if (position != 0) {
    if (movable != nullptr)
      changed_elements.insert(changed_elements.end(), std::make_move_iterator(movable->begin()),
                              std::make_move_iterator(movable->end()));
    else
      changed_elements.insert(changed_elements.end(), elements.begin(), elements.end());
  }
  if (any) returned = true;
  return true;
}

// Each element as hold_element does it, the searches as in remove_elements.
bool kq_core_t::add_elements(int32_t position, const std::vector<element_t>& elements) {
  group_t& group = groups[static_cast<size_t>(position)];
  edit_log log(*this, position);
  log.reserve(elements.size());
  Tdm_sm::action_t action(*dm_sm);
  auto hint = group.elements.end();
  kq::map_cursor memberships(element_groups);
  kq::map_cursor ungrouped(groups[0].elements);
  // The memory element by element; the rows of the elements new to the group in one batch, in
  // list order.
  enum : char { kept, new_member, new_member_in_model };
  std::vector<char> outcome(elements.size(), kept);
  const kq::guid_walk walk(elements, kq::guid_walk::all_texts);
  for (size_t r = 0; r < walk.size(); ++r) {
    const size_t k = walk.at(r);
    const ustring_view guid = walk.guid(r);
    change_t& change = log.add(elements[k].guid);
    const size_t before = group.elements.size();
    hint = std::next(group.elements.emplace_hint(
        hint, ustring(guid),
        element_t{ustring(guid), ustring(walk.type(r)), ustring(walk.name(r))}));
    change.put = group.elements.size() != before;
    groups_changed = 1;
    if (position == 0 || !change.put) continue;
    auto entry = memberships.find(guid);
    if (entry == element_groups.end()) {
      entry = element_groups.try_emplace(ustring(guid)).first;
      change.membership_made = true;
    }
    std::vector<int32_t>& ids = entry->second;
    ids.push_back(group.id);
    change.joined = true;
    if (ids.size() == 1) {
      if (const auto it = ungrouped.find(guid); it != groups[0].elements.end())
        change.taken_from_zero = groups[0].elements.extract(it);
    }
    outcome[k] = new_member;
  }
  // Which new members are in the model, in one pass of look-ups that do not wait on each other.
  for (size_t k = 0; k < elements.size(); ++k)
    if (outcome[k] == new_member && object_index.contains(elements[k].guid))
      outcome[k] = new_member_in_model;
  // The new members in list order: the whole list when none was held (no copy then).
  const bool all_new = std::find(outcome.begin(), outcome.end(), kept) == outcome.end();
  std::vector<element_t> some;
  std::vector<bool> in_model;
  in_model.reserve(elements.size());
  for (size_t k = 0; k < elements.size(); ++k) {
    if (outcome[k] == kept) continue;
    if (!all_new) some.push_back(elements[k]);
    in_model.push_back(outcome[k] == new_member_in_model);
  }
  const std::vector<element_t>& added = all_new ? elements : some;
  if (db_open && !added.empty()) {
    std::vector<int32_t> template_ids;
    for (const template_t& t : templates) template_ids.push_back(t.id);
    dm_sm->add_element_rows(group.id, added, in_model, &template_ids);
  }
  if (!action.commit()) {
    log.roll_back();
    return false;
  }
  return true;
}
