// Tdm_sm: the status database module. It owns the connection to the working status database,
// the grid query whose rows the status manager shows and edits (fdq_sm), the command that runs
// every write (fdu_sm), the query for checks and look-ups (fdq_sts) and the 10-second refresh
// timer of the grid query; every SQL statement of the plug-in is built and run here.
//
// Failures: a statement that fails shows the "trelvane.sqlerror" box with the statement and the
// database's message and gives the operation's failure value; nothing throws (the data layer
// returns results). A post of the grid query that the database refuses shows the
// "trelvane.statuses.error" box, cancels the edit and re-reads the rows.
//
// Actions: a user action that writes in a loop holds an action_t for its whole run. Its writes
// form one transaction; each write's refresh of the grid query is deferred to the action's end,
// where it runs once; after the first failed statement (one box) the action's further writes do
// nothing and return false, and the action rolls back, so the database is as it was before.
// Because the grid rows are re-read only at the end, a post of a grid row that a statement of
// the same action changed is refused (the row no longer matches what was read).
//
// Pending edit: a row of the grid query that is being edited (a picked date, a typed text, also
// one still in the grid's cell editor) is posted before any action or write statement begins,
// whichever window starts it, so no statement changes the row under the edit and no rollback
// takes the edit with it.
//
// The timer does nothing while the grid query is edited or inserted into, while any busy_t is
// held (a plug-in operation, a row walk, a message box), after a failed timer refresh until
// the next successful opening or refresh of the grid query, and when the database has not
// changed since the grid rows were read (neither its data version nor the connection's own
// change count moved).
//
// Thread: the host's UI thread. Owned by the core object; owns its components.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "classes/component.h"
#include "db/command.h"
#include "db/connection.h"
#include "db/query.h"
#include "host/host_abi.h"
#include "kq_core/records.h"

// The answer of a check statement.
enum class check_t : int8_t { no = 0, yes = 1, failed = -1 };

// What a group's rows say about the template new rows of the group take.
struct group_binding_t {
  check_t has_rows = check_t::no;  // failed: the statement failed
  int32_t tpl = 0;                 // the template id the rows carry; 0 for none
  int32_t detached = 0;            // above 0: the rows' template was deleted; its id
};

class Tdm_sm : public classes::TDataModule {
 public:
  Tdm_sm(classes::TComponent* owner, host_api_t* api);
  ~Tdm_sm() override;

  // Holds the refresh timer back for its scope. Plug-in entry points, row walks and message
  // boxes hold one.
  class busy_t {
   public:
    explicit busy_t(Tdm_sm& dm) : dm_(dm) { ++dm_.busy_count; }
    ~busy_t() { --dm_.busy_count; }
    busy_t(const busy_t&) = delete;
    busy_t& operator=(const busy_t&) = delete;

   private:
    Tdm_sm& dm_;
  };

  // One user action that writes in a loop; see the file comment. Actions nest: only the
  // outermost begins and ends the transaction. Leaving the scope without commit() rolls back.
  class action_t {
   public:
    explicit action_t(Tdm_sm& dm);
    ~action_t();
    action_t(const action_t&) = delete;
    action_t& operator=(const action_t&) = delete;
    // Ends the action; true when every write took effect and the outermost commit succeeded.
    bool commit();

   private:
    Tdm_sm& dm_;
    busy_t busy_;
    bool open_ = true;
  };

  // For its scope, a failed statement shows no box (a look-up whose failure changes nothing,
  // and which a later step reports if it matters).
  class quiet_t {
   public:
    explicit quiet_t(Tdm_sm& dm) : dm_(dm) { ++dm_.quiet_count; }
    ~quiet_t() { --dm_.quiet_count; }
    quiet_t(const quiet_t&) = delete;
    quiet_t& operator=(const quiet_t&) = delete;

   private:
    Tdm_sm& dm_;
  };

  bool busy() const { return busy_count > 0; }
  // How many statements and posts have failed on the database so far (each one box). A step
  // that fails while this count moves failed on the database, which may let it through at the
  // next try (a lock held by another viewer), not on a refusal of the plug-in's own.
  uint32_t database_failures() const { return failure_count; }
  bool in_action() const { return action_depth > 0; }

  // Connection.
  // Connects to the file; true at once when the connection is open on exactly this path. A
  // missing file or one that is not a database shows "trelvane.sqlcantopen" and gives false.
  // A failure names `shown_path` when given (a copy's box names the file the user knows).
  bool open_database(const ustring& path, const ustring& shown_path = {});
  // Posts a modified pending edit of the grid query, then closes the queries, the command and
  // the connection.
  void close_database();
  // Copies the open database to a new file at `target` through SQLite (a consistent copy even
  // while another connection writes). A failure shows "trelvane.sqlcantopen" with `shown_path`
  // and the database's message, and leaves no file at `target`.
  bool copy_database_to(const ustring& target, const ustring& shown_path);
  // The save generation the database file carries in its header (its user version).
  bool set_generation(uint32_t generation);
  // The box for a failed statement: "trelvane.sqlerror" + sql + "\n" + message, flags 48.
  void report_sql_error(platform::ustring_view sql, platform::ustring_view message);
  // Posts the grid query's row when it is being edited or inserted and was modified, the text
  // of a grid's cell editor included; a refused post goes to the post-error handler.
  void post_pending_edit();
  // The grid query's rows are no longer shown (the status manager closed): the pending edit is
  // posted, and the rows are not re-read after a change, by a statement or by the timer, until
  // open_group_rows reads them again.
  void hide_group_rows();
  // The grid query's in-memory order: field ascending ("A") or descending ("D"); no statement.
  void sort_rows(const ustring& field, const ustring& direction);

  // Event handlers.
  void timer_smTimer(classes::TObject* sender);
  void fdq_smPostError(db::TFDQuery* dataset, const db::result& e, db::TDataAction& action);
  void fdq_smBeforeInsert(db::TFDQuery* dataset, bool& abort);

  // Writes. REQUIRES for success: the database is open.
  void delete_added_rows();
  void undo_row_changes();
  void purge_deleted_rows();
  void renumber_group(int32_t new_id, int32_t old_id);
  void renumber_template(int32_t new_id, int32_t old_id);
  // Rows a deleted template left detached lose the mark (deleted := 0); they keep tpl 0.
  bool release_detached_rows();
  bool delete_group_rows(int32_t grp);
  // Deleting a row keeps its detach mark, and reviving it gives the mark back (see dm_sm.cpp).
  // No write leaves two live rows for one element in one group: a revival or an insert uses the
  // element's live row when it has one.
  // Makes live again the latest deleted row of each given element that has no live row in the
  // group; rows of elements removed from the group before the group was deleted stay deleted.
  bool restore_group_rows(int32_t grp, const std::map<ustring, element_t>& elements);
  bool mark_element_missing(int32_t grp, const ustring& guid);
  bool delete_element_row(int32_t grp, const ustring& guid);
  // Makes the element's latest deleted row of the group live again, unless it has a live row.
  bool restore_element_row(int32_t grp, const ustring& guid);
  // Restores the element's row of the group when there is one (resetting a "missing" mark when
  // the element is known to be in the model); otherwise inserts a row with the binding of the
  // group's rows. False without a statement when the group has no row at all.
  bool add_element_row(int32_t grp, const element_t& element, bool element_in_model = false);
  // add_element_row for each element (in_model[k] telling for elements[k]), with the same
  // rows as a result, in a few statements over the whole list: one read of which elements have
  // a row, then per run of elements with a row an UPDATE per kind of revival, per run of new
  // elements one INSERT in list order. With template ids, each element's row is followed by
  // detach_stale_rows, as when each is added by itself. A refused statement is replayed element
  // by element, so the box names the statement it always named. False when a statement failed
  // or some element got no row because the group has none.
  bool add_element_rows(int32_t grp, const std::vector<element_t>& elements,
                        const std::vector<bool>& in_model,
                        const std::vector<int32_t>* template_ids = nullptr);
  // delete_element_row for each element's GUID, in one statement.
  bool delete_element_rows(int32_t grp, const std::vector<element_t>& elements);
  // One multi-row INSERT for the group's elements in GUID order. An empty map inserts nothing.
  bool insert_group_rows(int32_t grp, const std::map<ustring, element_t>& elements);
  bool detach_template_rows(int32_t tpl);
  bool reattach_template_rows(int32_t tpl);
  bool set_group_template(int32_t grp, int32_t tpl);
  // Live rows of the group that name a template not among `template_ids` are detached from it
  // (tpl 0, deleted := that id), as the group's other rows were when the template was deleted.
  bool detach_stale_rows(int32_t grp, const std::vector<int32_t>& template_ids);
  // Rows of groups not among `group_ids` are marked deleted.
  bool delete_rows_outside(const std::vector<int32_t>& group_ids);
  // Rows that name a template not among `template_ids` keep no template (tpl 0).
  bool unbind_rows_outside(const std::vector<int32_t>& template_ids);
  // The value goes through sql_quote (trimmed, quotes doubled). Without `refresh`, the grid
  // rows are not read again: the caller brings the change into them.
  void set_group_column(int32_t grp, int32_t tpl, const ustring& column, const ustring& value,
                        bool refresh = true);
  // Writes each row's value (as it is, a text) into the column of the row with that id, by one
  // prepared statement over each run of consecutive ids that take the same value. The grid rows
  // are not read again: the caller brings the change into them. A failure shows the box of a
  // refused post of the grid query, with the database's message, and counts as failed on the
  // database; inside an action, the action then fails.
  bool set_rows_column(const ustring& column,
                       std::vector<std::pair<int64_t, platform::ustring_view>> rows);

  // The lists of a session whose save failed, kept in the working file beside its rows: entry
  // name -> the list file's text. Storing replaces what the file kept before.
  bool store_session_lists(const std::map<ustring, std::string>& lists);
  // Fills `lists` with what the file keeps (nothing when it keeps none); false after the box
  // when they cannot be read.
  bool read_session_lists(std::map<ustring, std::string>& lists);
  // The archive's copy keeps no session lists.
  bool drop_session_lists();
  // Live rows of the group whose element the group does not hold are marked deleted, except the
  // rows of elements that left the model: those marked missing (added = -1) and, when `in_model`
  // is given, those of elements it does not find in the model.
  bool delete_rows_of_nonmembers(int32_t grp, const std::map<ustring, element_t>& elements,
                                 const std::function<bool(const ustring&)>& in_model = {});
  // Rows of group `from` whose GUID is among `elements` move to group `to`.
  bool move_group_rows(int32_t from, int32_t to, const std::map<ustring, element_t>& elements);
  // The highest group number and the highest template number (tpl, or the id a detached row
  // keeps) that any row names; false after the box when the statement failed.
  bool highest_row_ids(int32_t& grp, int32_t& tpl);

  // Reads.
  check_t group_has_rows(int32_t grp);
  // Opens the grid query on the group's live rows; the tpl of its first row, 0 when none or on
  // failure (the grid query is then closed).
  int32_t open_group_rows(int32_t grp, const ustring& field, const ustring& direction);
  check_t element_row_exists(int32_t grp, const ustring& guid);
  group_binding_t group_template(int32_t grp);
  // yes: no live row of the group under that template has a date.
  check_t group_rows_undated(int32_t grp, int32_t tpl);
  // Appends the element's current statuses from its live rows, in row order (by id); false
  // (after the box) when the statement failed or the table lacks a needed column.
  // When `edited` is given, positioned on one of the element's rows that is being edited, that
  // row's status comes from its values there (posted or not), in the row's own place.
  bool read_element_statuses(const ustring& guid, std::vector<current_status_t>& list,
                             const std::vector<template_t>& templates,
                             db::TFDQuery* edited = nullptr);
  // The current status of every live row whose GUID is a text, in one statement and in row
  // order: `found` is told the row's GUID and {tpl, status} for each row that has one, so the
  // rows of one GUID arrive as read_element_statuses lists them. False (after the box) when the
  // statement failed; nothing is told then.
  bool read_current_statuses(
      const std::vector<template_t>& templates,
      const std::function<void(const ustring& guid, current_status_t status)>& found);

  // read_current_statuses for the live rows of every group but `grp`, each told with its id, in
  // no particular order.
  bool read_other_groups_statuses(
      int32_t grp, const std::vector<template_t>& templates,
      const std::function<void(const ustring& guid, int64_t id, current_status_t status)>& found);
  // The current status from a row's dates: the status 1..last whose date, date_of(k) for status
  // k (empty for none), is the latest not after `today` (today_text()), the higher number among
  // equal dates; 0 for none.
  template <class DateOf>
  static int32_t latest_status(DateOf&& date_of, int32_t last, platform::ustring_view today) {
    platform::ustring_view best = u"0000.00.00";
    int32_t status = 0;
    for (int k = 1; k <= last; ++k) {
      const platform::ustring_view v = date_of(k);
      if (!v.empty() && v <= today && best <= v) {
        best = v;
        status = k;
      }
    }
    return status;
  }
  // Today as "yyyy.MM.dd".
  static ustring today_text();
  // "st01_date" .. "st20_date".
  static ustring date_column(int k);
  // The template's status count, at most 20; 20 for a template the list lacks.
  static int32_t status_count_of(int32_t tpl, const std::vector<template_t>& templates);

  // Current status of the dataset's current row: the status 1..status_count (at most 20) with
  // the latest date that is not after today, the higher number among equal dates; 0 for none.
  int32_t current_status(db::TFDQuery& dataset, int32_t status_count = 20);
  // Appends {tpl, status} of the current row when it has a current status; the template's
  // status count, when the template is in the list, bounds the statuses considered.
  void add_current_status(db::TFDQuery& dataset, std::vector<current_status_t>& list,
                          const std::vector<template_t>& templates);

  // Told the GUID of the grid query's row whose refused edit was cancelled, after the rows were
  // read again: whatever the edit had put into the model must follow the stored row again.
  std::function<void(const ustring& guid)> on_edit_cancelled;

  db::TFDConnection* fdc_sm;
  db::TFDQuery* fdq_sm;
  db::TFDCommand* fdu_sm;
  uintptr_t timer_sm;  // the refresh timer's id in the window system's timer service
  db::TFDQuery* fdq_sts;

 private:
  enum class batch_t { done, no_rows, refused, failed };
  // The statements of add_element_rows, none of them reported: done; no_rows when elements
  // without a row found the group without rows; refused (last_refusal_ tells which) when a
  // statement was refused; failed after a reported failure.
  batch_t add_rows_batch(int32_t grp, const std::vector<element_t>& elements,
                         const std::vector<bool>& in_model,
                         const std::vector<int32_t>* template_ids);
  // The statement of restore_group_rows without the elements' GUIDs: it names the rows to
  // revive by their ids (or, when it is all of them, the group's deleted rows), found from one
  // read of the group's rows. Empty, with nothing changed, outside an action's transaction, or
  // when the rows cannot be matched to the elements byte for byte.
  ustring revival_by_id(int32_t grp, const std::map<ustring, element_t>& elements);
  // Runs a statement without a report; a refused one is kept in last_refusal_.
  bool try_write(ustring sql);
  // Whether the group has a row at all (a live one with `live_only`), read without a report
  // (a refused read is kept in last_refusal_). A batch of a long list over a group without rows
  // changes nothing: one short read then spares building and compiling a statement as large as
  // the list. A short list is not worth the read: yes, with no statement.
  check_t try_group_row(int32_t grp, bool live_only, size_t list_size);
  // Whether a refused batch may be replayed statement by statement: outside an action, or
  // while its transaction is still open. Otherwise the refusal is reported and the action
  // fails.
  bool replayable();
  ustring last_refusal_;
  ustring last_refusal_message_;

  bool run_write(const ustring& sql, bool refresh);
  // Runs a check on fdq_sts; `tpl` receives the first row's field "tpl" when asked for.
  check_t run_check(const ustring& sql, int32_t* tpl);
  // Opens a read on fdq_sts; false, after the box and with fdq_sts closed, when the statement
  // fails. With `fails_action`, a failure inside an action fails the action, as a failed write
  // does.
  bool open_read(const ustring& sql, bool fails_action);
  // The current status of each row of statuses that `where` (the statement's tail after FROM
  // statuses) selects, told as read_other_groups_statuses tells it; the id told is 0 unless
  // `with_id`. False (after the box) when the statement failed.
  bool read_statuses_where(
      const ustring& where, bool with_id, const std::vector<template_t>& templates,
      const std::function<void(const ustring& guid, int64_t id, current_status_t status)>& found);
  void refresh_grid();
  void end_action(bool commit_wanted, bool& ok);
  // The box shown through the host, with the timer held back meanwhile.
  void show_box(const char* text_key, platform::ustring_view detail);

  host_api_t* api;
  int busy_count = 0;
  uint32_t failure_count = 0;
  int quiet_count = 0;
  int action_depth = 0;
  bool action_failed = false;
  bool refresh_pending = false;
  bool timer_halted = false;
  bool rows_hidden = false;  // see hide_group_rows
};
