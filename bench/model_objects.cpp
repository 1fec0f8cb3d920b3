// kq_bench_model_objects: two costs of loading a model, for a generated model of 10,000 and of
// 100,000 objects.
//
// Objects: reading the model's objects from the host and building group 0 from them
// (kq_core_t::load_model_objects(false), then build_group_zero). It must grow linearly: the
// 100,000 figure within 12 times the 10,000 figure.
//
// Statuses: what answering yes to the load's statuses question costs the user. Every object with
// a GUID is in one of four groups of the project archive, with one database row each; the whole
// load (kq_core_t::load_model: lists read, database entry extracted, object table read) runs
// answering yes, and again answering no; the difference is set beside its floor, libzip
// extracting the database entry plus plain sqlite3 reading its rows' guid, tpl and date columns
// in one statement: within 3 times at 100,000 objects.
//
// The host is an in-process fake answering from tables, over the stand-in host's libzip
// container, so the figures are the core's own cost. Prints the best of three rounds of each (the
// rounds of the two sizes alternate), the ratios, and the query plan of the statement that reads
// a single element's statuses.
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
#include "zip_container.h"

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
  int boxes = 0;                // boxes other than the statuses question
  std::u16string last_box;
  int32_t answer = 7;  // the answer to the statuses question: 6 yes, 7 no
  int questions = 0;
  std::u16string model_path;
};

standin::zip_container g_zip;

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
  const std::u16string shown = text != nullptr ? text : u"";
  if (shown == u"trelvane.statuses.update") {
    ++state(api).questions;
    return state(api).answer;
  }
  ++state(api).boxes;
  state(api).last_box = shown;
  return 1;
}

const char16_t* fake_get_loaded_ifc_path(host_api_t* api) {
  return state(api).model_path.c_str();
}

std::string utf8(const char16_t* text) {
  return text != nullptr ? platform::to_utf8(text) : "";
}
int64_t zip_get_file_length(const char16_t* zip, const char16_t* entry) {
  return g_zip.file_length(utf8(zip), utf8(entry));
}
int64_t zip_read_buffer(const char16_t* zip, const char16_t* entry, void* buffer, int64_t length) {
  return g_zip.read(utf8(zip), utf8(entry), buffer, length);
}
bool zip_get(const char16_t* zip, const char16_t* entry, const char16_t* folder) {
  return g_zip.extract(utf8(zip), utf8(entry), utf8(folder));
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
      {"get_loaded_ifc_path", reinterpret_cast<void*>(&fake_get_loaded_ifc_path)},
      {"zq_zip_get_file_length", reinterpret_cast<void*>(&zip_get_file_length)},
      {"zq_zip_read_buffer", reinterpret_cast<void*>(&zip_read_buffer)},
      {"zq_zip_get", reinterpret_cast<void*>(&zip_get)},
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

// A database made from the schema, with one row per object that has a GUID: group 1 + i % 4,
// template 1, two of its statuses dated in the past (so every object has a current status).
void make_database(const std::string& path, const std::string& schema, int n) {
  sqlite3* db = bench::new_database(path, schema);
  sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO statuses (grp, tpl, guid, type, name, st01_date, st01_oper,"
                     " st02_date) VALUES (?, 1, ?, ?, ?, '2020.03.02', 'crew A', ?);",
                     -1, &insert, nullptr);
  for (int i = 0; i < n; ++i) {
    if (i % kNoGuidEvery == kNoGuidEvery - 1) continue;
    const std::string guid = guid_of(i);
    const std::string name = "Element " + std::to_string(i);
    sqlite3_bind_int(insert, 1, 1 + i % 4);
    sqlite3_bind_text(insert, 2, guid.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, "IfcSlab", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 4, name.c_str(), -1, SQLITE_TRANSIENT);
    if (i % 2 == 0)
      sqlite3_bind_text(insert, 5, "2021.06.30", -1, SQLITE_STATIC);
    else
      sqlite3_bind_null(insert, 5);
    if (sqlite3_step(insert) != SQLITE_DONE) die(sqlite3_errmsg(db));
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  if (sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK) die(sqlite3_errmsg(db));
  sqlite3_close(db);
}

// The project archive "<folder>/model_<n>.kqf" beside the model "model_<n>.ifc": every object
// with a GUID in group 1 + i % 4 of the group file, one template of three statuses, and the
// database as "model_<n>.sdb". Returns the model's path.
std::string make_project(const std::string& folder, const std::string& schema, int n) {
  const std::string name = folder + "/model_" + std::to_string(n);
  std::string groups = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root type=\"GROUP\">\n";
  for (int g = 1; g <= 4; ++g) {
    groups += "<group id=\"" + std::to_string(g) + "\" name=\"Group " + std::to_string(g) + "\">\n";
    for (int i = g - 1; i < n; i += 4)
      if (i % kNoGuidEvery != kNoGuidEvery - 1)
        groups += "<item guid=\"" + guid_of(i) + "\" type=\"IfcSlab\" name=\"Element " +
                  std::to_string(i) + "\" />\n";
    groups += "</group>\n";
  }
  groups += "</root>\n";
  const std::string templates =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root type=\"TEMPLATE\">\n"
      "<group id=\"1\" name=\"Construction\"><status id=\"1\" name=\"Planned\" color=\"255\" />"
      "<status id=\"2\" name=\"Built\" color=\"65280\" />"
      "<status id=\"3\" name=\"Checked\" color=\"16711680\" /></group>\n</root>\n";
  const std::string archive = name + ".kqf";
  make_database(name + ".sdb", schema, n);
  if (!g_zip.write(archive, "groups.grp", groups.data(), static_cast<int64_t>(groups.size())) ||
      !g_zip.write(archive, "templates.sts", templates.data(),
                   static_cast<int64_t>(templates.size())) ||
      !g_zip.add_file(archive, name + ".sdb"))
    die("cannot write " + archive);
  std::filesystem::remove(name + ".sdb");
  std::ofstream(name + ".ifc") << "ISO-10303-21;";
  return name + ".ifc";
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

// The whole load of the model on a fresh core, the statuses question answered as given, as the
// viewer's load does when no working file is left: lists read, the database entry extracted and
// opened, the object table read (and, answering yes, every element's statuses written).
double run_load(bench_host& h, int n, bool yes) {
  auto core = std::make_unique<kq_core_t>(reinterpret_cast<host_api_t*>(&h));
  h.answer = yes ? 6 : 7;
  h.questions = 0;
  h.property_writes = 0;
  h.set_deletes = 0;
  const auto start = clock_type::now();
  core->load_model(u"");
  const double elapsed = ms_since(start);
  if (h.questions != 1 || !core->db_open) die("the load did not open the database");
  if (core->groups.size() != 5 || core->templates.size() != 1) die("the lists were not read");
  const int64_t written = yes ? guid_count(n) : 0;
  if (h.set_deletes != written || h.property_writes != written)
    die("the statuses written do not follow the answer");
  core->close_database();
  return elapsed;
}

// The floor of the statuses' share: libzip extracting the database entry, then plain sqlite3
// reading its rows' guid, tpl and date columns in one statement, each text taken as UTF-16 as
// the data layer takes it.
double run_floor(const std::string& model_path, const std::string& folder, int n) {
  const std::string stem = model_path.substr(0, model_path.size() - 4);
  const std::string entry = stem.substr(stem.rfind('/') + 1) + ".sdb";
  const std::string db_path = folder + "/" + entry;
  std::filesystem::remove(db_path);
  const auto start = clock_type::now();
  if (!g_zip.extract(stem + ".kqf", entry, folder + "/")) die("cannot extract " + entry);
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    die("cannot open " + db_path);
  std::string sql = "SELECT guid, tpl";
  for (int k = 1; k <= 20; ++k)
    sql += ", st" + std::string(k < 10 ? "0" : "") + std::to_string(k) + "_date";
  sql += " FROM statuses WHERE deleted >= 0 ORDER BY id;";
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
  sqlite3_close(db);
  const double elapsed = ms_since(start);
  std::filesystem::remove(db_path);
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
  std::string models[2];
  bind_fake_host();
  for (int s = 0; s < 2; ++s) {
    make_model(hosts[s], sizes[s]);
    models[s] = make_project(folder, schema, sizes[s]);
    hosts[s].model_path = platform::from_utf8(models[s]);
  }
  double objects_ms[2] = {1e300, 1e300}, yes_ms[2] = {1e300, 1e300}, no_ms[2] = {1e300, 1e300},
         floor_ms[2] = {1e300, 1e300};
  for (int round = 0; round < kRounds; ++round)
    for (int s = 0; s < 2; ++s)
      objects_ms[s] = std::min(objects_ms[s], run_objects(hosts[s], sizes[s]));
  for (int round = 0; round < kRounds; ++round)
    for (int s = 0; s < 2; ++s) {
      yes_ms[s] = std::min(yes_ms[s], run_load(hosts[s], sizes[s], true));
      no_ms[s] = std::min(no_ms[s], run_load(hosts[s], sizes[s], false));
      floor_ms[s] = std::min(floor_ms[s], run_floor(models[s], folder, sizes[s]));
    }
  // The statement's plan, on the database as the load extracts it.
  const std::string large_db = folder + "/model_" + std::to_string(kLarge) + ".sdb";
  if (!g_zip.extract(folder + "/model_" + std::to_string(kLarge) + ".kqf",
                     "model_" + std::to_string(kLarge) + ".sdb", folder + "/"))
    die("cannot extract the database");
  bool index_used = false;
  const std::vector<std::string> plan = query_plan(large_db, guid_of(kLarge / 2), &index_used);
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
  std::printf("loading the model, every object grouped with one database row (best of %d rounds)\n",
              kRounds);
  double share[2];
  for (int s = 0; s < 2; ++s) {
    share[s] = yes_ms[s] - no_ms[s];
    std::printf(
        "  %6d objects: answering yes %8.1f ms, no %8.1f ms, the statuses' share %8.1f ms\n",
        sizes[s], yes_ms[s], no_ms[s], share[s]);
  }
  std::printf("  ratio of the shares: %.2f\n", share[1] / share[0]);
  std::printf(
      "  libzip extracting the database entry plus plain sqlite3 reading its rows' guid, tpl\n"
      "  and date columns in one statement\n");
  for (int s = 0; s < 2; ++s) std::printf("  %6d objects: %8.1f ms\n", sizes[s], floor_ms[s]);
  std::printf(
      "  the statuses' share / extraction plus plain read, %d objects: %.2f (target: within 3)\n",
      kLarge, share[1] / floor_ms[1]);
  std::printf("  query plan of the per-element statement (single elements):\n");
  for (const std::string& line : plan) std::printf("    %s\n", line.c_str());
  std::printf("  index used: %s\n", index_used ? "yes" : "no");
  return 0;
}
