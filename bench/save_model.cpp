// kq_bench_save_model: saving a model whose working status database holds 100,000 rows
// (kq_core_t::save_model: the database copied and compacted, deleted rows purged and groups and
// templates renumbered, then the archive with the group file, the template file and the database
// written beside the old one, checked and put in its place) beside writing the same database
// file alone into a new ZIP. Both sides go through the stand-in host's libzip container: the
// plug-in's five zq_zip_* host functions are bound to thin functions over it, and the baseline
// reads the file and writes it as the only entry of a new container, as zq_zip_add does (which
// needs an existing container). The old archive is in place before each timed save, as it is
// when a user saves again. Prints the best of three rounds of each and their ratio (target: the
// save within 3 times the ZIP write).
//
//   kq_bench_save_model [path of empty_sdb.sql]
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench_common.h"
#include "host/host_binding.h"
#include "kq_core/kq_core.h"
#include "zip_container.h"

namespace {

constexpr int kElements = 100000;  // elements of the model, and rows of the database
constexpr int kRemoved = 1000;     // of them: back in group 0, their rows deleted
constexpr int kRounds = 3;
constexpr int32_t kGroupIds[] = {2, 4, 7, 9};  // drifted from the positions 1..4 by deletions
constexpr int32_t kTemplateIds[] = {3, 6};
const char16_t kModelName[] = u"bench_model";

using bench::clock_type;
using bench::die;
using bench::ms_since;

std::string guid_of(int i) { return bench::guid_of(i, "1sv", 4211); }

const char* type_of(int i) {
  static const char* const types[] = {"IfcWallStandardCase", "IfcSlab", "IfcDoor", "IfcBeam"};
  return types[i % 4];
}

std::string name_of(int i) {
  return "Element " + std::to_string(i);
}

// Group position (1..4) of element i; 0 for the elements that left their group.
int position_of(int i) {
  return i < kRemoved ? 0 : 1 + i % 4;
}

int64_t file_size(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// ---- the host: the container functions over libzip, texts and message boxes ----

standin::zip_container g_zip;
int g_boxes = 0;
std::u16string g_last_box;
std::map<std::string, std::u16string> g_texts;

std::string utf8(const char16_t* text) {
  return text != nullptr ? platform::to_utf8(text) : "";
}

int64_t zip_get_file_length(const char16_t* zip, const char16_t* entry) {
  return g_zip.file_length(utf8(zip), utf8(entry));
}
int64_t zip_read_buffer(const char16_t* zip, const char16_t* entry, void* buffer, int64_t length) {
  return g_zip.read(utf8(zip), utf8(entry), buffer, length);
}
bool zip_write_buffer(const char16_t* zip, const char16_t* entry, const void* data,
                      int64_t length) {
  return g_zip.write(utf8(zip), utf8(entry), data, length);
}
bool zip_get(const char16_t* zip, const char16_t* entry, const char16_t* folder) {
  return g_zip.extract(utf8(zip), utf8(entry), utf8(folder));
}
void zip_add(const char16_t* zip, const char16_t* file_path) {
  g_zip.add_file(utf8(zip), utf8(file_path));
}

const char16_t* get_text(host_api_t*, const char* key) {
  auto it = g_texts.find(key);
  if (it == g_texts.end()) it = g_texts.emplace(key, platform::from_utf8(key)).first;
  return it->second.c_str();
}
int32_t message_box(host_api_t*, const char16_t*, const char16_t* text, uint32_t) {
  ++g_boxes;
  g_last_box = text != nullptr ? text : u"";
  return 1;
}
void show_progress_bar(host_api_t*, bool, int32_t, const char16_t*) {}
int32_t update_progress_bar(host_api_t*, int32_t, const char16_t*, int32_t, const char16_t*) {
  return 0;
}

void bind_host() {
  host::reset_binding();
  host::set_function("zq_zip_get_file_length", reinterpret_cast<void*>(&zip_get_file_length));
  host::set_function("zq_zip_read_buffer", reinterpret_cast<void*>(&zip_read_buffer));
  host::set_function("zq_zip_write_buffer", reinterpret_cast<void*>(&zip_write_buffer));
  host::set_function("zq_zip_get", reinterpret_cast<void*>(&zip_get));
  host::set_function("zq_zip_add", reinterpret_cast<void*>(&zip_add));
  host::set_function("get_text", reinterpret_cast<void*>(&get_text));
  host::set_function("message_box", reinterpret_cast<void*>(&message_box));
  host::set_function("show_progress_bar", reinterpret_cast<void*>(&show_progress_bar));
  host::set_function("update_progress_bar", reinterpret_cast<void*>(&update_progress_bar));
}

// ---- the model ----

// The working database: one row per element. The rows of the elements in groups are live, with
// a few dated statuses; the rows of the elements that left their group are deleted (-1).
void make_database(const std::string& path, const std::string& schema) {
  sqlite3* db = bench::new_database(path, schema);
  sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO statuses (grp, tpl, guid, type, name, deleted, st01_date,"
                     " st01_oper, st02_date, st02_cont) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?);",
                     -1, &insert, nullptr);
  for (int i = 0; i < kElements; ++i) {
    const int position = position_of(i);
    const int group = position == 0 ? 1 + i % 4 : position;
    const std::string guid = guid_of(i), name = name_of(i);
    sqlite3_bind_int(insert, 1, kGroupIds[group - 1]);
    sqlite3_bind_int(insert, 2, kTemplateIds[(group - 1) / 2]);
    sqlite3_bind_text(insert, 3, guid.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 4, type_of(i), -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 5, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(insert, 6, position == 0 ? -1 : 0);
    sqlite3_bind_text(insert, 7, "2023.04.12", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 8, "site crew", -1, SQLITE_STATIC);
    if (i % 3 == 0) {
      sqlite3_bind_text(insert, 9, "2023.09.01", -1, SQLITE_STATIC);
      sqlite3_bind_text(insert, 10, "Builder Ltd", -1, SQLITE_STATIC);
    } else {
      sqlite3_bind_null(insert, 9);
      sqlite3_bind_null(insert, 10);
    }
    if (sqlite3_step(insert) != SQLITE_DONE) die(sqlite3_errmsg(db));
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  if (sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK) die(sqlite3_errmsg(db));
  sqlite3_close(db);
}

// A core with the model loaded as load_model leaves it, groups and templates edited since.
void set_up_core(kq_core_t& core, const std::string& folder) {
  core.model_folder = platform::from_utf8(folder) + platform::kPathDelim;
  core.db_entry = std::u16string(kModelName) + u".sdb";
  core.archive_path = core.model_folder + kModelName + u".kqf";
  core.db_path = core.model_folder + core.db_entry;
  core.model_loaded = 1;
  core.groups_loaded = 1;
  core.templates_loaded = 1;

  core.groups.assign(1 + std::size(kGroupIds), group_t{});
  core.groups[0].name = u"Model";
  for (size_t p = 1; p < core.groups.size(); ++p) {
    core.groups[p].id = kGroupIds[p - 1];
    core.groups[p].name = u"Level " + platform::from_utf8(std::to_string(p));
  }
  for (int i = 0; i < kElements; ++i) {
    const ustring guid = platform::from_utf8(guid_of(i));
    const int position = position_of(i);
    core.groups[static_cast<size_t>(position)].elements.emplace(
        guid, element_t{guid, platform::from_utf8(type_of(i)), platform::from_utf8(name_of(i))});
    if (position != 0) core.element_groups[guid].push_back(kGroupIds[position - 1]);
  }
  core.highest_group_id = kGroupIds[std::size(kGroupIds) - 1];

  const char16_t* const names[] = {u"Construction", u"Inspection"};
  for (size_t t = 0; t < std::size(kTemplateIds); ++t) {
    template_t tpl{kTemplateIds[t], names[t], {}};
    for (int s = 0; s < 5 - static_cast<int>(t); ++s)
      tpl.statuses.push_back(
          {0x203040 * (s + 1), u"Stage " + platform::from_utf8(std::to_string(s + 1))});
    core.templates.push_back(tpl);
  }
  core.highest_template_id = kTemplateIds[std::size(kTemplateIds) - 1];
  core.groups_changed = 1;
  core.templates_changed = 1;
  if (!core.open_database()) die("the working database does not open");
}

double run_save(kq_core_t& core) {
  core.model_loaded = 1;  // a save ends the loaded state
  const auto start = clock_type::now();
  const bool ok = core.save_model();
  const double elapsed = ms_since(start);
  if (!ok) die("the save failed");
  return elapsed;
}

// The same database file alone into a new container.
double run_zip_alone(const std::string& db_path, const std::string& zip, const std::string& entry) {
  std::filesystem::remove(zip);
  const auto start = clock_type::now();
  std::ifstream in(db_path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) die("cannot read " + db_path);
  const bool ok = g_zip.write(zip, entry, bytes.data(), static_cast<int64_t>(bytes.size()));
  const double elapsed = ms_since(start);
  if (!ok) die("the baseline container was not written");
  return elapsed;
}

// What the saved archive's database holds: live rows, and the group and template numbers.
std::string archived_database_summary(const std::string& archive, const std::string& entry,
                                      const std::string& folder) {
  std::filesystem::create_directory(folder);
  if (!g_zip.extract(archive, entry, folder)) die("the archive's database cannot be extracted");
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((folder + "/" + entry).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) !=
      SQLITE_OK)
    die("the archive's database does not open");
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT count(*), sum(deleted <> 0), group_concat(DISTINCT grp),"
                     " group_concat(DISTINCT tpl) FROM (SELECT * FROM statuses ORDER BY grp, tpl)",
                     -1, &s, nullptr);
  std::string out;
  if (sqlite3_step(s) == SQLITE_ROW)
    for (int c = 0; c < 4; ++c) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
      out += std::string(c == 0 ? "" : " ") + (text != nullptr ? text : "?");
    }
  sqlite3_finalize(s);
  sqlite3_close(db);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string schema = bench::schema_sql(argc, argv);

  const std::string folder = bench::temporary_folder();
  bind_host();

  auto core = std::make_unique<kq_core_t>(reinterpret_cast<host_api_t*>(&g_zip));
  const std::string db_path = folder + "/" + platform::to_utf8(kModelName) + ".sdb";
  make_database(db_path, schema);
  set_up_core(*core, folder);
  const std::string archive = platform::to_utf8(core->archive_path);
  const std::string entry = platform::to_utf8(core->db_entry);
  const std::string baseline_zip = folder + "/baseline.zip";

  // The first save makes the archive that every timed save replaces.
  run_save(*core);
  run_zip_alone(db_path, baseline_zip, entry);
  double best_save = 1e300, best_zip = 1e300;
  for (int round = 0; round < kRounds; ++round) {
    best_save = std::min(best_save, run_save(*core));
    best_zip = std::min(best_zip, run_zip_alone(db_path, baseline_zip, entry));
  }
  core->close_database(true);

  const int64_t db_bytes = file_size(db_path);
  const int64_t archive_bytes = file_size(archive);
  const int64_t baseline_bytes = file_size(baseline_zip);
  const bool entries_ok = g_zip.file_length(archive, "groups.grp") > 0 &&
                          g_zip.file_length(archive, "templates.sts") > 0 &&
                          g_zip.file_length(archive, entry) > 0;
  const std::string summary = archived_database_summary(archive, entry, folder + "/check");
  core.reset();
  std::filesystem::remove_all(folder);

  std::printf(
      "model save: %d elements in %zu groups, a database of %d rows (%.1f MB), best of %d"
      " rounds\n",
      kElements, std::size(kGroupIds), kElements, static_cast<double>(db_bytes) / 1048576.0,
      kRounds);
  std::printf(
      "  save_model (copy, compaction and renumbering, archive written and replaced):"
      " %8.1f ms (archive %.1f MB)\n",
      best_save, static_cast<double>(archive_bytes) / 1048576.0);
  std::printf(
      "  the database file alone into a new ZIP:                                     "
      " %8.1f ms (ZIP %.1f MB)\n",
      best_zip, static_cast<double>(baseline_bytes) / 1048576.0);
  std::printf("  ratio: %.2f (target: within 3)\n", best_save / best_zip);
  // Rows, rows still marked deleted, the group numbers and the template numbers.
  const std::string expected = std::to_string(kElements - kRemoved) + " 0 1,2,3,4 1,2";
  bool ok = true;
  if (!entries_ok) {
    std::printf("  the archive lacks an entry or holds a database of another size\n");
    ok = false;
  }
  if (summary != expected) {
    std::printf("  the archive's database holds %s, not %s\n", summary.c_str(), expected.c_str());
    ok = false;
  }
  if (g_boxes != 0) {
    std::printf("  %d message boxes, the last: %s\n", g_boxes,
                platform::to_utf8(g_last_box).c_str());
    ok = false;
  }
  return ok ? 0 : 1;
}
