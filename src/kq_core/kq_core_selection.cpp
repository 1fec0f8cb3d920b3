// kq_core_t: the host's selection by GUID, the working database file, the element lists.
#include <algorithm>
#include <utility>
#include <vector>

#include "host/host_functions.h"
#include "kq_core/archive.h"
#include "kq_core/kq_core.h"
#include "kq_core/report.h"
#include "rtl/files.h"

namespace {

// The host's selected object ids; none while no model is loaded.
std::vector<uint64_t> host_selection(host_api_t* api, bool model_loaded) {
  // Returns an empty list while no model is loaded, without asking the host. The first call passes
  // no buffer and its result is used as the size; a result of zero or less leaves the list empty,
  // otherwise the second call fills a buffer of exactly that size.
  std::vector<uint64_t> ids;
  if (!model_loaded) return ids;
  const int32_t count = host::get_selected(api, nullptr, 0);
  if (count > 0) {
    ids.resize(static_cast<size_t>(count));
    host::get_selected(api, ids.data(), count);
  }
  return ids;
}

}  // namespace

void kq_core_t::select_element(const ustring& guid) {
  // A negative index means the GUID is not in object_index, so nothing is selected; otherwise the
  // index addresses the parallel object_ids list.
  const int32_t object = object_index.find(guid);
  if (object < 0) return;
  host::select(api, object_ids[static_cast<size_t>(object)], true);
}

void kq_core_t::refresh_view() {
  host::invalidate(api);
}

void kq_core_t::clear_selection() {
  // The loop passes false for each currently selected id, where select_element passes true. The
  // view is invalidated once after the loop rather than once per id.
  for (uint64_t id : host_selection(api, model_loaded)) host::select(api, id, false);
  host::invalidate(api);
}

void kq_core_t::selected_guids(std::vector<ustring>& guids) {
  // Appends to guids and never clears it. Null pointers are passed when nothing is selected, and
  // objects whose info carries no GUID are skipped.
  const std::vector<uint64_t> ids = host_selection(api, model_loaded);
  std::vector<object_info_t> infos(ids.size());
  host::get_object_info2(api, ids.empty() ? nullptr : ids.data(),
                         infos.empty() ? nullptr : infos.data(), static_cast<int32_t>(ids.size()));
  for (const object_info_t& info : infos)
    if (info.guid != nullptr) guids.push_back(info.guid);
}

bool kq_core_t::create_database() {
  const ustring empty_db = data_folder + u"empty.sdb";
  // The empty template is checked first, so a missing empty.sdb fails the call even when db_path
  // already exists. The result of report is returned as the call's result.
  if (data_folder.empty() || !platform::file_exists(empty_db))
    return kq::report(api, "trelvane.error", "trelvane.emptynotexist", empty_db, kq::kBoxError);
  // An existing working database is kept as it is and counts as success.
  if (platform::file_exists(db_path)) return true;
  // A database the project archive holds is the model's own: never replace it by an empty one.
  if (kq::archive_entry_exists(archive_path, archive_database_entry())) {
    if (kq::extract_entry(archive_path, archive_database_entry(), db_path)) return true;
    return kq::report(api, "trelvane.error", "trelvane.filecantsave", db_path, kq::kBoxError);
  }
  // The empty template is copied only when neither db_path nor an archived database exists; the
  // copy does not overwrite an existing file.
  if (!platform::copy_file_no_replace(empty_db, db_path))
    return kq::report(api, "trelvane.error", "trelvane.filecantsave", db_path, kq::kBoxError);
  return true;
}

check_t kq_core_t::group_has_rows(int32_t group_id) {
  return dm_sm->group_has_rows(group_id);
}

int32_t kq_core_t::open_group_rows(int32_t group_id, const ustring& field,
                                   const ustring& direction) {
  return dm_sm->open_group_rows(group_id, field, direction);
}

void kq_core_t::hide_group_rows() {
  dm_sm->hide_group_rows();
}

bool kq_core_t::insert_group_rows(int32_t group_id) {
  const auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const group_t& g) { return g.id == group_id; });
  // An unknown group id or a group with no elements returns false without calling dm_sm.
  if (group == groups.end() || group->elements.empty()) return false;
  return dm_sm->insert_group_rows(group_id, group->elements);
}

check_t kq_core_t::group_rows_undated(int32_t group_id, int32_t template_id) {
  return dm_sm->group_rows_undated(group_id, template_id);
}

bool kq_core_t::set_group_template(int32_t group_id, int32_t template_id) {
  return dm_sm->set_group_template(group_id, template_id);
}

void kq_core_t::set_group_column(int32_t group_id, int32_t template_id, const ustring& column,
                                 const ustring& value, bool refresh) {
  dm_sm->set_group_column(group_id, template_id, column, value, refresh);
}

bool kq_core_t::set_rows_column(const ustring& column,
                                std::vector<std::pair<int64_t, platform::ustring_view>> rows) {
  return dm_sm->set_rows_column(column, std::move(rows));
}

bool kq_core_t::db_restore_element(int32_t group_id, const ustring& guid) {
  // The action object spans the restore and the detach, so both run inside one action before
  // commit.
  Tdm_sm::action_t action(*dm_sm);
  const bool restored = dm_sm->restore_element_row(group_id, guid);
  if (restored) detach_stale_rows(group_id);
  // commit is evaluated first, so it runs even when the restore failed; the result is true only if
  // both the commit and the restore succeeded.
  return action.commit() && restored;
}

void kq_core_t::sort_rows(const ustring& field, const ustring& direction) {
  dm_sm->sort_rows(field, direction);
}

int32_t kq_core_t::current_row_status() {
  db::TFDQuery& query = *dm_sm->fdq_sm;
  // An inactive or empty query yields status 0 without reading a field.
  if (!query.Active() || query.IsEmpty()) return 0;
  // Only the statuses the row's template has count (at most 20).
  const int32_t tpl = query.FieldByName(u"tpl").AsInteger();
  const auto t = std::find_if(templates.begin(), templates.end(),
                              [&](const template_t& x) { return x.id == tpl; });
  // Example: a row whose tpl names a template with 5 statuses passes 5; a tpl matching no template
  // passes the cap of 20.
  const int32_t count = t != templates.end() ? static_cast<int32_t>(t->statuses.size()) : 20;
  return dm_sm->current_status(query, count);
}

void kq_core_t::clear_changed_elements() {
  changed_elements.clear();
}

void kq_core_t::copy_changed_elements(std::vector<element_t>& out) const {
  out = changed_elements;
}

void kq_core_t::take_changed_elements(std::vector<element_t>& out) {
  // After the move the source is valid but unspecified, so clear() leaves changed_elements
  // definitely empty; copy_changed_elements leaves the list as it was.
  out = std::move(changed_elements);
  changed_elements.clear();
}
