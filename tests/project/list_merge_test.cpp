// The rules of merging three versions of the lists (what this viewer read, what the archive
// holds now, what this viewer holds), one case per row.
#include "kq_core/list_merge.h"

#include <gtest/gtest.h>

#include "support/fake_host.h"

namespace {

using kqtest::narrow;

// "id name: guid ..." with guids as single letters.
group_t group(int32_t id, const char16_t* name, std::u16string members) {
  // Each character of `members` becomes a one-letter GUID with empty type and name, so "ab" makes
  // a group holding "a" and "b".
  group_t g;
  g.id = id;
  g.name = name;
  for (char16_t c : members)
    g.elements.emplace(std::u16string(1, c), element_t{std::u16string(1, c), u"", u""});
  return g;
}

// Writes the groups joined by ", ", each as "id name:" with its GUIDs run together, so group(1,
// u"X", u"ab") reads "1 X:ab" and an empty list reads "".
std::string text(const std::vector<group_t>& list) {
  std::string out;
  for (const group_t& g : list) {
    out += (out.empty() ? "" : ", ") + std::to_string(g.id) + " " + narrow(g.name) + ":";
    for (const auto& [guid, element] : g.elements) out += narrow(guid);
  }
  return out;
}

// Every row merges the same base {x} with its own theirs and mine. A group deleted on one side is
// gone even when the other side changed it.
TEST(ListMergeTest, GroupsMeetByIdAndMembersOneByOne) {
  const group_t x = group(1, u"X", u"ab");
  struct row {
    const char* what;
    std::vector<group_t> theirs, mine;
    std::string merged;
  };
  // When both sides add a group under id 2, mine moves to 3 and the merged list has mine before
  // theirs: "1 X:ab, 3 M:d, 2 N:c".
  const row rows[] = {
      {"nobody changed anything", {x}, {x}, "1 X:ab"},
      {"they added a member", {group(1, u"X", u"abc")}, {x}, "1 X:abc"},
      {"I removed one, they added one", {group(1, u"X", u"abc")}, {group(1, u"X", u"b")}, "1 X:bc"},
      {"both added and removed", {group(1, u"X", u"bc")}, {group(1, u"X", u"ad")}, "1 X:cd"},
      {"they renamed", {group(1, u"Y", u"ab")}, {x}, "1 Y:ab"},
      {"both renamed: mine", {group(1, u"Y", u"ab")}, {group(1, u"Z", u"ab")}, "1 Z:ab"},
      {"they deleted it, I changed it", {}, {group(1, u"X", u"abc")}, ""},
      {"I deleted it, they changed it", {group(1, u"X", u"abc")}, {}, ""},
      {"they added a group", {x, group(2, u"N", u"c")}, {x}, "1 X:ab, 2 N:c"},
      {"both added one under id 2",
       {x, group(2, u"N", u"c")},
       {x, group(2, u"M", u"d")},
       "1 X:ab, 3 M:d, 2 N:c"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Fresh for every row, so no row sees the highest id or the id moves of an earlier one.
    int32_t highest = 0;
    std::vector<kq::id_change_t> renamed;
    EXPECT_EQ(text(kq::merge_groups({x}, r.theirs, r.mine, highest, renamed)), r.merged);
  }
}

// A template is merged as a whole: when both sides changed it, mine is kept with all its statuses,
// and theirs is dropped.
TEST(ListMergeTest, ATemplateIsOneEntry) {
  const auto tpl = [](int32_t id, const char16_t* name, std::vector<const char16_t*> statuses) {
    template_t t;
    t.id = id;
    t.name = name;
    for (const char16_t* s : statuses) t.statuses.push_back(status_t{0, s});
    return t;
  };
  const auto names = [](const std::vector<template_t>& list) {
    std::string out;
    for (const template_t& t : list) {
      out += (out.empty() ? "" : ", ") + std::to_string(t.id) + " " + narrow(t.name) + ":";
      for (const status_t& s : t.statuses) out += " " + narrow(s.name);
    }
    return out;
  };
  const template_t p = tpl(1, u"P", {u"a", u"b"});
  // Shared by both merges below, so `renamed` gathers the id moves of both calls.
  int32_t highest = 0;
  std::vector<kq::id_change_t> renamed;
  // They added a status, I renamed another template: each side's change stays.
  EXPECT_EQ(names(kq::merge_templates({p, tpl(2, u"Q", {u"x"})},
                                      {tpl(1, u"P", {u"a", u"b", u"c"}), tpl(2, u"Q", {u"x"})},
                                      {p, tpl(2, u"R", {u"x"})}, highest, renamed)),
            "1 P: a b c, 2 R: x");
  // Both changed one: mine whole. Both added one under id 3: mine moves above every id.
  EXPECT_EQ(
      names(kq::merge_templates({p}, {tpl(1, u"P", {u"a"}), tpl(3, u"T", {u"t"})},
                                {tpl(1, u"P", {u"b"}), tpl(3, u"M", {u"m"})}, highest, renamed)),
      "1 P: b, 4 M: m, 3 T: t");
  // The first merge moved no id; the second moved mine's template from id 3 to 4, above the
  // highest id either side used.
  EXPECT_EQ(renamed, (std::vector<kq::id_change_t>{{3, 4}}));
}

}  // namespace
