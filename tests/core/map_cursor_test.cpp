// The cursor an edit searches its maps with: whatever order the keys come in, it answers as
// find does, also after the edits make room for the keys missed and take out the keys found.
#include "kq_core/map_cursor.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <string_view>

namespace {

TEST(MapCursorTest, AnswersAsFindWhileTheFoundLeaveAndTheMissedArrive) {
  std::mt19937 random(5);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    std::map<std::u16string, int> map;
    for (int i = 0; i < static_cast<int>(random() % 40); ++i)
      map.emplace(std::u16string(1, static_cast<char16_t>(u'a' + random() % 60)), i);
    std::map<std::u16string, int> expected = map;
    kq::map_cursor cursor(map);
    // Mostly ascending keys a few apart, now and then one from anywhere, each searched as a
    // text or as a view of one.
    int at = 0;
    for (int step = 0; step < 40; ++step) {
      at =
          random() % 5 == 0 ? static_cast<int>(random() % 62) : at + static_cast<int>(random() % 4);
      const std::u16string key(1, static_cast<char16_t>(u'a' + at % 62));
      const auto found =
          random() % 2 == 0 ? cursor.find(key) : cursor.find(std::u16string_view(key));
      const auto wanted = expected.find(key);
      ASSERT_EQ(found == map.end(), wanted == expected.end()) << static_cast<int>(key[0]);
      if (found == map.end()) {
        if (random() % 2 == 0) {
          map.emplace(key, -1);
          expected.emplace(key, -1);
        }
      } else {
        EXPECT_EQ(found->first, key);
        EXPECT_EQ(found->second, wanted->second);
        if (random() % 2 == 0) {
          map.erase(found);
          expected.erase(wanted);
        }
      }
    }
    EXPECT_EQ(map, expected);
  }
}

}  // namespace
