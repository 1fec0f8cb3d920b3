// A search in a std::map that first looks at the few keys just after where the previous search
// ended: keys searched in the map's order, one after another or a few apart, are then found (or
// found missing) without descending the tree. Any other key costs a few comparisons more than
// find. The node just after where the previous search ended (the one found, or where the key
// missed would be) must stay in the map until the next search; erasing the one found, or
// inserting the one missed, is fine.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <type_traits>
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
    if (it == map_.end() || !(it->first == key)) {
      // Not found there: the walk tells where the key would be only when it stopped at a
      // greater key (or the end) and started after a smaller one.
      const bool placed = (it == map_.end() || key < it->first) &&
                          (next_ == map_.begin() || std::prev(next_)->first < key);
      if (!placed) it = lower_bound(key);
      if (it == map_.end() || !(it->first == key)) {
        next_ = it;
        return map_.end();
      }
    }
    next_ = std::next(it);
    return it;
  }

 private:
  template <class Key>
  auto lower_bound(const Key& key) {
    if constexpr (std::is_same_v<Key, typename Map::key_type>)
      return map_.lower_bound(key);
    else
      return map_.lower_bound(typename Map::key_type(key));
  }

  static constexpr int kSteps = 4;
  Map& map_;
  decltype(std::declval<Map&>().end()) next_;
};

namespace detail {

// The positions 0 to n - 1 in the order of the GUIDs guid_at gives them (equal GUIDs in
// position order). The sort compares the first eight code units of each GUID held beside its
// position, and reads the GUIDs themselves only where those are equal: a large list's texts lie
// scattered over the heap.
template <class GuidAt>
std::vector<size_t> guid_order_of(size_t n, GuidAt guid_at) {
  struct key_t {
    uint64_t high;  // code units 0 to 3, the first one in the top bits; 0 past the end
    uint64_t low;   // code units 4 to 7
    size_t at;
  };
  const auto units = [](ustring_view g, size_t from) {
    uint64_t v = 0;
    for (size_t i = from; i < from + 4; ++i) v = (v << 16) | (i < g.size() ? g[i] : 0u);
    return v;
  };
  std::vector<key_t> keys(n);
  for (size_t k = 0; k < n; ++k) {
    const ustring_view g = guid_at(k);
    keys[k] = key_t{units(g, 0), units(g, 4), k};
  }
  // A shorter text sorts first, as its padding of zeros does against any other code unit; keys
  // that are equal leave the order to the texts.
  const auto by_guid = [&](const key_t& a, const key_t& b) {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    return guid_at(a.at) < guid_at(b.at);
  };
  if (!std::is_sorted(keys.begin(), keys.end(), by_guid))
    std::stable_sort(keys.begin(), keys.end(), by_guid);
  std::vector<size_t> order(n);
  for (size_t k = 0; k < n; ++k) order[k] = keys[k].at;
  return order;
}

}  // namespace detail

// The positions of the list's elements in GUID order (equal GUIDs in list order): the memory
// work of an edit goes in that order, which leaves the same memory as list order does, while
// each search of a map starts where the previous one ended.
inline std::vector<size_t> guid_order(const std::vector<element_t>& elements) {
  return detail::guid_order_of(elements.size(),
                               [&](size_t k) { return ustring_view(elements[k].guid); });
}

// The list's elements in GUID order (equal GUIDs in list order), with their GUIDs (and, when
// asked for, their types and names) copied in that order into one block. A walk then reads its
// texts front to back, where reading them from the list in GUID order would visit the list and
// the heap at random; the copy visits them at random once, each read on its own, which the
// processor overlaps.
class guid_walk {
 public:
  enum texts_t { guids_only, all_texts };
  explicit guid_walk(const std::vector<element_t>& elements, texts_t texts = guids_only)
      : at_(guid_order(elements)), fields_(texts == all_texts ? 3 : 1) {
    gather([&](size_t k, size_t field) {
      const element_t& e = elements[k];
      return ustring_view(field == 0 ? e.guid : field == 1 ? e.type : e.name);
    });
  }
  // A walk of GUIDs alone, given as views that stay valid while it is made.
  explicit guid_walk(const std::vector<ustring_view>& guids)
      : at_(detail::guid_order_of(guids.size(), [&](size_t k) { return guids[k]; })), fields_(1) {
    gather([&](size_t k, size_t) { return guids[k]; });
  }
  size_t size() const { return at_.size(); }
  // The list position of the r-th element in GUID order, and its texts.
  size_t at(size_t r) const { return at_[r]; }
  ustring_view guid(size_t r) const { return text(r * fields_); }
  ustring_view type(size_t r) const { return text(r * fields_ + 1); }  // all_texts only
  ustring_view name(size_t r) const { return text(r * fields_ + 2); }  // all_texts only

 private:
  template <class TextOf>
  void gather(TextOf text_of) {
    starts_.assign(at_.size() * fields_ + 1, 0);
    size_t total = 0;
    for (size_t k = 0; k < at_.size(); ++k)
      for (size_t f = 0; f < fields_; ++f) total += text_of(k, f).size();
    texts_.resize(total);
    size_t from = 0;
    size_t field = 0;
    for (const size_t k : at_) {
      for (size_t f = 0; f < fields_; ++f) {
        const ustring_view t = text_of(k, f);
        std::copy(t.begin(), t.end(), texts_.begin() + static_cast<ptrdiff_t>(from));
        from += t.size();
        starts_[++field] = from;
      }
    }
  }
  ustring_view text(size_t field) const {
    return ustring_view(texts_.data() + starts_[field], starts_[field + 1] - starts_[field]);
  }
  std::vector<size_t> at_;
  size_t fields_;
  std::vector<size_t> starts_;
  std::vector<char16_t> texts_;
};

}  // namespace kq
