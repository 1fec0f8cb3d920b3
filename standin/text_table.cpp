/*
 * Fills the table from language-file bytes. load_file reads the whole file into one string and
 * hands it to load_content. load_content splits that string into lines and skips comments and
 * lines without a key. For each kept line it trims the key, turns each "\n" pair into a line break
 * and converts the text from UTF-8 to UTF-16. A later entry replaces an earlier one with the same
 * key, both inside one file and across loads.
 */
#include "text_table.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "rtl/ustring.h"

namespace standin {
namespace {

std::string_view trim_blanks(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  // A key of blanks only becomes empty here, and load_content then skips its line.
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::string unescape_line_breaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a backslash followed by 'n' is an escape; any other backslash, also one at the very
    // end, is copied unchanged.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out.push_back('\n');
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace

bool text_table::load_file(const std::string& path) {
  std::error_code error;
  // The error_code overload makes a missing or inaccessible path answer false instead of throwing,
  // before any entry is touched.
  if (!std::filesystem::is_regular_file(path, error)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return false;
  load_content(content.str());
  return true;
}

void text_table::load_content(std::string_view content) {
  if (content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);
  while (!content.empty()) {
    const size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    // With no '\n' left, the last line runs to the end and the whole rest is consumed, so the loop
    // ends.
    content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = trim_blanks(line.substr(0, equals));
    if (key.empty()) continue;
    texts_.insert_or_assign(std::string(key),
                            platform::from_utf8(unescape_line_breaks(line.substr(equals + 1))));
  }
}

const std::u16string* text_table::find(std::string_view key) const {
  // The transparent std::less<> lets the map look up a string_view without building a std::string.
  auto it = texts_.find(key);
  return it == texts_.end() ? nullptr : &it->second;
}

}  // namespace standin
