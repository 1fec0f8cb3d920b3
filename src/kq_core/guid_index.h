// The model's objects by GUID: each GUID with the number of the first object that has it. An
// open-addressing hash table over one block of the GUIDs' texts: a look-up hashes the GUID and
// compares a text or two that lie together, where a search of a tree of GUIDs compares texts
// scattered over the heap at every level. Entries are only added, or all cleared at once (the
// objects change with the model only).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

#include "rtl/ustring.h"

namespace kq {

class guid_index {
 public:
  guid_index() = default;
  guid_index(std::initializer_list<std::pair<platform::ustring, int32_t>> entries);
  guid_index(const guid_index&) = default;
  guid_index& operator=(const guid_index&) = default;
  // An index moved from is left empty, as a cleared one.
  guid_index(guid_index&& other) noexcept { swap(other); }
  guid_index& operator=(guid_index&& other) noexcept {
    guid_index taken(std::move(other));
    swap(taken);
    return *this;
  }

  // The number kept for the GUID; -1 when it has none.
  int32_t find(platform::ustring_view guid) const;
  bool contains(platform::ustring_view guid) const { return find(guid) >= 0; }
  // Keeps `object` for the GUID unless the GUID has a number already. Gives the number kept and
  // whether it is this one.
  std::pair<int32_t, bool> emplace(platform::ustring_view guid, int32_t object);
  // Room for n GUIDs without growing the table.
  void reserve(size_t n);
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear();
  void swap(guid_index& other) noexcept;

  // Equal when the index holds exactly the map's GUIDs with the map's numbers.
  friend bool operator==(const guid_index& index, const std::map<platform::ustring, int32_t>& map);

 private:
  struct slot_t {
    int32_t object = -1;  // -1: an empty slot
    uint32_t hash = 0;    // the low bits of the GUID's hash
    uint32_t at = 0;      // where the GUID's text starts in texts_
    uint32_t length = 0;
  };
  static uint64_t hash(platform::ustring_view guid);
  // Where the GUID's slot is, or the empty slot where it would go.
  size_t place_of(platform::ustring_view guid, uint64_t h) const;
  void grow(size_t slots);

  std::vector<slot_t> slots_;  // a power of two in size, at most half of them used
  std::vector<char16_t> texts_;
  size_t size_ = 0;
};

}  // namespace kq
