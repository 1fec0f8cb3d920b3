// Waiting on a child process: for a file it writes into a test folder, and for its end.
#pragma once

#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace kqtest {

// True once `name` exists in the folder; false after a minute without it.
inline bool wait_for_file(const TempDir& dir, const std::string& name) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!dir.exists(name) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return dir.exists(name);
}

// Waits for the child to end: its exit code, or -1 when it did not end normally.
inline int wait_exit_code(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace kqtest
