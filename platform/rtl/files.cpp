#include "rtl/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace platform {
namespace {

bool fail(ustring* error, int code) {
  if (error != nullptr) *error = from_utf8(std::strerror(code));
  return false;
}

// The folder part of a UTF-8 path with its trailing separator; empty for a bare name.
std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

uint64_t next_random() {
  static std::atomic<uint64_t> counter{0};
  uint64_t x = counter.fetch_add(1) ^
               static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
               (static_cast<uint64_t>(getpid()) << 40);
  // splitmix64 finaliser, so consecutive calls give unrelated names
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Creates a new empty file under a fresh hidden name in `folder` and returns its descriptor
// open for writing, or -1 with errno set. The name is short, so it fits wherever the target's
// name fits.
int create_temporary(const std::string& folder, std::string& name) {
  for (int attempt = 0; attempt < 64; ++attempt) {
    char leaf[40];
    std::snprintf(leaf, sizeof leaf, ".kq-%016" PRIx64 ".tmp", next_random());
    name = folder + leaf;
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Writes all of [data, data + size) to fd; 0 or the errno of the failed write.
int write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

// Copies the rest of `in` to `out`; 0 or the errno of the failed read or write.
int copy_data(int in, int out) {
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (const int code = write_all(out, buffer, static_cast<size_t>(n))) return code;
  }
}

// The copy of copy_file_no_replace on UTF-8 paths; 0 or an errno value.
int copy_no_replace(const std::string& source, const std::string& target) {
  struct stat st {};
  // Fail early rather than copy a large file for nothing; link() below is the real guard.
  if (::lstat(target.c_str(), &st) == 0) return EEXIST;
  // Checked before opening: opening a pipe for reading would wait for a writer.
  if (::stat(source.c_str(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  std::string temp;
  const int out = create_temporary(folder_of(target), temp);
  if (out < 0) {
    const int code = errno;
    ::close(in);
    return code;
  }
  int code = copy_data(in, out);
  if (code == 0 && ::fsync(out) != 0) code = errno;
  if (::close(out) != 0 && code == 0) code = errno;
  ::close(in);
  if (code == 0 && ::link(temp.c_str(), target.c_str()) != 0) code = errno;
  ::unlink(temp.c_str());
  return code;
}

}  // namespace

bool file_exists(ustring_view path) {
  struct stat st {};
  return ::stat(to_utf8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool delete_file(ustring_view path, ustring* error) {
  if (::unlink(to_utf8(path).c_str()) != 0) return fail(error, errno);
  return true;
}

bool copy_file_no_replace(ustring_view from, ustring_view to, ustring* error) {
  if (const int code = copy_no_replace(to_utf8(from), to_utf8(to))) return fail(error, code);
  return true;
}

bool replace_file(ustring_view from, ustring_view to, ustring* error) {
  if (std::rename(to_utf8(from).c_str(), to_utf8(to).c_str()) != 0) return fail(error, errno);
  return true;
}

bool move_file_no_replace(ustring_view from, ustring_view to, ustring* error) {
  const std::string source = to_utf8(from);
  const std::string target = to_utf8(to);
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  int code = errno;
  if (code == EINVAL || code == ENOSYS || code == ENOTSUP) {
    // A file system without the no-replace flag: a hard link fails when the target exists.
    if (::link(source.c_str(), target.c_str()) == 0) {
      if (::unlink(source.c_str()) == 0) return true;
      code = errno;
      ::unlink(target.c_str());
      return fail(error, code);
    }
    if (errno != EPERM) code = errno;  // EPERM: a folder, which link() cannot take
  }
  if (code == EXDEV) {
    // Another file system: copy, then remove the source; a source that cannot be removed
    // takes the copy back, so the move happens whole or not at all.
    code = copy_no_replace(source, target);
    if (code == 0 && ::unlink(source.c_str()) != 0) {
      code = errno;
      ::unlink(target.c_str());
    }
    if (code == 0) return true;
  }
  return fail(error, code);
}

bool read_whole_file(ustring_view path, std::string& bytes, ustring* error) {
  const int fd = ::open(to_utf8(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(error, errno);
  std::string data;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    data.reserve(static_cast<size_t>(st.st_size));
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      ::close(fd);
      return fail(error, code);
    }
    data.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  bytes = std::move(data);
  return true;
}

bool write_whole_file(ustring_view path, std::string_view bytes, ustring* error) {
  const std::string target = to_utf8(path);
  std::string temp;
  const int fd = create_temporary(folder_of(target), temp);
  if (fd < 0) return fail(error, errno);
  FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    const int code = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return fail(error, code);
  }
  errno = 0;
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  ok = ok && std::fflush(file) == 0 && !std::ferror(file) && ::fsync(::fileno(file)) == 0;
  int code = ok ? 0 : (errno != 0 ? errno : EIO);
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    code = errno != 0 ? errno : EIO;
  }
  if (ok && std::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    code = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return fail(error, code);
  }
  return true;
}

}  // namespace platform
