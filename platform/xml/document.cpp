/*
 * Loads XML text from a file or buffer with pugixml, then applies checks of its own: where the
 * declaration sits, whether the declared encoding fits the bytes, byte validity for UTF-8 and
 * US-ASCII, a single document element, and no repeated attribute. A failed load clears the tree
 * and leaves the document inactive. element wraps a pugi node and converts names and values
 * between ustring and UTF-8. create starts a new tree with a UTF-8 declaration, and saving writes
 * indented UTF-8 only while the document is active.
 */
#include "xml/document.h"

#include <algorithm>
#include <climits>
#include <new>
#include <string_view>

#include "rtl/files.h"

namespace xml {
namespace {

// parse_declaration keeps the declaration as a node, so check_loaded can read its position and its
// encoding attribute.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_declaration;
constexpr char kIndent[] = "    ";

// An offset of -1 means the failure has no position in the text.
result failure(status code, std::string description, int64_t offset = -1) {
  return result{code, std::move(description), offset};
}

// --- Encodings -----------------------------------------------------------------------------

enum class family { none, ascii, utf8, utf16, utf32, latin1, unknown };

// Only ASCII letters are lower-cased, so "UTF-8" and "utf-8" both give utf8. An empty name (no
// declaration, or no encoding attribute) gives none, and any name not listed gives unknown, which
// fails the load.
family declared_family(std::string name) {
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (name.empty()) return family::none;
  if (name == "utf-8") return family::utf8;
  if (name == "us-ascii" || name == "ascii") return family::ascii;
  if (name == "utf-16" || name == "utf-16le" || name == "utf-16be") return family::utf16;
  if (name == "utf-32" || name == "utf-32le" || name == "utf-32be") return family::utf32;
  if (name == "iso-8859-1" || name == "latin1") return family::latin1;
  return family::unknown;
}

family detected_family(pugi::xml_encoding encoding) {
  switch (encoding) {
    case pugi::encoding_utf8:
      return family::utf8;
    case pugi::encoding_utf16_le:
    case pugi::encoding_utf16_be:
    case pugi::encoding_utf16:
      return family::utf16;
    case pugi::encoding_utf32_le:
    case pugi::encoding_utf32_be:
    case pugi::encoding_utf32:
      return family::utf32;
    case pugi::encoding_latin1:
      return family::latin1;
    default:
      return family::unknown;
  }
}

// The offset of the first byte that does not begin a valid UTF-8 sequence (shortest form, no
// surrogates, at most U+10FFFF); -1 when every byte is valid.
int64_t invalid_utf8_at(const unsigned char* s, size_t n) {
  size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t extra;
    char32_t cp;
    char32_t min;
    if ((c & 0xE0) == 0xC0) {
      extra = 1, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, cp = c & 0x07, min = 0x10000;
    } else {
      // A continuation byte (10xxxxxx) or a byte from 0xF8 up cannot start a sequence.
      return static_cast<int64_t>(i);
    }
    // This catches a sequence cut short by the end of the input: a lead 0xE2 at i = 8 with n = 10
    // has one byte after it, not two, so 8 is returned.
    if (n - i <= extra) return static_cast<int64_t>(i);
    for (size_t k = 1; k <= extra; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return static_cast<int64_t>(i);
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // This rejects overlong forms, such as C0 80, which decodes to 0, below min 0x80. It also
    // rejects code points past U+10FFFF and surrogates, such as ED A0 80, which gives 0xD800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      return static_cast<int64_t>(i);
    }
    i += extra + 1;
  }
  return -1;
}

int64_t non_ascii_at(const unsigned char* s, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (s[i] >= 0x80) return static_cast<int64_t>(i);
  }
  return -1;
}

// --- Tree checks ---------------------------------------------------------------------------

// The next node in document order, without recursion (files may nest deeply).
pugi::xml_node next_in_document(pugi::xml_node node) {
  // The walk goes to the first child first, otherwise climbs until an ancestor has a next sibling.
  // Climbing past the top gives a null node, which ends the walk.
  if (node.first_child()) return node.first_child();
  while (node && !node.next_sibling()) node = node.parent();
  return node ? node.next_sibling() : pugi::xml_node();
}

// The names are views into the node's own strings. Sorting puts equal names side by side, so
// adjacent_find finds any repeat without comparing every pair.
bool has_repeated_attribute(pugi::xml_node node) {
  std::vector<std::string_view> names;
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    names.emplace_back(a.name());
  }
  if (names.size() < 2) return false;
  std::sort(names.begin(), names.end());
  return std::adjacent_find(names.begin(), names.end()) != names.end();
}

// Each chunk pugixml emits while saving is appended to the caller's string.
struct string_writer : pugi::xml_writer {
  std::string* out;
  explicit string_writer(std::string* o) : out(o) {}
  void write(const void* data, size_t size) override {
    out->append(static_cast<const char*>(data), size);
  }
};

}  // namespace

// --- element -------------------------------------------------------------------------------

ustring element::name() const {
  return platform::from_utf8(node_.name());
}

bool element::has_attribute(ustring_view name) const {
  return static_cast<bool>(node_.attribute(platform::to_utf8(name).c_str()));
}

ustring element::attribute(ustring_view name) const {
  return platform::from_utf8(node_.attribute(platform::to_utf8(name).c_str()).value());
}

// The result is nullopt when the attribute is missing, is empty or a lone "-", holds any non-digit
// (a '+' or a space too), or falls outside int32. The limit INT32_MAX + 1 lets "-2147483648"
// through. It also stops long digit strings before int64 could overflow. The check at the end then
// rejects a positive 2147483648.
std::optional<int32_t> element::attribute_int32(ustring_view name) const {
  const pugi::xml_attribute a = node_.attribute(platform::to_utf8(name).c_str());
  if (!a) return std::nullopt;
  const char* s = a.value();
  const bool negative = *s == '-';
  if (negative) ++s;
  if (*s == 0) return std::nullopt;
  int64_t value = 0;
  for (; *s != 0; ++s) {
    if (*s < '0' || *s > '9') return std::nullopt;
    value = value * 10 + (*s - '0');
    if (value > int64_t{INT32_MAX} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

// Only element nodes are returned; text, comments and other node kinds are skipped.
std::vector<element> element::child_elements() const {
  std::vector<element> children;
  for (pugi::xml_node c = node_.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element) children.push_back(element(c));
  }
  return children;
}

element element::append_child(ustring_view name) {
  if (!node_) return {};
  return element(node_.append_child(platform::to_utf8(name).c_str()));
}

// An existing attribute gets its value replaced rather than a second attribute of the same name.
// The value's length is passed explicitly.
void element::set_attribute(ustring_view name, ustring_view value) {
  if (!node_) return;
  const std::string key = platform::to_utf8(name);
  pugi::xml_attribute a = node_.attribute(key.c_str());
  if (!a) a = node_.append_attribute(key.c_str());
  const std::string text = platform::to_utf8(value);
  a.set_value(text.c_str(), text.size());
}

// --- document ------------------------------------------------------------------------------

void document::clear() {
  // Resetting drops every node; active_ false makes both saves refuse.
  doc_.reset();
  active_ = false;
}

result document::load_file(ustring_view path) {
  clear();
  // Existence is checked first so that a missing file reports file_not_found rather than io_error.
  if (!platform::file_exists(path)) {
    return failure(status::file_not_found, "no regular file at " + platform::to_utf8(path));
  }
  std::string bytes;
  ustring error;
  try {
    if (!platform::read_whole_file(path, bytes, &error)) {
      return failure(status::io_error,
                     "cannot read " + platform::to_utf8(path) + ": " + platform::to_utf8(error));
    }
  } catch (const std::bad_alloc&) {
    return failure(status::out_of_memory, "out of memory");
  }
  return load_buffer(bytes.data(), bytes.size());
}

result document::load_buffer(const void* data, size_t size) {
  clear();
  // Null data is parsed as empty text; the "" gives the parser a valid pointer.
  if (data == nullptr) size = 0;
  const pugi::xml_parse_result parsed =
      doc_.load_buffer(data != nullptr ? data : "", size, kParseOptions, pugi::encoding_auto);
  result r;
  if (parsed.status == pugi::status_out_of_memory) {
    r = failure(status::out_of_memory, parsed.description());
  } else if (!parsed) {
    r = failure(status::parse_error, parsed.description(), parsed.offset);
  } else {
    r = check_loaded(data, size, parsed);
  }
  // Any failure, including the extra checks, clears the half-built tree, so root() is null and
  // saves refuse.
  if (!r) {
    clear();
    return r;
  }
  active_ = true;
  return r;
}

result document::check_loaded(const void* data, size_t size, const pugi::xml_parse_result& parsed) {
  // The declaration, when there is one, is the first node of the text.
  std::string declared;
  // Every top-level node is scanned, so a declaration after a comment or an element is rejected,
  // not skipped.
  for (pugi::xml_node n = doc_.first_child(); n; n = n.next_sibling()) {
    if (n.type() != pugi::node_declaration) continue;
    if (n != doc_.first_child()) {
      return failure(status::parse_error, "XML declaration not at the start", n.offset_debug());
    }
    declared = n.attribute("encoding").value();
  }

  const family detected = detected_family(parsed.encoding);
  const family wanted = declared_family(declared);
  if (wanted == family::unknown) {
    return failure(status::bad_encoding, "encoding \"" + declared + "\" cannot be decoded");
  }
  // Without a declared encoding, whatever was detected is accepted. A declared ASCII accepts bytes
  // detected as UTF-8, and every byte is then checked below.
  const bool matches = wanted == family::none || wanted == detected ||
                       (wanted == family::ascii && detected == family::utf8);
  if (!matches) {
    return failure(status::bad_encoding,
                   "encoding \"" + declared + "\" does not match the bytes of the text");
  }
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (wanted == family::ascii) {
    if (int64_t at = non_ascii_at(bytes, size); at >= 0) {
      return failure(status::bad_encoding, "byte not valid in US-ASCII", at);
    }
  } else if (detected == family::utf8) {
    // A UTF-8 byte order mark is skipped for the check and added back to the offset: a bad byte 5
    // bytes past the mark is reported at 8.
    const size_t bom = size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
    const size_t skip = bom * 3;
    if (int64_t at = invalid_utf8_at(bytes + skip, size - skip); at >= 0) {
      return failure(status::bad_encoding, "byte sequence not valid in UTF-8",
                     at + static_cast<int64_t>(skip));
    }
  }

  // Only top-level nodes count here, so a second element at the top fails even when the parser
  // accepted it.
  int elements = 0;
  for (pugi::xml_node n = doc_.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_element && ++elements > 1) {
      return failure(status::parse_error, "more than one document element", n.offset_debug());
    }
  }
  // The whole tree is walked without recursion, checking each element's attribute names.
  for (pugi::xml_node n = doc_.first_child(); n; n = next_in_document(n)) {
    if (n.type() == pugi::node_element && has_repeated_attribute(n)) {
      return failure(status::parse_error, "repeated attribute", n.offset_debug());
    }
  }
  return {};
}

element document::root() const {
  return element(doc_.document_element());
}

element document::create(ustring_view root_name) {
  clear();
  // The declaration says UTF-8 to match the encoding save_buffer writes. The document is active at
  // once, so it can be saved before anything is added under the root.
  pugi::xml_node declaration = doc_.append_child(pugi::node_declaration);
  declaration.append_attribute("version").set_value("1.0");
  declaration.append_attribute("encoding").set_value("UTF-8");
  active_ = true;
  return element(doc_.append_child(platform::to_utf8(root_name).c_str()));
}

result document::save_buffer(std::string& out) const {
  // out is emptied first, so it is empty on every failure path.
  out.clear();
  if (!active_) return failure(status::no_document, "the document is not active");
  try {
    string_writer writer(&out);
    doc_.save(writer, kIndent, pugi::format_indent, pugi::encoding_utf8);
  } catch (const std::bad_alloc&) {
    out.clear();
    return failure(status::out_of_memory, "out of memory");
  }
  return {};
}

result document::save_file(ustring_view path) const {
  std::string bytes;
  // Nothing is written to the file when serialising fails.
  if (result r = save_buffer(bytes); !r) return r;
  ustring error;
  if (!platform::write_whole_file(path, bytes, &error)) {
    return failure(status::io_error,
                   "cannot save " + platform::to_utf8(path) + ": " + platform::to_utf8(error));
  }
  return {};
}

}  // namespace xml
