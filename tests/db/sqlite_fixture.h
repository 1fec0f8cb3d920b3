// A database file for one test, read and written through the plain sqlite3 API, so a test can
// set rows up and look at them without going through the data layer under test.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace kqtest {

class RawDb {
 public:
  // Opens (creating when missing) the file.
  explicit RawDb(const std::string& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << "cannot open " << path;
    sqlite3_busy_timeout(db_, 2000);
  }
  ~RawDb() { sqlite3_close(db_); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  sqlite3* handle() const { return db_; }

  void exec(const std::string& sql) const {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << (error != nullptr ? error : "?");
      sqlite3_free(error);
    }
  }

  // The rows of a query, each row's columns joined by "|", nulls as "~".
  std::vector<std::string> rows(const std::string& sql) const {
    std::vector<std::string> out;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
      return out;
    }
    while (sqlite3_step(s) == SQLITE_ROW) {
      std::string line;
      for (int c = 0; c < sqlite3_column_count(s); ++c) {
        if (c > 0) line += "|";
        const unsigned char* text = sqlite3_column_text(s, c);
        line += text == nullptr ? "~" : reinterpret_cast<const char*>(text);
      }
      out.push_back(line);
    }
    sqlite3_finalize(s);
    return out;
  }

  std::string value(const std::string& sql) const {
    const std::vector<std::string> r = rows(sql);
    return r.empty() ? std::string("(none)") : r.front();
  }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace kqtest
