// kq_bench_model_objects: reading a model's objects from the host and building group 0 from them
// (kq_core_t::load_model_objects(false), then build_group_zero) for a generated model of 10,000
// and of 100,000 objects, and reading every object's statuses at load
// (load_model_objects(true)) from a working database holding one row per object, at the same two
// sizes. The host is an in-process fake answering from tables, so the figures are the core's own
// cost. Both costs must grow linearly: the 100,000 figure within 12 times the 10,000 figure. The
// status read at load is also set beside its floor, plain sqlite3 reading the same rows' guid,
// tpl and date columns in one statement: within 3 times at 100,000 objects. Prints the best of
// three rounds of each (the rounds of the two sizes alternate), the ratios, and the query plan
// of the statement that reads a single element's statuses.
//
//   kq_bench_model_objects [path of empty_sdb.sql]
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench_common.h"
#include "host/host_binding.h"
#include "kq_core/kq_core.h"
#include "kq_core/progress.h"

namespace {

constexpr int kSmall = 10000;
constexpr int kLarge = 100000;
constexpr int kRounds = 3;
constexpr int kNoGuidEvery = 1000;  // every 1000th object carries no GUID
constexpr uint64_t kFirstId = 0x100000;
constexpr uint64_t kIdStep = 3;

using bench::clock_type;
using bench::die;
using bench::ms_since;

std::string guid_of(int i) {
  return bench::guid_of(i, "2mo", 977);
}

// ---- the fake host ----

// The model the host serves: object i has id kFirstId + i * kIdStep.
struct bench_host {
  std::vector<std::u16string> guids;  // empty: the object has no GUID
  std::vector<std::u16string> names;
  std::vector<std::u16string> tags;
  std::map<std::string, std::u16string> texts;
  int64_t property_writes = 0;  // add_or_change_object_property calls
  int64_t set_deletes = 0;      // delete_object_property_or_set calls
  int boxes = 0;
  std::u16string last_box;
};

const char16_t* const kTypes[] = {
    u"IfcWallStandardCase", u"IfcSlab",  u"IfcDoor", u"IfcWindow", u"IfcBeam",
    u"IfcColumn",           u"IfcMember"};

bench_host& state(host_api_t* api) {
  return *reinterpret_cast<bench_host*>(api);
}

int object_count(host_api_t* api) {
  return static_cast<int>(state(api).guids.size());
}

int64_t index_of(host_api_t* api, uint64_t id) {
  if (id < kFirstId || (id - kFirstId) % kIdStep != 0) return -1;
  const auto i = static_cast<int64_t>((id - kFirstId) / kIdStep);
  return i < object_count(api) ? i : -1;
}

const char16_t* fake_get_text(host_api_t* api, const char* key) {
  auto& texts = state(api).texts;
  auto it = texts.find(key);
  if (it == texts.end()) {
    std::u16string text;
    for (const char* p = key; *p != '\0'; ++p) text.push_back(static_cast<char16_t>(*p));
    it = texts.emplace(key, text).first;
  }
  return it->second.c_str();
}

int32_t fake_get_all_objects(host_api_t* api, uint64_t* ids, int32_t count) {
  const int n = object_count(api);
  if (ids == nullptr) return n;
  const int m = std::min(n, count);
  for (int i = 0; i < m; ++i) ids[i] = kFirstId + static_cast<uint64_t>(i) * kIdStep;
  return m;
}

void fake_get_object_info2(host_api_t* api, const uint64_t* ids, object_info_t* infos,
                           int32_t count) {
  for (int32_t k = 0; k < count; ++k) {
    infos[k] = object_info_t{};
    const int64_t i = index_of(api, ids[k]);
    if (i >= 0 && !state(api).guids[static_cast<size_t>(i)].empty())
      infos[k].guid = state(api).guids[static_cast<size_t>(i)].c_str();
  }
}

// Seven records per object, as a viewer lists them: a property set header (kind 1), then the
// set's properties; "IfcEntity" and "Name" are not the first.
constexpr int kPropertyCount = 7;

int32_t fake_get_object_properties(host_api_t* api, uint64_t id, int32_t /*zero*/,
                                   object_property_t* props, int32_t count) {
  const int64_t i = index_of(api, id);
  if (i < 0) return 0;
  if (props == nullptr) return kPropertyCount;
  const auto k = static_cast<size_t>(i);
  bench_host& h = state(api);
  object_property_t records[kPropertyCount]{};
  records[0].kind = 1;
  records[0].name = u"Identity";
  records[1].name = u"GlobalId";
  records[1].text = h.guids[k].c_str();
  records[2].name = u"IfcEntity";
  records[2].text = kTypes[k % std::size(kTypes)];
  records[3].name = u"Description";
  records[3].text = u"";
  records[4].name = u"Name";
  records[4].text = h.names[k].c_str();
  records[5].name = u"Tag";
  records[5].text = h.tags[k].c_str();
  records[6].name = u"LoadBearing";
  records[6].value_type = 3;
  records[6].number = static_cast<double>(k % 2);
  const int m = std::min(count, kPropertyCount);
  std::copy(records, records + m, props);
  return m;
}

int32_t fake_delete_object_property_or_set(host_api_t* api, const property_ref_t* /*ref*/) {
  ++state(api).set_deletes;
  return 1;
}

void fake_add_or_change_object_property(host_api_t* api, const property_ref_t* /*ref*/,
                                        const property_value_t* /*value*/) {
  ++state(api).property_writes;
}

int32_t fake_message_box(host_api_t* api, const char16_t* /*title*/, const char16_t* text,
                         uint32_t /*flags*/) {
  ++state(api).boxes;
  state(api).last_box = text != nullptr ? text : u"";
  return 1;
}

void fake_show_progress_bar(host_api_t*, bool, int32_t, const char16_t*) {}
int32_t fake_update_progress_bar(host_api_t*, int32_t, const char16_t*, int32_t, const char16_t*) {
  return 0;
}
void fake_invalidate(host_api_t*) {}

void bind_fake_host() {
  struct entry {
    const char* name;
    void* pointer;
  };
  static const entry table[] = {
      {"get_text", reinterpret_cast<void*>(&fake_get_text)},
      {"get_all_objects", reinterpret_cast<void*>(&fake_get_all_objects)},
      {"get_object_info2", reinterpret_cast<void*>(&fake_get_object_info2)},
      {"get_object_properties", reinterpret_cast<void*>(&fake_get_object_properties)},
      {"delete_object_property_or_set",
       reinterpret_cast<void*>(&fake_delete_object_property_or_set)},
      {"add_or_change_object_property",
       reinterpret_cast<void*>(&fake_add_or_change_object_property)},
      {"message_box", reinterpret_cast<void*>(&fake_message_box)},
      {"show_progress_bar", reinterpret_cast<void*>(&fake_show_progress_bar)},
      {"update_progress_bar", reinterpret_cast<void*>(&fake_update_progress_bar)},
      {"invalidate", reinterpret_cast<void*>(&fake_invalidate)},
  };
  host::reset_binding();
  host::bind_with([](const char* name) -> void* {
    for (const entry& e : table)
      if (std::string_view(e.name) == name) return e.pointer;
    return nullptr;
  });
}

void make_model(bench_host& h, int n) {
  h.guids.clear();
  h.names.clear();
  h.tags.clear();
  for (int i = 0; i < n; ++i) {
    h.guids.push_back(i % kNoGuidEvery == kNoGuidEvery - 1 ? std::u16string()
                                                           : platform::from_utf8(guid_of(i)));
    h.names.push_back(platform::from_utf8("Element " + std::to_string(i) + " (level " +
                                          std::to_string(i % 12) + ")"));
    h.tags.push_back(platform::from_utf8(std::to_string(100000 + i)));
  }
}

int guid_count(int n) {
  return n - n / kNoGuidEvery;
}

// ---- the working database ----

// A database made from the schema, with one row per object that has a GUID: group 1, template
// 1, two of its statuses dated in the past (so every object has a current status).
void make_database(const std::string& path, const std::string& schema, int n) {
  sqlite3* db = bench::new_database(path, schema);
  sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO statuses (grp, tpl, guid, type, name, st01_date, st01_oper,"
                     " st02_date) VALUES (1, 1, ?, ?, ?, '2020.03.02', 'crew A', ?);",
                     -1, &insert, nullptr);
  for (int i = 0; i < n; ++i) {
    if (i % kNoGuidEvery == kNoGuidEvery - 1) continue;
    const std::string guid = guid_of(i);
    const std::string name = "Element " + std::to_string(i);
    sqlite3_bind_text(insert, 1, guid.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, "IfcSlab", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 3, name.c_str(), -1, SQLITE_TRANSIENT);
    if (i % 2 == 0)
      sqlite3_bind_text(insert, 4, "2021.06.30", -1, SQLITE_STATIC);
    else
      sqlite3_bind_null(insert, 4);
    if (sqlite3_step(insert) != SQLITE_DONE) die(sqlite3_errmsg(db));
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  if (sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK) die(sqlite3_errmsg(db));
  sqlite3_close(db);
}

std::vector<template_t> bench_templates() {
  return {template_t{
      1, u"Construction", {{0x0000FF, u"Planned"}, {0x00FF00, u"Built"}, {0xFF0000, u"Checked"}}}};
}

// ---- the measured runs ----

// load_model_objects(false) and build_group_zero on a fresh core, as the groups button does
// after a model load.
double run_objects(bench_host& h, int n) {
  auto core = std::make_unique<kq_core_t>(reinterpret_cast<host_api_t*>(&h));
  core->model_loaded = 1;
  core->groups.push_back(group_t{});
  const auto start = clock_type::now();
  core->load_model_objects(false);
  {
    kq::progress_scope progress(core->api);
    core->build_group_zero();
  }
  const double elapsed = ms_since(start);
  const auto expected = static_cast<size_t>(guid_count(n));
  if (core->object_ids.size() != static_cast<size_t>(n) || core->object_index.size() != expected ||
      core->groups[0].elements.size() != expected)
    die("the object table or group 0 is incomplete");
  const element_t& first = core->groups[0].elements.begin()->second;
  if (first.type.empty() || first.name.empty()) die("group 0 lacks types or names");
  return elapsed;
}

// load_model_objects(true) on a fresh core whose working database is open.
double run_statuses(bench_host& h, int n, const std::string& db_path) {
  auto core = std::make_unique<kq_core_t>(reinterpret_cast<host_api_t*>(&h));
  core->model_loaded = 1;
  core->templates = bench_templates();
  core->db_path = platform::from_utf8(db_path);
  if (!core->open_database()) die("the working database does not open");
  h.property_writes = 0;
  h.set_deletes = 0;
  const auto start = clock_type::now();
  core->load_model_objects(true);
  const double elapsed = ms_since(start);
  core->close_database(true);
  if (h.set_deletes != guid_count(n) || h.property_writes != guid_count(n))
    die("not every object got its status property");
  return elapsed;
}

// The baseline of the status read: plain sqlite3 reading the same rows' guid, tpl and date
// columns in one statement, each text taken as UTF-16 as the data layer takes it. The file is
// opened before the clock starts, as the core's database is.
double run_plain_read(const std::string& db_path, int n) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    die("cannot open " + db_path);
  std::string sql = "SELECT guid, tpl";
  for (int k = 1; k <= 20; ++k)
    sql += ", st" + std::string(k < 10 ? "0" : "") + std::to_string(k) + "_date";
  sql += " FROM statuses WHERE deleted >= 0 ORDER BY id;";
  const auto start = clock_type::now();
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) die(sqlite3_errmsg(db));
  int rows = 0;
  size_t units = 0;
  int64_t templates = 0;
  while (sqlite3_step(s) == SQLITE_ROW) {
    ++rows;
    for (int c = 0; c < 22; ++c) {
      if (c == 1) {
        templates += sqlite3_column_int64(s, c);
      } else if (sqlite3_column_text16(s, c) != nullptr) {
        units += static_cast<size_t>(sqlite3_column_bytes16(s, c)) / 2;
      }
    }
  }
  sqlite3_finalize(s);
  const double elapsed = ms_since(start);
  sqlite3_close(db);
  if (rows != guid_count(n) || units == 0 || templates != rows) die("the plain read missed rows");
  return elapsed;
}

// The plan of the statement read_element_statuses runs per object, through plain sqlite3.
std::vector<std::string> query_plan(const std::string& db_path, const std::string& guid,
                                    bool* index_used) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    die("cannot open " + db_path);
  const std::string sql = "EXPLAIN QUERY PLAN SELECT * FROM statuses WHERE guid = '" + guid +
                          "' AND deleted >= 0 ORDER BY id;";
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) die(sqlite3_errmsg(db));
  std::vector<std::string> lines;
  bool index = false, scan = false;
  while (sqlite3_step(s) == SQLITE_ROW) {
    const auto* detail = reinterpret_cast<const char*>(sqlite3_column_text(s, 3));
    const std::string text = detail != nullptr ? detail : "";
    if (text.find("USING INDEX") != std::string::npos ||
        text.find("USING COVERING INDEX") != std::string::npos)
      index = true;
    if (text.starts_with("SCAN statuses")) scan = true;
    lines.push_back(text);
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  *index_used = index && !scan;
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string schema = bench::schema_sql(argc, argv);

  const std::string folder = bench::temporary_folder();

  // One host per size, and the rounds alternate between the sizes, so that both sizes meet the
  // same conditions of the machine.
  const int sizes[] = {kSmall, kLarge};
  bench_host hosts[2];
  std::string db_paths[2];
  bind_fake_host();
  for (int s = 0; s < 2; ++s) {
    make_model(hosts[s], sizes[s]);
    db_paths[s] = folder + "/statuses_" + std::to_string(sizes[s]) + ".sdb";
    make_database(db_paths[s], schema, sizes[s]);
  }
  double objects_ms[2] = {1e300, 1e300}, statuses_ms[2] = {1e300, 1e300},
         plain_ms[2] = {1e300, 1e300};
  for (int round = 0; round < kRounds; ++round)
    for (int s = 0; s < 2; ++s)
      objects_ms[s] = std::min(objects_ms[s], run_objects(hosts[s], sizes[s]));
  for (int round = 0; round < kRounds; ++round)
    for (int s = 0; s < 2; ++s) {
      statuses_ms[s] = std::min(statuses_ms[s], run_statuses(hosts[s], sizes[s], db_paths[s]));
      plain_ms[s] = std::min(plain_ms[s], run_plain_read(db_paths[s], sizes[s]));
    }
  bool index_used = false;
  const std::vector<std::string> plan = query_plan(db_paths[1], guid_of(kLarge / 2), &index_used);
  std::filesystem::remove_all(folder);
  for (const bench_host& h : hosts) {
    if (h.boxes != 0) {
      std::printf("the run showed %d message boxes, the last: %s\n", h.boxes,
                  platform::to_utf8(h.last_box).c_str());
      return 1;
    }
  }

  std::printf("model objects: objects read and group 0 built (best of %d rounds)\n", kRounds);
  std::printf("  %6d objects: %8.1f ms\n", kSmall, objects_ms[0]);
  std::printf("  %6d objects: %8.1f ms\n", kLarge, objects_ms[1]);
  const double objects_ratio = objects_ms[1] / objects_ms[0];
  std::printf("  ratio: %.2f (target: within 12)\n", objects_ratio);
  std::printf("statuses read at load, one database row per object (best of %d rounds)\n", kRounds);
  std::printf("  %6d objects: %8.1f ms\n", kSmall, statuses_ms[0]);
  std::printf("  %6d objects: %8.1f ms\n", kLarge, statuses_ms[1]);
  const double statuses_ratio = statuses_ms[1] / statuses_ms[0];
  std::printf("  ratio: %.2f (target: within 12)\n", statuses_ratio);
  std::printf("  plain sqlite3 reading the rows' guid, tpl and date columns in one statement\n");
  std::printf("  %6d objects: %8.1f ms\n", kSmall, plain_ms[0]);
  std::printf("  %6d objects: %8.1f ms\n", kLarge, plain_ms[1]);
  std::printf("  status read at load / plain read, %d objects: %.2f (target: within 3)\n", kLarge,
              statuses_ms[1] / plain_ms[1]);
  std::printf("  query plan of the per-element statement (single elements):\n");
  for (const std::string& line : plan) std::printf("    %s\n", line.c_str());
  std::printf("  index used: %s\n", index_used ? "yes" : "no");
  return 0;
}
