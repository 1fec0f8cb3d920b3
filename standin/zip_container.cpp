#include "zip_container.h"

#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace standin {
namespace {

constexpr std::string_view kOperations[] = {"zq_zip_get_file_length", "zq_zip_read_buffer",
                                            "zq_zip_write_buffer", "zq_zip_get", "zq_zip_add"};

struct archive_closer {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using archive_ptr = std::unique_ptr<zip_t, archive_closer>;

struct file_closer {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

archive_ptr open_archive(const std::string& path, int flags) {
  int error = 0;
  return archive_ptr(zip_open(path.c_str(), flags, &error));
}

// Commits an archive's changes; the archive is gone afterwards either way.
bool commit(archive_ptr archive) {
  if (zip_close(archive.get()) != 0) return false;  // the pointer is still ours: discarded
  archive.release();
  return true;
}

bool entry_size(zip_t* archive, const std::string& entry, zip_uint64_t& size) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat(archive, entry.c_str(), 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0)
    return false;
  size = stat.size;
  return true;
}

// CRC-32 as ZIP computes it, continued from `crc` over the bytes.
uint32_t crc32_update(uint32_t crc, const char* data, size_t n) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (size_t i = 0; i < n; ++i)
    crc = table[(crc ^ static_cast<unsigned char>(data[i])) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// Reads an open archive's entry whole, in pieces handed to `sink` (which may refuse them), and
// checks the bytes against the entry's size and CRC: a damaged entry is an error, never data.
bool stream_entry(zip_t* archive, const std::string& entry,
                  const std::function<bool(const char*, size_t)>& sink) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat(archive, entry.c_str(), 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0 ||
      (stat.valid & ZIP_STAT_CRC) == 0)
    return false;
  std::unique_ptr<zip_file_t, file_closer> file(zip_fopen(archive, entry.c_str(), 0));
  if (!file) return false;
  std::vector<char> piece(65536);
  uint64_t done = 0;
  uint32_t crc = 0;
  for (;;) {
    const zip_int64_t n = zip_fread(file.get(), piece.data(), piece.size());
    if (n < 0) return false;
    if (n == 0) break;
    crc = crc32_update(crc, piece.data(), static_cast<size_t>(n));
    done += static_cast<uint64_t>(n);
    if (!sink(piece.data(), static_cast<size_t>(n))) return false;
  }
  return done == stat.size && crc == stat.crc;
}

// Reads up to `length` bytes of an open archive's entry, after checking the whole entry.
int64_t read_entry(zip_t* archive, const std::string& entry, char* buffer, uint64_t length) {
  uint64_t done = 0;
  const bool ok = stream_entry(archive, entry, [&](const char* data, size_t n) {
    const uint64_t take = std::min<uint64_t>(n, length - done);
    std::memcpy(buffer + done, data, static_cast<size_t>(take));
    done += take;
    return true;
  });
  return ok ? static_cast<int64_t>(done) : -1;
}

// Adds a copy of the bytes as an entry, replacing one of the same name.
bool add_bytes(zip_t* archive, const std::string& entry, const void* data, uint64_t length) {
  // libzip frees the copy with the source; an empty entry needs no bytes (and libzip would not
  // free a buffer of length 0).
  void* copy = nullptr;
  if (length != 0) {
    copy = std::malloc(length);
    if (copy == nullptr) return false;
    std::memcpy(copy, data, length);
  }
  zip_source_t* source = zip_source_buffer(archive, copy, length, copy != nullptr ? 1 : 0);
  if (source == nullptr) {
    std::free(copy);
    return false;
  }
  if (zip_file_add(archive, entry.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
    zip_source_free(source);
    return false;
  }
  return true;
}

bool read_file(const std::string& path, std::vector<char>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + n);
  const bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

}  // namespace

bool zip_container::is_operation(std::string_view function) {
  for (std::string_view name : kOperations)
    if (name == function) return true;
  return false;
}

bool zip_container::take_failure(std::string_view function) {
  auto it = failures_.find(function);
  if (it == failures_.end()) return false;
  failures_.erase(it);
  return true;
}

int64_t zip_container::file_length(const std::string& zip, const std::string& entry) {
  if (take_failure("zq_zip_get_file_length")) return 0;
  archive_ptr archive = open_archive(zip, ZIP_RDONLY);
  zip_uint64_t size = 0;
  if (!archive || !entry_size(archive.get(), entry, size)) return 0;
  return static_cast<int64_t>(size);
}

int64_t zip_container::read(const std::string& zip, const std::string& entry, void* buffer,
                            int64_t length) {
  if (take_failure("zq_zip_read_buffer")) return 0;
  if (buffer == nullptr || length <= 0) return 0;
  archive_ptr archive = open_archive(zip, ZIP_RDONLY);
  if (!archive) return 0;
  const int64_t n =
      read_entry(archive.get(), entry, static_cast<char*>(buffer), static_cast<uint64_t>(length));
  return n < 0 ? 0 : n;
}

bool zip_container::write(const std::string& zip, const std::string& entry, const void* data,
                          int64_t length) {
  if (take_failure("zq_zip_write_buffer")) return false;
  if (entry.empty() || length < 0 || (data == nullptr && length != 0)) return false;
  archive_ptr archive = open_archive(zip, ZIP_CREATE);
  if (!archive || !add_bytes(archive.get(), entry, data, static_cast<uint64_t>(length)))
    return false;
  return commit(std::move(archive));
}

bool zip_container::extract(const std::string& zip, const std::string& entry,
                            const std::string& folder) {
  if (take_failure("zq_zip_get")) return false;
  // The entry becomes a file in the folder: a name that is a path, or that names the folder
  // itself or its parent, is refused. Dots inside a name ("house..v2.sdb") are ordinary.
  if (entry.empty() || entry == "." || entry == ".." ||
      entry.find_first_of("/\\") != std::string::npos || folder.empty())
    return false;
  archive_ptr archive = open_archive(zip, ZIP_RDONLY);
  if (!archive) return false;
  // Streamed into a temporary file beside the target, which becomes the target only when the
  // whole entry was written and checked.
  const std::string target = folder.ends_with('/') ? folder + entry : folder + "/" + entry;
  std::string temp = target + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    close(fd);
    unlink(temp.c_str());
    return false;
  }
  bool ok = stream_entry(archive.get(), entry, [&](const char* data, size_t n) {
    return std::fwrite(data, 1, n, file) == n;
  });
  ok = std::fflush(file) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  if (ok) ok = std::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
}

bool zip_container::list(const std::string& zip, std::vector<zip_entry_t>& entries) const {
  entries.clear();
  archive_ptr archive = open_archive(zip, ZIP_RDONLY);
  if (!archive) return false;
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &stat) != 0 ||
        (stat.valid & ZIP_STAT_NAME) == 0) {
      entries.clear();
      return false;
    }
    entries.push_back({stat.name, (stat.valid & ZIP_STAT_SIZE) != 0 ? stat.size : 0});
  }
  return true;
}

bool zip_container::add_file(const std::string& zip, const std::string& file_path) {
  if (take_failure("zq_zip_add")) return false;
  const std::string name = std::filesystem::path(file_path).filename().string();
  std::error_code error;
  if (name.empty() || !std::filesystem::is_regular_file(file_path, error)) return false;
  std::vector<char> bytes;
  if (!read_file(file_path, bytes)) return false;
  archive_ptr archive = open_archive(zip, 0);
  if (!archive || !add_bytes(archive.get(), name, bytes.data(), bytes.size())) return false;
  return commit(std::move(archive));
}

}  // namespace standin
