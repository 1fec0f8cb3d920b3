// Steps that need the file system's permissions to hold. The super-user writes into any folder,
// so a test of an unwritable folder runs its step in a child process that has given up the
// super-user's rights for those of the unprivileged user "nobody"; any other user runs the step
// in place. Either way the folder is made unwritable the same way first (make_read_only).
#pragma once

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "support/temp_dir.h"

namespace kqtest {

// The user and group "nobody" of Debian; the id is enough, no entry in /etc/passwd is needed.
inline constexpr uid_t kNobody = 65534;

// Lets every user reach and read everything in `dir`, then takes the write permission from the
// folder `folder` inside it, so that nobody but the super-user can write there.
inline void make_read_only(const TempDir& dir, const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::permissions(dir.native(),
                  fs::perms::owner_all | fs::perms::group_exec | fs::perms::group_read |
                      fs::perms::others_exec | fs::perms::others_read,
                  ec);
  for (auto it = fs::recursive_directory_iterator(dir.native(), ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::perms readable = it->is_directory(ec)
                                   ? fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec
                                   : fs::perms::group_read | fs::perms::others_read;
    fs::permissions(it->path(), readable, fs::perm_options::add, ec);
  }
  ::chmod(dir.native(folder).c_str(), 0555);
}

// Runs `step` and gives back the text it returns. As the super-user, the step runs in a forked
// child that first drops to "nobody" (user, group and no supplementary groups); its text comes
// back through a pipe. A child that cannot drop its rights, or that dies, gives a text saying so,
// which no test expects.
inline std::string run_unprivileged(const std::function<std::string()>& step) {
  if (::geteuid() != 0) return step();
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "<no pipe>";
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return "<no fork>";
  if (child == 0) {
    ::close(pipe_fds[0]);
    std::string text;
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 ||
        ::geteuid() != kNobody)
      text = "<cannot drop to the user nobody>";
    else
      text = step();
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(pipe_fds[1], text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::_exit(0);  // no destructors, no test framework teardown in the child
  }
  ::close(pipe_fds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "<the child process failed: " + std::to_string(status) + ">";
  return text;
}

}  // namespace kqtest
