// db::TFDQuery: a dataset over one SELECT statement, the stand-in for the class library's query.
// Opening runs the statement and fetches every row at once into a compact in-memory store, so
// the record count is exact at once and moving over the rows runs no statement.
//
// Cursor: RecNo is 1-based over the rows in view (after the filter, in the in-memory order);
// 0 when there is none. Eof and Bof follow the class library: First sets Bof, Next at the last row
// sets Eof, Last sets Eof, Prior at the first row sets Bof; both hold on an empty dataset.
//
// Editing: Edit copies the current record into an edit buffer; field writes change the buffer and
// fire the data source's data-change event; Post writes one UPDATE of the changed fields, whose
// WHERE clause names the key fields and compares every other column of the table with the value
// read (IS, so nulls match), and succeeds only when exactly one row changed; otherwise nothing is
// written, OnPostError runs and Post returns the failure. Insert and Append run BeforeInsert
// first, which may abort silently. Rows are never deleted through a dataset. Any move, a refresh,
// a filter or an order change first posts a modified edit (or drops an unmodified one).
//
// A posted row keeps its place in the view until the next refresh, filter or order change.
// Refresh re-runs the statement and keeps the filter, the order and the current row (by its key
// fields, else by position). The in-memory order (IndexFieldNames, "field:A;other:D") is stable,
// compares texts code unit by code unit and puts nulls and empty texts first; it stays in force
// across refreshes and later openings, where it takes the place of the statement's ORDER BY
// (whose order remains among equal keys).
//
// Failures come back as results; nothing throws. Thread: one thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "classes/component.h"
#include "db/connection.h"
#include "db/field.h"
#include "db/filter.h"
#include "db/result.h"
#include "db/row_store.h"

struct sqlite3_stmt;

namespace db {

class TDataSource;

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };
// What a post-error handler proposes: fail (the default), abort silently, or try the post again.
enum class TDataAction { daFail, daAbort, daRetry };

class TFDQuery;
using TDataSetNotifyEvent = std::function<void(TFDQuery* dataset)>;
using TDataSetAbortEvent = std::function<void(TFDQuery* dataset, bool& abort)>;
using TDataSetErrorEvent =
    std::function<void(TFDQuery* dataset, const result& error, TDataAction& action)>;

// A remembered record: valid while its row is in view; found again after a refresh by its key.
struct TBookmark {
  uint32_t row = UINT32_MAX;  // the store's row number
  uint64_t generation = 0;    // the store it belongs to
  std::vector<TValue> key;    // the key fields' values
  bool Empty() const { return row == UINT32_MAX; }
};

class TFDQuery : public classes::TComponent, public connection_user {
 public:
  explicit TFDQuery(classes::TComponent* owner);
  ~TFDQuery() override;

  TFDConnection* Connection() const { return connection_; }
  void SetConnection(TFDConnection* connection);

  const platform::ustring& SQL() const { return sql_; }
  // Closes the dataset when the text changes.
  void SetSQL(platform::ustring sql);

  // Field names, ";" between them, that identify a row ("id").
  const platform::ustring& KeyFields() const { return key_fields_; }
  void SetKeyFields(platform::ustring names) { key_fields_ = std::move(names); }
  // The table posts write to; empty: the table the dataset's columns come from.
  platform::ustring UpdateTableName;

  result Open();
  // Drops a pending edit and the rows.
  void Close();
  bool Active() const { return state_ != TDataSetState::dsInactive; }
  result SetActive(bool active);
  TDataSetState State() const { return state_; }
  bool Modified() const { return modified_; }

  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TField* Fields(int index) const;
  // Null when there is no such field (names compare without regard to ASCII case).
  TField* FindField(platform::ustring_view name) const;
  // The empty field when there is no such field.
  TField& FieldByName(platform::ustring_view name) const;

  result First();
  result Next();
  result Prior();
  result Last();
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  bool IsEmpty() const { return view_.empty(); }
  int RecNo() const;
  // Moves to the record, the number clamped to 1..RecordCount.
  result SetRecNo(int recno);
  int RecordCount() const { return static_cast<int>(view_.size()); }
  // Moves to the first record in view whose field's text equals `value`; false when there is
  // none (the cursor stays) or when a pending edit could not be posted.
  bool Locate(platform::ustring_view field, platform::ustring_view value, bool case_insensitive);

  TBookmark GetBookmark() const;
  bool BookmarkValid(const TBookmark& bookmark) const;
  result GotoBookmark(const TBookmark& bookmark);
  // The bookmark of a record (a record number as RecNo gives it) without moving to it; empty
  // when there is no such record.
  TBookmark BookmarkAt(int recno) const;
  // The record number of a bookmark's record in view, as GotoBookmark finds it; 0 when the
  // bookmark is not valid.
  int RecNoOf(const TBookmark& bookmark) const;

  // Edit on an empty dataset inserts, as the class library does.
  result Edit();
  result Insert();
  result Append();
  // Writes the edited record; its data links first write what they hold (UpdateRecord).
  result Post();
  void Cancel();
  // Writes `value` into the field at `index` of each record named (record numbers, as RecNo
  // gives them), as Edit, a write of the field and Post on each would, but without moving the
  // cursor and with one data-change notice at the end: each record's UPDATE is the one its post
  // would write (every other column compared with the value read), run from one prepared
  // statement, and the record takes the value in place. Each record is written once, with one
  // integer key field in the order of the keys, else in the order given. All or nothing: at the
  // first record whose UPDATE fails or does not change exactly one row, nothing the call wrote
  // stays (in the table or in the rows), the cursor moves to that record, in edit with the value
  // as a refused post leaves it, and OnPostError runs as for a post (a retry it proposes is not
  // made); the failure is returned. A pending edit is posted first.
  result PostFieldValue(int index, const std::vector<int>& recnos, const TValue& value);
  // While editing: the data links write into the fields what they hold but have not written
  // yet (a grid's cell editor), as a post and every move do before they act.
  void UpdateRecord();
  result Refresh();
  // While set, each opening and refresh first takes the connection's change stamp (one
  // "PRAGMA data_version;"), so that ChangedSinceRead can tell.
  bool TrackChanges = false;
  // False only when neither another connection's commit nor a change made through this
  // connection can have happened since the rows were last read (opened or refreshed): a refresh
  // would then read the same rows. True on a closed dataset and without TrackChanges.
  bool ChangedSinceRead() const;
  // True only when the rows held are what is stored: since they were read, no other connection
  // committed, no transaction of this connection rolled back, and this connection changed no row
  // but through this dataset's posts (which the rows hold, though a refresh may put them into
  // another order) and through changes noted by StoredValuesChanged. False without TrackChanges.
  // Asked inside a transaction that holds the write lock, it stays true until the lock ends,
  // unless this connection changes rows.
  bool RowsCurrent() const;

  // Rows changed by this connection's own statements, brought into the rows held without reading
  // them again. SetStoredValues gives field `index` of each record {recno (1-based, in view),
  // value} the value the statement stored, as a read would give it; no statement runs, no event
  // fires and the records keep their places. Fails, writing nothing, while a record is edited or
  // inserted, or when a record or the field does not exist. StoredValuesChanged then
  // applies the filter and the order again and keeps the current row, as Refresh does (the rows
  // keep the statement's order: no field the statement orders by may change). When
  // `rows_were_current` (RowsCurrent held inside the transaction of those statements, before
  // them, and the transaction committed), the rows count as read now.
  result SetStoredValues(int index, std::vector<std::pair<int, TValue>> values);
  // The same with one value for all the records named.
  result SetStoredValues(int index, const std::vector<int>& recnos, const TValue& value);
  result StoredValuesChanged(bool rows_were_current);

  const platform::ustring& Filter() const { return filter_text_; }
  result SetFilter(platform::ustring text);
  bool Filtered() const { return filtered_; }
  result SetFiltered(bool filtered);

  const platform::ustring& IndexFieldNames() const { return index_field_names_; }
  // Fails, keeping the previous order, when the text is malformed or, on an open dataset, names
  // a field the dataset lacks. On a closed dataset it is checked at the next opening, where
  // unknown fields are skipped.
  result SetIndexFieldNames(platform::ustring names);

  // While a display record is set (1-based record number), fields read that record; the cursor
  // does not move and no event fires. 0 returns to the cursor. For drawing a grid.
  void SetDisplayRecNo(int recno);
  int DisplayRecNo() const { return display_recno_; }

  TDataSetNotifyEvent AfterScroll;
  TDataSetNotifyEvent AfterCancel;
  TDataSetAbortEvent BeforeInsert;
  TDataSetErrorEvent OnPostError;

  // Bytes held by the rows.
  size_t MemoryBytes() const { return store_.memory_bytes(); }

  // Called by TDataSource and TField.
  void attach_source(TDataSource* source);
  void detach_source(TDataSource* source);
  TValue field_value(int index) const;
  // Appends the text field `index` gives now (what AsString gives) to `out`; a stored text cell
  // is appended without a copy of its own. For walks that read many cells.
  void append_field_text(int index, platform::ustring& out) const;
  // Calls f(column, row_store::cell_view) for each non-null stored cell of the current record in
  // column order (texts point into the rows, valid until the query changes) and returns true.
  // False, calling nothing, while the record is edited or inserted, while a display record is set
  // or without a current record: then read the fields one by one.
  template <class F>
  bool for_each_current_cell(F&& f) const {
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert || display_recno_ > 0)
      return false;
    const int64_t row = current_row();
    if (row < 0) return false;
    store_.for_each_cell(static_cast<uint32_t>(row), std::forward<F>(f));
    return true;
  }
  // The same for the stored cells of record `recno` (1-based, in view), without moving the
  // cursor; a pending edit of that record is not seen. False, calling nothing, without such a
  // record.
  template <class F>
  bool for_each_stored_cell(int recno, F&& f) const {
    if (!Active() || recno < 1 || static_cast<size_t>(recno) > view_.size()) return false;
    store_.for_each_cell(view_[static_cast<size_t>(recno - 1)], std::forward<F>(f));
    return true;
  }
  // The stored cell of record `recno` (1-based, in view) in column `column`, as
  // for_each_stored_cell gives it; null when there is none.
  row_store::cell_view StoredCell(int recno, int column) const {
    if (!Active() || recno < 1 || static_cast<size_t>(recno) > view_.size()) return {};
    return store_.cell(view_[static_cast<size_t>(recno - 1)], column);
  }
  // The rows held, also those the filter hides: their number, and the stored cells of row `row`
  // (0-based, in the statement's order) as above. False, calling nothing, without such a row.
  int HeldRowCount() const { return Active() ? static_cast<int>(store_.row_count()) : 0; }
  // The stored cell of held row `row` in column `column`; null when there is none. Its text
  // points into the rows, valid until the query changes.
  row_store::cell_view HeldCell(int row, int column) const {
    return Active() && row >= 0 ? store_.cell(static_cast<uint32_t>(row), column)
                                : row_store::cell_view{};
  }
  // The record number (1-based, in view) of held row `row`; 0 when the filter hides it.
  int HeldRowRecNo(int row) const {
    return Active() && row >= 0 ? static_cast<int>(view_position(static_cast<uint32_t>(row)) + 1)
                                : 0;
  }
  template <class F>
  bool for_each_held_cell(int row, F&& f) const {
    if (!Active() || row < 0 || static_cast<uint32_t>(row) >= store_.row_count()) return false;
    store_.for_each_cell(static_cast<uint32_t>(row), std::forward<F>(f));
    return true;
  }
  TValue field_old_value(int index) const;
  result set_field_value(int index, TValue v);

  // connection_user
  void connection_closing() override;
  void connection_freed() override;

 private:
  struct sort_key {
    int column = -1;
    bool descending = false;
  };
  struct column_info {
    platform::ustring name, origin, table;
    TFieldType type = TFieldType::ftUnknown;
  };

  result fetch(row_store& store, std::vector<column_info>& columns) const;
  // The connection's stamp when changes are tracked; unknown otherwise.
  change_stamp stamp_now() const;
  void build_fields(const std::vector<column_info>& columns);
  int column_of(platform::ustring_view name) const;
  result parse_index(platform::ustring_view text, bool skip_unknown,
                     std::vector<sort_key>& out) const;
  result compile_filter();
  void rebuild_view();
  // rebuild_view for a filter switched on while view_complete_: the rows that pass, in the
  // order the view has.
  void filter_view();
  // After the stored values of a column changed: the view may no longer be in order.
  void column_changed(int index);
  // Whether rebuild_view would give the view it has: each row in it passes the filter, and the
  // rows follow the order, equal keys in store order. Rows out of view are not looked at.
  bool view_in_order() const;
  int64_t current_row() const;
  void set_position(size_t pos);
  // After the view was rebuilt: moves to the row's new place in it (to the first row when the
  // row is no longer shown or there was none) and tells the links and handlers.
  void move_to_row_again(int64_t row);
  result check_browse_mode();
  // Moves the cursor as `step` says, after leaving an edit, and tells the links and handlers.
  template <class Step>
  result move(Step step);
  result write_edit();
  result write_update(const platform::ustring& table);
  result write_insert(const platform::ustring& table);
  result run_write(const platform::ustring& sql, const std::vector<TValue>& params, int* changes);
  platform::ustring update_table() const;
  std::vector<int> key_columns() const;
  std::vector<TValue> key_of(uint32_t row) const;
  // The place in the view of the row whose `keys` columns hold `key`: the first such; none for
  // an empty key or one whose length is not the number of key columns.
  std::optional<size_t> find_key(const std::vector<int>& keys,
                                 const std::vector<TValue>& key) const;
  void notify_dataset_changed();
  void notify_record_changed(TField* field);
  void notify_state_changed();
  void notify_active_changed();
  void scrolled();
  // Handlers may attach or detach data sources while they are told: walk a copy and skip the
  // ones that left meanwhile.
  template <typename F>
  void for_each_source(F f) {
    const std::vector<TDataSource*> sources = sources_;
    for (TDataSource* s : sources)
      if (std::find(sources_.begin(), sources_.end(), s) != sources_.end()) f(s);
  }

  TFDConnection* connection_ = nullptr;
  platform::ustring sql_;
  platform::ustring key_fields_;
  TDataSetState state_ = TDataSetState::dsInactive;

  std::vector<std::unique_ptr<TField>> fields_;
  std::unordered_map<platform::ustring, int> field_index_;  // upper-cased ASCII name -> index
  std::unique_ptr<TField> no_field_;

  row_store store_;
  uint64_t generation_ = 0;
  change_stamp read_stamp_;     // the connection's stamp taken before the rows were last read
  int64_t posted_changes_ = 0;  // rows this dataset's posts changed since then
  std::vector<uint32_t> view_;  // store rows in view, in order
  // Whether the view holds every row in the order rebuild_view gives them without a filter:
  // true after such a rebuild until rows are added or replaced or a column of the order changes.
  bool view_complete_ = false;
  // The view position of each store row (UINT32_MAX: not in view), built when first asked for
  // after the view changed.
  mutable std::vector<uint32_t> view_positions_;
  mutable bool view_positions_valid_ = false;
  // The view position of a store row of this generation; -1 when it is not in view.
  int64_t view_position(uint32_t row) const;
  size_t pos_ = 0;              // index into view_
  bool bof_ = true;
  bool eof_ = true;
  int display_recno_ = 0;

  std::vector<TValue> edit_;        // the edit buffer, one value per field
  std::vector<bool> edit_changed_;  // fields written since Edit
  bool modified_ = false;
  size_t insert_at_ = 0;  // view position of the record being inserted

  platform::ustring filter_text_;
  bool filtered_ = false;
  filter_expr filter_;
  platform::ustring index_field_names_;
  std::vector<sort_key> order_;

  // The last write statement, kept prepared: a walk that posts row after row writes the same
  // columns each time.
  platform::ustring cached_sql_;
  std::unique_ptr<sqlite3_stmt, void (*)(sqlite3_stmt*)> cached_;
  result step_kept(sqlite3* db, std::unique_ptr<sqlite3_stmt, void (*)(sqlite3_stmt*)>& kept,
                   platform::ustring_view text);
  // The savepoint around each write, and its release, kept prepared too.
  std::unique_ptr<sqlite3_stmt, void (*)(sqlite3_stmt*)> savepoint_;
  std::unique_ptr<sqlite3_stmt, void (*)(sqlite3_stmt*)> release_;
  // The text of the last UPDATE a post built and what it was built for: the fields (their
  // generation), the table, the key fields, and per field whether it was changed and whether it
  // is compared as a key; the same shape gives the same text.
  struct update_text {
    uint64_t generation = UINT64_MAX;
    platform::ustring table;
    platform::ustring key_fields;
    std::vector<int> keys;
    std::vector<uint8_t> shape;
    platform::ustring sql;
  };
  update_text update_text_;
  // The text cache, reset when the fields, the table or the key fields changed.
  update_text& update_text_for(const platform::ustring& table);
  // Fills the compared half of an UPDATE's shape for a row: 2 for a key column holding a value
  // (compared by =), 1 for every other column of the table (compared by IS).
  void shape_compared(const update_text& text, uint32_t row, std::vector<uint8_t>& shape) const;
  // The UPDATE's text for the shape, built when the shape differs from the last one.
  const platform::ustring& update_sql(update_text& text, std::vector<uint8_t>& shape);
  static result changed_rows_failure(const platform::ustring& sql, int changes);
  // The kept write statement, prepared again when the text differs.
  result kept_statement(sqlite3* db, const platform::ustring& sql, sqlite3_stmt*& out);
  // The value as the field at `index` takes it (texts converted for number fields and back);
  // fails for a read-only field or a text that is not a number.
  result coerce(int index, TValue& v) const;

  std::vector<TDataSource*> sources_;
};

}  // namespace db
