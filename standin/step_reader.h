// The stand-in viewer's reader of IFC models: STEP physical files (ISO 10303-21, the clear text
// encoding of the exchange structure) as IFC writers produce them.
//
// Every instance of an entity that is IfcProduct or one of its subtypes in IFC2X3 or IFC4 (walls,
// slabs, openings, spaces, storeys, sites, furnishing, proxies ...) becomes one model object with
// its GlobalId (first attribute), its entity name as IFC writes it ("IfcWallStandardCase") and its
// Name (third attribute; empty when it is $, *, absent or no plain string). Instances of other
// entities (owner history, property sets, relations, geometry) are checked for syntax and
// otherwise passed over. A product without a GlobalId string makes the file malformed.
// String values are decoded fully into UTF-16: '' and \\, \S\ with the \P?\ code pages
// (ISO 8859-1 to 8859-9), \X\hh, \X2\...\X0\, \X4\...\X0\; line breaks inside a string are not
// part of it. Two habits of real writers that the format does not allow are read as meant: bytes
// of 128 and above inside a string are UTF-8, and a \\ written right before a hex escape that lost
// its own backslash ('C:\\X2\30B3\X0\') is a backslash followed by that escape. Any other
// backslash that starts no escape is an error.
//
// The whole file is read or nothing: a malformed file yields no objects and an error that names
// the line. Reading is one pass, linear in the size of the file; nesting depth is not bounded by
// the call stack. No state is shared between calls, so separate threads may read separate files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/ustring.h"

namespace standin {

// One IfcProduct instance of the file.
struct step_object {
  uint64_t id = 0;           // running number in file order, from 1
  platform::ustring guid;    // the GlobalId, as decoded from the file (not checked for uniqueness)
  platform::ustring entity;  // the entity name in IFC's mixed case, e.g. u"IfcBuildingStorey"
  platform::ustring name;    // the Name attribute; empty when $, *, absent or no plain string
};

struct step_read_result {
  std::vector<step_object> objects;  // in file order; empty when the read failed
  std::string error;                 // "line 12: unterminated string"; empty on success
  size_t error_line = 0;             // 1-based line of the fault; 0 on success or for I/O errors

  bool ok() const { return error.empty(); }
};

// Reads the model objects from the bytes of a whole STEP file.
step_read_result read_step(std::string_view text);

// Reads the file at `path` whole, then as read_step. A file that cannot be opened or read is an
// error naming the path.
step_read_result read_step_file(platform::ustring_view path);

}  // namespace standin
