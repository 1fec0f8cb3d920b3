/*
 * Implements the index as linear probing over a power-of-two vector of slots. Each used slot holds
 * the object number, the low 32 bits of the GUID's hash, and the offset and length of its text in
 * texts_, one block that only grows. emplace grows the table before it probes, so at least half
 * the slots stay empty and every probe ends at a match or an empty slot. grow rehashes from the
 * stored hash bits and never reads the texts.
 */
#include "kq_core/guid_index.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace kq {

guid_index::guid_index(std::initializer_list<std::pair<platform::ustring, int32_t>> entries) {
  reserve(entries.size());
  // emplace keeps the first number, so a GUID listed twice maps to its first entry.
  for (const auto& [guid, object] : entries) emplace(guid, object);
}

uint64_t guid_index::hash(platform::ustring_view guid) {
  return std::hash<platform::ustring_view>{}(guid);
}

size_t guid_index::place_of(platform::ustring_view guid, uint64_t h) const {
  const size_t mask = slots_.size() - 1;
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    const slot_t& slot = slots_[i];
    if (slot.object < 0) return i;
    // The stored hash bits and the length are compared first, so most mismatches never reach the
    // text comparison.
    if (slot.hash == static_cast<uint32_t>(h) && slot.length == guid.size() &&
        std::equal(guid.begin(), guid.end(), texts_.begin() + slot.at))
      return i;
  }
}

int32_t guid_index::find(platform::ustring_view guid) const {
  // This test is needed, not only quick: after clear slots_ is empty, and place_of's mask of
  // size() - 1 would wrap around.
  if (size_ == 0) return -1;
  return slots_[place_of(guid, hash(guid))].object;
}

std::pair<int32_t, bool> guid_index::emplace(platform::ustring_view guid, int32_t object) {
  if (object < 0) throw std::invalid_argument("guid_index: an object number is never negative");
  // The growth happens even when the GUID turns out to be present. With 16 slots, the ninth insert
  // needs 18 > 16 slots and grows the table to 32.
  if (slots_.empty() || (size_ + 1) * 2 > slots_.size()) grow((size_ + 1) * 2);
  const uint64_t h = hash(guid);
  slot_t& slot = slots_[place_of(guid, h)];
  if (slot.object >= 0) return {slot.object, false};
  // at and length are stored as uint32_t, which caps the total text.
  if (texts_.size() + guid.size() > UINT32_MAX)
    throw std::length_error("guid_index: the GUIDs' texts outgrow the index");
  slot = {object, static_cast<uint32_t>(h), static_cast<uint32_t>(texts_.size()),
          static_cast<uint32_t>(guid.size())};
  texts_.insert(texts_.end(), guid.begin(), guid.end());
  ++size_;
  return {object, true};
}

void guid_index::reserve(size_t n) {
  if (n * 2 > slots_.size()) grow(n * 2);
}

void guid_index::grow(size_t slots) {
  size_t size = 16;
  while (size < slots) size *= 2;
  std::vector<slot_t> old(size);
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  for (const slot_t& slot : old) {
    if (slot.object < 0) continue;
    // Every GUID is unlike the others: its place is the first empty slot from its hash on.
    size_t i = slot.hash & mask;
    while (slots_[i].object >= 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

void guid_index::clear() {
  slots_.clear();
  texts_.clear();
  size_ = 0;
}

void guid_index::swap(guid_index& other) noexcept {
  slots_.swap(other.slots_);
  texts_.swap(other.texts_);
  std::swap(size_, other.size_);
}

bool operator==(const guid_index& index, const std::map<platform::ustring, int32_t>& map) {
  if (index.size() != map.size()) return false;
  // Equal sizes together with every map GUID found under its own number are enough, because the
  // index holds each GUID only once.
  for (const auto& [guid, object] : map)
    if (index.find(guid) != object) return false;
  return true;
}

}  // namespace kq
