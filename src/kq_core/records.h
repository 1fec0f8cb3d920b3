// The core's records: plain values copied whole (undo records and data modules copy them).
// Maps keyed by a GUID text order their keys by UTF-16 code unit, which std::u16string's
// comparison gives: a prefix sorts first, upper-case letters before lower-case ones.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "rtl/ustring.h"

using platform::ustring;
using platform::ustring_view;

// One model element, identified by its GUID; type and name may be empty.
struct element_t {
  ustring guid;  // the object's GUID text exactly as the host gives it
  ustring type;  // the object's property "IfcEntity"
  ustring name;  // the object's property "Name"
};

// A group of elements. Group 0 (id 0) holds every model element that belongs to no user group.
struct group_t {
  int32_t id = 0;         // column grp of the group's status rows
  int32_t button_id = 0;  // the group's context-menu entry while the menu is built; 0 otherwise
  ustring name;
  std::map<ustring, element_t> elements;  // keyed by GUID
};

// One status of a template; its status number is its 1-based position in the template.
struct status_t {
  int32_t color = 0;  // 0x00BBGGRR
  ustring name;
};

struct template_t {
  int32_t id = 0;  // column tpl of the rows that use the template
  ustring name;
  std::vector<status_t> statuses;  // display order
};

// The current status of one element in one template. Laid out as one 64-bit value with the
// template id in the low and the status number in the high 32 bits.
struct current_status_t {
  int32_t template_id = 0;
  int32_t status_number = 0;  // 1-based, never 0
};
static_assert(sizeof(current_status_t) == 8);

inline uint64_t pack(current_status_t s) {
  return static_cast<uint32_t>(s.template_id) |
         (static_cast<uint64_t>(static_cast<uint32_t>(s.status_number)) << 32);
}
inline current_status_t unpack(uint64_t v) {
  return {static_cast<int32_t>(static_cast<uint32_t>(v)), static_cast<int32_t>(v >> 32)};
}
