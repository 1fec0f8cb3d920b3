// db::TFDConnection: one connection to an SQLite database file, the stand-in for the class
// library's database connection. It opens an existing file by path and never creates one; it
// reads the file once while opening, so a file that is not a database fails there and not at the
// first statement. Datasets and commands name the connection they run on; closing the connection
// closes them. It never connects by itself: a statement on a closed connection fails.
//
// Transactions nest: only the outermost StartTransaction/Commit pair begins and commits; a
// Rollback at any depth makes the whole transaction roll back when the outermost level ends.
//
// Thread: one thread (the host's UI thread). Owned by its owner component, like every component.
#pragma once

#include <utility>
#include <vector>

#include "classes/component.h"
#include "db/result.h"
#include "rtl/ustring.h"

struct sqlite3;

namespace db {

// Something that runs on a connection (a dataset or a command): told when the connection closes
// and when it is freed.
class connection_user {
 public:
  virtual ~connection_user() = default;
  // The connection is about to close: finish every statement.
  virtual void connection_closing() = 0;
  // The connection is being freed: forget it.
  virtual void connection_freed() = 0;
};

// What tells whether a database may have changed since a read: its data version, which moves
// when another connection commits, this connection's own count of changed rows, which moves
// with every row it inserts, updates or deletes (also in a transaction rolled back later), and
// its count of transactions rolled back.
struct change_stamp {
  int64_t data_version = -1;  // -1: unknown
  int64_t own_changes = -1;
  int64_t rollbacks = -1;
  // Equal only when both stamps are known: an unknown stamp may hide any change.
  bool same_as(const change_stamp& other) const {
    return data_version >= 0 && data_version == other.data_version &&
           own_changes == other.own_changes && rollbacks == other.rollbacks;
  }
};

class TFDConnection : public classes::TComponent {
 public:
  explicit TFDConnection(classes::TComponent* owner);
  ~TFDConnection() override;

  // The driver's name; only "SQLite" exists here.
  platform::ustring DriverName = u"SQLite";

  // Connection parameters, "name=value" as the class library keeps them; names compare without
  // regard to ASCII case. Recognised when opening:
  //   DataBase     the file's path
  //   OpenMode     ReadWrite (default) or ReadOnly; the file is never created
  //   SharedCache  False (default) or True
  //   LockingMode  Normal (default) or Exclusive
  //   Synchronous  Full (default), Normal or Off
  //   BusyTimeout  milliseconds to wait for another connection's lock (default 3000)
  // DriverID and StringFormat are accepted; text is always exchanged as UTF-16.
  platform::ustring Param(platform::ustring_view name) const;
  void SetParam(platform::ustring_view name, platform::ustring value);
  // Adds or replaces each "name=value" item.
  void AddParams(std::initializer_list<platform::ustring_view> items);
  const std::vector<std::pair<platform::ustring, platform::ustring>>& Params() const {
    return params_;
  }

  // Connects to the file named by "DataBase". Connecting an open connection does nothing.
  result Open();
  // Closes the datasets and commands on the connection, rolls back an open transaction and
  // disconnects. Closing a closed connection does nothing.
  void Close();
  bool Connected() const { return db_ != nullptr; }

  result StartTransaction();
  // Ends one level; the outermost commits, or rolls back when any level rolled back. Fails when
  // the commit fails (the transaction is then rolled back) or when it rolled back.
  result Commit();
  // Ends one level and dooms the transaction; the outermost rolls back.
  void Rollback();
  bool InTransaction() const { return depth_ > 0; }

  // The stamp now; unknown when the connection is closed or the version cannot be read.
  change_stamp ChangeStamp() const;

  // Runs every statement of the text, discarding rows.
  result ExecSQL(platform::ustring_view sql);

  // The open handle, or null. For the data layer's own classes.
  sqlite3* Handle() const { return db_; }
  void attach(connection_user* user);
  void detach(connection_user* user);

 private:
  sqlite3* db_ = nullptr;
  std::vector<std::pair<platform::ustring, platform::ustring>> params_;
  std::vector<connection_user*> users_;
  int depth_ = 0;
  bool doomed_ = false;
  int64_t rollbacks_ = 0;  // transactions rolled back on this connection, counted by SQLite's hook
};

// Runs every statement of `sql` on an open handle, discarding rows; `changes` receives the rows
// changed by the last statement. For the data layer's own classes.
result exec_all(sqlite3* db, platform::ustring_view sql, int* changes = nullptr);

}  // namespace db
