// The connection: opening by path without ever creating a file, the one read at opening, the
// settings it applies, closing what runs on it, and nested transactions.
#include "db/connection.h"

#include <gtest/gtest.h>

#include <chrono>

#include "db/command.h"
#include "db/query.h"
#include "db/sqlite_fixture.h"
#include "db/transaction.h"
#include "support/temp_dir.h"

namespace {

using db::TFDCommand;
using db::TFDConnection;
using db::TFDQuery;
using kqtest::RawDb;
using kqtest::TempDir;

// Checks the data layer's connection against real SQLite files in a temporary directory. It covers
// opening with driver parameters, failing to open without leaving files behind, refusing work
// while closed, closing or destroying the connection under open queries and commands, the busy
// timeout, and transactions, including nested ones. Each test starts from a fixture file holding
// one row. Results are read back through a separate raw handle, so they do not depend on the
// connection under test.
std::string narrow(const std::u16string& s) {
  return platform::to_utf8(s);
}

// The first column of the first row of a query run through the data layer.
std::u16string first_value(TFDConnection& c, const std::u16string& sql) {
  TFDQuery q(nullptr);
  q.SetConnection(&c);
  q.SetSQL(sql);
  // A failed open gives a fixed text, so the test's equality check reports the failure instead of
  // reading fields from an inactive query.
  if (!q.Open()) return u"(failed)";
  return q.Fields(0)->AsString();
}

class DbConnectionTest : public ::testing::Test {
 protected:
  // Every test starts with table t holding exactly the row 'one', which is why the later checks
  // expect "one,two", "one,kept", "one" or a count of 1.
  void SetUp() override {
    RawDb raw(dir.native("a.db"));
    raw.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, x TEXT); INSERT INTO t (x) VALUES ('one');");
  }
  // Sets only the path: each test still calls Open itself, and some set further parameters first.
  void connect_to(const std::string& name) { connection.SetParam(u"DataBase", dir.path(name)); }

  TempDir dir;
  TFDConnection connection{nullptr};
};

TEST_F(DbConnectionTest, OpensAnExistingFileWithFullSyncAndARollbackJournal) {
  {
    RawDb raw(dir.native("a.db"));
    // The file keeps WAL mode after this handle closes. The test then expects journal_mode delete
    // and no -wal file, so opening with these parameters turns the journal back to rollback mode.
    raw.exec("PRAGMA journal_mode = WAL;");  // a file left in WAL mode goes back to a journal
  }
  connection.AddParams({u"SharedCache=False", u"LockingMode=Normal", u"Synchronous=Full",
                        u"DriverID=SQLite", u"StringFormat=Unicode", u"OpenMode=ReadWrite",
                        u"CacheSize=-4096"});
  connect_to("a.db");
  ASSERT_TRUE(connection.Open());
  EXPECT_TRUE(connection.Connected());
  EXPECT_EQ(first_value(connection, u"PRAGMA synchronous;"), u"2");  // FULL
  // In SQLite a negative cache_size is a size in KiB, so -4096 asks for about 4 MiB rather than
  // 4096 pages.
  EXPECT_EQ(first_value(connection, u"PRAGMA cache_size;"), u"-4096");
  EXPECT_EQ(first_value(connection, u"PRAGMA journal_mode;"), u"delete");
  EXPECT_EQ(first_value(connection, u"PRAGMA locking_mode;"), u"normal");
  EXPECT_TRUE(connection.ExecSQL(u"INSERT INTO t (x) VALUES ('two');"));
  connection.Close();
  EXPECT_FALSE(connection.Connected());
  EXPECT_EQ(RawDb(dir.native("a.db")).value("SELECT group_concat(x) FROM t"), "one,two");
  EXPECT_FALSE(dir.exists("a.db-wal"));
}

TEST_F(DbConnectionTest, OpeningFailsWithoutCreatingAFileOrOnAFileThatIsNotADatabase) {
  struct Case {
    std::string name;
    std::string bytes;  // empty: no file at all
    std::string message;
  };
  const Case cases[] = {
      {"missing.sdb", "", "unable to open database file"},
      {"text.sdb", std::string(600, 'x'), "file is not a database"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.bytes.empty()) dir.write(c.name, c.bytes);
    TFDConnection conn(nullptr);
    conn.SetParam(u"DataBase", dir.path(c.name));
    const db::result r = conn.Open();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(narrow(r.message), c.message);
    EXPECT_TRUE(r.sql.empty());
    EXPECT_FALSE(conn.Connected());
    EXPECT_EQ(dir.exists(c.name), !c.bytes.empty());
  }
  // After both cases, the directory holds only the fixture file and the text file written by the
  // test.
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"a.db", "text.sdb"}));
}

TEST_F(DbConnectionTest, NothingRunsOnAClosedConnectionAndClosingClosesTheQueries) {
  connect_to("a.db");
  TFDQuery q(nullptr);
  q.SetConnection(&connection);
  q.SetSQL(u"SELECT * FROM t;");
  TFDCommand cmd(nullptr);
  cmd.SetConnection(&connection);
  cmd.SetCommandText(u"UPDATE t SET x = 'y';");

  db::result r = q.Open();  // the data layer never connects by itself
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.sql, u"SELECT * FROM t;");
  EXPECT_EQ(r.message, u"The connection is not open.");
  // A command fails the same way and carries its own statement text in the result.
  r = cmd.Execute();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.sql, u"UPDATE t SET x = 'y';");

  ASSERT_TRUE(connection.Open());
  ASSERT_TRUE(q.Open());
  ASSERT_TRUE(cmd.Execute());
  EXPECT_EQ(cmd.RowsAffected(), 1);
  // The command stays active after Execute until the connection closes under it.
  EXPECT_TRUE(cmd.Active());
  connection.Close();
  EXPECT_FALSE(q.Active());
  EXPECT_FALSE(cmd.Active());
}

TEST_F(DbConnectionTest, ComponentsOutliveTheirConnectionSafely) {
  auto conn = std::make_unique<TFDConnection>(nullptr);
  conn->SetParam(u"DataBase", dir.path("a.db"));
  ASSERT_TRUE(conn->Open());
  TFDQuery q(nullptr);
  q.SetConnection(conn.get());
  q.SetSQL(u"SELECT * FROM t;");
  ASSERT_TRUE(q.Open());
  // Destroying the connection deactivates the query and clears its connection pointer, so a later
  // Open fails with a result.
  conn.reset();
  EXPECT_FALSE(q.Active());
  EXPECT_EQ(q.Connection(), nullptr);
  EXPECT_FALSE(q.Open().ok);
}

TEST_F(DbConnectionTest, AWriteWaitsForAnotherConnectionsLockOnlyUpToTheBusyTimeout) {
  connect_to("a.db");
  connection.SetParam(u"BusyTimeout", u"100");
  ASSERT_TRUE(connection.Open());
  RawDb other(dir.native("a.db"));
  // BEGIN IMMEDIATE takes the write lock on the other handle, so the insert must wait and then
  // give up.
  other.exec("BEGIN IMMEDIATE;");
  const auto start = std::chrono::steady_clock::now();
  const db::result r = connection.ExecSQL(u"INSERT INTO t (x) VALUES ('late');");
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(narrow(r.message), "database is locked");
  // The 90 ms lower bound leaves a margin below the 100 ms timeout. The 2 s upper bound shows the
  // wait is limited by the timeout.
  EXPECT_GE(waited, std::chrono::milliseconds(90));
  EXPECT_LT(waited, std::chrono::seconds(2));
  other.exec("ROLLBACK;");
  // Once the other handle releases its lock, the same insert goes through.
  EXPECT_TRUE(connection.ExecSQL(u"INSERT INTO t (x) VALUES ('late');"));
}

TEST_F(DbConnectionTest, ATransactionScopeLeftWithoutCommitRollsBack) {
  connect_to("a.db");
  ASSERT_TRUE(connection.Open());
  {
    // Leaving this scope without commit rolls back the insert, so 'lost' never reaches the file.
    db::transaction t(connection);
    ASSERT_TRUE(t.started());
    EXPECT_TRUE(connection.ExecSQL(u"INSERT INTO t (x) VALUES ('lost');"));
  }
  {
    db::transaction t(connection);
    EXPECT_TRUE(connection.ExecSQL(u"INSERT INTO t (x) VALUES ('kept');"));
    EXPECT_TRUE(t.commit());
    EXPECT_FALSE(connection.InTransaction());
  }
  EXPECT_EQ(RawDb(dir.native("a.db")).value("SELECT group_concat(x) FROM t"), "one,kept");
}

TEST_F(DbConnectionTest, AnInnerRollbackDoomsTheWholeTransaction) {
  connect_to("a.db");
  ASSERT_TRUE(connection.Open());
  db::transaction outer(connection);
  EXPECT_TRUE(connection.ExecSQL(u"INSERT INTO t (x) VALUES ('a');"));
  {
    db::transaction inner(connection);
    EXPECT_TRUE(connection.ExecSQL(u"INSERT INTO t (x) VALUES ('b');"));
    inner.rollback();
  }
  EXPECT_TRUE(connection.InTransaction());
  const db::result r = outer.commit();
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(connection.InTransaction());
  EXPECT_EQ(RawDb(dir.native("a.db")).value("SELECT group_concat(x) FROM t"), "one");
}

TEST_F(DbConnectionTest, ClosingInsideATransactionRollsItBack) {
  connect_to("a.db");
  ASSERT_TRUE(connection.Open());
  ASSERT_TRUE(connection.StartTransaction());
  EXPECT_TRUE(connection.ExecSQL(u"INSERT INTO t (x) VALUES ('a');"));
  // Closing with a transaction open rolls it back, leaving only the fixture row.
  connection.Close();
  EXPECT_FALSE(connection.InTransaction());
  EXPECT_EQ(RawDb(dir.native("a.db")).value("SELECT count(*) FROM t"), "1");
}

}  // namespace
