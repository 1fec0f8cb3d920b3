/*
 * Answers the status manager's questions about a group's rows through kq_core_t: opening them,
 * whether the template may still change, and finding a group or template by id.
 * template_changeable asks the database. template_changeable_from_held_rows answers from the rows
 * the status query already holds, and falls back to the database when those rows lack a key field,
 * are empty or include another group. The look-ups scan the core's lists from the front.
 */
#include "windows/sm_rows.h"

#include <algorithm>
#include <vector>

#include "windows/sm_columns.h"

namespace sm {

int32_t open_group(kq_core_t& core, int32_t group_id) {
  // Rows are inserted only on a definite no; a failed check leaves the group as it is.
  if (core.group_has_rows(group_id) == check_t::no) core.insert_group_rows(group_id);
  return core.open_group_rows(group_id, u"name", u"ASC");
}

bool template_changeable(kq_core_t& core, int32_t group_id, int32_t template_id) {
  return core.group_rows_undated(group_id, template_id) == check_t::yes;
}

bool template_changeable_from_held_rows(kq_core_t& core, int32_t group_id, int32_t template_id) {
  const db::TFDQuery& q = *core.get_status_query();
  const int grp = q.FieldByName(u"grp").Index();
  const int tpl = q.FieldByName(u"tpl").Index();
  const int deleted = q.FieldByName(u"deleted").Index();
  // Indexed by field position, it marks the date field of statuses 1 to 20; statuses whose field
  // is absent are skipped.
  std::vector<bool> is_date(static_cast<size_t>(std::max(q.FieldCount(), 0)), false);
  for (int k = 1; k <= 20; ++k)
    if (const db::TField* f = q.FindField(status_field(k, 0)); f != nullptr)
      is_date[static_cast<size_t>(f->Index())] = true;
  // Without held rows, or without any of the three key fields, the held rows cannot answer.
  if (q.HeldRowCount() == 0 || grp < 0 || tpl < 0 || deleted < 0)
    return template_changeable(core, group_id, template_id);
  bool theirs = true;
  bool dated = false;
  // Stops at the first row of another group or the first dated row under the template. A row
  // counts as the group's when grp matches and deleted is 0 or more.
  for (int row = 0; theirs && !dated && row < q.HeldRowCount(); ++row) {
    int64_t row_grp = 0, row_tpl = 0, row_deleted = 0;
    bool row_dated = false;
    q.for_each_held_cell(row, [&](int c, const db::row_store::cell_view& v) {
      if (c == grp) {
        row_grp = v.to_value().AsLargeInt();
      } else if (c == tpl) {
        row_tpl = v.to_value().AsLargeInt();
      } else if (c == deleted) {
        row_deleted = v.to_value().AsLargeInt();
      } else if (is_date[static_cast<size_t>(c)]) {
        // As "<> ''" takes it: any value but an empty text.
        row_dated = row_dated || v.kind != db::TValueKind::vkText || !v.text.empty();
      }
    });
    theirs = row_grp == group_id && row_deleted >= 0;
    dated = theirs && row_tpl == template_id && row_dated;
  }
  // A single foreign row means the held rows are not just this group's, so the database decides.
  if (!theirs) return template_changeable(core, group_id, template_id);
  return !dated;
}

int32_t group_position(const kq_core_t& core, int32_t group_id) {
  // Ids 0 and below never match a group.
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
