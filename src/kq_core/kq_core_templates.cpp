// kq_core_t: the status templates and their statuses.
#include <algorithm>

#include "host/host_functions.h"
#include "kq_core/helpers.h"
#include "kq_core/kq_core.h"
#include "kq_core/progress.h"

namespace {

// Statuses match on colour and name only.
bool status_equal(const status_t& a, const status_t& b) {
  return a.color == b.color && a.name == b.name;
}

bool template_equal(const template_t& a, const template_t& b) {
  // The four-iterator std::equal also requires both status lists to have the same length.
  return a.id == b.id && a.name == b.name &&
         std::equal(a.statuses.begin(), a.statuses.end(), b.statuses.begin(), b.statuses.end(),
                    status_equal);
}

template <class It>
It find_template(It first, It last, const template_t& t) {
  return std::find_if(first, last, [&](const template_t& x) { return template_equal(x, t); });
}

// Gives 0 for an empty list, and ids below zero never lower the result below 0.
int32_t highest_id(const std::vector<template_t>& templates) {
  int32_t highest = 0;
  for (const template_t& t : templates) highest = std::max(highest, t.id);
  return highest;
}

}  // namespace

template_t* kq_core_t::template_at(int32_t index) {
  // Any index outside 0 to template_count() - 1 gives nullptr; every index-based method below
  // relies on this check.
  return index >= 0 && index < template_count() ? &templates[static_cast<size_t>(index)] : nullptr;
}

bool kq_core_t::import_templates(const ustring& path) {
  kq::progress_scope progress(api);
  // The reader appends to the list; it reads into an empty one, and the old list comes back
  // unless the whole file was read.
  std::vector<template_t> previous;
  // templates is empty while load_file runs, and the previous list is swapped back on failure, so
  // a failed import leaves the list unchanged.
  previous.swap(templates);
  if (!dm_tm->load_file(path)) {
    templates.swap(previous);
    return false;
  }
  // highest_template_id only grows, so ids that were handed out earlier are not reused after an
  // import.
  highest_template_id = std::max(highest_template_id, highest_id(templates));
  templates_loaded = 1;
  templates_changed = 1;
  return true;
}

bool kq_core_t::export_templates(const ustring& path) {
  kq::progress_scope progress(api);
  // An empty path saves to templates_entry.
  return dm_tm->save_file(path.empty() ? templates_entry : path);
}

int32_t kq_core_t::add_template(const ustring& name) {
  const int32_t last = templates.empty() ? 0 : templates.back().id;
  // The search starts from the larger of the last template's id and highest_template_id; the
  // predicate reports whether a candidate id is already used. Example: ids 3 and 7 with
  // highest_template_id 9 start from 9.
  const int32_t id = next_id(std::max(last, highest_template_id), [this](int32_t candidate) {
    return std::any_of(templates.begin(), templates.end(),
                       [&](const template_t& t) { return t.id == candidate; });
  });
  highest_template_id = id;
  templates.push_back({id, name, {}});
  templates_changed = 1;
  // Returns the new count, which is the one-based position of the added template.
  return template_count();
}

void kq_core_t::rename_template(int32_t index, const ustring& name) {
  template_t* t = template_at(index);
  if (t == nullptr) return;
  t->name = name;
  templates_changed = 1;
}

bool kq_core_t::restore_template(int32_t index, const template_t& snapshot) {
  // index may equal template_count(), which appends the snapshot at the end.
  if (index < 0 || index > template_count()) return false;
  // A snapshot identical in id, name and statuses, or one whose id is already in use, is rejected,
  // so ids stay unique in the list.
  if (find_template(templates.begin(), templates.end(), snapshot) != templates.end()) return false;
  if (std::any_of(templates.begin(), templates.end(),
                  [&](const template_t& t) { return t.id == snapshot.id; }))
    return false;
  // With the database open, rows are reattached before the list changes; if that fails the list
  // stays as it was.
  if (db_open && !dm_sm->reattach_template_rows(snapshot.id)) return false;
  templates.insert(templates.begin() + index, snapshot);
  highest_template_id = std::max(highest_template_id, snapshot.id);
  return true;
}

bool kq_core_t::db_restore_template(int32_t template_id) {
  return dm_sm->reattach_template_rows(template_id);
}

bool kq_core_t::delete_template(int32_t index) {
  const template_t* t = template_at(index);
  if (t == nullptr) return false;
  // Rows are detached first; if that fails the template stays in the list.
  if (db_open && !dm_sm->detach_template_rows(t->id)) return false;
  templates.erase(templates.begin() + index);
  templates_changed = 1;
  return true;
}

bool kq_core_t::db_delete_template(int32_t template_id) {
  return dm_sm->detach_template_rows(template_id);
}

bool kq_core_t::delete_status(int32_t index, int32_t status_index) {
  template_t* t = template_at(index);
  if (t == nullptr || status_index < 0 || status_index >= static_cast<int32_t>(t->statuses.size()))
    return false;
  t->statuses.erase(t->statuses.begin() + status_index);
  templates_changed = 1;
  return true;
}

// Returns the new status count, or -1 for an invalid template index.
int32_t kq_core_t::add_status(int32_t index, const status_t& status) {
  template_t* t = template_at(index);
  if (t == nullptr) return -1;
  t->statuses.push_back(status);
  templates_changed = 1;
  return static_cast<int32_t>(t->statuses.size());
}

void kq_core_t::rename_status(int32_t index, int32_t status_index, const ustring& name) {
  template_t* t = template_at(index);
  if (t == nullptr || status_index < 0 || status_index >= static_cast<int32_t>(t->statuses.size()))
    return;
  t->statuses[static_cast<size_t>(status_index)].name = name;
  templates_changed = 1;
}

void kq_core_t::set_status_color(int32_t index, int32_t status_index, int32_t color) {
  template_t* t = template_at(index);
  if (t == nullptr || status_index < 0 || status_index >= static_cast<int32_t>(t->statuses.size()))
    return;
  t->statuses[static_cast<size_t>(status_index)].color = color;
  templates_changed = 1;
}

bool kq_core_t::insert_status(int32_t index, int32_t status_index, const status_t& status) {
  template_t* t = template_at(index);
  // status_index may equal the current size, which appends the status.
  if (t == nullptr || status_index < 0 || status_index > static_cast<int32_t>(t->statuses.size()))
    return false;
  t->statuses.insert(t->statuses.begin() + status_index, status);
  templates_changed = 1;
  return true;
}

bool kq_core_t::move_status_up(int32_t index, int32_t status_index) {
  template_t* t = template_at(index);
  // Index 0 has nothing above it, so it is rejected.
  if (t == nullptr || status_index < 1 || status_index >= static_cast<int32_t>(t->statuses.size()))
    return false;
  std::swap(t->statuses[static_cast<size_t>(status_index)],
            t->statuses[static_cast<size_t>(status_index - 1)]);
  templates_changed = 1;
  return true;
}

bool kq_core_t::move_status_down(int32_t index, int32_t status_index) {
  template_t* t = template_at(index);
  const int32_t count = t == nullptr ? 0 : static_cast<int32_t>(t->statuses.size());
  // The last status cannot move down; with no statuses, count - 1 is -1 and every index is
  // rejected.
  if (t == nullptr || status_index < 0 || status_index >= count - 1) return false;
  std::swap(t->statuses[static_cast<size_t>(status_index)],
            t->statuses[static_cast<size_t>(status_index + 1)]);
  templates_changed = 1;
  return true;
}

void kq_core_t::fill_color_gradient(int32_t index) {
  template_t* t = template_at(index);
  // At least two statuses are needed, because the first and last colours are the ends of the
  // gradient.
  if (t == nullptr || t->statuses.size() < 2) return;
  const size_t n = t->statuses.size();
  const int32_t a = t->statuses.front().color;
  const int32_t b = t->statuses.back().color;
  // Single precision, multiplied in this order, as the colours have always been computed.
  const float f = 1.0f / static_cast<float>(n - 1);
  for (size_t i = 0; i < n; ++i) {
    int32_t color = 0;
    // Each of the three low bytes is interpolated separately. Any bits above bit 23 are dropped,
    // including in the first and last colours. Example: with 3 statuses, f is 0.5; a channel going
    // from 0 to 200 gets 0, 100 and 200. Going from 200 to 0, d is -200, giving 200, 100 and 0.
    for (int shift : {0, 8, 16}) {
      const int32_t ac = (a >> shift) & 0xFF;
      const int32_t d = ((b >> shift) & 0xFF) - ac;
      // The float-to-int cast truncates toward zero.
      const auto v = static_cast<int32_t>((static_cast<float>(d) * f) * static_cast<float>(i));
      color |= ((ac + v) & 0xFF) << shift;
    }
    t->statuses[i].color = color;
  }
  templates_changed = 1;
}
