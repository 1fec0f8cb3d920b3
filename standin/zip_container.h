// The viewer's ZIP container of a model's project, over libzip.
//
// Every operation opens the container, works and closes it again; a container is rewritten
// whole (libzip writes a temporary file and renames it), so a failed write leaves the previous
// file. Entry names are UTF-8; an entry that exists already is replaced. Extracting refuses an
// entry name with a folder separator or "..", so nothing lands outside the given folder.
//
// Reading checks each entry whole against its CRC: a damaged entry is an error, never data.
// Extracting streams the entry to a temporary file beside the target.
//
// For tests, the next call of a named operation can be made to fail (fail_next).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

struct zip_entry_t {
  std::string name;
  uint64_t size = 0;  // uncompressed bytes
};

class zip_container {
 public:
  // Byte length of an entry; 0 when the container or the entry does not exist.
  int64_t file_length(const std::string& zip, const std::string& entry);
  // Reads up to `length` bytes of an entry into the buffer; the number of bytes read, 0 on any
  // failure.
  int64_t read(const std::string& zip, const std::string& entry, void* buffer, int64_t length);
  // Writes the bytes as the entry, making the container when it does not exist. True when the
  // container was written.
  bool write(const std::string& zip, const std::string& entry, const void* data, int64_t length);
  // Extracts an entry to the file folder + entry name, written whole or not at all.
  bool extract(const std::string& zip, const std::string& entry, const std::string& folder);
  // Adds a file to an existing container under its bare file name.
  bool add_file(const std::string& zip, const std::string& file_path);

  // The entries of a container in the order it holds them. False when it cannot be read. No
  // host function lists a container; the viewer shows it to the user (and no failure is
  // scripted for it).
  bool list(const std::string& zip, std::vector<zip_entry_t>& entries) const;

  // The names of the host functions over these operations.
  static bool is_operation(std::string_view function);
  // The next call of that host function (e.g. "zq_zip_write_buffer") fails.
  void fail_next(std::string_view function) { failures_.emplace(function); }

 private:
  bool take_failure(std::string_view function);
  std::set<std::string, std::less<>> failures_;
};

}  // namespace standin
