#include "windows/sm_rows.h"

#include <algorithm>

namespace sm {

int32_t open_group(kq_core_t& core, int32_t group_id) {
  if (core.group_has_rows(group_id) == check_t::no) core.insert_group_rows(group_id);
  return core.open_group_rows(group_id, u"name", u"ASC");
}

bool template_changeable(kq_core_t& core, int32_t group_id, int32_t template_id) {
  return core.group_rows_undated(group_id, template_id) == check_t::yes;
}

int32_t group_position(const kq_core_t& core, int32_t group_id) {
  if (group_id <= 0) return -1;
  const auto it = std::find_if(core.groups.begin(), core.groups.end(),
                               [&](const group_t& g) { return g.id == group_id; });
  return it == core.groups.end() ? -1 : static_cast<int32_t>(it - core.groups.begin());
}

const template_t* template_by_id(const kq_core_t& core, int32_t template_id) {
  if (template_id <= 0) return nullptr;
  const auto it = std::find_if(core.templates.begin(), core.templates.end(),
                               [&](const template_t& t) { return t.id == template_id; });
  return it == core.templates.end() ? nullptr : &*it;
}

}  // namespace sm
