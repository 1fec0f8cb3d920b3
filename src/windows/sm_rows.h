// What the status manager asks the core about a group's rows and the lists it shows, kept apart
// from the window: opening a group's rows (creating them first when the group has none), whether
// the group's template may still change, and the look-ups of a group and a template by id.
//
// A group is named by its id (the column grp), never by its position in the core's list: ids and
// positions drift apart when groups are deleted while the model stays loaded.
//
// Thread: the host's UI thread.
#pragma once

#include <cstdint>

#include "kq_core/kq_core.h"

namespace sm {

// Opens the status query on the group's live rows ordered by name. When the group has no live
// row yet, one row per element is inserted first; when that check itself failed (the box has
// been shown), nothing is inserted. Returns the template id of the rows, 0 for none.
int32_t open_group(kq_core_t& core, int32_t group_id);

// True when the group's template may still be changed: no live row of the group under the
// template has a date. False when the check failed.
bool template_changeable(kq_core_t& core, int32_t group_id, int32_t template_id);

// template_changeable answered from the rows the status query holds, without a statement, for
// when they are the group's live rows as stored (just written in place, see
// db::TFDQuery::RowsCurrent). A held row of another group, or none held, is left to the
// database.
bool template_changeable_from_held_rows(kq_core_t& core, int32_t group_id, int32_t template_id);

// The position of the group with the id in the core's list; -1 when it is gone.
int32_t group_position(const kq_core_t& core, int32_t group_id);

// The template with the id; null when it is not in the list (0 included).
const template_t* template_by_id(const kq_core_t& core, int32_t template_id);

}  // namespace sm
