// kq_bench_status_db: the status rows of a 100,000-element group are created and 10,000 of its
// elements marked missing, once through Tdm_sm (one multi-row INSERT, then one action of
// mark_element_missing statements) and once through plain sqlite3 doing the same work with
// prepared statements in one transaction, each on a fresh copy of the shipped schema. Prints the
// best of three rounds of each and their ratio (target: Tdm_sm within 3 times the plain time).
// Then the refresh timer's tick on that group shown in the grid query, with nothing changed and
// after another connection changed a row: the first must cost next to nothing beside the second.
//
// Then the status manager's side, through its window: a 100,000-element group is chosen (its
// rows inserted and opened by name, the columns of a four-status template built and fitted, both
// grids painted for the first time) beside plain sqlite3
// inserting the same rows and reading them back into memory in the same order; and the opened
// rows sorted by name (descending, the order a header click gives) beside std::stable_sort of
// the same names. Target: each within 3 times its baseline.
//
// Last, on that group in the window: the filter switched on over 10,000 marked rows and off
// again (which unmarks them) beside plain sqlite3 doing the same 10,000 updates in one
// transaction (target: within 3 times); and the CSV export of all 100,000 rows beside writing
// the same bytes from rows already in memory (target: within 2 times).
//
//   kq_bench_status_db [path of empty_sdb.sql]
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench_common.h"
#include "kq_core/dm_sm.h"
#include "kq_core/kq_core.h"
#include "rtl/files.h"
#include "windows/frm_sm.h"

namespace {

constexpr int kElements = 100000;
constexpr int kMissing = 10000;
constexpr int kRounds = 3;
constexpr int32_t kGroup = 1;

using bench::clock_type;
using bench::die;
using bench::ms_since;

std::string guid_of(int i) {
  return bench::guid_of(i, "3kq", 12345);
}

struct workload {
  std::map<ustring, element_t> elements;
  std::vector<std::string> guids;  // in element order, UTF-8 for the plain side
  std::vector<std::string> types, names;
  std::vector<int> missing;  // indexes of the elements marked missing
};

workload make_workload() {
  workload w;
  for (int i = 0; i < kElements; ++i) {
    w.guids.push_back(guid_of(i));
    w.types.push_back(i % 3 == 0 ? "IfcWallStandardCase" : (i % 3 == 1 ? "IfcSlab" : "IfcDoor"));
    w.names.push_back("Element " + std::to_string(i) + (i % 97 == 0 ? " O'Brien" : ""));
    const ustring g = platform::from_utf8(w.guids.back());
    w.elements[g] = {g, platform::from_utf8(w.types.back()), platform::from_utf8(w.names.back())};
  }
  for (int i = 0; i < kMissing; ++i) w.missing.push_back(i * (kElements / kMissing) + 3);
  return w;
}

void make_database(const std::string& path, const std::string& schema) {
  sqlite3* db = bench::new_database(path, schema);
  sqlite3_close(db);
}

// The refresh timer's tick on the open 100,000-row group: with nothing changed since the rows
// were read, and after another connection changed one row (the rows are then read again).
struct tick_times {
  double unchanged_ms = 1e300;
  double changed_ms = 1e300;
};

void time_ticks(Tdm_sm& dm, const std::string& path, tick_times* ticks) {
  sqlite3* other = nullptr;
  if (sqlite3_open_v2(path.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
    die("cannot open " + path);
  for (int i = 0; i < 3; ++i) {
    auto start = clock_type::now();
    dm.timer_smTimer(nullptr);
    ticks->unchanged_ms = std::min(ticks->unchanged_ms, ms_since(start));
    const std::string update =
        "UPDATE statuses SET st01_oper = 'crew " + std::to_string(i) + "' WHERE id = 7;";
    if (sqlite3_exec(other, update.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
      die(sqlite3_errmsg(other));
    start = clock_type::now();
    dm.timer_smTimer(nullptr);
    ticks->changed_ms = std::min(ticks->changed_ms, ms_since(start));
    if (dm.fdq_sm->RecordCount() != kElements) die("the tick lost rows");
  }
  sqlite3_close(other);
}

double run_dm_sm(const std::string& path, const workload& w, size_t* grid_bytes, double* grid_ms,
                 tick_times* ticks) {
  Tdm_sm dm(nullptr, nullptr);
  if (!dm.open_database(platform::from_utf8(path))) die("Tdm_sm cannot open " + path);
  const auto start = clock_type::now();
  if (!dm.insert_group_rows(kGroup, w.elements)) die("insert_group_rows failed");
  {
    Tdm_sm::action_t action(dm);
    for (int i : w.missing)
      if (!dm.mark_element_missing(kGroup, platform::from_utf8(w.guids[static_cast<size_t>(i)])))
        die("mark_element_missing failed");
    if (!action.commit()) die("the action did not commit");
  }
  const double elapsed = ms_since(start);
  // Not part of the comparison: the group's rows shown in the status manager's grid query.
  const auto open_start = clock_type::now();
  dm.open_group_rows(kGroup, u"name", u"ASC");
  *grid_ms = ms_since(open_start);
  *grid_bytes = dm.fdq_sm->MemoryBytes();
  if (dm.fdq_sm->RecordCount() != kElements) die("the group does not show every row");
  time_ticks(dm, path, ticks);
  dm.close_database();
  return elapsed;
}

double run_plain(const std::string& path, const workload& w) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
    die("cannot open " + path);
  sqlite3_exec(db, "PRAGMA synchronous = FULL; PRAGMA journal_mode = DELETE;", nullptr, nullptr,
               nullptr);
  const auto start = clock_type::now();
  sqlite3_exec(db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO statuses (grp, guid, type, name) VALUES (?, ?, ?, ?);", -1,
                     &insert, nullptr);
  for (int i = 0; i < kElements; ++i) {
    const size_t k = static_cast<size_t>(i);
    sqlite3_bind_int(insert, 1, kGroup);
    sqlite3_bind_text(insert, 2, w.guids[k].c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 3, w.types[k].c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 4, w.names[k].c_str(), -1, SQLITE_STATIC);
    if (sqlite3_step(insert) != SQLITE_DONE) die(sqlite3_errmsg(db));
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_stmt* mark = nullptr;
  sqlite3_prepare_v2(db, "UPDATE statuses SET added = -1 WHERE grp = ? AND guid = ?;", -1, &mark,
                     nullptr);
  for (int i : w.missing) {
    sqlite3_bind_int(mark, 1, kGroup);
    sqlite3_bind_text(mark, 2, w.guids[static_cast<size_t>(i)].c_str(), -1, SQLITE_STATIC);
    if (sqlite3_step(mark) != SQLITE_DONE) die(sqlite3_errmsg(db));
    sqlite3_reset(mark);
  }
  sqlite3_finalize(mark);
  if (sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK) die(sqlite3_errmsg(db));
  const double elapsed = ms_since(start);
  sqlite3_close(db);
  return elapsed;
}

// Both sides must leave the same rows behind.
std::string summary(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT count(*), sum(added = -1), sum(deleted), sum(tpl),"
                     " sum(length(guid) + length(name)) FROM statuses",
                     -1, &s, nullptr);
  std::string out;
  if (sqlite3_step(s) == SQLITE_ROW)
    for (int c = 0; c < 5; ++c) out += std::to_string(sqlite3_column_int64(s, c)) + " ";
  sqlite3_finalize(s);
  sqlite3_close(db);
  return out;
}

// ---- the status manager: choosing the group and sorting it ----

struct open_times {
  double open_ms = 1e300;   // rows inserted and opened, columns built, first paint
  double paint_ms = 1e300;  // of which the first paint of both grids
  double sort_ms = 1e300;
};

// The status manager window on the group: the user chooses the group (its rows are inserted and
// opened), the template's columns are built and fitted, and both grids paint for the first time;
// then the name's title is clicked (the rows sorted by name, descending).
open_times run_status_manager(const std::string& path, const workload& w,
                              std::vector<ustring>* sorted_names) {
  kq_core_t core(nullptr);
  if (!core.dm_sm->open_database(platform::from_utf8(path))) die("the core cannot open " + path);
  core.db_open = 1;
  core.groups.push_back(group_t{});
  core.groups.push_back(group_t{kGroup, 0, u"Group", w.elements});
  core.templates.push_back(
      {1, u"T", {{255, u"Planned"}, {65280, u"Started"}, {16711680, u"Done"}, {0, u"Checked"}}});
  open_times t;
  {
    Tfrm_sm frm(nullptr, &core, nullptr, nullptr);
    frm.Show();
    auto start = clock_type::now();
    if (!frm.cb_grp->ChooseItem(0)) die("the group cannot be chosen");
    double elapsed = ms_since(start);
    // Binding the group's new rows to the template (one statement and a second reading of the
    // rows) is not part of opening the group.
    if (!frm.cb_tpl->ChooseItem(0)) die("the template cannot be chosen");
    start = clock_type::now();
    frm.Resize();
    const auto paint_start = clock_type::now();
    frm.sm_sg->PaintNow();
    frm.sm_dbg->PaintNow();
    t.paint_ms = ms_since(paint_start);
    elapsed += ms_since(start);
    t.open_ms = elapsed;
    if (frm.sm_dbg->Columns().Count() != 17) die("the columns were not built");
    db::TFDQuery& q = *core.get_status_query();
    if (q.RecordCount() != kElements) die("the group does not show every row");
    const auto sort_start = clock_type::now();
    frm.sm_sgFixedCellClick(frm.sm_sg, 0, 1);
    t.sort_ms = ms_since(sort_start);
    if (q.IndexFieldNames() != u"name:D") die("the click did not sort by name, descending");
    sorted_names->clear();
    for (q.First(); !q.Eof(); q.Next()) sorted_names->push_back(q.FieldByName(u"name").AsString());
  }
  core.dm_sm->close_database();
  return t;
}

// Plain sqlite3: the same rows inserted, then read back by name into memory, every column kept
// as the query keeps it.
double run_plain_open(const std::string& path, const workload& w,
                      std::vector<std::vector<std::string>>* rows) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
    die("cannot open " + path);
  sqlite3_exec(db, "PRAGMA synchronous = FULL; PRAGMA journal_mode = DELETE;", nullptr, nullptr,
               nullptr);
  const auto start = clock_type::now();
  sqlite3_exec(db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO statuses (grp, guid, type, name) VALUES (?, ?, ?, ?);", -1,
                     &insert, nullptr);
  for (int i = 0; i < kElements; ++i) {
    const size_t k = static_cast<size_t>(i);
    sqlite3_bind_int(insert, 1, kGroup);
    sqlite3_bind_text(insert, 2, w.guids[k].c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 3, w.types[k].c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 4, w.names[k].c_str(), -1, SQLITE_STATIC);
    if (sqlite3_step(insert) != SQLITE_DONE) die(sqlite3_errmsg(db));
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  if (sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK) die(sqlite3_errmsg(db));
  sqlite3_stmt* read = nullptr;
  sqlite3_prepare_v2(db, "SELECT * FROM statuses WHERE deleted >= 0 AND grp = 1 ORDER BY name ASC;",
                     -1, &read, nullptr);
  rows->clear();
  const int columns = sqlite3_column_count(read);
  while (sqlite3_step(read) == SQLITE_ROW) {
    std::vector<std::string> row(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c) {
      const unsigned char* text = sqlite3_column_text(read, c);
      if (text != nullptr) row[static_cast<size_t>(c)] = reinterpret_cast<const char*>(text);
    }
    rows->push_back(std::move(row));
  }
  sqlite3_finalize(read);
  const double elapsed = ms_since(start);
  sqlite3_close(db);
  if (rows->size() != static_cast<size_t>(kElements)) die("plain: not every row read");
  return elapsed;
}

struct filter_csv_times {
  double filter_ms = 1e300;
  double csv_ms = 1e300;
};

// Every tenth row of the group marked, each row's first date set (not timed).
const char kMarkRows[] =
    "UPDATE statuses SET \"select\" = 1 WHERE id % 10 = 0;"
    "UPDATE statuses SET st01_date = '2024.05.' || "
    "substr('0' || (unicode(substr(guid, 5, 1)) % 28 + 1), -2), "
    "st01_oper = 'Operator ' || unicode(substr(guid, 6, 1));";

// The window on the group: the filter on over the marked rows and off again; then the export.
filter_csv_times run_window_filter_csv(const std::string& path, const workload& w,
                                       const std::string& csv_path, std::string* csv) {
  kq_core_t core(nullptr);
  if (!core.dm_sm->open_database(platform::from_utf8(path))) die("the core cannot open " + path);
  core.db_open = 1;
  core.groups.push_back(group_t{});
  core.groups.push_back(group_t{kGroup, 0, u"Group", w.elements});
  core.templates.push_back(
      {1, u"T", {{255, u"Planned"}, {65280, u"Started"}, {16711680, u"Done"}, {0, u"Checked"}}});
  filter_csv_times t;
  {
    Tfrm_sm frm(nullptr, &core, nullptr, nullptr);
    frm.Show();
    if (!frm.cb_grp->ChooseItem(0) || !frm.cb_tpl->ChooseItem(0)) die("no group chosen");
    frm.Resize();
    db::TFDQuery& q = *core.get_status_query();
    if (!core.dm_sm->fdc_sm->ExecSQL(platform::from_utf8(kMarkRows))) die("rows not marked");
    q.Refresh();
    auto start = clock_type::now();
    if (!frm.sm_flt->Execute()) die("the filter is disabled");
    if (q.RecordCount() != kMissing) die("the filter does not show the marked rows");
    if (!frm.sm_flt->Execute()) die("the filter is disabled");
    t.filter_ms = ms_since(start);
    if (q.Filtered() || q.RecordCount() != kElements) die("the filter is still on");
    start = clock_type::now();
    if (!frm.write_csv(platform::from_utf8(csv_path))) die("the export failed");
    t.csv_ms = ms_since(start);
  }
  core.dm_sm->close_database();
  std::ifstream in(csv_path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  *csv = bytes.str();
  return t;
}

// Plain sqlite3 on the same rows: the marked rows' updates in one transaction; then the export's
// bytes (header taken from the window's file) made from the rows in memory and written.
filter_csv_times run_plain_filter_csv(const std::string& path, const std::string& header,
                                      const std::string& csv_path, std::string* csv) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
    die("cannot open " + path);
  sqlite3_exec(db, "PRAGMA synchronous = FULL; PRAGMA journal_mode = DELETE;", nullptr, nullptr,
               nullptr);
  sqlite3_exec(db, kMarkRows, nullptr, nullptr, nullptr);
  std::vector<int64_t> marked;
  sqlite3_stmt* read = nullptr;
  sqlite3_prepare_v2(db, "SELECT id FROM statuses WHERE \"select\" = 1;", -1, &read, nullptr);
  while (sqlite3_step(read) == SQLITE_ROW) marked.push_back(sqlite3_column_int64(read, 0));
  sqlite3_finalize(read);
  // The rows in memory as the window's query holds them: by name, 17 texts each.
  std::string columns = "name";
  for (int k = 1; k <= 4; ++k)
    for (const char* sub : {"date", "oper", "cont", "subc"})
      columns += std::string(", st0") + char('0' + k) + "_" + sub;
  sqlite3_prepare_v2(
      db,
      ("SELECT " + columns + " FROM statuses WHERE deleted >= 0 AND grp = 1 ORDER BY name ASC;")
          .c_str(),
      -1, &read, nullptr);
  std::vector<std::vector<std::string>> rows;
  while (sqlite3_step(read) == SQLITE_ROW) {
    std::vector<std::string> row(17);
    for (int c = 0; c < 17; ++c) {
      const unsigned char* text = sqlite3_column_text(read, c);
      if (text != nullptr) row[static_cast<size_t>(c)] = reinterpret_cast<const char*>(text);
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(read);

  filter_csv_times t;
  auto start = clock_type::now();
  sqlite3_exec(db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
  sqlite3_stmt* update = nullptr;
  sqlite3_prepare_v2(db, "UPDATE statuses SET \"select\" = 0 WHERE id = ?;", -1, &update, nullptr);
  for (int64_t id : marked) {
    sqlite3_bind_int64(update, 1, id);
    if (sqlite3_step(update) != SQLITE_DONE) die(sqlite3_errmsg(db));
    sqlite3_reset(update);
  }
  sqlite3_finalize(update);
  if (sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK) die(sqlite3_errmsg(db));
  t.filter_ms = ms_since(start);
  sqlite3_close(db);

  start = clock_type::now();
  std::string text = header;
  for (const auto& row : rows) {
    text += row[0];
    for (size_t c = 1; c < row.size(); ++c) {
      text += " ; ";
      text += row[c];
    }
    text += '\n';
  }
  FILE* out = std::fopen(csv_path.c_str(), "wb");
  if (out == nullptr || std::fwrite(text.data(), 1, text.size(), out) != text.size() ||
      std::fclose(out) != 0)
    die("cannot write " + csv_path);
  t.csv_ms = ms_since(start);
  *csv = std::move(text);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string schema = bench::schema_sql(argc, argv);

  const std::string folder = bench::temporary_folder();
  const std::string dm_path = folder + "/dm_sm.sdb";
  const std::string plain_path = folder + "/plain.sdb";

  const workload w = make_workload();
  double best_dm = 1e300, best_plain = 1e300, grid_ms = 0;
  size_t grid_bytes = 0;
  tick_times ticks;
  for (int round = 0; round < kRounds; ++round) {
    make_database(dm_path, schema);
    make_database(plain_path, schema);
    best_dm = std::min(best_dm, run_dm_sm(dm_path, w, &grid_bytes, &grid_ms, &ticks));
    best_plain = std::min(best_plain, run_plain(plain_path, w));
  }
  const bool same = summary(dm_path) == summary(plain_path);

  // The status manager's group.
  open_times best_sm;
  double best_plain_open = 1e300, best_stable_sort = 1e300;
  std::vector<ustring> sm_sorted, plain_sorted;
  std::vector<std::vector<std::string>> plain_rows;
  for (int round = 0; round < kRounds; ++round) {
    make_database(dm_path, schema);
    make_database(plain_path, schema);
    const open_times t = run_status_manager(dm_path, w, &sm_sorted);
    best_sm.open_ms = std::min(best_sm.open_ms, t.open_ms);
    best_sm.sort_ms = std::min(best_sm.sort_ms, t.sort_ms);
    best_sm.paint_ms = std::min(best_sm.paint_ms, t.paint_ms);
    best_plain_open = std::min(best_plain_open, run_plain_open(plain_path, w, &plain_rows));
    // The baseline sort: the same names in the opened order, stable, descending by code unit.
    std::vector<ustring> names;
    names.reserve(plain_rows.size());
    for (const auto& row : plain_rows) names.push_back(platform::from_utf8(row[5]));
    const auto sort_start = clock_type::now();
    std::stable_sort(names.begin(), names.end(),
                     [](const ustring& a, const ustring& b) { return b < a; });
    best_stable_sort = std::min(best_stable_sort, ms_since(sort_start));
    plain_sorted = std::move(names);
  }
  const bool same_order = sm_sorted == plain_sorted;

  // The filter and the export on the window's group.
  filter_csv_times best_window, best_plain_fc;
  bool same_csv = true;
  for (int round = 0; round < kRounds; ++round) {
    make_database(dm_path, schema);
    make_database(plain_path, schema);
    std::string window_csv, plain_csv;
    const filter_csv_times a = run_window_filter_csv(dm_path, w, folder + "/sm.csv", &window_csv);
    run_plain_open(plain_path, w, &plain_rows);
    const filter_csv_times b =
        run_plain_filter_csv(plain_path, window_csv.substr(0, window_csv.find('\n') + 1),
                             folder + "/plain.csv", &plain_csv);
    best_window.filter_ms = std::min(best_window.filter_ms, a.filter_ms);
    best_window.csv_ms = std::min(best_window.csv_ms, a.csv_ms);
    best_plain_fc.filter_ms = std::min(best_plain_fc.filter_ms, b.filter_ms);
    best_plain_fc.csv_ms = std::min(best_plain_fc.csv_ms, b.csv_ms);
    if (window_csv != plain_csv && same_csv) {
      size_t at = 0;
      while (at < window_csv.size() && at < plain_csv.size() && window_csv[at] == plain_csv[at])
        ++at;
      const size_t line =
          window_csv.rfind('\n', at) == std::string::npos ? 0 : window_csv.rfind('\n', at) + 1;
      std::printf("  the CSV files differ at byte %zu:\n  window: %s\n  plain:  %s\n", at,
                  window_csv.substr(line, 160).c_str(), plain_csv.substr(line, 160).c_str());
      same_csv = false;
    }
  }
  // The share of the export that is the whole-or-nothing write (temporary file, flush, fsync,
  // rename) of the same bytes.
  double best_safe_write = 1e300;
  {
    std::string bytes;
    std::ifstream in(folder + "/plain.csv", std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    bytes = all.str();
    for (int round = 0; round < kRounds; ++round) {
      const auto start = clock_type::now();
      if (!platform::write_whole_file(platform::from_utf8(folder + "/safe.csv"), bytes))
        die("cannot write safe.csv");
      best_safe_write = std::min(best_safe_write, ms_since(start));
    }
  }
  std::filesystem::remove_all(folder);

  std::printf("status database: %d rows created, %d marked missing (best of %d rounds)\n",
              kElements, kMissing, kRounds);
  std::printf("  Tdm_sm (insert_group_rows, one action of mark_element_missing): %8.1f ms\n",
              best_dm);
  std::printf("  plain sqlite3 (prepared statements, one transaction):          %8.1f ms\n",
              best_plain);
  std::printf("  ratio: %.2f (target: within 3)\n", best_dm / best_plain);
  std::printf("  the group's rows in the grid query: %.1f ms, %.1f MB held\n", grid_ms,
              static_cast<double>(grid_bytes) / (1024.0 * 1024.0));
  std::printf("refresh timer on the %d-row group (best of %d ticks each)\n", kElements,
              3 * kRounds);
  std::printf("  tick, nothing changed:             %8.3f ms\n", ticks.unchanged_ms);
  std::printf("  tick after another instance wrote: %8.3f ms\n", ticks.changed_ms);
  std::printf("  ratio unchanged / changed: %.4f\n", ticks.unchanged_ms / ticks.changed_ms);
  std::printf("status manager: a group of %d elements chosen, then sorted by name\n", kElements);
  std::printf("  chosen (rows inserted, opened, columns built, first paint):    %8.1f ms\n",
              best_sm.open_ms);
  std::printf("    of which the first paint of both grids:                     %8.1f ms\n",
              best_sm.paint_ms);
  std::printf("  plain sqlite3 (same rows inserted, read back by name):         %8.1f ms\n",
              best_plain_open);
  std::printf("  ratio: %.2f (target: within 3)\n", best_sm.open_ms / best_plain_open);
  std::printf("  sorted by name, descending (a click on the name's title):      %8.1f ms\n",
              best_sm.sort_ms);
  std::printf("  std::stable_sort of the same names:                            %8.1f ms\n",
              best_stable_sort);
  std::printf("  ratio: %.2f (target: within 3)\n", best_sm.sort_ms / best_stable_sort);
  std::printf("status manager: the filter on over %d marked rows of %d and off again\n", kMissing,
              kElements);
  std::printf("  the window's filter switch, on and off:                        %8.1f ms\n",
              best_window.filter_ms);
  std::printf("  plain sqlite3 (the same updates, one transaction):             %8.1f ms\n",
              best_plain_fc.filter_ms);
  std::printf("  ratio: %.2f (target: within 3)\n",
              best_window.filter_ms / best_plain_fc.filter_ms);
  std::printf("status manager: the CSV export of %d rows\n", kElements);
  std::printf("  the window's export:                                           %8.1f ms\n",
              best_window.csv_ms);
  std::printf("  the same bytes written from rows in memory:                    %8.1f ms\n",
              best_plain_fc.csv_ms);
  std::printf("  ratio: %.2f (target: within 2)\n", best_window.csv_ms / best_plain_fc.csv_ms);
  std::printf("  of the export, the whole-or-nothing write of the bytes:        %8.1f ms\n",
              best_safe_write);
  if (!same_csv) {
    std::printf("  the two CSV files differ\n");
    return 1;
  }
  if (!same) {
    std::printf("  the two databases differ\n");
    return 1;
  }
  if (!same_order) {
    std::printf("  the two sorted orders differ\n");
    return 1;
  }
  return 0;
}
