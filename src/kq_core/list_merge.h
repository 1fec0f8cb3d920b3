// Merging the group and template lists of two viewers that worked on one project at the same
// time. A save whose archive changed since this viewer read it combines three versions of a list:
// `base` (what this viewer read at its load), `theirs` (what the archive holds now) and `mine`
// (what this viewer holds now). Entries are matched by id:
//   - an entry one side added stays; when both added an entry under the same id, theirs keeps
//     the id and mine gets a new one above `highest_id` (the id pair is reported in `renamed`);
//   - an entry either side deleted goes;
//   - an entry only one side changed takes that side's version, one both changed takes mine.
// A group's members are merged one by one: an element either side added stays, one either side
// removed goes; the group's name follows the entry rule. A template is one entry.
// Mine's order comes first, then the entries only theirs has, in their order.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "kq_core/records.h"

namespace kq {

using id_change_t = std::pair<int32_t, int32_t>;  // old id, new id

// The lists hold user groups only (no group 0). `highest_id` is raised by every id handed out.
std::vector<group_t> merge_groups(const std::vector<group_t>& base,
                                  const std::vector<group_t>& theirs,
                                  const std::vector<group_t>& mine, int32_t& highest_id,
                                  std::vector<id_change_t>& renamed);

std::vector<template_t> merge_templates(const std::vector<template_t>& base,
                                        const std::vector<template_t>& theirs,
                                        const std::vector<template_t>& mine, int32_t& highest_id,
                                        std::vector<id_change_t>& renamed);

}  // namespace kq
