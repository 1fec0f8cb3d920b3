// kq_core_t: edits of several elements of one group that succeed or fail as a whole.
#include <optional>

#include "kq_core/kq_core.h"

namespace {

// What the single-element operations may change for one element, taken before each of them, so
// that a refused action can put the memory back as it was. Restored newest first, so an element
// that appears twice in a list ends with its oldest state.
class membership_log {
 public:
  membership_log(kq_core_t& core, int32_t position)
      : core_(core),
        group_(core.groups[static_cast<size_t>(position)]),
        changed_size_(core.changed_elements.size()),
        flag_(core.groups_changed) {}

  void before(const ustring& guid) {
    entry_t& e = entries_.emplace_back(
        entry_t{guid, find(group_, guid), std::nullopt, find(core_.groups[0], guid)});
    const auto ids = core_.element_groups.find(guid);
    if (ids != core_.element_groups.end()) e.ids = ids->second;
  }

  void roll_back() {
    for (auto e = entries_.rbegin(); e != entries_.rend(); ++e) {
      put_back(core_.groups[0], e->guid, e->zero);
      put_back(group_, e->guid, e->held);
      if (e->ids)
        core_.element_groups[e->guid] = *e->ids;
      else
        core_.element_groups.erase(e->guid);
    }
    core_.changed_elements.resize(changed_size_);
    core_.groups_changed = flag_;
  }

 private:
  struct entry_t {
    ustring guid;
    std::optional<element_t> held;            // the element as the edited group held it
    std::optional<std::vector<int32_t>> ids;  // its membership entry
    std::optional<element_t> zero;            // the element as group 0 held it
  };

  static std::optional<element_t> find(const group_t& group, const ustring& guid) {
    const auto it = group.elements.find(guid);
    if (it == group.elements.end()) return std::nullopt;
    return it->second;
  }

  static void put_back(group_t& group, const ustring& guid, const std::optional<element_t>& e) {
    if (e)
      group.elements.insert_or_assign(guid, *e);
    else
      group.elements.erase(guid);
  }

  kq_core_t& core_;
  group_t& group_;  // std::vector<group_t> does not move while an edit runs
  std::vector<entry_t> entries_;
  size_t changed_size_;
  uint8_t flag_;
};

}  // namespace

bool kq_core_t::remove_elements(int32_t position, const std::vector<element_t>& elements,
                                bool& returned) {
  membership_log log(*this, position);
  Tdm_sm::action_t action(*dm_sm);
  bool any = false;
  // The memory element by element; the rows in one statement.
  for (const element_t& element : elements) {
    log.before(element.guid);
    if (release_element(position, element)) any = true;
  }
  if (db_open && position != 0) {
    std::vector<ustring> guids;
    guids.reserve(elements.size());
    for (const element_t& element : elements) guids.push_back(element.guid);
    dm_sm->delete_element_rows(groups[static_cast<size_t>(position)].id, guids);
  }
  if (!action.commit()) {
    log.roll_back();
    return false;
  }
  if (any) returned = true;
  return true;
}

bool kq_core_t::add_elements(int32_t position, const std::vector<element_t>& elements) {
  membership_log log(*this, position);
  Tdm_sm::action_t action(*dm_sm);
  // The memory element by element; the rows of the elements new to the group in one batch.
  std::vector<element_t> added;
  std::vector<bool> in_model;
  for (const element_t& element : elements) {
    log.before(element.guid);
    if (hold_element(position, element)) {
      added.push_back(element);
      in_model.push_back(object_index.count(element.guid) != 0);
    }
  }
  if (db_open && !added.empty()) {
    const int32_t id = groups[static_cast<size_t>(position)].id;
    std::vector<int32_t> template_ids;
    for (const template_t& t : templates) template_ids.push_back(t.id);
    dm_sm->add_element_rows(id, added, in_model, &template_ids);
  }
  if (!action.commit()) {
    log.roll_back();
    return false;
  }
  return true;
}
