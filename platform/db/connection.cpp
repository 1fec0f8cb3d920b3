#include "db/connection.h"

#include <sqlite3.h>

#include <algorithm>

#include "db/sqlite_util.h"
#include "db/value.h"

namespace db {
namespace {

const platform::ustring kNotConnected = u"The connection is not open.";

}  // namespace

TFDConnection::TFDConnection(classes::TComponent* owner) : classes::TComponent(owner) {}

TFDConnection::~TFDConnection() {
  Close();
  // Users may outlive the connection (components are freed newest first).
  const std::vector<connection_user*> users = users_;
  for (connection_user* u : users) u->connection_freed();
}

platform::ustring TFDConnection::Param(platform::ustring_view name) const {
  // A linear search in insertion order; SetParam keeps at most one entry per name, so the first
  // match is the only one.
  for (const auto& [n, v] : params_)
    if (detail::equal_ignore_ascii_case(n, name)) return v;
  return {};
}

void TFDConnection::SetParam(platform::ustring_view name, platform::ustring value) {
  for (auto& [n, v] : params_) {
    if (detail::equal_ignore_ascii_case(n, name)) {
      v = std::move(value);
      return;
    }
  }
  params_.emplace_back(platform::ustring(name), std::move(value));
}

void TFDConnection::AddParams(std::initializer_list<platform::ustring_view> items) {
  for (platform::ustring_view item : items) {
    // The split is at the first '=': "a=b=c" sets a to "b=c", and an item without '=' sets an
    // empty value.
    const size_t eq = item.find(u'=');
    if (eq == platform::ustring_view::npos) {
      SetParam(item, {});
    } else {
      SetParam(item.substr(0, eq), platform::ustring(item.substr(eq + 1)));
    }
  }
}

result TFDConnection::Open() {
  if (db_ != nullptr) return result::success();
  if (!detail::equal_ignore_ascii_case(DriverName, u"SQLite"))
    return result::failure({}, u"Unknown driver: " + DriverName);
  const platform::ustring path = Param(u"DataBase");
  if (path.empty()) return result::failure({}, u"No database file is named.");

  // SQLITE_OPEN_CREATE is never added, so sqlite3_open_v2 fails on a missing file instead of
  // creating it.
  int flags = 0;
  const platform::ustring mode = Param(u"OpenMode");
  if (mode.empty() || detail::equal_ignore_ascii_case(mode, u"ReadWrite")) {
    flags |= SQLITE_OPEN_READWRITE;
  } else if (detail::equal_ignore_ascii_case(mode, u"ReadOnly")) {
    flags |= SQLITE_OPEN_READONLY;
  } else {
    return result::failure({}, u"Unsupported OpenMode: " + mode);
  }
  // Any value other than True, including an empty one, selects a private cache.
  flags |= detail::equal_ignore_ascii_case(Param(u"SharedCache"), u"True")
               ? SQLITE_OPEN_SHAREDCACHE
               : SQLITE_OPEN_PRIVATECACHE;

  platform::ustring pragmas;
  const platform::ustring locking = Param(u"LockingMode");
  pragmas += detail::equal_ignore_ascii_case(locking, u"Exclusive")
                 ? u"PRAGMA locking_mode = EXCLUSIVE;"
                 : u"PRAGMA locking_mode = NORMAL;";
  const platform::ustring sync = Param(u"Synchronous");
  if (detail::equal_ignore_ascii_case(sync, u"Normal")) {
    pragmas += u"PRAGMA synchronous = NORMAL;";
  } else if (detail::equal_ignore_ascii_case(sync, u"Off")) {
    pragmas += u"PRAGMA synchronous = OFF;";
  } else {
    pragmas += u"PRAGMA synchronous = FULL;";
  }
  // The page cache: SQLite's cache_size (pages, or KiB when negative).
  if (auto v = parse_integer(Param(u"CacheSize")); v && *v >= -1048576 && *v <= 1048576)
    pragmas += u"PRAGMA cache_size = " + platform::int_to_text(*v) + u";";
  // A rollback journal, never a write-ahead log: the file alone must hold the whole database
  // whenever it is copied.
  if ((flags & SQLITE_OPEN_READWRITE) != 0) pragmas += u"PRAGMA journal_mode = DELETE;";
  // The one read at opening: a file that is not a database fails here.
  pragmas += u"SELECT count(*) FROM sqlite_master;";

  int busy_ms = 3000;
  // An unparsable or out-of-range timeout keeps the 3000 ms default; 0 is accepted.
  if (auto v = parse_integer(Param(u"BusyTimeout")); v && *v >= 0 && *v <= 600000)
    busy_ms = static_cast<int>(*v);

  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(platform::to_utf8(path).c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open can still return a handle that carries the error text, and that handle must be
    // closed; without one, only the code can be described.
    platform::ustring message =
        db != nullptr ? detail::error_message(db) : platform::from_utf8(sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    return result::failure({}, std::move(message));
  }
  sqlite3_busy_timeout(db, busy_ms);
  result r = exec_all(db, pragmas);
  if (!r) {
    sqlite3_close_v2(db);
    return result::failure({}, r.message);
  }
  // Every rollback on the handle, whether from Rollback, a failed Commit or Close, raises
  // rollbacks_, which ChangeStamp reports.
  sqlite3_rollback_hook(
      db, [](void* self) { ++static_cast<TFDConnection*>(self)->rollbacks_; }, this);
  db_ = db;
  depth_ = 0;
  doomed_ = false;
  return result::success();
}

void TFDConnection::Close() {
  if (db_ == nullptr) return;
  const std::vector<connection_user*> users = users_;
  // Users finalize their statements before the rollback and before the handle closes.
  for (connection_user* u : users) u->connection_closing();
  if (depth_ > 0) exec_all(db_, u"ROLLBACK;");
  depth_ = 0;
  doomed_ = false;
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

result TFDConnection::StartTransaction() {
  if (db_ == nullptr) return result::failure(u"BEGIN IMMEDIATE;", kNotConnected);
  // Only the outermost level sends BEGIN; if BEGIN fails, depth_ is left unchanged, so no level is
  // counted.
  if (depth_ == 0) {
    // IMMEDIATE takes the write lock at once, so a writer never deadlocks upgrading a read.
    result r = exec_all(db_, u"BEGIN IMMEDIATE;");
    if (!r) return r;
    doomed_ = false;
  }
  ++depth_;
  return result::success();
}

result TFDConnection::Commit() {
  if (depth_ == 0 || db_ == nullptr) return result::failure(u"COMMIT;", u"No transaction is open.");
  // With depth 2, the first Commit only drops to depth 1 and succeeds without SQL; the second runs
  // COMMIT.
  if (--depth_ > 0) return result::success();
  if (doomed_) {
    doomed_ = false;
    exec_all(db_, u"ROLLBACK;");
    return result::failure(u"COMMIT;", u"The transaction was rolled back.");
  }
  result r = exec_all(db_, u"COMMIT;");
  // A failed COMMIT is rolled back at once, because depth_ is already 0 and no later call would
  // end the transaction.
  if (!r) exec_all(db_, u"ROLLBACK;");
  return r;
}

void TFDConnection::Rollback() {
  if (depth_ == 0 || db_ == nullptr) return;
  // With depth 2, Rollback dooms the transaction and leaves it open at depth 1; the outer Commit
  // then rolls back and fails. At depth 1, ROLLBACK runs at once.
  doomed_ = true;
  if (--depth_ > 0) return;
  doomed_ = false;
  exec_all(db_, u"ROLLBACK;");
}

change_stamp TFDConnection::ChangeStamp() const {
  change_stamp stamp;
  if (db_ == nullptr) return stamp;
  sqlite3_stmt* s = nullptr;
  // If the prepare or the step fails, every field keeps -1, and same_as then reports a change.
  if (sqlite3_prepare_v2(db_, "PRAGMA data_version;", -1, &s, nullptr) == SQLITE_OK &&
      sqlite3_step(s) == SQLITE_ROW) {
    stamp.data_version = sqlite3_column_int64(s, 0);
    stamp.own_changes = sqlite3_total_changes64(db_);
    stamp.rollbacks = rollbacks_;
  }
  sqlite3_finalize(s);
  return stamp;
}

result TFDConnection::ExecSQL(platform::ustring_view sql) {
  if (db_ == nullptr) return result::failure(platform::ustring(sql), kNotConnected);
  return exec_all(db_, sql);
}

void TFDConnection::attach(connection_user* user) {
  // Attaching the same user twice keeps a single entry.
  if (std::find(users_.begin(), users_.end(), user) == users_.end()) users_.push_back(user);
}

void TFDConnection::detach(connection_user* user) {
  users_.erase(std::remove(users_.begin(), users_.end(), user), users_.end());
}

result exec_all(sqlite3* db, platform::ustring_view sql, int* changes) {
  if (changes != nullptr) *changes = 0;
  size_t offset = 0;
  while (offset < sql.size()) {
    detail::statement_ptr s;
    size_t tail = 0;
    // The tail that prepare reports is counted from the start of the substring, so it is added to
    // offset to find the next statement.
    result r = detail::prepare(db, sql.substr(offset), s, &tail);
    if (!r) return result::failure(platform::ustring(sql), r.message);
    offset += tail;
    if (!s) break;  // only blanks or comments were left
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
    }
    // The first failing statement stops the loop; statements that already ran keep their effects.
    // The failure carries the whole text.
    if (rc != SQLITE_DONE)
      return result::failure(platform::ustring(sql), detail::error_message(db));
    // Overwritten for each statement: for "INSERT ...; DELETE ..." it ends as the rows deleted.
    if (changes != nullptr) *changes = sqlite3_changes(db);
  }
  return result::success();
}

}  // namespace db
