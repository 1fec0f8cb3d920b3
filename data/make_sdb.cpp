// kq_make_sdb: makes the template status database at build time.
//   kq_make_sdb <sql file>... <database file>
// Runs the SQL files' statements, in order, on a new database written under a temporary name beside the
// target, then renames it over the target, so the target is either the whole new database or
// the previous file. Exit code 0 on success, 1 with a message on stderr otherwise.
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

int fail(const std::string& what, const std::string& temp) {
  std::fprintf(stderr, "kq_make_sdb: %s\n", what.c_str());
  if (!temp.empty()) std::remove(temp.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return fail("usage: kq_make_sdb <sql file>... <database file>", {});
  const std::string target = argv[argc - 1];
  const std::string temp = target + ".tmp";

  std::string sql;
  for (int i = 1; i < argc - 1; ++i) {
    const std::string sql_path = argv[i];
    std::ifstream in(sql_path, std::ios::binary);
    if (!in) return fail("cannot read " + sql_path, {});
    std::ostringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) return fail("cannot read " + sql_path, {});
    sql += text.str();
    sql += "\n";
  }

  std::remove(temp.c_str());
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    const std::string message = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    return fail("cannot create " + temp + ": " + message, temp);
  }
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error != nullptr ? error : "unknown error";
    sqlite3_free(error);
    sqlite3_close(db);
    return fail(message, temp);
  }
  if (sqlite3_close(db) != SQLITE_OK) return fail("cannot close " + temp, temp);
  if (std::rename(temp.c_str(), target.c_str()) != 0)
    return fail("cannot rename " + temp + " to " + target, temp);
  return 0;
}
