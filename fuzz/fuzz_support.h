// What the fuzz targets share: the check that ends the run on a broken property, and a private
// folder for the files a target must hand to a reader by path.
//
// Every target defines LLVMFuzzerTestOneInput. Built with libFuzzer (KQ_FUZZ) it is fuzzed;
// otherwise replay_main.cpp runs it over the files of a corpus, as a regression test.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace kqfuzz {

// Ends the run (a crash to libFuzzer, a failure to the replay) when a property does not hold.
inline void check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

// A folder of this process's own, made at first use (in memory when /dev/shm exists) and
// removed at exit.
inline const std::string& private_folder() {
  static const std::string folder = [] {
    std::error_code ec;
    const char* base = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
    std::string f = std::string(base) + "/kq-fuzz-XXXXXX";
    if (::mkdtemp(f.data()) == nullptr) check(false, "cannot make a private folder");
    static const std::string kept = f;
    std::atexit([] {
      std::error_code e;
      std::filesystem::remove_all(kept, e);
    });
    return f;
  }();
  return folder;
}

// Writes the bytes to a file of the private folder and gives its path.
inline std::string write_file(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = private_folder() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  check(static_cast<bool>(out), "cannot write a file of the private folder");
  return path;
}

}  // namespace kqfuzz
