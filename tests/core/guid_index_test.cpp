// The objects' GUID index against a plain map that keeps the first number of each GUID.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "kq_core/guid_index.h"

namespace {

using platform::ustring;

// Each pair is added to the index and to a std::map side by side. emplace answers with the number
// kept for the text and whether the text was new, so the repeated u"1uaAAAAA" (0, then 7) must
// answer 0 and false, just as map.emplace leaves 0 in place.
TEST(GuidIndexTest, KeepsTheFirstNumberOfEachTextAsAMapWould) {
  // A text of one zero unit, which differs both from the empty text and from zero + zero below.
  const ustring zero(1, u'\0');
  // Texts alike but for their length, a zero unit, a surrogate, case or nothing at all.
  const std::vector<std::pair<ustring, int32_t>> adds = {
      {u"1uaAAAAA", 0},  {u"1uaAAAAAx", 1},       {u"1uaaaaaa", 2},
      {u"", 3},          {zero, 4},              {u"ab" + zero, 5},
      {u"ab", 6},        {u"1uaAAAAA", 7},       {u"\xD800", 8},
      {u"ab" + zero, 9}, {u"ab" + zero + u"c", 10}};
  kq::guid_index index;
  std::map<ustring, int32_t> map;
  for (const auto& [guid, object] : adds) {
    const auto [kept, added] = index.emplace(guid, object);
    const auto [it, map_added] = map.emplace(guid, object);
    EXPECT_EQ(kept, it->second);
    EXPECT_EQ(added, map_added);
  }
  EXPECT_TRUE(index == map);
  EXPECT_EQ(index.size(), map.size());
  // Each absent text is close to a stored one: a prefix one unit short, a case change, two zero
  // units and a single unit. find answers -1 for each of them.
  for (const ustring& absent : {ustring(u"1uaAAAA"), ustring(u"AB"), zero + zero, ustring(u"b")})
    EXPECT_EQ(index.find(absent), -1);
  EXPECT_TRUE(index.contains(u"ab" + zero));
  EXPECT_FALSE(index.contains(u"a"));

  // What the tests of the core set up by hand.
  const kq::guid_index listed = {{u"g-a", 0}, {u"g-c", 2}, {u"g-a", 5}};
  // An index built from a braced list keeps the first number of the repeated u"g-a". So equality
  // holds with 0 but not with 5, and it fails when a key is missing.
  EXPECT_TRUE(listed == (std::map<ustring, int32_t>{{u"g-a", 0}, {u"g-c", 2}}));
  EXPECT_FALSE(listed == (std::map<ustring, int32_t>{{u"g-a", 5}, {u"g-c", 2}}));
  EXPECT_FALSE(listed == (std::map<ustring, int32_t>{{u"g-a", 0}}));
}

TEST(GuidIndexTest, GrowsClearsAndSwapsWithoutLosingAText) {
  std::mt19937 random(7);
  kq::guid_index index;
  std::map<ustring, int32_t> map;
  EXPECT_EQ(index.find(u"x"), -1);  // an index with no table yet
  for (int round = 0; round < 2; ++round) {
    // Short texts from a small alphabet, so that many repeat and many share a hash slot's run.
    for (int32_t i = 0; i < 5000; ++i) {
      // Lengths 1 to 4 over six letters give at most 6 + 36 + 216 + 1296 = 1554 distinct texts, so
      // most of the 5000 adds repeat an earlier text.
      ustring guid(1 + random() % 4, u'a');
      for (char16_t& c : guid) c = static_cast<char16_t>(u'a' + random() % 6);
      const auto [kept, added] = index.emplace(guid, i);
      const auto [it, map_added] = map.emplace(guid, i);
      // ASSERT ends the test at the first mismatch instead of reporting thousands of them.
      ASSERT_EQ(kept, it->second);
      ASSERT_EQ(added, map_added);
    }
    EXPECT_TRUE(index == map);
    kq::guid_index other;
    // Swapping with a fresh index moves every text into other and leaves index empty. The second
    // round then fills that emptied index again.
    other.swap(index);
    EXPECT_TRUE(index.empty());
    EXPECT_TRUE(other == map);
    EXPECT_EQ(other.find(map.begin()->first), map.begin()->second);
    other.clear();
    EXPECT_EQ(other.size(), 0u);
    EXPECT_EQ(other.find(map.begin()->first), -1);
    map.clear();
  }
  index.reserve(100);
  EXPECT_EQ(index.emplace(u"x", 3), std::make_pair(int32_t{3}, true));
  // -1 is what find answers for an absent text, and emplace refuses it as a number.
  EXPECT_THROW(index.emplace(u"y", -1), std::invalid_argument);
}

TEST(GuidIndexTest, AnIndexCopiedMovedOrSwappedAnswersAsTheOneItCameFrom) {
  kq::guid_index full;
  for (int32_t i = 0; i < 300; ++i) full.emplace(u"g-" + platform::from_utf8(std::to_string(i)), i);
  struct Case {
    const char* how;
    std::function<void(kq::guid_index& from, kq::guid_index& to)> make;
    size_t left;  // the GUIDs the index it came from holds afterwards
  };
  const std::vector<Case> cases = {
      {"copied", [](auto& from, auto& to) { to = kq::guid_index(from); }, 300},
      {"copy-assigned", [](auto& from, auto& to) { to = from; }, 300},
      {"moved", [](auto& from, auto& to) { to = kq::guid_index(std::move(from)); }, 0},
      {"move-assigned", [](auto& from, auto& to) { to = std::move(from); }, 0},
      {"swapped", [](auto& from, auto& to) { to.swap(from); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    kq::guid_index from = full;
    kq::guid_index to = {{u"old", 1}};
    c.make(from, to);
    for (kq::guid_index* index : {&from, &to}) {
      // to always ends up with the 300 texts. from keeps 300 after a copy, none after a move, and
      // the one u"old" entry after a swap.
      const size_t size = index == &to ? 300 : c.left;
      EXPECT_EQ(index->size(), size);
      EXPECT_EQ(index->empty(), size == 0);
      EXPECT_EQ(index->find(u"g-7"), size == 300 ? 7 : -1);
      EXPECT_EQ(index->find(u"old"), size == 1 ? 1 : -1);
      EXPECT_EQ(index->find(u"absent"), -1);
      // Every index, including the moved-from ones, must still accept a new text and find it.
      EXPECT_EQ(index->emplace(u"new", 400), std::make_pair(int32_t{400}, true));
      EXPECT_EQ(index->find(u"new"), 400);
    }
  }
}

}  // namespace
