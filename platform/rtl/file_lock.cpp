/*
 * Holds one descriptor with a shared flock for the life of the object. unused probes a path with a
 * non-blocking exclusive lock on a descriptor of its own, which succeeds only when no open
 * descriptor holds a lock on the file.
 */
#include "rtl/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

bool file_lock::lock_shared(ustring_view path) {
  // Any earlier lock is dropped first, so one object holds at most one file.
  release();
  const int fd = ::open(to_utf8(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int r;
  do {
    r = ::flock(fd, LOCK_SH);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void file_lock::release() {
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

bool file_lock::unused(ustring_view path) {
  const int fd = ::open(to_utf8(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (free) ::flock(fd, LOCK_UN);
  ::close(fd);
  return free;
}

}  // namespace platform
