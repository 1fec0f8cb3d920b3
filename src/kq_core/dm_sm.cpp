#include "kq_core/dm_sm.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string_view>

#include "codec/utf8.h"
#include "kq_core/helpers.h"
#include "kq_core/report.h"
#include "rtl/process.h"
#include "winsys/winsys.h"

namespace {

constexpr winsys::UINT kRefreshIntervalMs = 10000;

ustring num(int64_t v) {
  return platform::int_to_text(v);
}

// Appends "'g1', 'g2', ...": the GUIDs as a list of literals for an IN clause, each quote
// doubled. Written straight into the statement: a group's list runs to megabytes.
template <class Guids, class GuidOf>
void append_guid_list(ustring& out, const Guids& guids, GuidOf guid_of) {
  size_t size = 0;
  for (const auto& entry : guids) size += guid_of(entry).size() + 4;
  out.reserve(out.size() + size);
  bool first = true;
  for (const auto& entry : guids) {
    if (!first) out += u", ";
    first = false;
    const ustring_view g = guid_of(entry);
    out += u'\'';
    size_t from = 0;
    for (size_t q = g.find(u'\''); q != ustring_view::npos; q = g.find(u'\'', from)) {
      out.append(g.substr(from, q + 1 - from));
      out += u'\'';
      from = q + 1;
    }
    out.append(g.substr(from));
    out += u'\'';
  }
}

ustring quoted_guid_list(const std::vector<ustring>& guids) {
  ustring list;
  append_guid_list(list, guids, [](const ustring& g) { return ustring_view(g); });
  return list;
}

// The same for the elements of a group, in GUID order.
ustring quoted_guid_list(const std::map<ustring, element_t>& elements) {
  ustring list;
  append_guid_list(list, elements, [](const auto& entry) { return ustring_view(entry.first); });
  return list;
}

// A GUID as the database holds it: a text that reaches it as UTF-8, so a lone surrogate arrives
// as its replacement.
ustring stored_guid(const ustring& guid) {
  return platform::from_utf8(platform::to_utf8(guid));
}

void append_digits(ustring& out, int value, int width) {
  ustring digits = num(value);
  if (static_cast<int>(digits.size()) < width)
    out.append(static_cast<size_t>(width) - digits.size(), u'0');
  out += digits;
}

// "(1, 2, 3)": a list of ids for IN; "()" when empty, which SQLite takes as an empty list.
ustring id_list(const std::vector<int32_t>& ids) {
  ustring out = u"(";
  for (size_t k = 0; k < ids.size(); ++k) {
    if (k > 0) out += u", ";
    out += num(ids[k]);
  }
  return out + u")";
}

// The column `deleted`: 0 for a live row, above 0 for a live row detached from the deleted
// template of that id (its tpl is 0), -1 for a deleted row, and below -1 for a deleted row that
// was detached from template -deleted - 1 when it was deleted. A deleted row so keeps its detach
// mark: reviving it, or the template's restore, gives it back. Every `deleted >= 0` reader
// sees the live rows only.
constexpr char16_t kDeleteRow[] =
    u"deleted = CASE WHEN deleted > 0 THEN -deleted - 1 WHEN deleted = 0 THEN -1 ELSE deleted END";
constexpr char16_t kReviveRow[] =
    u"deleted = CASE WHEN deleted < -1 THEN -deleted - 1 WHEN deleted = -1 THEN 0 ELSE deleted "
    u"END";

// The one row of (group, element) a revival works on: the live row when there is one (so that an
// element never gets two live rows in a group), else the latest deleted one.
ustring element_row_to_revive(int32_t grp, const ustring& guid) {
  return u"id = (SELECT id FROM statuses WHERE grp = " + num(grp) + u" AND guid = '" +
         sql_quote_untrimmed(guid) + u"' ORDER BY deleted >= 0 DESC, id DESC LIMIT 1)";
}

// The statement of detach_stale_rows.
ustring detach_stale_sql(int32_t grp, const std::vector<int32_t>& template_ids) {
  return u"UPDATE statuses SET tpl = 0, deleted = tpl WHERE grp = " + num(grp) +
         u" AND deleted = 0 AND tpl <> 0 AND tpl NOT IN " + id_list(template_ids) + u";";
}

}  // namespace

ustring Tdm_sm::date_column(int k) {
  ustring name = u"st";
  name.push_back(static_cast<char16_t>(u'0' + k / 10));
  name.push_back(static_cast<char16_t>(u'0' + k % 10));
  return name + u"_date";
}

ustring Tdm_sm::today_text() {
  const platform::date_t d = platform::today();
  ustring out;
  append_digits(out, d.year, 4);
  out.push_back(u'.');
  append_digits(out, d.month, 2);
  out.push_back(u'.');
  append_digits(out, d.day, 2);
  return out;
}

// ---- construction ----

Tdm_sm::Tdm_sm(classes::TComponent* owner, host_api_t* api)
    : classes::TDataModule(owner), api(api) {
  SetName(u"dm_sm");

  fdc_sm = new db::TFDConnection(this);
  fdc_sm->SetName(u"fdc_sm");
  // A page cache of 64 MiB: a group's statements touch most pages of a large table (some 20 MB
  // at 100,000 rows), which SQLite's default of 2 MB reads again from the file, and spills to
  // it (syncing the journal) in the middle of a transaction.
  fdc_sm->AddParams({u"SharedCache=False", u"LockingMode=Normal", u"Synchronous=Full",
                     u"DriverID=SQLite", u"StringFormat=Unicode", u"OpenMode=ReadWrite",
                     u"CacheSize=-65536"});

  fdq_sm = new db::TFDQuery(this);
  fdq_sm->SetName(u"fdq_sm");
  fdq_sm->SetConnection(fdc_sm);
  fdq_sm->SetSQL(u"SELECT * FROM statuses;");
  fdq_sm->SetKeyFields(u"id");
  fdq_sm->TrackChanges = true;  // the timer re-reads the rows only after a change
  fdq_sm->BeforeInsert = [this](db::TFDQuery* ds, bool& abort) { fdq_smBeforeInsert(ds, abort); };
  fdq_sm->OnPostError = [this](db::TFDQuery* ds, const db::result& e, db::TDataAction& action) {
    fdq_smPostError(ds, e, action);
  };

  fdu_sm = new db::TFDCommand(this);
  fdu_sm->SetName(u"fdu_sm");
  fdu_sm->SetConnection(fdc_sm);

  // The timer service keys a timer by window and id; the module has no window, so its own
  // address is the id.
  timer_sm = reinterpret_cast<uintptr_t>(this);
  winsys::SetTimer(nullptr, timer_sm, kRefreshIntervalMs, [this]() { timer_smTimer(this); });

  fdq_sts = new db::TFDQuery(this);
  fdq_sts->SetName(u"fdq_sts");
  fdq_sts->SetConnection(fdc_sm);
  fdq_sts->SetSQL(u"SELECT * FROM statuses;");

  fdq_sts->Close();
  fdq_sm->Close();
  fdu_sm->Close();
  fdc_sm->Close();
}

Tdm_sm::~Tdm_sm() {
  winsys::KillTimer(nullptr, timer_sm);
  fdq_sts->Close();
  fdq_sm->Close();
  fdu_sm->Close();
  fdc_sm->Close();
}

// ---- connection ----

bool Tdm_sm::open_database(const ustring& path, const ustring& shown_path) {
  if (fdc_sm->Connected() && fdc_sm->Param(u"DataBase") == path) return true;
  post_pending_edit();
  fdc_sm->Close();
  fdc_sm->DriverName = u"SQLite";
  fdc_sm->SetParam(u"DataBase", path);
  const db::result r = fdc_sm->Open();
  if (r) return true;
  show_box("trelvane.sqlcantopen", (shown_path.empty() ? path : shown_path) + u"\n" + r.message);
  return false;
}

bool Tdm_sm::copy_database_to(const ustring& target, const ustring& shown_path) {
  sqlite3* source = fdc_sm->Handle();
  const std::string path = platform::to_utf8(target);
  sqlite3* copy = nullptr;
  int rc = source == nullptr ? SQLITE_MISUSE
                             : sqlite3_open_v2(path.c_str(), &copy,
                                               SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source, "main");
    if (backup == nullptr) {
      rc = sqlite3_errcode(copy);
    } else {
      // Another instance writing holds the file for a moment: wait for it, a few seconds at most.
      for (int attempt = 0; attempt < 50; ++attempt) {
        rc = sqlite3_backup_step(backup, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
        sqlite3_sleep(100);
      }
      sqlite3_backup_finish(backup);
      rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
    }
  }
  sqlite3_close(copy);
  if (rc == SQLITE_OK) return true;
  ::unlink(path.c_str());
  show_box("trelvane.sqlcantopen", shown_path + u"\n" + platform::from_utf8(sqlite3_errstr(rc)));
  return false;
}

bool Tdm_sm::set_generation(uint32_t generation) {
  return run_write(u"PRAGMA user_version = " + num(static_cast<int32_t>(generation)) + u";", false);
}

void Tdm_sm::close_database() {
  post_pending_edit();
  fdq_sts->Close();
  fdq_sm->Close();
  fdu_sm->Close();
  fdc_sm->Close();
}

void Tdm_sm::post_pending_edit() {
  const db::TDataSetState state = fdq_sm->State();
  if (state != db::TDataSetState::dsEdit && state != db::TDataSetState::dsInsert) return;
  // Text typed into the grid's cell editor but not yet written into its field is part of the
  // edit.
  fdq_sm->UpdateRecord();
  if (fdq_sm->Modified()) {
    // A refused post has been reported by the post-error handler.
    fdq_sm->Post();
  }
}

void Tdm_sm::hide_group_rows() {
  post_pending_edit();
  rows_hidden = true;
}

void Tdm_sm::show_box(const char* text_key, platform::ustring_view detail) {
  busy_t busy(*this);
  kq::report(api, "trelvane.warning", text_key, detail, kq::kBoxWarning);
}

void Tdm_sm::report_sql_error(platform::ustring_view sql, platform::ustring_view message) {
  ++failure_count;
  if (quiet_count > 0) return;
  ustring detail(sql);
  detail += u"\n";
  detail += message;
  show_box("trelvane.sqlerror", detail);
}

void Tdm_sm::sort_rows(const ustring& field, const ustring& direction) {
  fdq_sm->SetIndexFieldNames(field + u":" + direction);
}

// ---- events ----

void Tdm_sm::timer_smTimer(classes::TObject* /*sender*/) {
  if (busy() || timer_halted || rows_hidden || !fdq_sm->Active()) return;
  const db::TDataSetState state = fdq_sm->State();
  if (state == db::TDataSetState::dsEdit || state == db::TDataSetState::dsInsert) return;
  // Re-reading a large group takes long: only when the table may have changed since the rows
  // were read, by another instance's commit or by a write of this one.
  if (!fdq_sm->ChangedSinceRead()) return;
  const db::result r = fdq_sm->Refresh();
  if (r) return;
  // One box, then no refresh by the timer until the rows are read again successfully.
  timer_halted = true;
  report_sql_error(r.sql.empty() ? fdq_sm->SQL() : r.sql, r.message);
}

void Tdm_sm::fdq_smPostError(db::TFDQuery* dataset, const db::result& e,
                             db::TDataAction& /*action*/) {
  ++failure_count;
  show_box("trelvane.statuses.error", e.message);
  const ustring guid = dataset->FieldByName(u"guid").AsString();
  const db::TDataSetState state = dataset->State();
  if (state == db::TDataSetState::dsEdit || state == db::TDataSetState::dsInsert) dataset->Cancel();
  const db::result r = dataset->Refresh();
  if (!r) report_sql_error(r.sql, r.message);
  if (on_edit_cancelled) on_edit_cancelled(guid);
}

void Tdm_sm::fdq_smBeforeInsert(db::TFDQuery* /*dataset*/, bool& abort) {
  abort = true;
}

// ---- actions ----

Tdm_sm::action_t::action_t(Tdm_sm& dm) : dm_(dm), busy_(dm) {
  if (dm_.action_depth > 0) {
    ++dm_.action_depth;
    return;
  }
  // The grid's pending edit is stored on its own before the action's statements change rows
  // under it (a rollback of the action must not take the user's edit with it).
  dm_.post_pending_edit();
  ++dm_.action_depth;
  dm_.action_failed = false;
  dm_.refresh_pending = false;
  if (!dm_.fdc_sm->Connected()) return;  // every write then fails through the usual box
  const db::result r = dm_.fdc_sm->StartTransaction();
  if (!r) {
    dm_.report_sql_error(r.sql, r.message);
    dm_.action_failed = true;
  }
}

Tdm_sm::action_t::~action_t() {
  if (!open_) return;
  bool ok = false;
  dm_.end_action(false, ok);
}

bool Tdm_sm::action_t::commit() {
  if (!open_) return false;
  open_ = false;
  bool ok = false;
  dm_.end_action(true, ok);
  return ok;
}

void Tdm_sm::end_action(bool commit_wanted, bool& ok) {
  if (!commit_wanted) action_failed = true;
  if (--action_depth > 0) {
    ok = !action_failed;
    return;
  }
  ok = !action_failed;
  bool rolled_back = false;
  if (fdc_sm->InTransaction()) {
    if (ok) {
      const db::result r = fdc_sm->Commit();
      if (!r) {
        report_sql_error(r.sql, r.message);
        ok = false;
        rolled_back = true;
      }
    } else {
      fdc_sm->Rollback();
      rolled_back = true;
    }
  }
  action_failed = false;
  // Rows posted through the grid query during the action may have been rolled back too.
  if (refresh_pending || rolled_back) {
    refresh_pending = false;
    refresh_grid();
  }
}

// ---- running statements ----

void Tdm_sm::refresh_grid() {
  if (!fdq_sm->Active() || rows_hidden) return;
  if (in_action()) {
    refresh_pending = true;
    return;
  }
  const db::TDataSetState state = fdq_sm->State();
  if (state == db::TDataSetState::dsEdit || state == db::TDataSetState::dsInsert) {
    // A refused post has been reported and the rows re-read by the post-error handler.
    if (!fdq_sm->Post()) return;
  }
  const db::result r = fdq_sm->Refresh();
  if (r) {
    timer_halted = false;
  } else {
    report_sql_error(r.sql, r.message);
  }
}

bool Tdm_sm::run_write(const ustring& sql, bool refresh) {
  // The action already failed and was reported once; the rest of it is rolled back anyway.
  if (in_action() && action_failed) return false;
  // The grid's pending edit is stored before a statement changes rows under it.
  if (!in_action()) post_pending_edit();
  fdu_sm->SetCommandText(sql);
  const db::result r = fdu_sm->Execute();
  if (!r) {
    report_sql_error(sql, r.message);
    fdu_sm->Close();
    if (in_action()) action_failed = true;
    return false;
  }
  if (refresh) refresh_grid();
  return true;
}

bool Tdm_sm::open_read(const ustring& sql, bool fails_action) {
  fdq_sts->Close();
  fdq_sts->SetSQL(sql);
  const db::result r = fdq_sts->Open();
  if (r) return true;
  report_sql_error(sql, r.message);
  fdq_sts->Close();
  if (fails_action && in_action()) action_failed = true;
  return false;
}

check_t Tdm_sm::run_check(const ustring& sql, int32_t* tpl) {
  // Inside an action a failed check fails the action like a failed write: one box, and the
  // rest of the action is rolled back.
  if (in_action() && action_failed) return check_t::failed;
  if (!open_read(sql, true)) return check_t::failed;
  const bool any = fdq_sts->RecordCount() > 0;
  if (tpl != nullptr) *tpl = fdq_sts->FieldByName(u"tpl").AsInteger();
  fdq_sts->Close();
  return any ? check_t::yes : check_t::no;
}

// ---- writes ----

void Tdm_sm::delete_added_rows() {
  run_write(u"DELETE FROM statuses WHERE added = 1;", false);
}

void Tdm_sm::undo_row_changes() {
  if (!run_write(u"UPDATE statuses SET tpl = CASE WHEN deleted > 0 THEN deleted ELSE -deleted - 1 "
                 u"END, deleted = 0 WHERE deleted > 0 OR deleted < -1;",
                 false))
    return;
  run_write(u"UPDATE statuses SET deleted = 0 WHERE deleted = -1;", false);
}

void Tdm_sm::purge_deleted_rows() {
  run_write(u"DELETE FROM statuses WHERE deleted < 0;", false);
}

void Tdm_sm::renumber_group(int32_t new_id, int32_t old_id) {
  run_write(u"UPDATE statuses SET grp = " + num(new_id) + u" WHERE grp = " + num(old_id) + u";",
            false);
}

void Tdm_sm::renumber_template(int32_t new_id, int32_t old_id) {
  run_write(u"UPDATE statuses SET tpl = " + num(new_id) + u" WHERE tpl = " + num(old_id) + u";",
            false);
}

bool Tdm_sm::release_detached_rows() {
  return run_write(u"UPDATE statuses SET deleted = 0 WHERE deleted > 0;", false);
}

bool Tdm_sm::delete_group_rows(int32_t grp) {
  return run_write(u"UPDATE statuses SET " + ustring(kDeleteRow) + u" WHERE grp = " + num(grp) +
                       u" AND deleted >= 0;",
                   true);
}

bool Tdm_sm::restore_group_rows(int32_t grp, const std::map<ustring, element_t>& elements) {
  if (in_action() && action_failed) return false;
  const ustring g = num(grp);
  const auto listed = [&] {
    // Per element the latest deleted row, unless the element has a live row in the group. The
    // GUIDs of the live rows are read once (a test per deleted row would read all of the
    // group's live rows again for each: the index on grp and deleted does not hold the GUID).
    // The text is put together in place: the list alone runs to megabytes.
    ustring sql = u"UPDATE statuses SET " + ustring(kReviveRow) +
                  u" WHERE id IN (SELECT max(d.id) FROM statuses d WHERE d.grp = " + g +
                  u" AND d.deleted < 0 AND d.guid IN (";
    const ustring tail = u") AND d.guid NOT IN (SELECT l.guid FROM statuses l WHERE l.grp = " + g +
                         u" AND l.deleted >= 0 AND l.guid IS NOT NULL) GROUP BY d.guid);";
    size_t size = sql.size() + tail.size();
    for (const auto& entry : elements) size += entry.first.size() + 4;
    sql.reserve(size + 8);
    append_guid_list(sql, elements, [](const auto& entry) { return ustring_view(entry.first); });
    sql += tail;
    return sql;
  };
  const ustring by_id = revival_by_id(grp, elements);
  if (by_id.empty()) return run_write(listed(), true);
  if (try_write(by_id)) {
    refresh_grid();
    return true;
  }
  // Refused: the statement with the list meets the refusal as it always did and reports it.
  last_refusal_ = listed();
  if (!replayable()) return false;
  return run_write(last_refusal_, true);
}

ustring Tdm_sm::revival_by_id(int32_t grp, const std::map<ustring, element_t>& elements) {
  // Only inside an action's transaction: the rows read must be the rows the statement then
  // changes.
  sqlite3* db = fdc_sm->Handle();
  if (!in_action() || db == nullptr || sqlite3_get_autocommit(db) != 0) return {};
  // A GUID reaches a statement as UTF-8, and SQLite compares texts byte for byte in a UTF-8
  // database; the elements and the stored GUIDs are matched the same way below.
  sqlite3_stmt* s = nullptr;
  bool utf8 = false;
  if (sqlite3_prepare_v2(db, "PRAGMA encoding;", -1, &s, nullptr) == SQLITE_OK &&
      sqlite3_step(s) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    utf8 = text != nullptr && std::string_view(text) == "UTF-8";
  }
  sqlite3_finalize(s);
  if (!utf8) return {};

  struct row_t {
    int64_t id;
    size_t at;  // of its GUID in `bytes`
    size_t size;
    bool deleted;
  };
  std::vector<row_t> rows;
  std::string bytes;
  s = nullptr;
  int rc = sqlite3_prepare_v2(
      db, "SELECT id, guid, deleted < 0, typeof(guid) = 'text' FROM statuses WHERE grp = ?1;", -1,
      &s, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_bind_int64(s, 1, grp);
  while (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW) {
    rc = SQLITE_OK;
    // A GUID stored as other than text is compared by SQLite's own rules: left to the list.
    if (sqlite3_column_int(s, 3) == 0) rc = SQLITE_MISMATCH;
    const auto* text = static_cast<const char*>(sqlite3_column_blob(s, 1));
    const auto size = static_cast<size_t>(sqlite3_column_bytes(s, 1));
    rows.push_back({sqlite3_column_int64(s, 0), bytes.size(), size, sqlite3_column_int(s, 2) != 0});
    if (size > 0) bytes.append(text, size);
  }
  sqlite3_finalize(s);
  if (rc != SQLITE_DONE) return {};

  // Per GUID of the group, in an open-addressing table keyed by the GUID's bytes: whether it has
  // a live row, its deleted rows and the latest of them, and whether an element has it. A slot
  // holds all of that, so a look-up reads the slot and the GUID's bytes only.
  if (bytes.size() > UINT32_MAX) return {};
  struct slot_t {
    size_t hash = 0;
    uint32_t at = 0;  // of the GUID in `bytes`
    uint32_t size = 0;
    int64_t latest = 0;
    bool used = false;
    bool live = false;
    bool listed = false;
    bool deleted = false;
  };
  size_t capacity = 16;
  while (capacity < 2 * rows.size()) capacity *= 2;
  std::vector<slot_t> slots(capacity);
  const std::hash<std::string_view> hash;
  const auto slot_of = [&](std::string_view key, size_t h) -> slot_t& {
    for (size_t at = h & (capacity - 1);; at = (at + 1) & (capacity - 1)) {
      slot_t& slot = slots[at];
      if (!slot.used ||
          (slot.hash == h && std::string_view(bytes).substr(slot.at, slot.size) == key))
        return slot;
    }
  };
  size_t deleted_rows = 0;
  for (const row_t& r : rows) {
    const std::string_view key = std::string_view(bytes).substr(r.at, r.size);
    const size_t h = hash(key);
    slot_t& slot = slot_of(key, h);
    if (!slot.used) {
      slot.used = true;
      slot.hash = h;
      slot.at = static_cast<uint32_t>(r.at);
      slot.size = static_cast<uint32_t>(r.size);
    }
    if (!r.deleted) {
      slot.live = true;
      continue;
    }
    ++deleted_rows;
    slot.latest = slot.deleted ? std::max(slot.latest, r.id) : r.id;
    slot.deleted = true;
  }
  std::string utf8_guid;
  for (const auto& [guid, element] : elements) {
    utf8_guid.resize(codec::max_utf8_size(guid.size()));
    utf8_guid.resize(
        static_cast<size_t>(codec::encode_utf8(utf8_guid.data(), guid) - utf8_guid.data()));
    // A NUL ends the statement's text before the literal's end: left to the list's refusal.
    if (utf8_guid.find('\0') != std::string::npos) return {};
    slot_t& slot = slot_of(utf8_guid, hash(utf8_guid));
    if (slot.used) slot.listed = true;
  }
  // The rows to revive, and the deleted rows that stay so; the shorter list goes into the
  // statement.
  std::vector<int64_t> revived;
  for (const slot_t& slot : slots)
    if (slot.listed && !slot.live && slot.deleted) revived.push_back(slot.latest);
  ustring sql = u"UPDATE statuses SET " + ustring(kReviveRow) + u" WHERE grp = " + num(grp) +
                u" AND deleted < 0";
  if (revived.size() == deleted_rows) return sql + u";";
  std::sort(revived.begin(), revived.end());
  std::vector<int64_t> ids;
  const bool kept = deleted_rows - revived.size() < revived.size();
  if (kept) {
    for (const row_t& r : rows)
      if (r.deleted && !std::binary_search(revived.begin(), revived.end(), r.id))
        ids.push_back(r.id);
    std::sort(ids.begin(), ids.end());
  } else {
    ids = std::move(revived);
  }
  sql += kept ? u" AND id NOT IN (" : u" AND id IN (";
  for (size_t k = 0; k < ids.size(); ++k) {
    if (k > 0) sql += u", ";
    sql += num(ids[k]);
  }
  return sql + u");";
}

bool Tdm_sm::mark_element_missing(int32_t grp, const ustring& guid) {
  return run_write(u"UPDATE statuses SET added = -1 WHERE grp = " + num(grp) + u" AND guid = '" +
                       sql_quote_untrimmed(guid) + u"';",
                   true);
}

bool Tdm_sm::delete_element_row(int32_t grp, const ustring& guid) {
  return run_write(u"UPDATE statuses SET " + ustring(kDeleteRow) + u" WHERE grp = " + num(grp) +
                       u" AND guid = '" + sql_quote_untrimmed(guid) + u"' AND deleted >= 0;",
                   true);
}

bool Tdm_sm::restore_element_row(int32_t grp, const ustring& guid) {
  return run_write(u"UPDATE statuses SET " + ustring(kReviveRow) + u" WHERE " +
                       element_row_to_revive(grp, guid) + u";",
                   true);
}

bool Tdm_sm::add_element_row(int32_t grp, const element_t& element, bool element_in_model) {
  const check_t exists = element_row_exists(grp, element.guid);
  if (exists == check_t::failed) return false;
  if (exists == check_t::yes) {
    if (!element_in_model) return restore_element_row(grp, element.guid);
    // The element is back in the model: a "missing" mark no longer holds.
    return run_write(u"UPDATE statuses SET " + ustring(kReviveRow) +
                         u", added = CASE WHEN added = -1 THEN 0 ELSE added END WHERE " +
                         element_row_to_revive(grp, element.guid) + u";",
                     true);
  }
  const group_binding_t binding = group_template(grp);
  if (binding.has_rows != check_t::yes) return false;
  const ustring values = u"'" + sql_quote_untrimmed(element.guid) + u"', '" +
                         sql_quote_untrimmed(element.type) + u"', '" +
                         sql_quote_untrimmed(element.name) + u"', 1";
  if (binding.detached > 0) {
    return run_write(
        u"INSERT INTO 'statuses' ('grp', 'tpl', 'guid', 'type', 'name', 'added', 'deleted') "
        u"VALUES (" +
            num(grp) + u",   0,  " + values + u", " + num(binding.detached) + u");",
        true);
  }
  return run_write(
      u"INSERT INTO 'statuses' ('grp', 'tpl', 'guid', 'type', 'name', 'added') "
      u"VALUES (" +
          num(grp) + u",   " + num(binding.tpl) + u",  " + values + u");",
      true);
}

bool Tdm_sm::add_element_rows(int32_t grp, const std::vector<element_t>& elements,
                              const std::vector<bool>& in_model,
                              const std::vector<int32_t>* template_ids) {
  if (elements.empty()) return true;
  if (in_action() && action_failed) return false;
  const batch_t outcome = add_rows_batch(grp, elements, in_model, template_ids);
  if (outcome == batch_t::done) {
    refresh_grid();
    return true;
  }
  if (outcome != batch_t::refused) return false;
  // A statement was refused: element by element, the same work meets the refusal at the
  // statement it always did, which is reported.
  if (!replayable()) return false;
  for (size_t k = 0; k < elements.size(); ++k)
    if (add_element_row(grp, elements[k], k < in_model.size() && in_model[k]) &&
        template_ids != nullptr)
      detach_stale_rows(grp, *template_ids);
  return false;
}

Tdm_sm::batch_t Tdm_sm::add_rows_batch(int32_t grp, const std::vector<element_t>& elements,
                                       const std::vector<bool>& in_model,
                                       const std::vector<int32_t>* template_ids) {
  const ustring g = num(grp);
  std::set<ustring> with_row;
  // Which elements already have a row of the group: one read, as the per-element check does.
  // The GUIDs are looked up only when the group has a row at all: the first row of the join is
  // that row.
  const check_t any = try_group_row(grp, false, elements.size());
  if (any == check_t::failed) return batch_t::refused;
  // A group without rows gets no row for its new elements (as the binding's read below says).
  if (any == check_t::no) return batch_t::no_rows;
  ustring sql = u"SELECT s.guid FROM (SELECT 1 FROM statuses WHERE grp = " + g +
                u" LIMIT 1) CROSS JOIN statuses s WHERE s.grp = " + g + u" AND s.guid IN (";
  append_guid_list(sql, elements, [](const element_t& e) { return ustring_view(e.guid); });
  sql += u");";
  fdq_sts->Close();
  fdq_sts->SetSQL(std::move(sql));
  if (const db::result r = fdq_sts->Open(); !r) {
    last_refusal_ = fdq_sts->SQL();
    last_refusal_message_ = r.message;
    fdq_sts->Close();
    fdq_sts->SetSQL({});
    return batch_t::refused;
  }
  db::TField* const guid = fdq_sts->Fields(0);
  for (fdq_sts->First(); !fdq_sts->Eof(); fdq_sts->Next()) with_row.insert(guid->AsString());
  fdq_sts->Close();
  fdq_sts->SetSQL({});

  // Per element the one row a revival works on, as element_row_to_revive picks it.
  const auto rows_to_revive = [&g](const std::vector<ustring>& guids) {
    return u"id IN (SELECT (SELECT s.id FROM statuses s WHERE s.grp = " + g +
           u" AND s.guid = d.guid ORDER BY s.deleted >= 0 DESC, s.id DESC LIMIT 1) FROM statuses "
           u"d WHERE d.grp = " +
           g + u" AND d.guid IN (" + quoted_guid_list(guids) + u") GROUP BY d.guid)";
  };
  bool detached_once = false;
  const auto detach = [&]() {
    detached_once = true;
    return template_ids == nullptr || try_write(detach_stale_sql(grp, *template_ids));
  };
  // The list in runs of elements with a row and of elements without: a revival may bring back
  // a detached row, which changes what the group's next new row carries, so each run of new
  // rows takes the group's binding as the rows before it left it.
  const size_t n = elements.size();
  std::vector<char> row_held(n, 0);
  if (!with_row.empty())
    for (size_t i = 0; i < n; ++i)
      row_held[i] = with_row.count(stored_guid(elements[i].guid)) != 0 ? 1 : 0;
  size_t k = 0;
  while (k < n) {
    const bool has_row = row_held[k] != 0;
    size_t end = k;
    while (end < n && (row_held[end] != 0) == has_row) ++end;
    if (has_row) {
      std::vector<ustring> restored;  // rows made live again
      std::vector<ustring> returned;  // rows of elements known to be in the model
      for (size_t i = k; i < end; ++i)
        (i < in_model.size() && in_model[i] ? returned : restored).push_back(elements[i].guid);
      if (!restored.empty() && !try_write(u"UPDATE statuses SET " + ustring(kReviveRow) +
                                          u" WHERE " + rows_to_revive(restored) + u";"))
        return batch_t::refused;
      // The elements are back in the model: a "missing" mark no longer holds.
      if (!returned.empty() &&
          !try_write(u"UPDATE statuses SET " + ustring(kReviveRow) +
                     u", added = CASE WHEN added = -1 THEN 0 ELSE added END WHERE " +
                     rows_to_revive(returned) + u";"))
        return batch_t::refused;
      if (!detach()) return batch_t::refused;
      k = end;
      continue;
    }
    // The first new row is followed by the first detach of stale rows, which may change the
    // binding of the rows after it.
    if (template_ids != nullptr && !detached_once) end = k + 1;
    const group_binding_t binding = group_template(grp);
    if (binding.has_rows == check_t::failed) return batch_t::failed;
    // A group without rows gets no row for its new elements (and then has none to revive).
    if (binding.has_rows == check_t::no) return batch_t::no_rows;
    ustring insert;
    ustring tail;
    if (binding.detached > 0) {
      insert =
          u"INSERT INTO 'statuses' ('grp', 'tpl', 'guid', 'type', 'name', 'added', 'deleted') "
          u"VALUES ";
      tail = u", 1, " + num(binding.detached) + u"),";
    } else {
      insert = u"INSERT INTO 'statuses' ('grp', 'tpl', 'guid', 'type', 'name', 'added') VALUES ";
      tail = u", 1),";
    }
    const ustring head = u"(" + g + u", " + num(binding.tpl) + u", '";
    size_t size = insert.size();
    for (size_t i = k; i < end; ++i)
      size += head.size() + tail.size() + 8 + elements[i].guid.size() + elements[i].type.size() +
              elements[i].name.size();
    insert.reserve(size + 1);
    for (size_t i = k; i < end; ++i) {
      insert += head;
      insert += sql_quote_untrimmed(elements[i].guid);
      insert += u"', '";
      insert += sql_quote_untrimmed(elements[i].type);
      insert += u"', '";
      insert += sql_quote_untrimmed(elements[i].name);
      insert += u"'";
      insert += tail;
    }
    insert.back() = u';';
    if (!try_write(std::move(insert)) || !detach()) return batch_t::refused;
    k = end;
  }
  return batch_t::done;
}

bool Tdm_sm::delete_element_rows(int32_t grp, const std::vector<element_t>& elements) {
  if (elements.empty()) return true;
  if (in_action() && action_failed) return false;
  // The rows are found by the index on GUID and group alone and then changed in the order of
  // their ids, so that the table and the index on group and deleted are walked front to back
  // instead of in GUID order. The GUIDs are looked up only when the group has a live row at
  // all: the first row of the join is that row.
  const check_t live = try_group_row(grp, true, elements.size());
  bool done = live == check_t::no;
  if (live == check_t::yes) {
    const ustring g = num(grp);
    ustring sql = u"UPDATE statuses SET " + ustring(kDeleteRow) +
                  u" WHERE id IN (SELECT s.id FROM (SELECT 1 FROM statuses WHERE grp = " + g +
                  u" AND deleted >= 0 LIMIT 1) CROSS JOIN statuses s WHERE s.grp = " + g +
                  u" AND s.guid IN (";
    append_guid_list(sql, elements, [](const element_t& e) { return ustring_view(e.guid); });
    sql += u")) AND deleted >= 0;";
    done = try_write(std::move(sql));
  }
  if (done) {
    refresh_grid();
    return true;
  }
  // Refused: element by element, the refusal is met and reported where it always was.
  if (!replayable()) return false;
  for (const element_t& e : elements)
    if (!delete_element_row(grp, e.guid)) break;
  return false;
}

bool Tdm_sm::try_write(ustring sql) {
  fdu_sm->SetCommandText(std::move(sql));
  const db::result r = fdu_sm->Execute();
  // A statement as large as a batch is used once: its text and its prepared form go now.
  fdu_sm->Close();
  if (!r) {
    last_refusal_ = fdu_sm->CommandText();
    last_refusal_message_ = r.message;
  }
  fdu_sm->SetCommandText({});
  return static_cast<bool>(r);
}

check_t Tdm_sm::try_group_row(int32_t grp, bool live_only, size_t list_size) {
  // About where a read costs less than compiling the list's statement.
  constexpr size_t kLongList = 64;
  if (list_size < kLongList) return check_t::yes;
  fdq_sts->Close();
  fdq_sts->SetSQL(u"SELECT 1 FROM statuses WHERE grp = " + num(grp) +
                  (live_only ? u" AND deleted >= 0" : u"") + u" LIMIT 1;");
  const db::result r = fdq_sts->Open();
  check_t found = check_t::failed;
  if (r) {
    found = fdq_sts->RecordCount() > 0 ? check_t::yes : check_t::no;
  } else {
    last_refusal_ = fdq_sts->SQL();
    last_refusal_message_ = r.message;
  }
  fdq_sts->Close();
  fdq_sts->SetSQL({});
  return found;
}

bool Tdm_sm::replayable() {
  // Outside an action every statement stands alone; inside one, the transaction must still be
  // open (some failures end it), or the replay's statements would stand alone.
  sqlite3* handle = fdc_sm->Handle();
  if (!in_action() || (handle != nullptr && sqlite3_get_autocommit(handle) == 0)) return true;
  report_sql_error(last_refusal_, last_refusal_message_);
  action_failed = true;
  return false;
}

bool Tdm_sm::insert_group_rows(int32_t grp, const std::map<ustring, element_t>& elements) {
  if (elements.empty()) return true;
  const ustring g = num(grp);
  // Only into a group that has no live row yet (another instance may have filled it since it
  // was looked at), so that no element gets a second live row.
  const ustring guard =
      u") WHERE NOT EXISTS (SELECT 1 FROM statuses WHERE grp = " + g + u" AND deleted >= 0);";
  ustring sql = u"INSERT INTO 'statuses' ('grp', 'guid', 'type', 'name') SELECT * FROM (VALUES ";
  size_t size = sql.size() + guard.size();
  for (const auto& [guid, e] : elements)
    size += 16 + g.size() + guid.size() + e.type.size() + e.name.size();
  sql.reserve(size + 1);
  for (const auto& [guid, e] : elements) {
    sql += u"(";
    sql += g;
    sql += u", '";
    sql += sql_quote_untrimmed(e.guid);
    sql += u"', '";
    sql += sql_quote_untrimmed(e.type);
    sql += u"', '";
    sql += sql_quote_untrimmed(e.name);
    sql += u"'),";
  }
  sql.pop_back();
  sql += guard;
  const bool ok = run_write(sql, false);
  // A statement as large as the group is used once: its text and its prepared form go now.
  fdu_sm->Close();
  fdu_sm->SetCommandText({});
  return ok;
}

bool Tdm_sm::detach_template_rows(int32_t tpl) {
  return run_write(
      u"UPDATE statuses SET tpl = 0, deleted = tpl WHERE tpl = " + num(tpl) + u" AND deleted = 0;",
      true);
}

bool Tdm_sm::reattach_template_rows(int32_t tpl) {
  // Deleted rows detached from it get their template back too, and stay deleted.
  return run_write(u"UPDATE statuses SET tpl = " + num(tpl) +
                       u", deleted = CASE WHEN deleted > 0 THEN 0 ELSE -1 END WHERE deleted = " +
                       num(tpl) + u" OR deleted = " + num(-int64_t{tpl} - 1) + u";",
                   true);
}

bool Tdm_sm::set_group_template(int32_t grp, int32_t tpl) {
  return run_write(
      u"UPDATE statuses SET tpl = " + num(tpl) +
          u", deleted = CASE WHEN deleted > 0 THEN 0 WHEN deleted < -1 THEN -1 ELSE deleted "
          u"END WHERE grp = " +
          num(grp) + u";",
      true);
}

bool Tdm_sm::detach_stale_rows(int32_t grp, const std::vector<int32_t>& template_ids) {
  return run_write(detach_stale_sql(grp, template_ids), true);
}

bool Tdm_sm::delete_rows_outside(const std::vector<int32_t>& group_ids) {
  return run_write(u"UPDATE statuses SET " + ustring(kDeleteRow) +
                       u" WHERE deleted >= 0 AND grp NOT IN " + id_list(group_ids) + u";",
                   false);
}

bool Tdm_sm::unbind_rows_outside(const std::vector<int32_t>& template_ids) {
  return run_write(
      u"UPDATE statuses SET tpl = 0 WHERE tpl <> 0 AND tpl NOT IN " + id_list(template_ids) + u";",
      false);
}

void Tdm_sm::set_group_column(int32_t grp, int32_t tpl, const ustring& column, const ustring& value,
                              bool refresh) {
  run_write(u"UPDATE statuses SET " + column + u"='" + sql_quote(value) + u"' WHERE grp = " +
                num(grp) + u" AND tpl = " + num(tpl) + u" AND deleted >= 0;",
            refresh);
}

bool Tdm_sm::set_rows_column(const ustring& column,
                             std::vector<std::pair<int64_t, platform::ustring_view>> rows) {
  if (in_action() && action_failed) return false;
  if (!in_action()) post_pending_edit();
  if (rows.empty()) return true;
  std::sort(rows.begin(), rows.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  const std::string sql =
      "UPDATE statuses SET \"" + platform::to_utf8(column) + "\" = ?1 WHERE id BETWEEN ?2 AND ?3;";
  sqlite3* db = fdc_sm->Handle();
  sqlite3_stmt* s = nullptr;
  int rc = db == nullptr ? SQLITE_MISUSE : sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
  for (size_t first = 0; rc == SQLITE_OK && first < rows.size();) {
    size_t last = first;
    while (last + 1 < rows.size() && rows[last + 1].first == rows[last].first + 1 &&
           rows[last + 1].second == rows[first].second)
      ++last;
    const std::string value = platform::to_utf8(rows[first].second);
    sqlite3_bind_text(s, 1, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(s, 2, rows[first].first);
    sqlite3_bind_int64(s, 3, rows[last].first);
    rc = sqlite3_step(s);
    rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
    sqlite3_reset(s);
    first = last + 1;
  }
  if (rc == SQLITE_OK) {
    sqlite3_finalize(s);
    return true;
  }
  const ustring message = db == nullptr ? platform::from_utf8(sqlite3_errstr(rc))
                                        : platform::from_utf8(sqlite3_errmsg(db));
  sqlite3_finalize(s);
  ++failure_count;
  show_box("trelvane.statuses.error", message);
  if (in_action()) action_failed = true;
  return false;
}

bool Tdm_sm::store_session_lists(const std::map<ustring, std::string>& lists) {
  ustring sql =
      u"CREATE TABLE IF NOT EXISTS kq_session_lists (entry TEXT PRIMARY KEY, body TEXT); "
      u"DELETE FROM kq_session_lists;";
  for (const auto& [entry, body] : lists)
    sql += u" INSERT INTO kq_session_lists (entry, body) VALUES ('" + sql_quote_untrimmed(entry) +
           u"', '" + sql_quote_untrimmed(platform::from_utf8(body)) + u"');";
  action_t action(*this);
  run_write(sql, false);
  return action.commit();
}

bool Tdm_sm::read_session_lists(std::map<ustring, std::string>& lists) {
  lists.clear();
  int32_t tables = 0;
  const ustring probe =
      u"SELECT count(*) AS tpl FROM sqlite_master WHERE type = 'table' AND "
      u"name = 'kq_session_lists';";
  if (run_check(probe, &tables) == check_t::failed) return false;
  if (tables == 0) return true;
  const ustring sql = u"SELECT entry, body FROM kq_session_lists;";
  if (!open_read(sql, false)) return false;
  for (fdq_sts->First(); !fdq_sts->Eof(); fdq_sts->Next())
    lists[fdq_sts->FieldByName(u"entry").AsString()] =
        platform::to_utf8(fdq_sts->FieldByName(u"body").AsString());
  fdq_sts->Close();
  return true;
}

bool Tdm_sm::drop_session_lists() {
  return run_write(u"DROP TABLE IF EXISTS kq_session_lists;", false);
}

bool Tdm_sm::delete_rows_of_nonmembers(int32_t grp, const std::map<ustring, element_t>& elements,
                                       const std::function<bool(const ustring&)>& in_model) {
  const ustring g = num(grp);
  const ustring rows = u" WHERE grp = " + g +
                       u" AND deleted >= 0 AND added <> -1 AND guid NOT IN (" +
                       quoted_guid_list(elements) + u")";
  if (!in_model)
    return run_write(u"UPDATE statuses SET " + ustring(kDeleteRow) + rows + u";", true);
  if (in_action() && action_failed) return false;
  if (!open_read(u"SELECT DISTINCT guid FROM statuses" + rows + u";", true)) return false;
  std::vector<ustring> gone;
  for (fdq_sts->First(); !fdq_sts->Eof(); fdq_sts->Next()) {
    ustring guid = fdq_sts->Fields(0)->AsString();
    if (in_model(guid)) gone.push_back(std::move(guid));
  }
  fdq_sts->Close();
  if (gone.empty()) return true;
  return run_write(u"UPDATE statuses SET " + ustring(kDeleteRow) + u" WHERE grp = " + g +
                       u" AND deleted >= 0 AND guid IN (" + quoted_guid_list(gone) + u");",
                   true);
}

bool Tdm_sm::move_group_rows(int32_t from, int32_t to,
                             const std::map<ustring, element_t>& elements) {
  return run_write(u"UPDATE statuses SET grp = " + num(to) + u" WHERE grp = " + num(from) +
                       u" AND guid IN (" + quoted_guid_list(elements) + u");",
                   false);
}

bool Tdm_sm::highest_row_ids(int32_t& grp, int32_t& tpl) {
  grp = 0;
  tpl = 0;
  const ustring sql =
      u"SELECT ifnull(max(grp), 0) AS grp, max(ifnull(max(tpl), 0), ifnull(max(deleted), 0), "
      u"ifnull(-min(deleted) - 1, 0)) AS tpl FROM statuses;";
  if (!open_read(sql, false)) return false;
  grp = fdq_sts->FieldByName(u"grp").AsInteger();
  tpl = fdq_sts->FieldByName(u"tpl").AsInteger();
  fdq_sts->Close();
  return true;
}

// ---- reads ----

check_t Tdm_sm::group_has_rows(int32_t grp) {
  return run_check(u"SELECT id FROM statuses WHERE deleted >= 0 AND grp = " + num(grp) + u";",
                   nullptr);
}

int32_t Tdm_sm::open_group_rows(int32_t grp, const ustring& field, const ustring& direction) {
  const ustring sql = u"SELECT * FROM statuses WHERE deleted >= 0 AND grp = " + num(grp) +
                      u" ORDER BY " + field + u" " + direction + u";";
  post_pending_edit();
  rows_hidden = false;
  fdq_sm->Close();
  fdq_sm->SetSQL(sql);
  const db::result r = fdq_sm->Open();
  if (!r) {
    report_sql_error(sql, r.message);
    fdq_sm->Close();
    return 0;
  }
  timer_halted = false;
  return fdq_sm->FieldByName(u"tpl").AsInteger();
}

check_t Tdm_sm::element_row_exists(int32_t grp, const ustring& guid) {
  return run_check(u"SELECT id FROM statuses WHERE guid = '" + sql_quote_untrimmed(guid) +
                       u"' AND grp = " + num(grp) + u";",
                   nullptr);
}

group_binding_t Tdm_sm::group_template(int32_t grp) {
  // Detached live rows first, then live rows, then deleted ones: the first row tells what a new
  // row of the group must carry.
  const ustring sql = u"SELECT tpl, deleted FROM statuses WHERE grp = " + num(grp) +
                      u" ORDER BY deleted DESC LIMIT 1;";
  group_binding_t binding;
  if (in_action() && action_failed) {
    binding.has_rows = check_t::failed;
    return binding;
  }
  if (!open_read(sql, true)) {  // fails the action, as a failed check does
    binding.has_rows = check_t::failed;
    return binding;
  }
  if (fdq_sts->RecordCount() > 0) {
    binding.has_rows = check_t::yes;
    const int32_t deleted = fdq_sts->FieldByName(u"deleted").AsInteger();
    binding.tpl = fdq_sts->FieldByName(u"tpl").AsInteger();
    if (deleted > 0 || deleted < -1) {
      binding.detached = deleted > 0 ? deleted : -deleted - 1;
      binding.tpl = 0;
    }
  }
  fdq_sts->Close();
  return binding;
}

check_t Tdm_sm::group_rows_undated(int32_t grp, int32_t tpl) {
  ustring sql = u"SELECT id FROM statuses WHERE deleted >= 0 AND grp = " + num(grp) +
                u" AND tpl = " + num(tpl) + u" AND (";
  for (int k = 1; k <= 20; ++k) sql += date_column(k) + u" <> '' OR ";
  sql.resize(sql.size() - 4);
  sql += u");";
  const check_t dated = run_check(sql, nullptr);
  if (dated == check_t::failed) return check_t::failed;
  return dated == check_t::yes ? check_t::no : check_t::yes;
}

bool Tdm_sm::read_element_statuses(const ustring& guid, std::vector<current_status_t>& list,
                                   const std::vector<template_t>& templates, db::TFDQuery* edited) {
  const ustring sql = u"SELECT * FROM statuses WHERE guid = '" + sql_quote_untrimmed(guid) +
                      u"' AND deleted >= 0 ORDER BY id;";
  fdq_sts->Close();
  fdq_sts->SetSQL(sql);
  db::result r = fdq_sts->Open();
  if (r) {
    // A table without one of the columns the rule reads is reported like a failed statement.
    for (int k = 0; k <= 20 && r; ++k) {
      const ustring name = k == 0 ? ustring(u"tpl") : date_column(k);
      if (fdq_sts->FindField(name) == nullptr)
        r = db::result::failure(sql, u"Field '" + name + u"' not found.");
    }
  }
  if (!r) {
    report_sql_error(sql, r.message);
    fdq_sts->Close();
    return false;
  }
  const db::TField* edited_id = edited != nullptr ? edited->FindField(u"id") : nullptr;
  const db::TField* row_id = fdq_sts->FindField(u"id");
  bool edited_placed = edited == nullptr;
  for (fdq_sts->First(); !fdq_sts->Eof(); fdq_sts->Next()) {
    if (!edited_placed && edited_id != nullptr && row_id != nullptr &&
        row_id->AsLargeInt() == edited_id->AsLargeInt()) {
      add_current_status(*edited, list, templates);
      edited_placed = true;
    } else {
      add_current_status(*fdq_sts, list, templates);
    }
  }
  if (!edited_placed) add_current_status(*edited, list, templates);
  return true;
}

// ---- current status ----

namespace {

// Tdm_sm::latest_status from the row's date fields (dates[k - 1] holds status k).
int32_t latest_field_status(db::TField* const* dates, int32_t last, const ustring& today) {
  ustring texts[20];
  for (int k = 1; k <= last; ++k) texts[k - 1] = dates[k - 1]->AsString();
  return Tdm_sm::latest_status([&](int k) { return platform::ustring_view(texts[k - 1]); }, last,
                               today);
}

}  // namespace

int32_t Tdm_sm::status_count_of(int32_t tpl, const std::vector<template_t>& templates) {
  for (const template_t& t : templates)
    if (t.id == tpl) return static_cast<int32_t>(std::min<size_t>(t.statuses.size(), 20));
  return 20;
}

bool Tdm_sm::read_statuses_where(
    const ustring& where, bool with_id, const std::vector<template_t>& templates,
    const std::function<void(const ustring& guid, int64_t id, current_status_t status)>& found) {
  // Only the columns the rule reads: converting the other sixty status texts of each row would
  // cost more than the statement itself.
  ustring sql = with_id ? u"SELECT guid, tpl, id" : u"SELECT guid, tpl";
  for (int k = 1; k <= 20; ++k) sql += u", " + date_column(k);
  sql += u" FROM statuses " + where;
  if (!open_read(sql, false)) return false;
  db::TField* const guid = fdq_sts->Fields(0);
  db::TField* const tpl = fdq_sts->Fields(1);
  db::TField* const id = with_id ? fdq_sts->Fields(2) : nullptr;
  const int first_date = with_id ? 3 : 2;
  db::TField* dates[20];
  for (int k = 1; k <= 20; ++k) dates[k - 1] = fdq_sts->Fields(first_date + k - 1);
  const ustring today = today_text();
  int32_t last_tpl = 0;
  int32_t count = status_count_of(0, templates);
  for (fdq_sts->First(); !fdq_sts->Eof(); fdq_sts->Next()) {
    const int32_t t = tpl->AsInteger();
    if (t != last_tpl) {
      last_tpl = t;
      count = status_count_of(t, templates);
    }
    const int32_t status = latest_field_status(dates, count, today);
    if (status != 0)
      found(guid->AsString(), id ? id->AsLargeInt() : 0, current_status_t{t, status});
  }
  fdq_sts->Close();
  return true;
}

bool Tdm_sm::read_current_statuses(
    const std::vector<template_t>& templates,
    const std::function<void(const ustring& guid, current_status_t status)>& found) {
  // A GUID stored as anything but text equals no element's GUID, as in the per-element
  // statement.
  return read_statuses_where(
      u"WHERE deleted >= 0 AND typeof(guid) = 'text' ORDER BY id;", false, templates,
      [&](const ustring& guid, int64_t, current_status_t status) { found(guid, status); });
}

bool Tdm_sm::read_other_groups_statuses(
    int32_t grp, const std::vector<template_t>& templates,
    const std::function<void(const ustring& guid, int64_t id, current_status_t status)>& found) {
  // In no order (the caller orders by id): so the index of groups finds the other groups' rows
  // without a walk over this group's.
  return read_statuses_where(u"WHERE deleted >= 0 AND (grp < " + num(grp) + u" OR grp > " +
                                 num(grp) + u") AND typeof(guid) = 'text';",
                             true, templates, found);
}

int32_t Tdm_sm::current_status(db::TFDQuery& dataset, int32_t status_count) {
  db::TField* dates[20];
  for (int k = 1; k <= 20; ++k) dates[k - 1] = &dataset.FieldByName(date_column(k));
  return latest_field_status(dates, std::clamp<int32_t>(status_count, 0, 20), today_text());
}

void Tdm_sm::add_current_status(db::TFDQuery& dataset, std::vector<current_status_t>& list,
                                const std::vector<template_t>& templates) {
  const int32_t tpl = dataset.FieldByName(u"tpl").AsInteger();
  const int32_t status = current_status(dataset, status_count_of(tpl, templates));
  if (status != 0) list.push_back({tpl, status});
}
