// A search in a std::map that first looks at the few keys just after the key the previous search
// found: keys searched in the map's order, one after another or a few apart, are then found
// without descending the tree. Any other key costs a few comparisons more than find. The node
// after the one found must stay in the map until the next search (erasing the found one is fine).
#pragma once

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "kq_core/records.h"

namespace kq {

template <class Map>
class map_cursor {
 public:
  explicit map_cursor(Map& map) : map_(map), next_(map.end()) {}

  template <class Key>
  auto find(const Key& key) {
    // A few keys ahead first: when every other key or so is searched, the next one is near,
    // while a tree descent in a large map misses the cache at every level.
    auto it = next_;
    for (int step = 0; step < kSteps && it != map_.end() && it->first < key; ++step) ++it;
    if (it == map_.end() || !(it->first == key)) it = map_.find(key);
    next_ = it == map_.end() ? it : std::next(it);
    return it;
  }

 private:
  static constexpr int kSteps = 4;
  Map& map_;
  decltype(std::declval<Map&>().end()) next_;
};

// The positions of the list's elements in GUID order (equal GUIDs in list order): the memory
// work of an edit goes in that order, which leaves the same memory as list order does, while
// each search of a map starts where the previous one ended.
inline std::vector<size_t> guid_order(const std::vector<element_t>& elements) {
  std::vector<size_t> order(elements.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  const auto by_guid = [&](size_t a, size_t b) { return elements[a].guid < elements[b].guid; };
  if (!std::is_sorted(order.begin(), order.end(), by_guid))
    std::stable_sort(order.begin(), order.end(), by_guid);
  return order;
}

}  // namespace kq
