// A small XML document over pugixml: what the data modules need to read and write their files.
//
// A document is inactive until it is loaded or created; clear() makes it inactive again and
// discards what it held. Loading takes a whole regular file or a memory buffer and checks more
// than pugixml does on its own: exactly one document element, no repeated attribute on an
// element, bytes valid in the encoding the text declares, and only declared encodings that can
// be decoded (UTF-8, UTF-16, UTF-32, ISO-8859-1). Saving writes UTF-8 without a byte-order mark,
// the declaration version "1.0" / encoding "UTF-8", one element per line indented by four blanks
// per level, LF line ends. A file is written whole or not at all.
//
// Names and values cross the interface as UTF-16; a lone surrogate is written as U+FFFD.
// An element handle is valid while its document holds the same content; reads of an empty
// handle return defaults, writes to it do nothing. Not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "rtl/ustring.h"

namespace xml {

using platform::ustring;
using platform::ustring_view;

enum class status {
  ok,
  file_not_found,  // no regular file at the path (symbolic links followed)
  io_error,        // opening, reading, writing, flushing, closing or renaming failed
  out_of_memory,
  parse_error,   // the text is not well-formed XML
  bad_encoding,  // an encoding that cannot be decoded, or bytes not valid in the encoding
  no_document,   // save of an inactive document
};

// The outcome of a load or a save: what failed and where.
struct result {
  status code = status::ok;
  std::string description;  // English, for diagnostics; empty on success
  // Where reading failed: a byte offset into the text (into its UTF-8 form when the text came
  // in another encoding; at the element's name for a repeated attribute or a second document
  // element). -1 when the failure has no place in the text.
  int64_t offset = -1;

  explicit operator bool() const { return code == status::ok; }
};

class element {
 public:
  element() = default;

  explicit operator bool() const { return static_cast<bool>(node_); }

  ustring name() const;
  bool has_attribute(ustring_view name) const;
  // The attribute's value; the empty text when it is missing.
  ustring attribute(ustring_view name) const;
  // The attribute's value as a strict decimal int32: an optional '-' and at least one digit,
  // nothing else, within range. nullopt when missing or not such a number.
  std::optional<int32_t> attribute_int32(ustring_view name) const;

  // The child elements in document order. Text, CDATA, comments and processing instructions
  // between them are not elements and are left out.
  std::vector<element> child_elements() const;

  // Adds a child element after the existing children and returns it.
  element append_child(ustring_view name);
  // Sets the attribute's value; a new attribute goes after the existing ones.
  void set_attribute(ustring_view name, ustring_view value);

 private:
  friend class document;
  explicit element(pugi::xml_node node) : node_(node) {}
  pugi::xml_node node_;
};

class document {
 public:
  document() = default;
  document(const document&) = delete;
  document& operator=(const document&) = delete;

  bool active() const { return active_; }
  void clear();

  // Loads a whole regular file. On failure the document is inactive.
  result load_file(ustring_view path);
  // Loads a copy of size bytes at data; the encoding is taken from the text (byte-order mark,
  // declaration), UTF-8 when it says nothing. On failure the document is inactive.
  result load_buffer(const void* data, size_t size);

  // The document element; an empty handle when the document is inactive.
  element root() const;

  // Discards what the document held and starts it anew, active, with the declaration and the
  // document element of the given name, which is returned.
  element create(ustring_view root_name);

  // Writes the document as the whole new content of the file at path, or nothing: on failure
  // an existing file is left as it was and no temporary file stays behind.
  result save_file(ustring_view path) const;
  // The bytes save_file would write.
  result save_buffer(std::string& out) const;

 private:
  result check_loaded(const void* data, size_t size, const pugi::xml_parse_result& parsed);

  pugi::xml_document doc_;
  bool active_ = false;
};

}  // namespace xml
