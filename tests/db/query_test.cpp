// The query: fetching, the cursor, fields, editing and the write-back of a post, insertion and
// its silent abort, refresh, filter, in-memory order, events, bookmarks and memory use.
#include "db/query.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "db/data_source.h"
#include "db/sqlite_fixture.h"
#include "support/temp_dir.h"

namespace {

using db::TDataSetState;
using db::TFDConnection;
using db::TFDQuery;
using kqtest::RawDb;
using kqtest::TempDir;

// Converts UTF-16 text to UTF-8 so field text can be compared with std::string literals and
// streamed into gtest failure messages.
std::string narrow(std::u16string_view s) {
  return platform::to_utf8(s);
}

// Each test gets a fresh temporary database holding table t with five rows. `raw` is a second
// connection to the same file. Tests use it to change the table behind the dataset's back and to
// read what was actually stored, apart from `connection`, which the dataset under test uses.
class DbQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The rows mix a null name (id 4), an empty name (id 5), null notes (ids 1 and 5) and an empty
    // note (id 3), so tests can tell null from empty text. The column named "select" is a keyword
    // and must be quoted in every statement the dataset builds.
    raw.exec(
        "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, n INTEGER, note TEXT,"
        " \"select\" INTEGER NOT NULL DEFAULT 0);"
        "INSERT INTO t VALUES (1, 'b', 2, NULL, 0), (2, 'a', 1, 'x', 1), (3, 'C', 3, '', 0),"
        " (4, NULL, 4, 'y', 1), (5, '', 5, NULL, 0);");
    connection.SetParam(u"DataBase", dir.path("t.db"));
    ASSERT_TRUE(connection.Open());
    q.SetConnection(&connection);
    // With id as the key, a post's UPDATE starts its WHERE clause with "id" = ? and then compares
    // every other column.
    q.SetKeyFields(u"id");
    q.SetSQL(u"SELECT * FROM t ORDER BY id;");
  }

  // The field's text on every row in view, first to last; "~" for null.
  std::string column(const char16_t* field) {
    std::string out;
    // Walks the cursor from First to Eof, so it leaves the cursor past the last row. Callers that
    // need the position afterwards must set it again. Only rows that pass an active filter are
    // visited, in the current order.
    for (q.First(); !q.Eof(); q.Next()) {
      if (!out.empty()) out += ",";
      // Joining with "," makes an empty text show as nothing between commas, while a null shows as
      // "~". For example, the names of the five rows give "b,a,C,~,".
      out += q.FieldByName(field).IsNull() ? "~" : narrow(q.FieldByName(field).AsString());
    }
    return out;
  }

  // The rows the dataset holds are those a fresh read of table t gives; else where they first
  // differ.
  void expect_rows_held_as_stored() {
    // Captures three columns as held, then reads the table again through Refresh and captures them
    // the same way. Any drift between the in-memory rows and the stored rows shows up as a text
    // difference.
    const std::string held = column(u"note") + "|" + column(u"name") + "|" + column(u"n");
    ASSERT_TRUE(q.Refresh());
    const std::string read = column(u"note") + "|" + column(u"name") + "|" + column(u"n");
    // When the texts differ, up to 60 characters from the first differing position of each side go
    // into the failure message, so the bad row can be spotted without dumping everything.
    const auto differ = std::mismatch(read.begin(), read.end(), held.begin(), held.end());
    EXPECT_TRUE(read == held) << "from " << std::string(differ.first, read.end()).substr(0, 60)
                              << " read, " << std::string(differ.second, held.end()).substr(0, 60)
                              << " held";
  }

  // Records the text of every statement the connection runs from now on.
  void trace_statements() {
    // SQLITE_TRACE_STMT calls the callback as each statement starts. sqlite3_sql gives the
    // statement's text as prepared, so bound parameters appear as "?". The trace stays on the
    // connection from here on, so tests install it right before the step they want to observe.
    sqlite3_trace_v2(
        connection.Handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* ctx, void* p, void*) -> int {
          static_cast<std::vector<std::string>*>(ctx)->push_back(
              sqlite3_sql(static_cast<sqlite3_stmt*>(p)));
          return 0;
        },
        &statements);
  }

  // `dir` must be declared before `raw`, because members are built in declaration order and `raw`
  // opens a file inside the directory.
  TempDir dir;
  RawDb raw{dir.native("t.db")};
  TFDConnection connection{nullptr};
  TFDQuery q{nullptr};
  std::vector<std::string> statements;
};

// Checks the state after opening, the field list and its typed access, and what closing resets.
TEST_F(DbQueryTest, OpenFetchesEveryRowAndTypedFields) {
  ASSERT_TRUE(q.Open());
  EXPECT_TRUE(q.Active());
  EXPECT_EQ(q.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(q.RecordCount(), 5);
  ASSERT_EQ(q.FieldCount(), 5);
  EXPECT_EQ(q.Fields(4)->FieldName(), u"select");
  EXPECT_EQ(q.FindField(u"NAME"), q.Fields(1));  // names compare without regard to case
  EXPECT_EQ(q.FieldByName(u"id").DataType(), db::TFieldType::ftInteger);
  EXPECT_EQ(q.FieldByName(u"name").DataType(), db::TFieldType::ftWideString);
  EXPECT_EQ(q.FieldByName(u"name").AsString(), u"b");
  EXPECT_EQ(q.FieldByName(u"n").AsInteger(), 2);
  EXPECT_EQ(q.FieldByName(u"n").AsString(), u"2");
  // A null cell reports IsNull, yet AsString still gives an empty text rather than failing.
  EXPECT_TRUE(q.FieldByName(u"note").IsNull());
  EXPECT_EQ(q.FieldByName(u"note").AsString(), u"");

  // An unknown name does not throw and gives no null reference. It returns a field object whose
  // Exists is false. That object reads as null and 0, and refuses writes even while the dataset is
  // in edit mode.
  db::TField& missing = q.FieldByName(u"nope");
  EXPECT_FALSE(missing.Exists());
  EXPECT_TRUE(missing.IsNull());
  EXPECT_EQ(missing.AsInteger(), 0);
  EXPECT_EQ(q.FindField(u"nope"), nullptr);
  ASSERT_TRUE(q.Edit());
  EXPECT_FALSE(missing.SetAsString(u"x").ok);

  // The refused write modified nothing, so the moves inside column() have no edit to post.
  EXPECT_EQ(column(u"name"), "b,a,C,~,");
  q.Close();
  EXPECT_FALSE(q.Active());
  // Closing drops the rows, so the count falls to 0 and every field reads as null.
  EXPECT_EQ(q.RecordCount(), 0);
  EXPECT_TRUE(q.FieldByName(u"name").IsNull());
}

TEST_F(DbQueryTest, AppendedFieldTextIsWhatAsStringGives) {
  ASSERT_TRUE(q.Open());
  // Every column of every row, a pending edit and a display record included.
  for (q.First(); !q.Eof(); q.Next()) {
    for (int c = 0; c < q.FieldCount(); ++c) {
      std::u16string text = u"<";
      // append_field_text adds to the end of the string it is given instead of replacing it.
      // Starting from "<" proves this. Null cells add nothing, matching AsString's empty text.
      q.append_field_text(c, text);
      EXPECT_EQ(text, u"<" + q.Fields(c)->AsString()) << q.RecNo() << "," << c;
    }
  }
  q.First();
  ASSERT_TRUE(q.Edit());
  ASSERT_TRUE(q.FieldByName(u"name").SetAsString(u"edited"));
  std::u16string text;
  // While editing, the appended text is the pending value ("edited"), not the stored "b".
  q.append_field_text(1, text);
  EXPECT_EQ(text, u"edited");
  q.Cancel();
  // Display record 2 is id 2. Field 3 is note, whose stored value is "x". Resetting the display
  // record to 0 makes reads follow the cursor again.
  q.SetDisplayRecNo(2);
  text.clear();
  q.append_field_text(3, text);
  EXPECT_EQ(text, u"x");
  q.SetDisplayRecNo(0);
}

TEST_F(DbQueryTest, CursorFollowsTheClassLibrary) {
  ASSERT_TRUE(q.Open());
  struct Step {
    const char* what;
    std::function<db::result()> move;
    int recno;
    bool bof, eof;
  };
  // Each step records the cursor position and flags expected after the move. Bof is set only after
  // opening, after First and after a Prior that hits the start. Last, and a Next at the end, set
  // Eof. SetRecNo clamps into 1..5 and clears both flags, even when it lands on the first or last
  // row.
  const Step steps[] = {
      {"open", [] { return db::result::success(); }, 1, true, false},
      {"next", [&] { return q.Next(); }, 2, false, false},
      {"last", [&] { return q.Last(); }, 5, false, true},
      {"next at end", [&] { return q.Next(); }, 5, false, true},
      {"prior", [&] { return q.Prior(); }, 4, false, false},
      {"first", [&] { return q.First(); }, 1, true, false},
      {"prior at start", [&] { return q.Prior(); }, 1, true, false},
      {"recno 0 clamps", [&] { return q.SetRecNo(0); }, 1, false, false},
      {"recno 99 clamps", [&] { return q.SetRecNo(99); }, 5, false, false},
      {"recno 3", [&] { return q.SetRecNo(3); }, 3, false, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    ASSERT_TRUE(s.move());
    EXPECT_EQ(q.RecNo(), s.recno);
    EXPECT_EQ(q.Bof(), s.bof);
    EXPECT_EQ(q.Eof(), s.eof);
  }
  std::string backwards;
  // Last puts the cursor on record 5. Each Prior moves back one record, and the Prior taken from
  // record 1 sets Bof and ends the loop, so all five ids are read, from 5 down to 1.
  for (q.Last(); !q.Bof(); q.Prior()) backwards += narrow(q.FieldByName(u"id").AsString());
  EXPECT_EQ(backwards, "54321");

  q.Close();
  q.SetSQL(u"SELECT * FROM t WHERE id > 99;");
  ASSERT_TRUE(q.Open());
  // With no rows, the position is 0, both Bof and Eof are set, and SetRecNo reports success but
  // stays at 0.
  EXPECT_EQ(q.RecNo(), 0);
  EXPECT_TRUE(q.Bof());
  EXPECT_TRUE(q.Eof());
  EXPECT_TRUE(q.IsEmpty());
  EXPECT_TRUE(q.SetRecNo(4));
  EXPECT_EQ(q.RecNo(), 0);
}

// Checks that a post runs exactly one savepoint-wrapped UPDATE that sets only the changed column.
TEST_F(DbQueryTest, PostWritesOneUpdateOfTheChangedFieldsComparingEveryColumn) {
  ASSERT_TRUE(q.Open());
  ASSERT_TRUE(q.SetRecNo(2));
  ASSERT_TRUE(q.Edit());
  EXPECT_EQ(q.State(), TDataSetState::dsEdit);
  // The apostrophe is stored exactly as typed. The expected UPDATE binds values as parameters
  // rather than splicing text into the statement.
  ASSERT_TRUE(q.FieldByName(u"name").SetAsString(u"it's"));
  EXPECT_TRUE(q.Modified());
  EXPECT_EQ(q.FieldByName(u"name").AsString(), u"it's");
  // OldValue keeps the value as read until the post succeeds. After the post it equals the new
  // value, as checked further on.
  EXPECT_EQ(q.FieldByName(u"name").OldValue().AsString(), u"a");
  trace_statements();
  ASSERT_TRUE(q.Post());
  EXPECT_EQ(q.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(q.FieldByName(u"name").AsString(), u"it's");
  EXPECT_EQ(q.FieldByName(u"name").OldValue().AsString(), u"it's");
  // The WHERE clause compares every non-key column with IS, so a null matches a null (note is null
  // on other rows, and `=` would never match a null). The row is only updated if nothing in it
  // changed since it was read.
  EXPECT_EQ(statements, (std::vector<std::string>{
                            "SAVEPOINT kq_post;",
                            "UPDATE \"t\" SET \"name\" = ? WHERE \"id\" = ? AND \"name\" IS ? AND "
                            "\"n\" IS ? AND \"note\" IS ? AND \"select\" IS ?",
                            "RELEASE kq_post;"}));
  EXPECT_EQ(
      raw.rows("SELECT * FROM t ORDER BY id"),
      (std::vector<std::string>{"1|b|2|~|0", "2|it's|1|x|1", "3|C|3||0", "4|~|4|y|1", "5||5|~|0"}));
}

TEST_F(DbQueryTest, APostThatChangesNoRowIsRefusedReportedAndWritesNothing) {
  struct Case {
    const char* what;
    const char* meanwhile;  // what another connection does after the row was read
  };
  // Each change is made by `raw` after the dataset read its rows. Because every column is
  // compared, a change to a column nobody edited also makes the UPDATE match nothing. The second
  // case shows that IS tells a null from an empty text.
  const Case cases[] = {
      {"another column changed", "UPDATE t SET note = 'z' WHERE id = 1"},
      {"a null became a value", "UPDATE t SET note = '' WHERE id = 1"},
      {"row deleted", "DELETE FROM t WHERE id = 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The dataset is opened again for each case so it reads the table as reset at the end of the
    // previous case. On the first pass it is not yet open.
    q.Close();
    ASSERT_TRUE(q.Open());
    raw.exec(c.meanwhile);
    const std::vector<std::string> before = raw.rows("SELECT * FROM t ORDER BY id");
    std::vector<std::string> reported;
    // The handler is called with the dataset, the error and an action that starts out as daFail.
    // Leaving it as daFail keeps the record in edit instead of cancelling it.
    q.OnPostError = [&](TFDQuery* ds, const db::result& e, db::TDataAction& action) {
      EXPECT_EQ(ds, &q);
      EXPECT_EQ(action, db::TDataAction::daFail);
      reported.push_back(narrow(e.message));
    };
    ASSERT_TRUE(q.Edit());
    ASSERT_TRUE(q.FieldByName(u"name").SetAsString(u"new"));
    const db::result r = q.Post();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(narrow(r.message), "Update command updated 0 instead of 1 record.");
    EXPECT_EQ(reported, std::vector<std::string>{narrow(r.message)});
    EXPECT_EQ(q.State(), TDataSetState::dsEdit);  // the handler chose to keep the edit
    EXPECT_EQ(raw.rows("SELECT * FROM t ORDER BY id"), before);
    q.Cancel();
    // Restores the five original rows so the next case starts from the fixture's data.
    raw.exec(
        "DELETE FROM t; INSERT INTO t VALUES (1, 'b', 2, NULL, 0), (2, 'a', 1, 'x', 1),"
        " (3, 'C', 3, '', 0), (4, NULL, 4, 'y', 1), (5, '', 5, NULL, 0);");
  }
}

// Table d has no primary key and the dataset sets no key fields, so the WHERE clause compares only
// the column values. Both identical rows match, 2 instead of 1. The post is refused, and neither
// row keeps the change.
TEST_F(DbQueryTest, APostThatWouldChangeSeveralRowsChangesNone) {
  raw.exec("CREATE TABLE d (a TEXT, b INTEGER); INSERT INTO d VALUES ('same', 1), ('same', 1);");
  TFDQuery d(nullptr);
  d.SetConnection(&connection);
  d.SetSQL(u"SELECT * FROM d;");
  ASSERT_TRUE(d.Open());
  ASSERT_TRUE(d.Edit());
  ASSERT_TRUE(d.FieldByName(u"b").SetAsInteger(2));
  const db::result r = d.Post();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(narrow(r.message), "Update command updated 2 instead of 1 record.");
  EXPECT_EQ(raw.rows("SELECT b FROM d"), (std::vector<std::string>{"1", "1"}));
}

// One field's value into many records: the UPDATE each record's post would write, in the order
// of the key, each record once, in one savepoint; the cursor stays and the links hear once.
TEST_F(DbQueryTest, AFieldValuePostedIntoManyRecordsIsWrittenAsTheirPostsWithoutAMove) {
  // By code unit, null (id 4) sorts first, then the empty text (id 5), then 'C' (id 3) before the
  // lowercase 'a' (id 2) and 'b' (id 1).
  q.SetSQL(u"SELECT * FROM t ORDER BY name;");  // ids 4, 5, 3, 2, 1
  ASSERT_TRUE(q.Open());
  ASSERT_TRUE(q.SetRecNo(2));
  int scrolls = 0;
  q.AfterScroll = [&](TFDQuery*) { ++scrolls; };
  db::TDataSource source(nullptr);
  int changes = 0;
  source.OnDataChange = [&](classes::TObject*, db::TField*) { ++changes; };
  source.SetDataSet(&q);
  const int note = q.FieldByName(u"note").Index();
  trace_statements();
  // Record numbers 5, 3, 5 and 1 are ids 1, 3, 1 and 4 in this view. The repeated record is
  // written once, and the writes go in key order (ids 1, 3, 4): three UPDATEs inside a single
  // savepoint.
  ASSERT_TRUE(q.PostFieldValue(note, {5, 3, 5, 1}, db::TValue::Text(u"z")));
  const std::string update =
      "UPDATE \"t\" SET \"note\" = ? WHERE \"id\" = ? AND \"name\" IS ? AND \"n\" IS ? AND "
      "\"note\" IS ? AND \"select\" IS ?";
  EXPECT_EQ(statements, (std::vector<std::string>{"SAVEPOINT kq_post;", update, update, update,
                                                  "RELEASE kq_post;"}));
  EXPECT_EQ(raw.rows("SELECT id, note FROM t ORDER BY id"),
            (std::vector<std::string>{"1|z", "2|x", "3|z", "4|z", "5|~"}));
  EXPECT_EQ(q.RecNo(), 2);
  // The cursor stays on record 2 (id 5). No scroll event fires, and a linked data source hears
  // exactly one data change for the whole call.
  EXPECT_EQ(scrolls, 0);
  EXPECT_EQ(changes, 1);
  // In view order (ids 4, 5, 3, 2, 1), id 5 keeps its null and id 2 keeps "x".
  EXPECT_EQ(column(u"note"), "z,~,z,x,z");

  // The value as the field takes it; a refused conversion writes nothing.
  const int n = q.FieldByName(u"n").Index();
  // Record 1 is id 4. The text "7" goes through the integer field's conversion, so SQLite stores
  // an integer and not the text "7".
  ASSERT_TRUE(q.PostFieldValue(n, {1}, db::TValue::Text(u"7")));
  EXPECT_EQ(raw.value("SELECT typeof(n) || n FROM t WHERE id = 4"), "integer7");
  // Record 2 is id 5. The conversion refuses "seven" before anything is written, so its n stays 5.
  EXPECT_EQ(narrow(q.PostFieldValue(n, {2}, db::TValue::Text(u"seven")).message),
            "'seven' is not a valid integer value.");
  EXPECT_EQ(raw.value("SELECT n FROM t WHERE id = 5"), "5");
}

// A record changed by another connection since it was read, or an UPDATE that would change
// several rows: nothing of the call stays, and the refused record is left as its post leaves it.
TEST_F(DbQueryTest, AFieldValuePostedIntoManyRecordsIsAllOrNothing) {
  ASSERT_TRUE(q.Open());
  // The change made by `raw` to id 4 happens after the read, so the UPDATE for id 4 will match no
  // row.
  raw.exec("UPDATE t SET name = 'theirs' WHERE id = 4");
  const std::vector<std::string> before = raw.rows("SELECT * FROM t ORDER BY id");
  std::vector<std::string> reported;
  q.OnPostError = [&](TFDQuery* ds, const db::result& e, db::TDataAction& action) {
    EXPECT_EQ(action, db::TDataAction::daFail);
    EXPECT_EQ(ds->State(), TDataSetState::dsEdit);
    reported.push_back(narrow(e.message) + " at " + std::to_string(ds->RecNo()) + " with " +
                       narrow(ds->FieldByName(u"note").AsString()));
  };
  // Record numbers match ids here. In key order, id 1 is written first, then id 4 fails, so id 5
  // is never reached.
  const db::result r = q.PostFieldValue(q.FieldByName(u"note").Index(), {5, 4, 1},
                                        db::TValue::Text(u"z"));
  EXPECT_FALSE(r.ok);
  // At the failure the handler sees the refused record current and in edit, with the new note
  // already in the field. The message is reported once, for id 4 alone.
  EXPECT_EQ(reported, (std::vector<std::string>{
                          "Update command updated 0 instead of 1 record. at 4 with z"}));
  // The table equals the snapshot taken before the call, so the write already made to id 1 did not
  // survive the failure.
  EXPECT_EQ(raw.rows("SELECT * FROM t ORDER BY id"), before) << "record 1 was written first";
  // Cancel ends the edit left on id 4. The notes held afterwards are the values as read: id 1
  // shows null, not z.
  q.Cancel();
  EXPECT_EQ(column(u"note"), "~,x,,y,~") << "the rows held are as read";

  raw.exec("CREATE TABLE d (a TEXT, b INTEGER); INSERT INTO d VALUES ('same', 1), ('same', 1);");
  TFDQuery d(nullptr);
  d.SetConnection(&connection);
  d.SetSQL(u"SELECT * FROM d;");
  ASSERT_TRUE(d.Open());
  // Field 1 is b. As with Post above, both identical rows would match, so the value posted into
  // record 1 is refused and neither row changes.
  EXPECT_EQ(narrow(d.PostFieldValue(1, {1}, db::TValue::Integer(2)).message),
            "Update command updated 2 instead of 1 record.");
  EXPECT_EQ(raw.rows("SELECT b FROM d"), (std::vector<std::string>{"1", "1"}));
}

TEST_F(DbQueryTest, PostingAnUnchangedRecordRunsNoStatement) {
  ASSERT_TRUE(q.Open());
  // Deleting the row first proves no statement runs: any UPDATE would now match 0 rows and the
  // post would fail.
  raw.exec("DELETE FROM t WHERE id = 1");  // a statement would now change no row and fail
  ASSERT_TRUE(q.Edit());
  EXPECT_FALSE(q.Modified());
  EXPECT_TRUE(q.Post());
  EXPECT_EQ(q.State(), TDataSetState::dsBrowse);
}

// Checks write rules on fields: edit mode is required, text is converted to the field's type, and
// computed columns are read-only.
TEST_F(DbQueryTest, FieldWritesAreCheckedAndConverted) {
  q.SetSQL(u"SELECT id, name, n, n + 1 AS m FROM t ORDER BY id;");
  ASSERT_TRUE(q.Open());
  db::TField& n = q.FieldByName(u"n");
  // Writing outside edit or insert mode is refused with a message, not ignored.
  db::result r = n.SetAsString(u"7");
  EXPECT_EQ(narrow(r.message), "Dataset not in edit or insert mode.");
  ASSERT_TRUE(q.Edit());
  struct Case {
    std::u16string text;
    bool ok;
    db::TValueKind kind;
  };
  // Each row writes text into integer field n and states whether the write succeeds and what kind
  // of value the field then holds. An empty text becomes null. A refused text leaves the field as
  // the previous write left it.
  const Case cases[] = {
      {u"12", true, db::TValueKind::vkInteger},
      {u"", true, db::TValueKind::vkNull},
      {u"abc", false, db::TValueKind::vkNull},  // kept from the previous write
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(narrow(c.text));
    EXPECT_EQ(n.SetAsString(c.text).ok, c.ok);
    EXPECT_EQ(n.Value().Kind(), c.kind);
  }
  // m is the computed n + 1 and maps to no stored column, so it cannot be written.
  EXPECT_EQ(narrow(q.FieldByName(u"m").SetAsString(u"1").message), "Field 'm' cannot be modified.");
  EXPECT_TRUE(q.FieldByName(u"name").SetAsInteger(5));  // a text field takes the number's text
  EXPECT_EQ(q.FieldByName(u"name").Value().Kind(), db::TValueKind::vkText);
  ASSERT_TRUE(n.SetAsString(u"12"));
  ASSERT_TRUE(q.Post());
  // After the post, n is stored as integer 12. The name given as the number 5 is stored as text.
  EXPECT_EQ(raw.value("SELECT typeof(n) || ':' || n || ':' || typeof(name) FROM t WHERE id = 1"),
            "integer:12:text");
}

TEST_F(DbQueryTest, MovingPostsAModifiedEditAndARefusedPostKeepsTheCursor) {
  ASSERT_TRUE(q.Open());
  ASSERT_TRUE(q.Edit());
  ASSERT_TRUE(q.FieldByName(u"note").SetAsString(u"moved"));
  // Moving off a modified record posts it first, so the note reaches the table before the cursor
  // moves to record 2.
  ASSERT_TRUE(q.Next());
  EXPECT_EQ(q.RecNo(), 2);
  EXPECT_EQ(raw.value("SELECT note FROM t WHERE id = 1"), "moved");

  // The change `raw` makes to id 2's n makes the next post of id 2 match no row.
  raw.exec("UPDATE t SET n = 99 WHERE id = 2");
  ASSERT_TRUE(q.Edit());
  ASSERT_TRUE(q.FieldByName(u"note").SetAsString(u"lost"));
  // The refused post stops the move. The cursor stays on record 2, still in edit with the unsaved
  // note, until Cancel brings back the held "x".
  EXPECT_FALSE(q.Next().ok);
  EXPECT_EQ(q.RecNo(), 2);
  EXPECT_EQ(q.State(), TDataSetState::dsEdit);
  q.Cancel();
  EXPECT_EQ(q.FieldByName(u"note").AsString(), u"x");
}

TEST_F(DbQueryTest, InsertIsSilentlyAbortedByBeforeInsertAndOtherwiseAddsARow) {
  ASSERT_TRUE(q.Open());
  int asked = 0;
  q.BeforeInsert = [&](TFDQuery*, bool& abort) {
    ++asked;
    abort = true;
  };
  // Setting abort in BeforeInsert makes Insert fail with an empty message, so callers can tell a
  // silent abort from a real error.
  db::result r = q.Insert();
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.message.empty());
  EXPECT_FALSE(q.Append().ok);
  EXPECT_EQ(q.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(asked, 2);

  // Edit on an empty dataset inserts, so it meets the same abort.
  TFDQuery empty(nullptr);
  empty.SetConnection(&connection);
  empty.SetSQL(u"SELECT * FROM t WHERE id > 99;");
  // The handler is copied, so `asked` keeps counting across both datasets.
  empty.BeforeInsert = q.BeforeInsert;
  ASSERT_TRUE(empty.Open());
  // On an empty dataset Edit turns into an insert, so BeforeInsert is asked and its abort fails
  // the Edit. Count stays at 5 rows.
  EXPECT_FALSE(empty.Edit().ok);
  EXPECT_EQ(empty.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(raw.value("SELECT count(*) FROM t"), "5");

  // Clearing the handler lets inserts through again.
  q.BeforeInsert = nullptr;
  ASSERT_TRUE(q.Append());
  EXPECT_EQ(q.State(), TDataSetState::dsInsert);
  ASSERT_TRUE(q.FieldByName(u"name").SetAsString(u"new"));
  ASSERT_TRUE(q.Post());
  EXPECT_EQ(q.RecordCount(), 6);
  EXPECT_EQ(q.RecNo(), 6);
  // The new id is the one SQLite assigned to the INTEGER PRIMARY KEY. The "select" column, left
  // unset, holds its default 0.
  EXPECT_EQ(q.FieldByName(u"id").AsInteger(), 6);
  EXPECT_EQ(raw.value("SELECT id || name || \"select\" FROM t WHERE id = 6"), "6new0");
}

TEST_F(DbQueryTest, RefreshKeepsTheRowByKeyTheOrderAndTheFilter) {
  // The order and the filter are set before opening and take effect at Open.
  ASSERT_TRUE(q.SetIndexFieldNames(u"name:A"));
  ASSERT_TRUE(q.SetFilter(u"select = 1 OR n < 3"));
  ASSERT_TRUE(q.SetFiltered(true));
  ASSERT_TRUE(q.Open());
  // Passing rows are id 1 (n 2 < 3) and ids 2 and 4 (select = 1). By name, null (id 4) comes
  // first, then 'a' (id 2), then 'b' (id 1).
  EXPECT_EQ(column(u"id"), "4,2,1");
  ASSERT_TRUE(q.Locate(u"id", u"1", false));
  raw.exec("INSERT INTO t VALUES (6, 'A', 0, NULL, 0), (7, 'z', 9, NULL, 0)");
  ASSERT_TRUE(q.Refresh());
  EXPECT_EQ(q.FieldByName(u"id").AsInteger(), 1);
  EXPECT_EQ(q.RecNo(), 4);
  // New row id 6 ('A', n 0) passes the filter and sorts between null and 'a', since 'A' comes
  // before 'a'. Id 7 fails it. Refresh finds id 1 again by its key, now at record 4.
  EXPECT_EQ(column(u"id"), "4,6,2,1");

  // The current row left the table: the position is kept, clamped to the rows left.
  ASSERT_TRUE(q.Last());
  raw.exec("DELETE FROM t WHERE id = 1");
  // Last was id 1 at record 4. After the delete only 3 rows pass, so the position 4 clamps to 3,
  // which holds id 2.
  ASSERT_TRUE(q.Refresh());
  EXPECT_EQ(q.RecNo(), 3);
  EXPECT_EQ(q.FieldByName(u"id").AsInteger(), 2);
}

TEST_F(DbQueryTest, OrderIsStableByCodeUnitWithNullsAndEmptyTextsFirst) {
  raw.exec(
      "INSERT INTO t VALUES (6, 'a', 10, NULL, 0), (7, 'B', 100, NULL, 0),"
      " (8, '\xC3\xA4', 9, NULL, 0)");  // U+00E4 sorts after every ASCII letter
  ASSERT_TRUE(q.Open());
  struct Case {
    const char16_t* index;
    const char16_t* field;
    std::string expected;
  };
  // Null and the empty text compare equal and sort first. The sort is stable, so ties keep the
  // statement's order (id 4 before 5, id 2 before 6), even in descending order. That is why "D"
  // ends with 4,5 and not 5,4. Uppercase comes before lowercase by code unit.
  const Case cases[] = {
      {u"name:A", u"id", "4,5,7,3,2,6,1,8"},
      {u"name:D", u"id", "8,1,2,6,3,7,4,5"},
      {u"name", u"id", "4,5,7,3,2,6,1,8"},
      {u"n:A", u"n", "1,2,3,4,5,9,10,100"},  // numbers by value, not by text
      {u"select:D;name:A", u"id", "4,2,5,7,3,6,1,8"},
      {u"", u"id", "1,2,3,4,5,6,7,8"},  // back to the statement's order
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(narrow(c.index));
    ASSERT_TRUE(q.SetIndexFieldNames(c.index));
    EXPECT_EQ(column(c.field), c.expected);
  }
}

// A filter switched on over an ordered view shows the passing rows as a fresh sort orders them,
// also when a change of the order's column left a row out of its place.
TEST_F(DbQueryTest, FilterOverAnOrderedViewFollowsTheOrder) {
  struct Case {
    const char* what;
    const char16_t* filter;
    std::function<void()> change;
    std::string expected;
  };
  // Finds the record number of an id by reading display records, so the cursor does not move and
  // no scroll fires. The display record is reset to 0 before each result. It returns 0 when no row
  // has the id.
  const auto recno_of = [&](int64_t id) {
    for (int r = 1; r <= q.RecordCount(); ++r) {
      q.SetDisplayRecNo(r);
      const bool found = q.FieldByName(u"id").AsInteger() == id;
      q.SetDisplayRecNo(0);
      if (found) return r;
    }
    return 0;
  };
  // Field indexes in SELECT *: name is column 1 and select is column 4.
  const int name = 1, select = 4;
  // Each case changes a row while the view is unfiltered and ordered by name, then switches the
  // filter on. A changed name must land where a fresh sort puts it: 'A' (id 1) before 'C' (id 3),
  // and 'zz' (id 3) after 'b'.
  const Case cases[] = {
      {"nothing changed", u"n < 5", [] {}, "4,3,2,1"},
      {"a post of another name",
       u"n < 5",
       [&] {
         ASSERT_TRUE(q.Locate(u"id", u"1", false));
         ASSERT_TRUE(q.Edit());
         ASSERT_TRUE(q.FieldByName(u"name").SetAsString(u"A"));
         ASSERT_TRUE(q.Post());
       },
       "4,1,3,2"},
      {"another name written into the rows",
       u"n < 5",
       [&] {
         ASSERT_TRUE(q.PostFieldValue(name, {recno_of(3)}, db::TValue::Text(u"zz")));
       },
       "4,2,1,3"},
      {"marks written into the rows",
       u"select = 1",
       [&] {
         ASSERT_TRUE(
             q.PostFieldValue(select, {recno_of(1), recno_of(5)}, db::TValue::Integer(1)));
       },
       "4,5,2,1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Resets every case to the original names and marks. No WHEN for id 4 leaves its name null.
    // Select becomes 1 for ids 2 and 4 only.
    raw.exec(
        "UPDATE t SET name = CASE id WHEN 1 THEN 'b' WHEN 2 THEN 'a' WHEN 3 THEN 'C' "
        "WHEN 5 THEN '' END, \"select\" = id IN (2, 4);");
    q.Close();
    ASSERT_TRUE(q.SetFiltered(false));
    ASSERT_TRUE(q.SetIndexFieldNames(u"name:A"));
    ASSERT_TRUE(q.Open());
    ASSERT_EQ(column(u"id"), "4,5,3,2,1");
    c.change();
    ASSERT_TRUE(q.SetFilter(c.filter));
    ASSERT_TRUE(q.SetFiltered(true));
    EXPECT_EQ(column(u"id"), c.expected);
  }
}

TEST_F(DbQueryTest, OrderStaysInForceOverOpeningsInPlaceOfOrderBy) {
  ASSERT_TRUE(q.SetIndexFieldNames(u"select:A"));
  // The index order replaces the statement's ORDER BY. Ties on select keep the statement's
  // descending-id order: 5, 3, 1 for select 0, then 4, 2.
  q.SetSQL(u"SELECT * FROM t ORDER BY id DESC;");
  ASSERT_TRUE(q.Open());
  EXPECT_EQ(column(u"id"), "5,3,1,4,2");  // equal keys keep the statement's order

  // On an open dataset, an unknown field or an unknown direction letter is refused, and the order
  // in force stays.
  EXPECT_FALSE(q.SetIndexFieldNames(u"nope:A").ok);
  EXPECT_FALSE(q.SetIndexFieldNames(u"name:X").ok);
  EXPECT_EQ(q.IndexFieldNames(), u"select:A");
  EXPECT_EQ(column(u"id"), "5,3,1,4,2");

  // On a closed dataset an unknown field is skipped at the next opening.
  q.Close();
  ASSERT_TRUE(q.SetIndexFieldNames(u"nope:D;n:D"));
  ASSERT_TRUE(q.Open());
  // Once "nope" is skipped, n descending gives n values 5, 4, 3, 2, 1, which are ids 5, 4, 3, 1,
  // 2.
  EXPECT_EQ(column(u"id"), "5,4,3,1,2");  // by n, descending
}

TEST_F(DbQueryTest, FilterShowsTheRowsThatPass) {
  ASSERT_TRUE(q.Open());
  ASSERT_TRUE(q.SetRecNo(3));
  struct Case {
    const char16_t* filter;
    std::string ids;
  };
  // Square brackets quote a field name that is a keyword. A doubled quote stands for one quote
  // inside a literal, and no row has that name. A filter of only spaces passes every row.
  const Case cases[] = {
      {u"select = 1", "2,4"},          {u"[select] = 0 AND n >= 3", "3,5"},
      {u"name = 'a' OR n = 3", "2,3"}, {u"NOT (n < 3)", "3,4,5"},
      {u"name <> 'b'", "2,3,5"},  // a null passes no comparison
      {u"note IS NULL", "1,5"},        {u"note IS NOT NULL AND note <> ''", "2,4"},
      {u"name = 'it''s'", ""},         {u"  ", "1,2,3,4,5"},
  };
  ASSERT_TRUE(q.SetFiltered(true));
  for (const Case& c : cases) {
    SCOPED_TRACE(narrow(c.filter));
    ASSERT_TRUE(q.SetFilter(c.filter));
    EXPECT_EQ(column(u"id"), c.ids);
  }
  // A filter naming an unknown field is refused with a message naming the field.
  const db::result r = q.SetFilter(u"nope = 1");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(narrow(r.message), "Invalid filter: field 'nope' not found");

  ASSERT_TRUE(q.SetFilter(u"select = 1"));
  // In the filtered view (ids 2, 4), Last is id 4. Turning the filter off brings back all 5 rows
  // and keeps id 4 current.
  ASSERT_TRUE(q.Last());
  ASSERT_TRUE(q.SetFiltered(false));  // the current row stays current
  EXPECT_EQ(q.RecordCount(), 5);
  EXPECT_EQ(q.FieldByName(u"id").AsInteger(), 4);
}

TEST_F(DbQueryTest, EventsFireForMovesFieldChangesAndCancelButNotThroughADetachedSource) {
  int scrolls = 0, cancels = 0;
  q.AfterScroll = [&](TFDQuery*) { ++scrolls; };
  q.AfterCancel = [&](TFDQuery*) { ++cancels; };
  db::TDataSource source(nullptr);
  std::vector<std::string> changes;
  source.OnDataChange = [&](classes::TObject* sender, db::TField* field) {
    EXPECT_EQ(sender, &source);
    changes.push_back(field == nullptr ? "-" : narrow(field->FieldName()));
  };
  source.SetDataSet(&q);

  ASSERT_TRUE(q.Open());
  ASSERT_TRUE(q.Next());
  ASSERT_TRUE(q.Refresh());
  // Open, Next and Refresh each fire AfterScroll once.
  EXPECT_EQ(scrolls, 3);
  ASSERT_TRUE(q.Edit());
  ASSERT_TRUE(q.FieldByName(u"note").SetAsString(u"a"));
  q.Cancel();
  EXPECT_EQ(cancels, 1);
  // Open, Next and Refresh each send a change with no field ("-"). The field write sends the
  // field's name, and Cancel sends "-" again. Edit itself sends nothing.
  EXPECT_EQ(changes, (std::vector<std::string>{"-", "-", "-", "note", "-"}));

  changes.clear();
  // Once the source is detached, nothing is delivered: not for moves, not for writes, not for the
  // post.
  source.SetDataSet(nullptr);
  ASSERT_TRUE(q.Next());
  ASSERT_TRUE(q.Edit());
  ASSERT_TRUE(q.FieldByName(u"note").SetAsString(u"b"));
  ASSERT_TRUE(q.Post());
  EXPECT_TRUE(changes.empty());
}

TEST_F(DbQueryTest, LocateAndBookmarksFindRowsAgainAfterARefresh) {
  raw.exec("UPDATE t SET note = 'Guid-X' WHERE id = 3");
  ASSERT_TRUE(q.Open());
  // With the last argument false the match is case-sensitive, so 'guid-x' misses 'Guid-X' and the
  // cursor stays on record 1. With true, it matches record 3.
  EXPECT_FALSE(q.Locate(u"note", u"guid-x", false));
  EXPECT_EQ(q.RecNo(), 1);
  ASSERT_TRUE(q.Locate(u"note", u"guid-x", true));
  EXPECT_EQ(q.RecNo(), 3);
  EXPECT_FALSE(q.Locate(u"nope", u"x", true));

  // The bookmark identifies the row by key, not by position.
  const db::TBookmark mark = q.GetBookmark();
  ASSERT_TRUE(q.First());
  raw.exec("INSERT INTO t VALUES (0, 'first', 0, NULL, 0)");
  ASSERT_TRUE(q.Refresh());
  EXPECT_TRUE(q.BookmarkValid(mark));
  ASSERT_TRUE(q.GotoBookmark(mark));
  EXPECT_EQ(q.FieldByName(u"id").AsInteger(), 3);
  // A row with id 0 sorts first, so id 3 moves from record 3 to record 4, and the bookmark still
  // finds it.
  EXPECT_EQ(q.RecNo(), 4);
  raw.exec("DELETE FROM t WHERE id = 3");
  ASSERT_TRUE(q.Refresh());
  // Once the row is gone, the bookmark is invalid and going to it fails.
  EXPECT_FALSE(q.BookmarkValid(mark));
  EXPECT_FALSE(q.GotoBookmark(mark).ok);
}

TEST_F(DbQueryTest, ARecordsBookmarkAndABookmarksRecordWithoutAMove) {
  ASSERT_TRUE(q.Open());
  // BookmarkAt reads any record's bookmark without moving the cursor. Numbers outside
  // 1..RecordCount give an empty bookmark.
  const db::TBookmark mark = q.BookmarkAt(3);
  EXPECT_EQ(q.RecNo(), 1);
  EXPECT_EQ(q.RecNoOf(mark), 3);
  EXPECT_TRUE(q.BookmarkAt(0).Empty());
  EXPECT_TRUE(q.BookmarkAt(6).Empty());
  raw.exec("INSERT INTO t VALUES (0, 'first', 0, NULL, 0)");
  ASSERT_TRUE(q.Refresh());
  EXPECT_EQ(q.RecNoOf(mark), 4) << "found again by its key";
  raw.exec("DELETE FROM t WHERE id = 3");
  ASSERT_TRUE(q.Refresh());
  // RecNoOf gives 0 for a row that is no longer held.
  EXPECT_EQ(q.RecNoOf(mark), 0);
}

TEST_F(DbQueryTest, ADisplayRecordIsReadWithoutMovingTheCursor) {
  ASSERT_TRUE(q.Open());
  int scrolls = 0;
  q.AfterScroll = [&](TFDQuery*) { ++scrolls; };
  ASSERT_TRUE(q.Edit());
  ASSERT_TRUE(q.FieldByName(u"name").SetAsString(u"edited"));
  // Display records can be read while the current record is in edit. Record 3 shows its stored
  // name.
  q.SetDisplayRecNo(3);
  EXPECT_EQ(q.FieldByName(u"name").AsString(), u"C");
  q.SetDisplayRecNo(1);  // the edited record shows its edit
  EXPECT_EQ(q.FieldByName(u"name").AsString(), u"edited");
  q.SetDisplayRecNo(0);
  // Clearing the display record leaves the cursor, the edit state and the scroll count as they
  // were.
  EXPECT_EQ(q.RecNo(), 1);
  EXPECT_EQ(q.State(), TDataSetState::dsEdit);
  EXPECT_EQ(scrolls, 0);
}

// Regression: the columns were taken from the statement before its first step, which still
// described the table as it was before another connection changed it.
TEST_F(DbQueryTest, ATrackedQueryTellsWhetherTheTableMayHaveChangedSinceItsRowsWereRead) {
  // A closed dataset, or one opened without TrackChanges, always reports that the table may have
  // changed.
  EXPECT_TRUE(q.ChangedSinceRead());  // closed
  ASSERT_TRUE(q.Open());
  EXPECT_TRUE(q.ChangedSinceRead());  // changes are not tracked: anything may have changed
  q.Close();
  q.TrackChanges = true;
  ASSERT_TRUE(q.Open());

  TFDQuery other{nullptr};
  other.SetConnection(&connection);
  other.SetKeyFields(u"id");
  other.SetSQL(u"SELECT * FROM t ORDER BY id;");
  struct Step {
    const char* what;
    std::function<void()> act;
    bool changed;
  };
  // Each step starts from a fresh Refresh. Reads, and statements that change no row, leave the
  // stamp alone. Commits by another connection, writes on this connection, posts by another
  // dataset, and a rolled-back transaction all count as possible changes.
  const Step steps[] = {
      {"nothing happened", [] {}, false},
      {"another dataset read the table", [&] { ASSERT_TRUE(other.Open()); }, false},
      {"a statement that changes no row",
       [&] { ASSERT_TRUE(connection.ExecSQL(u"UPDATE t SET n = 9 WHERE id = 99;")); }, false},
      {"another connection committed", [&] { raw.exec("UPDATE t SET n = 7 WHERE id = 1;"); }, true},
      {"this connection wrote",
       [&] { ASSERT_TRUE(connection.ExecSQL(u"DELETE FROM t WHERE id = 5;")); }, true},
      {"another dataset of this connection posted",
       [&] {
         ASSERT_TRUE(other.Refresh());
         ASSERT_TRUE(other.Edit());
         ASSERT_TRUE(other.FieldByName(u"note").SetAsString(u"z"));
         ASSERT_TRUE(other.Post());
       },
       true},
      {"a transaction of this connection rolled back",
       [&] {
         ASSERT_TRUE(connection.StartTransaction());
         ASSERT_TRUE(connection.ExecSQL(u"UPDATE t SET n = 0;"));
         connection.Rollback();
       },
       true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_TRUE(q.Refresh());
    EXPECT_FALSE(q.ChangedSinceRead());
    step.act();
    EXPECT_EQ(q.ChangedSinceRead(), step.changed);
    EXPECT_EQ(q.ChangedSinceRead(), step.changed);  // asking changes nothing
  }
  // Reading the rows again takes the new stamp; closing forgets it.
  ASSERT_TRUE(q.Refresh());
  EXPECT_FALSE(q.ChangedSinceRead());
  q.Close();
  EXPECT_TRUE(q.ChangedSinceRead());
  ASSERT_TRUE(q.Open());
  EXPECT_FALSE(q.ChangedSinceRead());
  // Closing the connection also makes the dataset report that anything may have changed.
  connection.Close();
  EXPECT_TRUE(q.ChangedSinceRead());
}

TEST_F(DbQueryTest, ColumnsFollowATableChangedByAnotherConnection) {
  ASSERT_TRUE(q.Open());
  q.Close();
  // The next open picks up the added column, and its default fills the rows already stored.
  raw.exec("ALTER TABLE t ADD COLUMN extra TEXT DEFAULT 'e';");
  ASSERT_TRUE(q.Open());
  EXPECT_EQ(q.FieldCount(), 6);
  EXPECT_EQ(q.FieldByName(u"extra").AsString(), u"e");
  raw.exec(
      "CREATE TABLE t2 (id INTEGER PRIMARY KEY, name TEXT); INSERT INTO t2 VALUES (1, 'z');"
      "DROP TABLE t; ALTER TABLE t2 RENAME TO t;");
  // Refresh takes the columns from the replacement table, so n disappears and the field count
  // drops to 2.
  ASSERT_TRUE(q.Refresh());
  EXPECT_EQ(q.FieldCount(), 2);
  EXPECT_EQ(q.FindField(u"n"), nullptr);
  EXPECT_EQ(q.FieldByName(u"name").AsString(), u"z");
}

TEST_F(DbQueryTest, HoldsAHundredThousandWideMostlyEmptyRowsCompactly) {
  std::string columns;
  // Seven fixed columns plus s1..s80 make 87 columns. Only every tenth row fills s1, so most cells
  // are null.
  for (int k = 1; k <= 80; ++k) columns += ", s" + std::to_string(k) + " TEXT";
  raw.exec(
      "CREATE TABLE wide (id INTEGER PRIMARY KEY, grp INTEGER, guid TEXT, type TEXT,"
      " name TEXT, added INTEGER, deleted INTEGER" +
      columns +
      ");"
      "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 100000)"
      " INSERT INTO wide (grp, guid, type, name, added, deleted, s1)"
      " SELECT 1, printf('3kq%019d', i), 'IfcWallStandardCase', printf('Wall %d', i), 0, 0,"
      " CASE WHEN i % 10 = 0 THEN '2024.01.01' END FROM c;");
  TFDQuery wide(nullptr);
  wide.SetConnection(&connection);
  wide.SetSQL(u"SELECT * FROM wide;");
  ASSERT_TRUE(wide.Open());
  EXPECT_EQ(wide.RecordCount(), 100000);
  EXPECT_EQ(wide.FieldCount(), 87);
  // Expects well under 5 bytes per cell across 8.7 million cells, so empty cells must cost almost
  // nothing. The measured size is printed for inspection.
  EXPECT_LT(wide.MemoryBytes(), 40u * 1024 * 1024) << wide.MemoryBytes();
  std::printf("100,000 rows of 87 columns hold %zu bytes\n", wide.MemoryBytes());
  ASSERT_TRUE(wide.SetRecNo(100000));
  // Row 100000 is a multiple of ten, so its s1 is one of the filled cells.
  EXPECT_EQ(wide.FieldByName(u"s1").AsString(), u"2024.01.01");
  EXPECT_EQ(wide.FieldByName(u"guid").AsString(), u"3kq0000000000000100000");
}

}  // namespace

namespace {

// Rows changed by the connection's own statement, brought into the rows held in place: what a
// refresh would read, in the order and under the filter a refresh would apply, on the same row.
TEST_F(DbQueryTest, StoredValuesWrittenInPlaceReadAsARefreshWould) {
  q.TrackChanges = true;
  // Ordered by n descending: n 5, 4, 3, 2, 1 are ids 5, 4, 3, 1, 2.
  ASSERT_TRUE(q.SetIndexFieldNames(u"n:D"));
  ASSERT_TRUE(q.Open());
  ASSERT_EQ(column(u"id"), "5,4,3,1,2");
  ASSERT_TRUE(q.SetRecNo(2));  // id 4
  // Unlike the earlier helper, this scan reads every display record and keeps the last match. It
  // resets the display record once, at the end.
  const auto recno_of = [&](int id) {
    int found = 0;
    for (int r = 1; r <= q.RecordCount(); ++r) {
      q.SetDisplayRecNo(r);
      if (q.FieldByName(u"id").AsInteger() == id) found = r;
    }
    q.SetDisplayRecNo(0);
    return found;
  };

  ASSERT_TRUE(connection.StartTransaction());
  // Opening the transaction changes nothing, so the held rows still count as current.
  EXPECT_TRUE(q.RowsCurrent());
  ASSERT_TRUE(connection.ExecSQL(
      u"UPDATE t SET n = 9, note = NULL WHERE id = 1; UPDATE t SET note = 'n\u00e9w' WHERE id = 3;"
      u"UPDATE t SET n = NULL, name = '' WHERE id = 5;"));
  EXPECT_FALSE(q.RowsCurrent()) << "rows changed that the rows held do not show yet";
  ASSERT_TRUE(connection.Commit());
  // A cell added, one replaced, cells dropped, an empty text kept apart from null.
  ASSERT_TRUE(q.SetStoredValues(2, {{recno_of(1), db::TValue::Integer(9)}, {recno_of(5), {}}}));
  ASSERT_TRUE(
      q.SetStoredValues(3, {{recno_of(1), {}}, {recno_of(3), db::TValue::Text(u"n\u00e9w")}}));
  ASSERT_TRUE(q.SetStoredValues(1, {{recno_of(5), db::TValue::Text(u"")}}));
  // A record number of 0 fails the whole call, so the "no" meant for id 2 is not written either.
  // Its name still reads 'a' below.
  EXPECT_FALSE(q.SetStoredValues(1, {{recno_of(2), db::TValue::Text(u"no")}, {0, {}}}));
  EXPECT_FALSE(q.SetStoredValues(99, {{1, {}}}));
  // Passing true re-sorts and re-filters the view and also claims the held rows as read. So both
  // RowsCurrent and ChangedSinceRead report no change.
  ASSERT_TRUE(q.StoredValuesChanged(true));
  EXPECT_TRUE(q.RowsCurrent());
  EXPECT_FALSE(q.ChangedSinceRead()) << "the rows count as read";
  EXPECT_EQ(q.FieldByName(u"id").AsInteger(), 4) << "the current row is kept";
  const std::string in_place =
      column(u"id") + "|" + column(u"n") + "|" + column(u"note") + "|" + column(u"name");
  // Under n descending, id 1 (now 9) moves to the front and id 5 (now null) to the end, since
  // nulls sort first ascending and last descending. Id 5's name is an empty text, not "~".
  EXPECT_EQ(in_place, "1,4,3,2,5|9,4,3,1,~|~,y,n\u00e9w,x,~|b,~,C,a,");
  ASSERT_TRUE(q.Refresh());
  EXPECT_EQ(column(u"id") + "|" + column(u"n") + "|" + column(u"note") + "|" + column(u"name"),
            in_place);

  // Under a filter, a row whose new value the filter refuses leaves the view.
  ASSERT_TRUE(q.SetFilter(u"select = 1"));
  ASSERT_TRUE(q.SetFiltered(true));
  ASSERT_EQ(column(u"id"), "4,2");
  ASSERT_TRUE(connection.ExecSQL(u"UPDATE t SET \"select\" = 0 WHERE id = 4;"));
  // Record 1 of the filtered view (ids 4, 2) is id 4. This overload gives one value to every
  // listed record.
  ASSERT_TRUE(q.SetStoredValues(4, std::vector<int>{1}, db::TValue::Integer(0)));
  // Passing false re-filters, so id 4 leaves the view, but does not mark the rows as read.
  ASSERT_TRUE(q.StoredValuesChanged(false));
  EXPECT_EQ(column(u"id"), "2");
  EXPECT_TRUE(q.ChangedSinceRead()) << "not claimed current: a refresh is still due";

  // Nothing is written into a record being edited.
  ASSERT_TRUE(q.Edit());
  // While a record is in edit, both the write and the re-apply are refused.
  EXPECT_FALSE(q.SetStoredValues(2, {{1, db::TValue::Integer(1)}}));
  EXPECT_FALSE(q.StoredValuesChanged(false));
  q.Cancel();
}

// Many rows given new cells, again and again: the rows stay right while the store compacts
// itself.
TEST_F(DbQueryTest, StoredValuesSurviveCompaction) {
  // Adds ids 6..2500, so record numbers equal ids in this view. That lets record-based writes
  // mirror id-based SQL exactly.
  raw.exec(
      "WITH RECURSIVE k(i) AS (SELECT 6 UNION ALL SELECT i + 1 FROM k WHERE i < 2500) "
      "INSERT INTO t (id, name, n) SELECT i, 'r' || i, i FROM k;");
  ASSERT_TRUE(q.Open());
  for (int round = 0; round < 3; ++round) {
    // Each round first gives every row a new note and a null name on disk, then mirrors both into
    // the held rows.
    ASSERT_TRUE(connection.ExecSQL(u"UPDATE t SET note = 'v' || id, name = NULL;"));
    std::vector<std::pair<int, db::TValue>> notes;
    std::vector<int> all;
    for (int r = 1; r <= q.RecordCount(); ++r) {
      q.SetDisplayRecNo(r);
      const int64_t id = q.FieldByName(u"id").AsInteger();
      q.SetDisplayRecNo(0);
      notes.emplace_back(r, db::TValue::Text(u"v" + platform::int_to_text(id)));
      all.push_back(r);
    }
    ASSERT_TRUE(q.SetStoredValues(3, notes));
    ASSERT_TRUE(q.SetStoredValues(1, all, db::TValue()));
    // A few rows at a time change where they lie: a value replaced, a cell added, one dropped.
    std::vector<std::pair<int, db::TValue>> few_notes, few_names;
    // Every tenth record from 1 + round gets a new name. Its note is replaced, or set to null
    // where r % 20 == 1 + round. In round 0, records 1, 21, 41 and so on lose their note.
    for (int r = 1 + round; r <= q.RecordCount(); r += 10) {
      q.SetDisplayRecNo(r);
      const int64_t id = q.FieldByName(u"id").AsInteger();
      q.SetDisplayRecNo(0);
      few_notes.emplace_back(r, r % 20 == 1 + round
                                    ? db::TValue()
                                    : db::TValue::Text(u"w" + platform::int_to_text(id)));
      few_names.emplace_back(r, db::TValue::Text(u"f" + platform::int_to_text(id)));
    }
    ASSERT_TRUE(q.SetStoredValues(3, few_notes));
    ASSERT_TRUE(q.SetStoredValues(1, few_names));
    // This SQL makes the same change on disk: id % 10 = round + 1 picks the same records, since
    // ids equal record numbers.
    std::string sql = "UPDATE t SET note = CASE WHEN id % 20 = " + std::to_string(round + 1) +
                      " THEN NULL ELSE 'w' || id END, name = 'f' || id WHERE id % 10 = " +
                      std::to_string(round + 1) + ";";
    ASSERT_TRUE(connection.ExecSQL(platform::from_utf8(sql)));
  }
  // Re-applies once, after all rounds, then checks the held rows against a fresh read.
  ASSERT_TRUE(q.StoredValuesChanged(false));
  expect_rows_held_as_stored();
}

// One value given to every row, round after round (each row's cell added, then overwritten where
// it lies, then added again after a few rows lost it), between changes of a few rows: the rows
// stay right, also after the store compacted the value's text that the rows share.
TEST_F(DbQueryTest, OneValueOverManyRowsSurvivesCompaction) {
  // Adds ids 6..1000, so record numbers again equal ids.
  raw.exec(
      "WITH RECURSIVE k(i) AS (SELECT 6 UNION ALL SELECT i + 1 FROM k WHERE i < 1000) "
      "INSERT INTO t (id, name, n) SELECT i, 'r' || i, i FROM k;");
  ASSERT_TRUE(q.Open());
  std::vector<int> all;
  for (int r = 1; r <= q.RecordCount(); ++r) all.push_back(r);
  // All rounds run in one transaction, committed before the final check.
  ASSERT_TRUE(connection.StartTransaction());
  for (int round = 0; round < 8; ++round) {
    const std::u16string value = u"value " + platform::int_to_text(round);
    ASSERT_TRUE(connection.ExecSQL(u"UPDATE t SET note = '" + value + u"';"));
    ASSERT_TRUE(q.SetStoredValues(3, all, db::TValue::Text(value)));
    std::vector<std::pair<int, db::TValue>> few;
    for (int r = 1 + round; r <= q.RecordCount(); r += 97)
      few.emplace_back(r, round % 3 == 2 ? db::TValue() : db::TValue::Text(u"own"));
    ASSERT_TRUE(q.SetStoredValues(3, few));
    // Selects the same rows on disk: ids with (id - 1 - round) % 97 = 0 are the records 1 + round,
    // 98 + round and so on.
    const std::string sql = "UPDATE t SET note = " +
                            std::string(round % 3 == 2 ? "NULL" : "'own'") +
                            " WHERE id IN (SELECT id FROM t ORDER BY id LIMIT -1 OFFSET " +
                            std::to_string(round) + ") AND (id - 1 - " + std::to_string(round) +
                            ") % 97 = 0;";
    ASSERT_TRUE(connection.ExecSQL(platform::from_utf8(sql)));
  }
  // Every row given a value and some of them a second one: the last value given wins, whether
  // the rows get new cells (some held none) or keep theirs (all hold one now).
  for (const char16_t* const second : {u"second", u"again"}) {
    std::vector<std::pair<int, db::TValue>> twice;
    for (const int r : all) twice.emplace_back(r, db::TValue::Text(u"first"));
    // Every seventh record from 1 (records 1, 8, 15 and so on) is listed a second time later in
    // the same call. The later value must win, and the SQL writes the same result.
    for (int r = 1; r <= q.RecordCount(); r += 7) twice.emplace_back(r, db::TValue::Text(second));
    ASSERT_TRUE(q.SetStoredValues(3, twice));
    ASSERT_TRUE(connection.ExecSQL(u"UPDATE t SET note = CASE WHEN (id - 1) % 7 = 0 THEN '" +
                                   std::u16string(second) + u"' ELSE 'first' END;"));
  }
  ASSERT_TRUE(connection.Commit());
  ASSERT_TRUE(q.StoredValuesChanged(false));
  expect_rows_held_as_stored();
}

// Whether the rows held are what is stored: the dataset's own posts keep them so; anything
// else the connection or another one does, or a rollback, does not.
TEST_F(DbQueryTest, RowsCurrentOnlyWhileNothingButTheDatasetsOwnPostsChangedTheTable) {
  ASSERT_TRUE(q.Open());
  // Without TrackChanges, RowsCurrent is always false.
  EXPECT_FALSE(q.RowsCurrent()) << "changes are not tracked";
  q.Close();
  q.TrackChanges = true;
  struct Step {
    const char* what;
    std::function<void()> act;
    bool current;
  };
  // Each call edits the current record's note and posts it. This is the dataset's own write, which
  // keeps its rows current.
  const auto post = [&](const char16_t* note) {
    ASSERT_TRUE(q.Edit());
    ASSERT_TRUE(q.FieldByName(u"note").SetAsString(note));
    ASSERT_TRUE(q.Post());
  };
  const Step steps[] = {
      {"nothing happened", [] {}, true},
      {"this dataset posted twice",
       [&] {
         post(u"p");
         // Moving to the next record makes the second post change a different row.
         q.Next();
         post(u"q");
       },
       true},
      {"another connection committed", [&] { raw.exec("UPDATE t SET n = 7 WHERE id = 1;"); },
       false},
      {"this connection wrote",
       [&] { ASSERT_TRUE(connection.ExecSQL(u"DELETE FROM t WHERE id = 5;")); }, false},
      {"a post rolled back with its transaction",
       [&] {
         ASSERT_TRUE(connection.StartTransaction());
         post(u"r");
         // After the rollback the table no longer holds the posted note, which the held rows still
         // show, so they are not current.
         connection.Rollback();
       },
       false},
  };
  ASSERT_TRUE(q.Open());
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_TRUE(q.Refresh());
    EXPECT_TRUE(q.RowsCurrent());
    step.act();
    EXPECT_EQ(q.RowsCurrent(), step.current);
  }
  q.Close();
  // A closed dataset holds no rows and reports them as not current.
  EXPECT_FALSE(q.RowsCurrent());
}

}  // namespace
