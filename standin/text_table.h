// The host's text table, filled from language files.
//
// A language file is UTF-8 text with one entry per line: `key=text`. The key is the part before
// the first '=' (surrounding blanks removed), the text everything after it, so a text may hold
// '='. The two characters "\n" in a text stand for a line break. Blank lines, lines starting
// with '#' and lines without '=' are ignored; a UTF-8 byte-order mark and CR line ends are
// accepted.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace standin {

class text_table {
 public:
  // Reads a language file into the table; a key already present takes the file's text. False
  // when the file cannot be read, and the table is then unchanged.
  bool load_file(const std::string& path);
  // Reads the entries of a language file's content.
  void load_content(std::string_view content);

  // The text of a key; null when the table has none.
  const std::u16string* find(std::string_view key) const;
  size_t size() const { return texts_.size(); }

 private:
  std::map<std::string, std::u16string, std::less<>> texts_;
};

}  // namespace standin
