// The GUID order an edit walks its list in: the texts' order, equal texts in list order.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "kq_core/map_cursor.h"

namespace {

std::vector<size_t> expected_order(const std::vector<element_t>& elements) {
  std::vector<size_t> order(elements.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return elements[a].guid < elements[b].guid; });
  return order;
}

std::vector<element_t> list_of(const std::vector<std::u16string>& guids) {
  std::vector<element_t> elements;
  for (const std::u16string& g : guids) elements.push_back(element_t{g, {}, {}});
  return elements;
}

TEST(GuidOrderTest, FollowsTheTextsWhereTheirFirstUnitsTellNothingOrMislead) {
  const std::u16string zero(1, u'\0');
  const std::u16string lone_surrogate(1, static_cast<char16_t>(0xD800));
  const std::vector<std::vector<std::u16string>> cases = {
      // Texts alike in their first eight units and more, equal texts among them.
      {u"1uaAAAAAxyz", u"1uaAAAAAxya", u"1uaAAAAA", u"1uaAAAAAxyz", u"1uaAAAAAx"},
      // A text that is the start of another, with zero units where the shorter one ends.
      {u"ab" + zero, u"ab", u"ab" + zero + zero, u"ab" + zero + u"c", u"a"},
      {u"abcdefgh" + zero, u"abcdefgh", u"abcdefg", u"abcdefgh" + zero + u"x"},
      // Units above 0x7FFF sort after every lower one.
      {u"\uFFFFa", u"\u8000", u"z", u"\u7FFF", u"a" + lone_surrogate, u"a\u00E9"},
      {u"", u"x", u"", zero},
  };
  for (const auto& guids : cases) {
    const std::vector<element_t> elements = list_of(guids);
    EXPECT_EQ(kq::guid_order(elements), expected_order(elements));
  }
}

TEST(GuidOrderTest, FollowsTheTextsOfRandomLists) {
  std::mt19937 random(7);
  const std::u16string alphabet = u"0aZz\u00E9\u8000\uFFFF";
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::u16string> guids;
    const size_t count = random() % 40;
    const std::u16string common(random() % 10, u'1');
    for (size_t k = 0; k < count; ++k) {
      std::u16string g = common;
      const size_t length = random() % 12;
      for (size_t i = 0; i < length; ++i) g.push_back(alphabet[random() % alphabet.size()]);
      if (random() % 8 == 0) g.push_back(u'\0');
      guids.push_back(g);
      if (random() % 6 == 0) guids.push_back(g);
    }
    const std::vector<element_t> elements = list_of(guids);
    EXPECT_EQ(kq::guid_order(elements), expected_order(elements));
    // A walk copies each GUID whole, zero units and all, beside its list position.
    const kq::guid_walk walk(elements);
    ASSERT_EQ(walk.size(), elements.size());
    for (size_t r = 0; r < walk.size(); ++r) {
      EXPECT_EQ(walk.at(r), expected_order(elements)[r]);
      EXPECT_EQ(std::u16string(walk.guid(r)), elements[walk.at(r)].guid);
    }
    // With the types and names beside the GUIDs, each text stays with its element.
    std::vector<element_t> full = elements;
    for (size_t k = 0; k < full.size(); ++k) {
      full[k].type = std::u16string(k % 3, u'0' + k % 10);
      full[k].name = full[k].guid + u"#" + std::u16string(k % 2, u'\0');
    }
    const kq::guid_walk texts(full, kq::guid_walk::all_texts);
    for (size_t r = 0; r < texts.size(); ++r) {
      const element_t& e = full[texts.at(r)];
      EXPECT_EQ(std::u16string(texts.guid(r)), e.guid);
      EXPECT_EQ(std::u16string(texts.type(r)), e.type);
      EXPECT_EQ(std::u16string(texts.name(r)), e.name);
    }
  }
}

}  // namespace
