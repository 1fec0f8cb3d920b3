// kq_core_t: the model's objects, the status properties written into the model and the
// colours of elements by status.
#include <algorithm>
#include <string_view>

#include "host/host_functions.h"
#include "kq_core/helpers.h"
#include "kq_core/kq_core.h"
#include "kq_core/progress.h"
#include "kq_core/report.h"
#include "rtl/ustring.h"

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

// The template of a status entry and the status it names, or null when the template is gone or
// the status number lies beyond its statuses.
const status_t* status_of(const std::vector<template_t>& templates, current_status_t entry,
                          const template_t** owner) {
  const auto t = std::find_if(templates.begin(), templates.end(),
                              [&](const template_t& x) { return x.id == entry.template_id; });
  if (t == templates.end() || entry.status_number < 1 ||
      entry.status_number > static_cast<int32_t>(t->statuses.size()))
    return nullptr;
  *owner = &*t;
  return &t->statuses[static_cast<size_t>(entry.status_number - 1)];
}

// Rewrites the status property set of the element of the query's current row from all the
// element's live rows in their order, the current row with the values it holds now (posted or
// not) in its own place, so the set keeps the properties of the element's other templates and
// is the one a reload gives. False, after the status module's box,
// when the element's rows cannot be read; nothing is written then.
bool rewrite_element_properties(kq_core_t& core, db::TFDQuery& query, const ustring& guid,
                                int32_t object_index) {
  std::vector<current_status_t> statuses;
  if (!core.dm_sm->read_element_statuses(guid, statuses, core.templates, &query)) return false;
  core.write_status_properties(object_index, statuses);
  return true;
}

// True when the text holds a surrogate code unit (paired or not).
bool has_surrogate(const char16_t* text) {
  for (; *text != 0; ++text)
    if (*text >= 0xD800 && *text <= 0xDFFF) return true;
  return false;
}

// The current statuses of every element in one read of the status table, each element's list
// at the index object_index gives its GUID, in the order read_element_statuses gives it.
// `surrogates` lists the indexed objects whose GUID holds a surrogate. False, after the status
// module's box, when the read failed.
bool read_statuses_by_object(kq_core_t& core, const std::vector<int32_t>& surrogates,
                             std::vector<std::vector<current_status_t>>& statuses_of) {
  // A GUID with a lone surrogate reaches the database, and so matches rows, as its well-formed
  // text: such objects are found through that text.
  std::map<ustring, std::vector<int32_t>> by_stored_text;
  for (const int32_t i : surrogates) {
    const ustring guid = core.object_infos[static_cast<size_t>(i)].guid;
    if (ustring stored = platform::from_utf8(platform::to_utf8(guid)); stored != guid)
      by_stored_text[std::move(stored)].push_back(i);
  }
  return core.dm_sm->read_current_statuses(
      core.templates, [&](const ustring& guid, current_status_t status) {
        if (const int32_t object = core.object_index.find(guid); object >= 0)
          statuses_of[static_cast<size_t>(object)].push_back(status);
        if (by_stored_text.empty()) return;
        if (const auto it = by_stored_text.find(guid); it != by_stored_text.end())
          for (const int32_t i : it->second) statuses_of[static_cast<size_t>(i)].push_back(status);
      });
}

}  // namespace

void kq_core_t::load_model_objects(bool write_statuses) {
  if (!object_ids.empty()) return;
  kq::progress_scope progress(api, 0);
  const ustring loading = kq::text(api, "trelvane.load.objects");

  const int32_t n = host::get_all_objects(api, nullptr, 0);
  const size_t count = n > 0 ? static_cast<size_t>(n) : 0;
  object_ids.assign(count, 0);
  object_infos.assign(count, object_info_t{});
  host::get_all_objects(api, object_ids.data(), n);
  host::get_object_info2(api, object_ids.data(), object_infos.data(), n);
  host::update_progress_bar(api, 0, loading.c_str(), 0, nullptr);

  // The whole index first, in one piece. first_of[i] is the object whose GUID the index keeps
  // for object i (objects sharing a GUID are one element).
  std::vector<int32_t> first_of(count, -1);
  std::vector<int32_t> surrogates;
  object_index.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const char16_t* guid = object_infos[i].guid;
    if (guid == nullptr) continue;
    const auto [first, added] = object_index.emplace(guid, static_cast<int32_t>(i));
    first_of[i] = first;
    if (added && write_statuses && has_surrogate(guid)) surrogates.push_back(first);
  }

  // Every live row in one statement; each element gets the list the per-element read gives it.
  // After a failed read (reported once) nothing is written.
  std::vector<std::vector<current_status_t>> statuses_of;
  bool statuses_readable = write_statuses && !object_index.empty();
  Tdm_sm::busy_t busy(*dm_sm);
  if (statuses_readable) {
    statuses_of.resize(count);
    statuses_readable = read_statuses_by_object(*this, surrogates, statuses_of);
  }
  for (size_t i = 0; i < count; ++i) {
    if (statuses_readable && first_of[i] >= 0) {
      std::vector<current_status_t> statuses = statuses_of[static_cast<size_t>(first_of[i])];
      write_status_properties(static_cast<int32_t>(i), statuses);
    }
    host::update_progress_bar(api, static_cast<int32_t>(progress_percent(i, count)), nullptr, 0,
                              nullptr);
  }
}

void kq_core_t::write_status_properties(int32_t object_index,
                                        std::vector<current_status_t>& statuses) {
  write_status_properties(object_index, statuses, kq::text(api, "trelvane.statuses"));
}

void kq_core_t::write_status_properties(int32_t object_index,
                                        std::vector<current_status_t>& statuses,
                                        const ustring& set_name) {
  property_ref_t ref{object_ids[static_cast<size_t>(object_index)], set_name.c_str(), nullptr};
  host::delete_object_property_or_set(api, &ref);
  for (const current_status_t& entry : statuses) {
    const template_t* owner = nullptr;
    const status_t* status = status_of(templates, entry, &owner);
    if (status == nullptr) continue;
    ref.property_name = owner->name.c_str();
    property_value_t value{};
    value.value_type = 0;
    value.text = status->name.c_str();
    host::add_or_change_object_property(api, &ref, &value);
  }
  statuses.clear();
}

void kq_core_t::color_object(int32_t object_index, std::vector<current_status_t>& statuses) {
  for (const current_status_t& entry : statuses) {
    const template_t* owner = nullptr;
    const status_t* status = status_of(templates, entry, &owner);
    if (status == nullptr) continue;
    host::set_object_color(api, object_ids[static_cast<size_t>(object_index)],
                           static_cast<uint32_t>(status->color) | kOpaque, false);
  }
  statuses.clear();
}

void kq_core_t::write_row_properties() {
  db::TFDQuery& query = *dm_sm->fdq_sm;
  if (query.Active() && !query.IsEmpty()) {
    const ustring guid = query.FieldByName(u"guid").AsString();
    const int32_t object = object_index.find(guid);
    if (object >= 0) rewrite_element_properties(*this, query, guid, object);
  }
  host::invalidate(api);
}

db::TFDQuery* kq_core_t::get_status_query() {
  return dm_sm->fdq_sm;
}

void kq_core_t::write_stored_properties(const ustring& guid) {
  const int32_t object = object_index.find(guid);
  if (object < 0) return;
  std::vector<current_status_t> statuses;
  if (dm_sm->read_element_statuses(guid, statuses, templates))
    write_status_properties(object, statuses);
  host::invalidate(api);
}

void kq_core_t::apply_all_rows(bool colors) {
  db::TFDQuery& query = *dm_sm->fdq_sm;
  Tdm_sm::busy_t busy(*dm_sm);
  if (!colors) {
    write_rows_properties(query);
    host::invalidate(api);
    return;
  }
  for (query.First(); query.Active() && !query.Eof(); query.Next()) {
    const ustring guid = query.FieldByName(u"guid").AsString();
    const int32_t object = object_index.find(guid);
    if (object < 0) continue;
    std::vector<current_status_t> statuses;
    dm_sm->add_current_status(query, statuses, templates);
    color_object(object, statuses);
  }
  host::invalidate(api);
}

void kq_core_t::apply_held_rows(int32_t group_id) {
  db::TFDQuery& query = *dm_sm->fdq_sm;
  Tdm_sm::busy_t busy(*dm_sm);
  const int guid_col = query.FieldByName(u"guid").Index();
  const int id_col = query.FieldByName(u"id").Index();
  const int tpl_col = query.FieldByName(u"tpl").Index();
  // dates_at[c]: the status number whose date column c is, 0 for another column.
  std::vector<int> dates_at(static_cast<size_t>(std::max(query.FieldCount(), 0)), 0);
  for (int k = 1; k <= 20; ++k) {
    const int c = query.FieldByName(Tdm_sm::date_column(k)).Index();
    if (c >= 0) dates_at[static_cast<size_t>(c)] = k;
  }
  if (guid_col < 0 || id_col < 0 || tpl_col < 0) {
    apply_all_rows(false);
    return;
  }
  const ustring today = Tdm_sm::today_text();
  struct entry_t {
    int32_t object;
    int64_t id;
    current_status_t status;
  };
  // The status of a held row of the group: its id and {tpl, status}; 0 for none.
  platform::ustring_view texts[20];
  ustring converted[20];
  const auto row_status = [&](int row, platform::ustring_view* guid, bool* text_guid,
                              ustring* guid_text, entry_t& entry) {
    int32_t tpl = 0;
    for (platform::ustring_view& t : texts) t = {};
    query.for_each_held_cell(row, [&](int c, const db::row_store::cell_view& v) {
      if (c == guid_col) {
        *text_guid = v.kind == db::TValueKind::vkText;
        if (*text_guid)
          *guid = v.text;
        else if (guid_text != nullptr)
          *guid_text = v.to_value().AsString();
      } else if (c == id_col) {
        entry.id = v.to_value().AsLargeInt();
      } else if (c == tpl_col) {
        tpl = static_cast<int32_t>(v.to_value().AsInteger());
      } else if (const int k = dates_at[static_cast<size_t>(c)]; k > 0) {
        if (v.kind == db::TValueKind::vkText) {
          texts[k - 1] = v.text;
        } else {
          converted[k - 1] = v.to_value().AsString();
          texts[k - 1] = converted[k - 1];
        }
      }
    });
    entry.status = {tpl, Tdm_sm::latest_status([&](int k) { return texts[k - 1]; },
                                               Tdm_sm::status_count_of(tpl, templates), today)};
  };
  // The shown rows' objects in the rows' order, found by each row's GUID as write_rows_properties
  // finds them, and the statuses of the shown rows whose GUID is a text.
  std::vector<int32_t> object_at(static_cast<size_t>(query.RecordCount()), -1);
  std::vector<entry_t> entries;
  entries.reserve(object_at.size());
  ustring guid;
  for (int row = 0; row < query.HeldRowCount(); ++row) {
    const int recno = query.HeldRowRecNo(row);
    if (recno == 0) continue;
    platform::ustring_view text;
    bool text_guid = false;
    entry_t entry{-1, 0, {}};
    guid.clear();
    row_status(row, &text, &text_guid, &guid, entry);
    const int32_t object = object_index.find(text_guid ? text : platform::ustring_view(guid));
    if (object < 0) continue;
    object_at[static_cast<size_t>(recno - 1)] = object;
    entry.object = object;
    if (text_guid && entry.status.status_number != 0) entries.push_back(entry);
  }
  if (std::all_of(object_at.begin(), object_at.end(), [](int32_t i) { return i < 0; })) {
    host::invalidate(api);
    return;
  }
  // The touched object of a GUID, -1 for none: for the rows the filter hides and the rows of the
  // other groups.
  std::vector<bool> touched(object_infos.size(), false);
  for (const int32_t i : object_at)
    if (i >= 0) touched[static_cast<size_t>(i)] = true;
  const auto object_of_guid = [&](platform::ustring_view g) -> int32_t {
    const int32_t i = object_index.find(g);
    return i >= 0 && touched[static_cast<size_t>(i)] ? i : -1;
  };
  for (int row = 0; query.RecordCount() < query.HeldRowCount() && row < query.HeldRowCount();
       ++row) {
    if (query.HeldRowRecNo(row) != 0) continue;
    const db::row_store::cell_view g = query.HeldCell(row, guid_col);
    if (g.kind != db::TValueKind::vkText) continue;
    const int32_t object = object_of_guid(g.text);
    if (object < 0) continue;
    platform::ustring_view text;
    bool text_guid = false;
    entry_t entry{object, 0, {}};
    row_status(row, &text, &text_guid, nullptr, entry);
    if (entry.status.status_number != 0) entries.push_back(entry);
  }
  // After a failed read (reported once) nothing is written.
  const bool read = dm_sm->read_other_groups_statuses(
      group_id, templates, [&](const ustring& g, int64_t id, current_status_t status) {
        if (const int32_t object = object_of_guid(g); object >= 0)
          entries.push_back({object, id, status});
      });
  if (read) {
    // The entries of each object together, in the order of their ids: placed by counting the
    // entries of each object, and each object's few then sorted.
    std::vector<uint32_t> first(object_infos.size() + 1, 0);
    for (const entry_t& e : entries) ++first[static_cast<size_t>(e.object) + 1];
    for (size_t i = 1; i < first.size(); ++i) first[i] += first[i - 1];
    std::vector<entry_t> grouped(entries.size());
    {
      std::vector<uint32_t> next(first.begin(), first.end() - 1);
      for (const entry_t& e : entries) grouped[next[static_cast<size_t>(e.object)]++] = e;
    }
    // An element's list is spent by the first of its rows, as in write_rows_properties.
    std::vector<bool> spent(object_infos.size(), false);
    std::vector<current_status_t> statuses;
    const ustring set_name = kq::text(api, "trelvane.statuses");
    for (const int32_t i : object_at) {
      if (i < 0) continue;
      const size_t o = static_cast<size_t>(i);
      if (!spent[o]) {
        spent[o] = true;
        const auto begin = grouped.begin() + first[o];
        const auto end = grouped.begin() + first[o + 1];
        if (end - begin > 1)
          std::sort(begin, end, [](const entry_t& a, const entry_t& b) { return a.id < b.id; });
        for (auto e = begin; e != end; ++e) statuses.push_back(e->status);
      }
      write_status_properties(i, statuses, set_name);
    }
  }
  host::invalidate(api);
}

void kq_core_t::write_rows_properties(db::TFDQuery& query) {
  // The objects of the shown rows' elements, in the rows' order.
  std::vector<int32_t> touched;
  for (query.First(); query.Active() && !query.Eof(); query.Next()) {
    const int32_t object = object_index.find(query.FieldByName(u"guid").AsString());
    if (object >= 0) touched.push_back(object);
  }
  if (touched.empty()) return;
  // Every live row in one statement, as the load reads them; the shown rows are all posted, so
  // the stored rows are what each element's set is rebuilt from. After a failed read (reported
  // once) no property is written.
  std::vector<int32_t> surrogates;
  for (const int32_t i : touched)
    if (has_surrogate(object_infos[static_cast<size_t>(i)].guid)) surrogates.push_back(i);
  std::sort(surrogates.begin(), surrogates.end());
  surrogates.erase(std::unique(surrogates.begin(), surrogates.end()), surrogates.end());
  std::vector<std::vector<current_status_t>> statuses_of(object_infos.size());
  if (!read_statuses_by_object(*this, surrogates, statuses_of)) return;
  for (const int32_t i : touched) write_status_properties(i, statuses_of[static_cast<size_t>(i)]);
}

void kq_core_t::reset_colors() {
  host::set_object_default_color(api, host::get_all_objects_id(api), false);
  host::invalidate(api);
}

void kq_core_t::build_group_zero() {
  group_t zero{0, 0, kq::text(api, "gm_grp_0.caption"), {}};
  const ustring loading = kq::text(api, "trelvane.load.objects");
  const ustring params = kq::text(api, "trelvane.load.params");
  if (object_ids.empty()) return;
  host::update_progress_bar(api, 0, loading.c_str(), 0, params.c_str());
  uint32_t percent = 0;
  const size_t count = object_ids.size();
  for (size_t i = 0; i < count; ++i) {
    if (const char16_t* guid = object_infos[i].guid) {
      element_t element{guid, {}, {}};
      read_type_and_name(object_ids[i], element, percent);
      zero.elements.emplace(element.guid, std::move(element));
    }
    percent = progress_percent(i, count);
    host::update_progress_bar(api, static_cast<int32_t>(percent), nullptr, 0, nullptr);
  }
  groups[0] = std::move(zero);
}

void kq_core_t::read_type_and_name(uint64_t object_id, element_t& element, uint32_t percent) {
  host::update_progress_bar(api, static_cast<int32_t>(percent), nullptr, 0, nullptr);
  std::vector<object_property_t> records;
  read_object_properties(object_id, records);
  const size_t m = records.size();
  bool type_found = false;
  bool name_found = false;
  for (size_t j = 0; j < m; ++j) {
    const object_property_t& record = records[j];
    if (record.kind == 1) continue;
    const ustring_view name = record.name != nullptr ? ustring_view(record.name) : ustring_view();
    if (record.name != nullptr && name == u"IfcEntity") {
      element.type = property_value_text(record.value_type, record.text, record.number);
      type_found = true;
    } else if (record.name != nullptr && name == u"Name") {
      element.name = property_value_text(record.value_type, record.text, record.number);
      name_found = true;
    }
    // The walk ends once both properties were found.
    if (type_found && name_found) break;
    host::update_progress_bar(api, static_cast<int32_t>(percent), nullptr,
                              static_cast<int32_t>(progress_percent(j, m)), nullptr);
  }
}

void kq_core_t::read_object_properties(uint64_t object_id,
                                       std::vector<object_property_t>& properties) {
  properties.clear();
  if (!model_loaded) return;
  const int32_t m = host::get_object_properties(api, object_id, 0, nullptr, 0);
  if (m <= 0) return;
  properties.assign(static_cast<size_t>(m), object_property_t{});
  host::get_object_properties(api, object_id, 0, properties.data(), m);
}
