#include "kq_core/archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "host/host_functions.h"
#include "rtl/files.h"

namespace kq {

using platform::ustring;

bool archive_entry_exists(platform::ustring_view archive, platform::ustring_view entry) {
  if (archive.empty() || entry.empty()) return false;
  const ustring a(archive), e(entry);
  return host::zq_zip_get_file_length(a.c_str(), e.c_str()) > 0;
}

bool extract_entry(platform::ustring_view archive, platform::ustring_view entry,
                   platform::ustring_view target) {
  if (archive.empty() || entry.empty() || target.empty()) return false;
  const ustring target_path(target);
  const size_t slash = target_path.rfind(platform::kPathDelim);
  const ustring folder = slash == ustring::npos ? ustring() : target_path.substr(0, slash + 1);

  std::string pattern = platform::to_utf8(folder) + ".kq-extract-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return false;
  const ustring temp_folder = platform::from_utf8(pattern) + platform::kPathDelim;
  const ustring extracted = temp_folder + ustring(entry);

  const ustring a(archive), e(entry);
  const bool ok = host::zq_zip_get(a.c_str(), e.c_str(), temp_folder.c_str()) &&
                  platform::file_exists(extracted) &&
                  platform::move_file_no_replace(extracted, target_path);
  platform::delete_file(extracted);
  rmdir(pattern.c_str());
  return ok;
}

namespace {

// A database file starts with this text; its user version is the big-endian 32-bit value at
// offset 60.
constexpr char kDatabaseMagic[] = "SQLite format 3";
constexpr size_t kHeaderLength = 100;

bool header_generation(const char* header, size_t length, uint32_t& generation) {
  if (length < kHeaderLength || std::memcmp(header, kDatabaseMagic, sizeof kDatabaseMagic) != 0)
    return false;
  const auto* b = reinterpret_cast<const unsigned char*>(header) + 60;
  generation = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
  return true;
}

}  // namespace

void (*after_archive_replaced)() = nullptr;

uint32_t new_generation() {
  static std::mt19937 random{std::random_device{}()};
  return std::uniform_int_distribution<uint32_t>(1, 0x7FFFFFFF)(random);
}

bool file_generation(platform::ustring_view path, uint32_t& generation) {
  const int fd = ::open(platform::to_utf8(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char header[kHeaderLength];
  const ssize_t n = ::pread(fd, header, sizeof header, 0);
  ::close(fd);
  return n == static_cast<ssize_t>(sizeof header) &&
         header_generation(header, sizeof header, generation);
}

bool entry_generation(platform::ustring_view archive, platform::ustring_view entry,
                      uint32_t& generation) {
  if (!archive_entry_exists(archive, entry)) return false;
  const ustring a(archive), e(entry);
  char header[kHeaderLength];
  const int64_t n = host::zq_zip_read_buffer(a.c_str(), e.c_str(), header, sizeof header);
  return n == static_cast<int64_t>(sizeof header) &&
         header_generation(header, sizeof header, generation);
}

}  // namespace kq
