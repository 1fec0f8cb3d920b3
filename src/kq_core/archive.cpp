/*
 * Works on a project archive through the host's ZIP functions and, for listing entries, by reading
 * the container's central directory directly with pread. extract_entry stages an entry in a fresh
 * mkdtemp folder and moves it into place without overwriting. The generation functions read the
 * 100-byte database header, from a file or an archive entry, and take its big-endian user version.
 * new_generation keeps one random engine for the whole process.
 */
#include "kq_core/archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
  // A zero-length entry counts as absent, as does any entry when the host is unbound, since both
  // report 0.
  return host::zq_zip_get_file_length(a.c_str(), e.c_str()) > 0;
}

namespace {

uint32_t le16(const unsigned char* p) { return uint32_t{p[0]} | (uint32_t{p[1]} << 8); }
uint32_t le32(const unsigned char* p) { return le16(p) | (le16(p + 2) << 16); }
uint64_t le64(const unsigned char* p) { return le32(p) | (uint64_t{le32(p + 4)} << 32); }

// pread may return fewer bytes than asked, so the loop continues. A return of 0 (end of file) or
// an error gives false and leaves bytes partly filled.
bool read_at(int fd, uint64_t offset, size_t length, std::string& bytes) {
  bytes.assign(length, '\0');
  size_t done = 0;
  while (done < length) {
    const ssize_t n = ::pread(fd, bytes.data() + done, length - done,
                              static_cast<off_t>(offset + done));
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// A central directory larger than this is not read.
constexpr uint64_t kMaxDirectory = uint64_t{64} << 20;

bool read_entry_names(int fd, std::vector<ustring>& names) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const auto size = static_cast<uint64_t>(st.st_size);
  // The end record (22 bytes and a comment of up to 65535) closes the file.
  constexpr uint64_t kEndRecord = 22;
  if (size < kEndRecord) return false;
  // Example: a 1,000-byte file gives a tail of 1,000 bytes, while a 100,000-byte file gives its
  // last 65,557.
  const uint64_t tail_length = std::min<uint64_t>(size, kEndRecord + 65535);
  std::string tail;
  if (!read_at(fd, size - tail_length, static_cast<size_t>(tail_length), tail)) return false;
  const auto* t = reinterpret_cast<const unsigned char*>(tail.data());
  size_t end = std::string::npos;
  // Scans backwards from the last offset where a whole 22-byte record fits, so the signature
  // nearest the end wins. For a 100-byte tail, the first offset tried is 78.
  for (size_t at = tail.size() - kEndRecord + 1; at-- > 0;) {
    if (le32(t + at) == 0x06054b50) {
      end = at;
      break;
    }
  }
  if (end == std::string::npos) return false;
  uint64_t count = le16(t + end + 10);
  uint64_t directory_size = le32(t + end + 12);
  uint64_t directory_offset = le32(t + end + 16);
  // A field at its all-ones maximum means the real value is held in the ZIP64 end record.
  if (count == 0xFFFF || directory_size == 0xFFFFFFFF || directory_offset == 0xFFFFFFFF) {
    // A ZIP64 file: the locator before the end record names the ZIP64 end record.
    const uint64_t end_offset = size - tail_length + end;
    std::string locator, record;
    if (end_offset < 20 || !read_at(fd, end_offset - 20, 20, locator)) return false;
    const auto* l = reinterpret_cast<const unsigned char*>(locator.data());
    if (le32(l) != 0x07064b50) return false;
    if (!read_at(fd, le64(l + 8), 56, record)) return false;
    const auto* r = reinterpret_cast<const unsigned char*>(record.data());
    if (le32(r) != 0x06064b50) return false;
    count = le64(r + 32);
    directory_size = le64(r + 40);
    directory_offset = le64(r + 48);
  }
  // Comparing directory_size with size - directory_offset, rather than adding the two, avoids
  // overflow with huge ZIP64 values.
  if (directory_size > kMaxDirectory || directory_offset > size ||
      directory_size > size - directory_offset)
    return false;
  std::string directory;
  if (!read_at(fd, directory_offset, static_cast<size_t>(directory_size), directory)) return false;
  const auto* d = reinterpret_cast<const unsigned char*>(directory.data());
  size_t at = 0;
  for (uint64_t k = 0; k < count; ++k) {
    constexpr size_t kHeader = 46;
    // Each central header is 46 fixed bytes followed by the name, extra field and comment, whose
    // lengths sit at offsets 28, 30 and 32. Both checks subtract from the remaining size, so a
    // truncated directory fails instead of being read past its end.
    if (directory.size() - at < kHeader || le32(d + at) != 0x02014b50) return false;
    const size_t name_length = le16(d + at + 28);
    const size_t rest = name_length + le16(d + at + 30) + le16(d + at + 32);
    if (directory.size() - at - kHeader < rest) return false;
    names.push_back(platform::from_utf8(directory.substr(at + kHeader, name_length)));
    at += kHeader + rest;
  }
  return true;
}

}  // namespace

bool archive_entry_names(platform::ustring_view archive, std::vector<ustring>& names) {
  names.clear();
  const int fd = ::open(platform::to_utf8(archive).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = read_entry_names(fd, names);
  ::close(fd);
  // read_entry_names may have pushed some names before failing, so they are dropped here.
  if (!ok) names.clear();
  return ok;
}

bool extract_entry(platform::ustring_view archive, platform::ustring_view entry,
                   platform::ustring_view target) {
  if (archive.empty() || entry.empty() || target.empty()) return false;
  const ustring target_path(target);
  const size_t slash = target_path.rfind(platform::kPathDelim);
  // folder keeps the trailing delimiter. It is empty when target has no delimiter, which places
  // the temporary folder in the current directory.
  const ustring folder = slash == ustring::npos ? ustring() : target_path.substr(0, slash + 1);

  std::string pattern = platform::to_utf8(folder) + ".kq-extract-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return false;
  const ustring temp_folder = platform::from_utf8(pattern) + platform::kPathDelim;
  const ustring extracted = temp_folder + ustring(entry);

  const ustring a(archive), e(entry);
  const bool ok = host::zq_zip_get(a.c_str(), e.c_str(), temp_folder.c_str()) &&
                  platform::file_exists(extracted) &&
                  platform::move_file_no_replace(extracted, target_path);
  // Runs on every path. After a successful move the file is already gone; otherwise this removes
  // what the host extracted. rmdir then removes the temporary folder once it is empty.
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
  // sizeof kDatabaseMagic includes the terminating NUL, so 16 bytes are compared.
  if (length < kHeaderLength || std::memcmp(header, kDatabaseMagic, sizeof kDatabaseMagic) != 0)
    return false;
  const auto* b = reinterpret_cast<const unsigned char*>(header) + 60;
  // Example: the bytes 00 00 01 02 at offset 60 give a generation of 258.
  generation = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
  return true;
}

}  // namespace

void (*after_archive_replaced)() = nullptr;

uint32_t new_generation() {
  static std::mt19937 random{std::random_device{}()};
  // The engine is seeded once, on first use, and the range never yields 0.
  return std::uniform_int_distribution<uint32_t>(1, 0x7FFFFFFF)(random);
}

bool file_generation(platform::ustring_view path, uint32_t& generation) {
  const int fd = ::open(platform::to_utf8(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char header[kHeaderLength];
  const ssize_t n = ::pread(fd, header, sizeof header, 0);
  ::close(fd);
  // For a file shorter than the header, pread returns fewer than 100 bytes, so the result is
  // false.
  return n == static_cast<ssize_t>(sizeof header) &&
         header_generation(header, sizeof header, generation);
}

bool entry_generation(platform::ustring_view archive, platform::ustring_view entry,
                      uint32_t& generation) {
  // The existence check rules out an absent or empty entry before any bytes are read.
  if (!archive_entry_exists(archive, entry)) return false;
  const ustring a(archive), e(entry);
  char header[kHeaderLength];
  const int64_t n = host::zq_zip_read_buffer(a.c_str(), e.c_str(), header, sizeof header);
  return n == static_cast<int64_t>(sizeof header) &&
         header_generation(header, sizeof header, generation);
}

}  // namespace kq
