/*
 * Carries out the three-way merge the header describes, with one template walk and a combine step
 * for each record type. Base and theirs are indexed by id in maps of pointers into the caller's
 * vectors. Mine's entries are visited first, then theirs' entries that base lacks. Groups merge
 * their name and members separately; templates take one side whole.
 */
#include "kq_core/list_merge.h"

#include <algorithm>
#include <map>

namespace kq {

namespace {

// On a repeated id, emplace keeps the first entry in the list and ignores the later ones.
template <typename T>
std::map<int32_t, const T*> by_id(const std::vector<T>& list) {
  std::map<int32_t, const T*> index;
  for (const T& entry : list) index.emplace(entry.id, &entry);
  return index;
}

template <typename T>
const T* find(const std::map<int32_t, const T*>& index, int32_t id) {
  const auto it = index.find(id);
  return it == index.end() ? nullptr : it->second;
}

// Equal only when the template name and every status's name and colour match, position by
// position, so a reordered status list counts as a change.
bool same_statuses(const template_t& a, const template_t& b) {
  if (a.name != b.name || a.statuses.size() != b.statuses.size()) return false;
  for (size_t i = 0; i < a.statuses.size(); ++i)
    if (a.statuses[i].name != b.statuses[i].name || a.statuses[i].color != b.statuses[i].color)
      return false;
  return true;
}

// The walk shared by both lists: `combine` makes the entry kept from the three versions of one
// id that both sides still hold.
template <typename T, typename Combine>
std::vector<T> merge(const std::vector<T>& base, const std::vector<T>& theirs,
                     const std::vector<T>& mine, int32_t& highest_id,
                     std::vector<id_change_t>& renamed, Combine combine) {
  const auto b = by_id(base);
  const auto t = by_id(theirs);
  // Raising highest_id past every id in all three lists first keeps a renumbered id clear of any
  // id already in use.
  for (const T& entry : base) highest_id = std::max(highest_id, entry.id);
  for (const T& entry : theirs) highest_id = std::max(highest_id, entry.id);
  for (const T& entry : mine) highest_id = std::max(highest_id, entry.id);
  std::vector<T> out;
  for (const T& m : mine) {
    const T* was = find(b, m.id);
    const T* now = find(t, m.id);
    if (was != nullptr) {
      if (now != nullptr) out.push_back(combine(*was, *now, m));  // else: they deleted it
      continue;
    }
    out.push_back(m);
    if (now != nullptr) {  // both added an entry under this id
      out.back().id = ++highest_id;
      renamed.emplace_back(m.id, out.back().id);
    }
  }
  // Theirs' entry for an id both sides added lands here with its id unchanged, after mine's
  // renumbered one.
  for (const T& entry : theirs) {
    if (find(b, entry.id) != nullptr) continue;  // kept above, or deleted by me
    out.push_back(entry);
  }
  return out;
}

}  // namespace

std::vector<group_t> merge_groups(const std::vector<group_t>& base,
                                  const std::vector<group_t>& theirs,
                                  const std::vector<group_t>& mine, int32_t& highest_id,
                                  std::vector<id_change_t>& renamed) {
  return merge(base, theirs, mine, highest_id, renamed,
               [](const group_t& was, const group_t& now, const group_t& m) {
                 group_t out;
                 out.id = m.id;
                 out.button_id = m.button_id;
                 // Mine's name wins only when mine changed it from base; otherwise theirs is
                 // taken, changed or not.
                 out.name = m.name != was.name ? m.name : now.name;
                 // Example: base {A,B}, theirs {B,C}, mine {A,B,D}. This loop takes B (mine holds
                 // it) and C (theirs added it). The next loop skips A, which theirs removed, adds
                 // D and replaces B with mine's element, giving {B,C,D}.
                 for (const auto& [guid, element] : now.elements)
                   if (m.elements.contains(guid) || !was.elements.contains(guid))
                     out.elements.emplace(guid, element);
                 for (const auto& [guid, element] : m.elements)
                   if (!was.elements.contains(guid) || now.elements.contains(guid))
                     out.elements.insert_or_assign(guid, element);
                 return out;
               });
}

std::vector<template_t> merge_templates(const std::vector<template_t>& base,
                                        const std::vector<template_t>& theirs,
                                        const std::vector<template_t>& mine, int32_t& highest_id,
                                        std::vector<id_change_t>& renamed) {
  return merge(base, theirs, mine, highest_id, renamed,
               [](const template_t& was, const template_t& now, const template_t& m) {
                 // When mine is unchanged from base, theirs is taken whole; otherwise mine wins,
                 // whether or not theirs changed too.
                 return same_statuses(m, was) ? now : m;
               });
}

}  // namespace kq
