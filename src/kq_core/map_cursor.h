// A search in a std::map that first looks just after the key the previous search found: keys
// searched in the map's order, one after another, are then found without descending the tree.
// Any other key costs one comparison more than find. The node after the one found must stay in
// the map until the next search (erasing the found one is fine).
#pragma once

#include <iterator>
#include <utility>

namespace kq {

template <class Map>
class map_cursor {
 public:
  explicit map_cursor(Map& map) : map_(map), next_(map.end()) {}

  template <class Key>
  auto find(const Key& key) {
    auto it = next_ != map_.end() && next_->first == key ? next_ : map_.find(key);
    next_ = it == map_.end() ? it : std::next(it);
    return it;
  }

 private:
  Map& map_;
  decltype(std::declval<Map&>().end()) next_;
};

}  // namespace kq
