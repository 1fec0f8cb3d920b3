// What every benchmark program shares: the clock, the exit on a failed step, GUID-like texts,
// the schema of the status database and a temporary folder.
#pragma once

#include <errno.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace bench {

using clock_type = std::chrono::steady_clock;

inline double ms_since(clock_type::time_point start) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

// Ends the program with the reason, named after the program.
[[noreturn]] inline void die(const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what.c_str());
  std::exit(1);
}

// A GUID-like text of 22 characters, distinct per i; the prefix and salt keep the GUIDs of
// different programs apart.
inline std::string guid_of(int i, const char* prefix, uint64_t salt) {
  static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$";
  std::string g = prefix;
  uint64_t v = static_cast<uint64_t>(i) * 2654435761u + salt;
  for (int k = 0; k < 19; ++k) {
    g.push_back(digits[v % 64]);
    v = v / 64 + static_cast<uint64_t>(k) * 7919 + static_cast<uint64_t>(i);
  }
  return g;
}

// The SQL that makes the status database: the file given as the program's first argument, or
// data/empty_sdb.sql of the source tree.
inline std::string schema_sql(int argc, char** argv) {
  const std::string path =
      argc > 1
          ? argv[1]
          : (std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "empty_sdb.sql")
                .string();
  std::ifstream in(path, std::ios::binary);
  if (!in) die("cannot read " + path);
  std::ostringstream schema;
  schema << in.rdbuf();
  return schema.str();
}

// A new temporary folder for the program's files.
inline std::string temporary_folder() {
  std::string folder = (std::filesystem::temp_directory_path() / "kq-bench-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) die("cannot make a temporary folder");
  return folder;
}

// A new database file at `path` (any old one removed) made from the schema; the caller closes
// it.
inline sqlite3* new_database(const std::string& path, const std::string& schema) {
  std::filesystem::remove(path);
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) die("cannot create " + path);
  char* error = nullptr;
  if (sqlite3_exec(db, schema.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
    die(std::string("schema: ") + (error != nullptr ? error : "?"));
  return db;
}

}  // namespace bench
