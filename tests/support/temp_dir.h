// A fresh folder for one test, removed with everything in it when the test ends, and small
// file helpers that do not go through the code under test.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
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
    std::string pattern = (std::filesystem::temp_directory_path() / "kq-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
  }
  ~TempDir() {
    // Give back the write permission a test may have taken, so everything can be removed.
    std::error_code ignored;
    namespace fs = std::filesystem;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(root_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
      if (it->is_directory(ignored))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(root_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The UTF-8 path of a name inside the folder; the folder itself for an empty name.
  std::string native(const std::string& name = {}) const {
    return name.empty() ? root_ : root_ + "/" + name;
  }
  // The same path as the plug-in holds it.
  platform::ustring path(const std::string& name = {}) const {
    return platform::from_utf8(native(name));
  }

  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(native(name), std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(native(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool exists(const std::string& name) const {
    struct stat st {};
    return ::lstat(native(name).c_str(), &st) == 0;
  }
  // The names in a folder of the temporary folder (its root by default).
  std::set<std::string> entries(const std::string& folder = {}) const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(native(folder)))
      names.insert(entry.path().filename().string());
    return names;
  }

 private:
  std::string root_;
};

}  // namespace kqtest
