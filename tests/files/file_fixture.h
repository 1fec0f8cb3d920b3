// Helpers of the group and template file tests: a private temporary folder and whole-file I/O.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "rtl/ustring.h"

namespace kqtest {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kq_files_XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path native(const std::string& name) const { return path_ / name; }
  platform::ustring file(const std::string& name) const {
    return platform::from_utf8((path_ / name).string());
  }
  std::set<std::string> names() const {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(path_))
      out.insert(e.path().filename());
    return out;
  }

 private:
  std::filesystem::path path_;
};

inline std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// What a list file module's save_buffer gives, as bytes; "(save failed)" on failure.
template <class Module>
std::string saved_buffer(Module& dm, const platform::ustring& file_text) {
  uint8_t* buffer = nullptr;
  int64_t length = -1;
  if (!dm.save_buffer(file_text, buffer, length)) return "(save failed)";
  std::string bytes(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length));
  delete[] buffer;
  return bytes;
}

// A list file module's load_buffer on a text.
template <class Module>
bool load_text(Module& dm, const std::string& text) {
  return dm.load_buffer(reinterpret_cast<const uint8_t*>(text.data()),
                        static_cast<int64_t>(text.size()));
}

}  // namespace kqtest
