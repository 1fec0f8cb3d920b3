// An advisory lock (flock) that says "this file is in use by a process". Every process that
// uses the file holds a shared lock on it; a process may delete the file only when, after it
// released its own lock, nobody else holds one.
#pragma once

#include "rtl/ustring.h"

namespace platform {

class file_lock {
 public:
  file_lock() = default;
  ~file_lock() { release(); }
  file_lock(const file_lock&) = delete;
  file_lock& operator=(const file_lock&) = delete;

  // Takes a shared lock on an existing file; false when the file cannot be opened or locked.
  bool lock_shared(ustring_view path);
  void release();
  bool held() const { return fd_ >= 0; }

  // True when no process holds a lock on the file (or it does not exist).
  static bool unused(ustring_view path);

 private:
  int fd_ = -1;
};

}  // namespace platform
