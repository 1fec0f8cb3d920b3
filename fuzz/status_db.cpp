// A status database as it comes out of a project archive, opened, read, edited and compacted
// through the status module, as a model load, the status manager and a save do. Properties: no
// crash on any file; and, for an undamaged file whose guid and id columns mean what the shipped
// schema says (text GUIDs compared byte for byte, id the row key), the statuses read for the
// whole table at load are, GUID by GUID, exactly what the per-element read gives. (A damaged
// index answers a look-up otherwise than the table answers a scan: no reader can help that.)
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "kq_core/kq_core.h"
#include "rtl/process.h"

namespace {

// The first column of the first row of a statement on the open handle; empty for none.
std::string first_value(sqlite3* db, const char* sql) {
  sqlite3_stmt* s = nullptr;
  std::string out;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW &&
      sqlite3_column_text(s, 0) != nullptr)
    out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
  sqlite3_finalize(s);
  return out;
}

// True when the file is undamaged and GUIDs compare as the shipped schema makes them: a TEXT
// column without a collation of its own, and id the key of the rows (so that "ORDER BY id"
// orders them one way only).
bool plain_schema(sqlite3* db) {
  if (first_value(db, "PRAGMA integrity_check;") != "ok") return false;
  std::string table = first_value(db, "SELECT sql FROM sqlite_master WHERE name = 'statuses';");
  for (char& c : table) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return table.find("COLLATE") == std::string::npos &&
         first_value(db, "SELECT type FROM pragma_table_info('statuses') WHERE name = 'guid';") ==
             "TEXT" &&
         first_value(db,
                     "SELECT type || pk FROM pragma_table_info('statuses') WHERE name = 'id';") ==
             "INTEGER1";
}

bool same(const std::vector<current_status_t>& a, const std::vector<current_status_t>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (pack(a[i]) != pack(b[i])) return false;
  return true;
}

std::map<ustring, element_t> elements(std::initializer_list<const char16_t*> guids) {
  std::map<ustring, element_t> out;
  for (const char16_t* g : guids) out[g] = {g, u"IfcWall", u"O'Brien"};
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    platform::set_today({2026, 6, 1});
    return true;
  }();
  (void)once;
  const std::string path = kqfuzz::write_file("w.sdb", data, size);
  std::remove((path + "-journal").c_str());

  kq_core_t core(nullptr);
  core.templates = {{1, u"Construction", {{0x0000FF, u"Planned"}, {0x00FF00, u"Built"}}},
                    {2, u"Check", {{0x808080, u"Open"}}}};
  core.groups = {group_t{0, 0, u"0", {}}, group_t{1, 0, u"Walls", elements({u"a", u"b"})},
                 group_t{3, 0, u"Doors", elements({u"c"})}};
  Tdm_sm& dm = *core.dm_sm;
  if (!dm.open_database(platform::from_utf8(path))) return 0;

  // The model load's read of every status, against the per-element read.
  std::map<ustring, std::vector<current_status_t>> by_guid;
  const bool read = dm.read_current_statuses(
      core.templates, [&](const ustring& guid, current_status_t s) { by_guid[guid].push_back(s); });
  if (read && plain_schema(dm.fdc_sm->Handle())) {
    for (const auto& [guid, list] : by_guid) {
      std::vector<current_status_t> one;
      if (dm.read_element_statuses(guid, one, core.templates))
        kqfuzz::check(same(one, list), "the one-statement read differs from the per-element read");
    }
  }

  // The status manager: a group's rows, a walk, an edit, a sort, the timer.
  if (dm.group_has_rows(1) == check_t::no) dm.insert_group_rows(1, core.groups[1].elements);
  const int32_t tpl = dm.open_group_rows(1, u"name", u"ASC");
  db::TFDQuery& rows = *dm.fdq_sm;
  std::vector<current_status_t> statuses;
  for (rows.First(); rows.Active() && !rows.Eof(); rows.Next())
    dm.add_current_status(rows, statuses, core.templates);
  if (rows.Active() && !rows.IsEmpty() && rows.First() && rows.Edit()) {
    rows.FieldByName(u"st01_date").SetAsString(u"2026.05.01");
    rows.Post();
  }
  dm.sort_rows(u"name", u"D");
  dm.timer_smTimer(nullptr);
  dm.group_rows_undated(1, tpl);
  dm.set_group_template(3, 2);
  dm.add_element_row(1, {u"d", u"IfcDoor", u"D'oh"}, true);
  dm.set_group_column(1, tpl, u"st02_oper", u" crew ' A ");
  dm.mark_element_missing(1, u"b");
  dm.delete_element_row(1, u"a");
  dm.restore_element_row(1, u"a");
  dm.detach_template_rows(2);
  dm.reattach_template_rows(2);
  dm.delete_group_rows(3);
  dm.restore_group_rows(3, core.groups[2].elements);

  // The save: the copy compacted as the archive receives it.
  core.groups_changed = 1;
  core.templates_changed = 1;
  core.compact_database(dm);
  dm.close_database();
  return 0;
}
