// Runs the built stand-in viewer as a child process on a scenario written to a temporary folder,
// and gives back its exit code and output.
#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace kqtest {

inline const std::string kStage = KQ_STAGE_DIR;
inline const std::string kViewer = kStage + "/bin/quillex-standin";
inline const std::string kPlugins = kStage + "/plugins_x64";

struct standin_run {
  int exit_code = -1;  // -1: did not end normally
  std::string out;
  std::string err;

  std::vector<std::string> out_lines() const {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  bool prints(const std::string& line) const {
    for (const std::string& l : out_lines())
      if (l == line) return true;
    return false;
  }
};

// Starts quillex-standin with the plug-in folder of the stage, the arguments and, when not
// empty, the scenario text; its output goes to stdout.txt and stderr.txt of the folder. The
// child's environment is this process's without KQ_REGISTRY and KQ_TODAY, plus `env`. Returns
// the child's process id, or 0 with the reason in `error`.
inline pid_t start_standin(const TempDir& dir, std::vector<std::string> args,
                           const std::string& scenario, const std::map<std::string, std::string>& env,
                           std::string& error) {
  std::vector<std::string> argv = {kViewer, "--plugins", kPlugins};
  if (!scenario.empty()) {
    dir.write("test.scenario", scenario);
    argv.push_back("--scenario");
    argv.push_back(dir.native("test.scenario"));
  }
  argv.insert(argv.end(), args.begin(), args.end());

  std::vector<std::string> envs;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.starts_with("KQ_REGISTRY=") || entry.starts_with("KQ_TODAY=")) continue;
    envs.push_back(entry);
  }
  for (const auto& [name, value] : env) envs.push_back(name + "=" + value);

  std::vector<char*> c_argv;
  for (std::string& a : argv) c_argv.push_back(a.data());
  c_argv.push_back(nullptr);
  std::vector<char*> c_env;
  for (std::string& e : envs) c_env.push_back(e.data());
  c_env.push_back(nullptr);

  const std::string out_path = dir.native("stdout.txt");
  const std::string err_path = dir.native("stderr.txt");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, kViewer.c_str(), &actions, nullptr, c_argv.data(), c_env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    error = std::string("cannot start ") + kViewer + ": " + std::strerror(spawned);
    return 0;
  }
  return pid;
}

// The result of a child started by start_standin, whose wait status is `status`.
inline standin_run standin_result(const TempDir& dir, int status) {
  standin_run run;
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  run.out = dir.read("stdout.txt");
  run.err = dir.read("stderr.txt");
  return run;
}

// Runs quillex-standin to its end (see start_standin).
inline standin_run run_standin(const TempDir& dir, std::vector<std::string> args,
                               const std::string& scenario = {},
                               const std::map<std::string, std::string>& env = {}) {
  std::string error;
  const pid_t pid = start_standin(dir, std::move(args), scenario, env, error);
  if (pid == 0) {
    standin_run run;
    run.err = error;
    return run;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return standin_result(dir, status);
}

}  // namespace kqtest
