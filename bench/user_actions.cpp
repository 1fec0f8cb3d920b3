// kq_bench_user_actions: the user actions that touch every element of a large group, timed as a
// user does them through the windows, for a model of 10,000 and of 100,000 elements (one group
// "All" holding every element, a template of 5 statuses, every row dated). "Half" below is
// 5,000 or 50,000 elements, "a tenth" 1,000 or 10,000.
//
//   groups window: first show; remove half of the group's rows (selected in its grid); undo of
//   that removal; redo; add a model selection of half the elements to a second group; undo and
//   redo of that addition; delete the whole group and undo it; Ctrl+End and Shift+Ctrl+End in
//   the group's grid.
//   status manager: a date filled over every row, its undo and its redo; find mode with a tenth
//   of the elements selected in the model; the filter on; a date filled over those filtered
//   rows, its undo and its redo.
//
// Beside each action stands, where one exists, the same work done in plain sqlite3 on a copy of
// the database (one prepared statement reused per element, or one statement over the group).
// Targets: each action within 1 s at 100,000 elements, within 3 times its plain sqlite3 work,
// and growing within 12 times for ten times the elements. The host is an in-process fake that
// answers from tables, so the figures are the plug-in's own cost. Prints the best of three
// rounds of each (the rounds of the two sizes alternate), the ratios and the growth.
//
//   kq_bench_user_actions [path of empty_sdb.sql] [--only N]   (N: 10000 or 100000, one round)
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench_common.h"
#include "host/host_binding.h"
#include "kq_core/kq_core.h"
#include "rtl/process.h"
#include "windows/frame_gm.h"
#include "windows/frm_gm.h"
#include "windows/frm_sm.h"
#include "winsys/input.h"
#include "winsys/winsys.h"

namespace {

// Each timed action and each plain sqlite3 baseline is run this many times per size, and only the
// shortest time is kept.
constexpr int kRounds = 3;
// The fake host's element ids start here: element i has id kFirstId + i, and index_of maps an id
// back to i.
constexpr uint64_t kFirstId = 0x200000;
// An action at 100,000 elements misses when its best time exceeds this many milliseconds.
constexpr double kTargetMs = 1000.0;
// An action misses when its 100,000-element time exceeds this multiple of its baseline's
// 100,000-element time.
constexpr double kTargetRatio = 3.0;
// An action misses when its 100,000-element time exceeds this multiple of its 10,000-element time.
constexpr double kTargetGrowth = 12.0;

using bench::clock_type;
using bench::die;
using bench::ms_since;

// ---- the fake host ----

struct bench_host {
  // Element i's GUID, name and id all share the index i, so these two vectors always have the same
  // length.
  std::vector<std::u16string> guids;
  std::vector<std::u16string> names;
  // Caches each text asked for by key, so that the pointer returned to the plug-in stays valid
  // after the call returns.
  std::map<std::string, std::u16string> texts;
  // Holds the model selection as ids. std::set keeps it ordered and free of duplicates, so
  // fake_get_selected reports ids in ascending order.
  std::set<uint64_t> selection;
};

// The api pointer handed to the plug-in is the address of a bench_host, so every fake casts it
// back here to reach the tables.
bench_host& state(host_api_t* api) {
  return *reinterpret_cast<bench_host*>(api);
}

// An id below kFirstId, or one at or past kFirstId plus the element count, gives -1. For example,
// with 10 elements, kFirstId + 3 gives 3 and kFirstId + 10 gives -1.
int64_t index_of(host_api_t* api, uint64_t id) {
  if (id < kFirstId) return -1;
  const auto i = static_cast<int64_t>(id - kFirstId);
  return i < static_cast<int64_t>(state(api).guids.size()) ? i : -1;
}

// A missing key is stored as its own UTF-16 conversion. std::map nodes do not move when others are
// inserted, so earlier returned pointers stay valid.
const char16_t* fake_get_text(host_api_t* api, const char* key) {
  auto& texts = state(api).texts;
  auto it = texts.find(key);
  if (it == texts.end()) it = texts.emplace(key, platform::from_utf8(key)).first;
  return it->second.c_str();
}

// Two-call pattern: a null buffer asks for the count, and otherwise at most count ids are written
// and the number written is returned.
int32_t fake_get_all_objects(host_api_t* api, uint64_t* ids, int32_t count) {
  const auto n = static_cast<int32_t>(state(api).guids.size());
  if (ids == nullptr) return n;
  const int32_t m = std::min(n, count);
  for (int32_t i = 0; i < m; ++i) ids[i] = kFirstId + static_cast<uint64_t>(i);
  return m;
}

// Each info is zeroed first, so an unknown id comes back with no GUID rather than stale data.
void fake_get_object_info2(host_api_t* api, const uint64_t* ids, object_info_t* infos,
                           int32_t count) {
  for (int32_t k = 0; k < count; ++k) {
    infos[k] = object_info_t{};
    const int64_t i = index_of(api, ids[k]);
    if (i >= 0) infos[k].guid = state(api).guids[static_cast<size_t>(i)].c_str();
  }
}

// An unknown id gives 0 even for the count query. A known id has three records: an identity record
// of kind 1, the entity IfcWall and the element's name.
int32_t fake_get_object_properties(host_api_t* api, uint64_t id, int32_t /*zero*/,
                                   object_property_t* props, int32_t count) {
  const int64_t i = index_of(api, id);
  if (i < 0) return 0;
  // A null buffer asks how many records there are.
  if (props == nullptr) return 3;
  object_property_t records[3]{};
  records[0].kind = 1;
  records[0].name = u"Identity";
  records[1].name = u"IfcEntity";
  records[1].text = u"IfcWall";
  records[2].name = u"Name";
  records[2].text = state(api).names[static_cast<size_t>(i)].c_str();
  // Copies only as many records as the caller has room for. With count 2, the Name record is
  // dropped and 2 is returned.
  const int m = std::min(count, 3);
  std::copy(records, records + m, props);
  return m;
}

// A null buffer gives the selection's size. Otherwise the lowest ids are written first, up to
// count.
int32_t fake_get_selected(host_api_t* api, uint64_t* ids, int32_t count) {
  const auto& s = state(api).selection;
  if (ids == nullptr) return static_cast<int32_t>(s.size());
  int32_t k = 0;
  for (auto it = s.begin(); it != s.end() && k < count; ++it) ids[k++] = *it;
  return k;
}

void fake_select(host_api_t* api, uint64_t id, bool selected) {
  if (selected)
    state(api).selection.insert(id);
  else
    state(api).selection.erase(id);
}

// Questions are answered yes, other boxes OK; a box in a timed action is a failed action.
int32_t fake_message_box(host_api_t* /*api*/, const char16_t* /*title*/, const char16_t* text,
                         uint32_t flags) {
  // The low four bits of flags pick the kind of box. Only that kind returns; any other box ends
  // the benchmark through die.
  if ((flags & 0x0F) == 4) return 6;
  die("unexpected box: " + platform::to_utf8(text != nullptr ? text : u""));
}

// Property writes, progress, redraw and colouring do nothing here, so the timings leave out the
// host's own cost for them.
int32_t fake_delete_set(host_api_t*, const property_ref_t*) {
  return 1;
}
void fake_add_property(host_api_t*, const property_ref_t*, const property_value_t*) {}
void fake_show_progress_bar(host_api_t*, bool, int32_t, const char16_t*) {}
int32_t fake_update_progress_bar(host_api_t*, int32_t, const char16_t*, int32_t, const char16_t*) {
  return 0;
}
void fake_invalidate(host_api_t*) {}
void fake_set_object_color(host_api_t*, uint64_t, uint32_t, bool) {}

// Binds the plug-in's host calls to the fakes by name. A name not in the table resolves to
// nullptr.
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
      {"get_selected", reinterpret_cast<void*>(&fake_get_selected)},
      {"select", reinterpret_cast<void*>(&fake_select)},
      {"message_box", reinterpret_cast<void*>(&fake_message_box)},
      {"delete_object_property_or_set", reinterpret_cast<void*>(&fake_delete_set)},
      {"add_or_change_object_property", reinterpret_cast<void*>(&fake_add_property)},
      {"show_progress_bar", reinterpret_cast<void*>(&fake_show_progress_bar)},
      {"update_progress_bar", reinterpret_cast<void*>(&fake_update_progress_bar)},
      {"invalidate", reinterpret_cast<void*>(&fake_invalidate)},
      {"set_object_color", reinterpret_cast<void*>(&fake_set_object_color)},
  };
  // Clears any earlier binding before the new lookup is installed.
  host::reset_binding();
  // The lookup is a linear scan of the thirteen entries, done once per name the binding asks for.
  host::bind_with([](const char* name) -> void* {
    for (const entry& e : table)
      if (std::string_view(e.name) == name) return e.pointer;
    return nullptr;
  });
}

// ---- the figures ----

enum action_id {
  // Indexes f.action and kActions. The order here must match the order of kActions' rows.
  a_first_show,
  a_remove_half,
  a_undo_remove,
  a_redo_remove,
  a_add_selection,
  a_undo_add,
  a_redo_add,
  a_undo_delete_group,
  a_ctrl_end,
  a_shift_ctrl_end,
  a_fill_all,
  a_undo_fill_all,
  a_redo_fill_all,
  a_find_mode,
  a_filter_on,
  a_fill_filtered,
  a_undo_fill_filtered,
  a_redo_fill_filtered,
  // Sizes the arrays and is not an action.
  a_count
};

// The plain sqlite3 work an action is set beside; b_none: none.
enum baseline_id {
  b_none,
  b_update_half,
  b_insert_half,
  b_update_group,
  b_revive_group,
  b_select_tenth,
  b_count
};

// Gives one action its printed name and the baseline its 100,000-element time is divided by.
struct action_info {
  const char* name;
  baseline_id baseline;
};

const action_info kActions[a_count] = {
    {"groups window first show", b_none},
    {"remove half the group's rows", b_update_half},
    {"undo of that removal", b_update_half},
    {"redo of that removal", b_update_half},
    {"add a selection of half", b_insert_half},
    {"undo of that addition", b_update_half},
    {"redo of that addition", b_update_half},
    {"undo of deleting the group", b_revive_group},
    {"Ctrl+End in the group's grid", b_none},
    {"Shift+Ctrl+End in the group's grid", b_none},
    {"date fill over all rows", b_update_group},
    {"undo of that fill", b_update_group},
    {"redo of that fill", b_update_group},
    {"find mode on, a tenth selected", b_select_tenth},
    {"filter on", b_none},
    {"date fill over the filtered rows", b_select_tenth},
    {"undo of that fill", b_select_tenth},
    {"redo of that fill", b_select_tenth},
};

// Printed labels for the baselines, indexed by baseline_id. b_none's empty entry is never printed,
// as both loops skip index 0.
const char* const kBaselines[b_count] = {"",
                                         "UPDATE per element, half",
                                         "INSERT per element, half",
                                         "UPDATE over the group",
                                         "revival of the group's rows",
                                         "UPDATE per element, a tenth"};

// The best times of one size. Each starts at 1e300, so the first timing always replaces it through
// std::min.
struct figures {
  double action[a_count];
  double baseline[b_count];
  figures() {
    std::fill(std::begin(action), std::end(action), 1e300);
    std::fill(std::begin(baseline), std::end(baseline), 1e300);
  }
};

// Empty callbacks the windows are built with. Nothing in the benchmark reacts to a close or a
// group change.
void closed(ui::TObject*, ui::TObject*, ui::TCloseAction&) {}
void group_changed(int32_t) {}

// ---- one session ----

class session {
 public:
  // Builds one size's model, two databases of identical rows, and a kq_core_t loaded as a project
  // with groups 0, 1 and 2 and one template. host_ is declared before core_, so it is built before
  // core_ receives its address.
  session(int n, const std::string& schema, const std::string& folder)
      : n_(n), core_(reinterpret_cast<host_api_t*>(&host_)) {
    for (int i = 0; i < n; ++i) {
      host_.guids.push_back(platform::from_utf8(bench::guid_of(i, "1ua", 7919)));
      host_.names.push_back(platform::from_utf8("Element " + std::to_string(i)));
    }
    // The size is put in both file names, as make_database reads the row count back from the name.
    path_ = folder + "/s" + std::to_string(n) + ".sdb";
    copy_path_ = folder + "/c" + std::to_string(n) + ".sdb";
    make_database(path_, schema);
    make_database(copy_path_, schema);

    // The plug-in works on path_, and only the baselines use copy_path_.
    if (!core_.dm_sm->open_database(platform::from_utf8(path_))) die("cannot open the database");
    core_.db_path = platform::from_utf8(path_);
    core_.db_open = 1;
    core_.model_loaded = 1;
    core_.admin_mode = 1;
    core_.load_model_objects(false);
    core_.groups.push_back(group_t{0, 0, u"Ungrouped", {}});
    group_t all{1, 0, u"All", {}};
    // The group and the memberships as a project's load makes them: the groups file lists a
    // group's elements in GUID order, and the memberships are made from the groups read.
    std::vector<size_t> listed(static_cast<size_t>(n));
    // Indices 0 to n-1, then sorted by GUID, so that All's elements are inserted in the order a
    // groups file lists them.
    for (size_t i = 0; i < listed.size(); ++i) listed[i] = i;
    std::sort(listed.begin(), listed.end(),
              [this](size_t a, size_t b) { return host_.guids[a] < host_.guids[b]; });
    for (const size_t i : listed) {
      const std::u16string& g = host_.guids[i];
      // try_emplace keeps the first entry for a GUID, so a repeated GUID would not replace an
      // element.
      all.elements.try_emplace(g, element_t{g, u"IfcWall", host_.names[i]});
    }
    // Every element of All is recorded as a member of group 1.
    for (const auto& entry : all.elements) core_.element_groups[entry.first].push_back(1);
    core_.groups.push_back(std::move(all));
    core_.groups.push_back(group_t{2, 0, u"Second", {}});
    // Group ids 0 to 2 are in use, so a new group would get 3.
    core_.highest_group_id = 2;
    // Template 1, Build, has five statuses, each a colour and a name. Status 3 is Built, whose
    // date column st03_date the status manager fills.
    core_.templates = {{1,
                        u"Build",
                        {{0x0000FF, u"Planned"},
                         {0x00FFFF, u"Started"},
                         {0x00FF00, u"Built"},
                         {0xFF0000, u"Checked"},
                         {0x808080, u"Handed over"}}}};
    core_.highest_template_id = 1;
  }

  // The status manager runs first, then the groups window, then the baselines. Each leaves group 1
  // holding every element, so run can be called again for the next round.
  void run(figures& f) {
    run_status_manager(f);
    run_groups_window(f);
    run_baselines(f);
  }

 private:
  // Writes n rows for group 1 and template 1 in one transaction, each with a status-1 date. Every
  // third row, i = 0, 3, 6 and so on, also gets a status-2 date.
  static void make_database(const std::string& path, const std::string& schema) {
    sqlite3* db = bench::new_database(path, schema);
    sqlite3_stmt* insert = nullptr;
    sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO statuses (grp, tpl, guid, type, name, st01_date, st02_date) "
                       "VALUES (1, 1, ?, 'IfcWall', ?, '2024.01.10', ?);",
                       -1, &insert, nullptr);
    // The row count comes from the file name. For ".../s10000.sdb", rfind('/') + 2 skips the slash
    // and the letter, and stoi reads 10000, stopping at the dot.
    const int n = static_cast<int>(std::stoi(path.substr(path.rfind('/') + 2)));
    for (int i = 0; i < n; ++i) {
      const std::string guid = bench::guid_of(i, "1ua", 7919);
      const std::string name = "Element " + std::to_string(i);
      // SQLITE_TRANSIENT makes SQLite copy the text, as guid and name are destroyed at the end of
      // each loop turn.
      sqlite3_bind_text(insert, 1, guid.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
      if (i % 3 == 0)
        sqlite3_bind_text(insert, 3, "2024.02.20", -1, SQLITE_STATIC);
      else
        sqlite3_bind_null(insert, 3);
      if (sqlite3_step(insert) != SQLITE_DONE) die("cannot fill the database");
      // Reset lets the one prepared statement be stepped again with the next row's values.
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }

  // Runs step once and lowers best if this run was faster. Each round calls it once per action, so
  // best ends as the minimum over the rounds.
  template <class F>
  static void time(double& best, F&& step) {
    const auto start = clock_type::now();
    step();
    best = std::min(best, ms_since(start));
  }

  // Ends the benchmark unless the group at position has exactly count elements.
  void expect_members(int32_t position, size_t count, const char* after) {
    if (core_.group_at(position)->elements.size() != count)
      die(std::string("unexpected group size after ") + after + ": " +
          std::to_string(core_.group_at(position)->elements.size()));
  }

  // Creating and showing the window is timed together as the first show. Every later step depends
  // on the window that show makes.
  void run_groups_window(figures& f) {
    std::unique_ptr<Tfrm_gm> gm;
    time(f.action[a_first_show], [&] {
      gm = std::make_unique<Tfrm_gm>(nullptr, &core_, closed);
      gm->Show();
    });
    const size_t all = static_cast<size_t>(n_);
    const int half = n_ / 2;
    // Frame 1 shows group 1, All, which must list a header row plus one row per element once
    // expanded.
    Tframe_gm* frame = gm->frames()[1];
    frame->expand();
    if (frame->gm_sg->RowCount() != n_ + 1) die("group 1's frame is not filled");

    frame->gm_sg->SetRow(1);
    // The selection must cover half the rows, as the check after the removal expects all - half
    // members: at 10,000 that is 5,000 left.
    frame->gm_sg->SetSelection({0, 1, 3, half});
    bool can = true;
    // Selecting the cell tells the frame which rows the removal acts on.
    frame->gm_sgSelectCell(nullptr, 0, 1, can);
    time(f.action[a_remove_half], [&] { frame->gi_rmvExecute(nullptr); });
    expect_members(1, all - static_cast<size_t>(half), "the removal");
    time(f.action[a_undo_remove], [&] { gm->gm_undoExecute(nullptr); });
    expect_members(1, all, "the undo of the removal");
    time(f.action[a_redo_remove], [&] { gm->gm_redoExecute(nullptr); });
    expect_members(1, all - static_cast<size_t>(half), "the redo of the removal");
    // This untimed undo puts the removed half back, so group 1 holds every element for the later
    // steps and the next round.
    gm->gm_undoExecute(nullptr);
    expect_members(1, all, "the second undo of the removal");

    // A selection of half the elements added to the second group.
    host_.selection.clear();
    // Selects the first half of the elements by index: ids kFirstId to kFirstId + half - 1.
    for (int i = 0; i < half; ++i) host_.selection.insert(kFirstId + static_cast<uint64_t>(i));
    Tframe_gm* second = gm->frames()[2];
    time(f.action[a_add_selection], [&] { second->gi_addExecute(nullptr); });
    expect_members(2, static_cast<size_t>(half), "the addition");
    time(f.action[a_undo_add], [&] { gm->gm_undoExecute(nullptr); });
    expect_members(2, 0, "the undo of the addition");
    time(f.action[a_redo_add], [&] { gm->gm_redoExecute(nullptr); });
    expect_members(2, static_cast<size_t>(half), "the redo of the addition");
    // This untimed undo empties group 2 again, as the next round expects it to start empty.
    gm->gm_undoExecute(nullptr);
    expect_members(2, 0, "the second undo of the addition");
    host_.selection.clear();

    // The whole group deleted and put back.
    frame->gm_delExecute(nullptr);
    // Deleting group 1 leaves Ungrouped and Second. Only the undo of the deletion is timed.
    if (core_.group_count() != 2) die("the group was not deleted");
    time(f.action[a_undo_delete_group], [&] { gm->gm_undoExecute(nullptr); });
    if (core_.group_count() != 3) die("the group was not put back");
    expect_members(1, all, "the undo of the deletion");

    // The frame is fetched again after the deletion and its undo, and expanded before its grid is
    // used.
    frame = gm->frames()[1];
    frame->expand();
    ui::TStringGrid* grid = frame->gm_sg;
    if (grid->RowCount() != n_ + 1) die("group 1's frame is not filled again");
    grid->SetFocus();
    // Ctrl+Home first, so the timed Ctrl+End always travels from the first row to the last. Row n_
    // is the last element's row.
    winsys::Key(grid->Handle(), winsys::VK_HOME, winsys::MK_CONTROL);
    time(f.action[a_ctrl_end],
         [&] { winsys::Key(grid->Handle(), winsys::VK_END, winsys::MK_CONTROL); });
    if (grid->Row() != n_) die("Ctrl+End did not reach the last row");
    // Back to the top, so that Shift+Ctrl+End selects every row from the first down.
    winsys::Key(grid->Handle(), winsys::VK_HOME, winsys::MK_CONTROL);
    time(f.action[a_shift_ctrl_end], [&] {
      winsys::Key(grid->Handle(), winsys::VK_END, winsys::MK_CONTROL | winsys::MK_SHIFT);
    });
    if (grid->Row() != n_) die("Shift+Ctrl+End did not reach the last row");
    gm->Close();
  }

  // Fills status 3's date column of the shown rows.
  void fill_date(Tfrm_sm& sm, int day) {
    // Row 2 and column 9 are chosen, and column 9 is checked elsewhere to be st03_date. The Enter
    // key then applies the picker's date to the shown rows.
    bool can = true;
    sm.sm_sgSelectCell(nullptr, 9, 2, can);
    sm.sg_dtp->SetDate(platform::date_t{2024, 3, day});
    char16_t key = u'\r';
    sm.sg_dtpKeyPress(nullptr, key);
  }

  // Chooses group 1 in the combo, checks what is shown, then times a fill over every row, find
  // mode, the filter and a fill over the filtered rows. Find mode and the filter are switched off
  // again at the end.
  void run_status_manager(figures& f) {
    auto sm = std::make_unique<Tfrm_sm>(nullptr, &core_, closed, group_changed);
    sm->Show();
    // The group's rows are dated: they name the template, which cannot change.
    const winsys::input_status chosen = winsys::ChooseItem(sm->cb_grp->Handle(), 0);
    if (chosen != winsys::input_status::ok)
      die(std::string("cannot choose the group: ") + winsys::input_status_text(chosen));
    if (sm->shown_template_id() != 1) die("the group's template is not shown");
    // The window's query is expected to hold one record per element of group 1.
    db::TFDQuery* q = core_.get_status_query();
    if (q->RecordCount() != n_) die("the status manager does not show the group's rows");
    if (sm->sm_dbg->Columns().Items(9) == nullptr ||
        sm->sm_dbg->Columns().Items(9)->FieldName != u"st03_date")
      die("column 9 is not status 3's date");

    // Each round fills a new day, so the rows never already hold the date written. Round 1 writes
    // 2024.03.01, and the check matches it as '2024.03.0' followed by 1.
    ++round_;
    time(f.action[a_fill_all], [&] { fill_date(*sm, round_); });
    if (stored("SELECT count(*) FROM statuses WHERE st03_date = '2024.03.0" +
               std::to_string(round_) + "';") != n_)
      die("the date fill did not reach every row");
    time(f.action[a_undo_fill_all], [&] { sm->sm_undoExecute(nullptr); });
    time(f.action[a_redo_fill_all], [&] { sm->sm_redoExecute(nullptr); });

    const int tenth = n_ / 10;
    host_.selection.clear();
    // Selects every tenth element, indices 0, 10, 20 and so on, n_ / 10 in all: the same elements
    // the b_select_tenth baseline updates with a step of 10.
    for (int i = 0; i < tenth; ++i)
      host_.selection.insert(kFirstId + static_cast<uint64_t>(i * 10));
    // Turning find mode on and syncing the model selection are timed together. They must mark
    // exactly the tenth in the "select" column.
    time(f.action[a_find_mode], [&] {
      sm->sm_fnd->Execute();
      sm->sync_model_selection();
    });
    if (stored("SELECT count(*) FROM statuses WHERE \"select\" = 1;") != tenth)
      die("find mode did not mark the selected rows");
    // With the filter on, the query must hold only the marked rows.
    time(f.action[a_filter_on], [&] { sm->sm_flt->Execute(); });
    if (q->RecordCount() != tenth) die("the filter does not show the selected rows");
    // Day 9 is used for the filtered fill, apart from the round's day used over every row.
    time(f.action[a_fill_filtered], [&] { fill_date(*sm, 9); });
    time(f.action[a_undo_fill_filtered], [&] { sm->sm_undoExecute(nullptr); });
    time(f.action[a_redo_fill_filtered], [&] { sm->sm_redoExecute(nullptr); });
    // Executing the two actions again switches the filter and find mode off, for the next round.
    sm->sm_flt->Execute();
    sm->sm_fnd->Execute();
    host_.selection.clear();
    sm->Close();
  }

  // Runs a one-value query on the plug-in's own connection, so it sees the plug-in's writes. It
  // returns the first column of the first row, or -1 when there is no row.
  int stored(const std::string& sql) {
    sqlite3* db = core_.dm_sm->fdc_sm->Handle();
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) die("cannot read back");
    const int v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1;
    sqlite3_finalize(s);
    return v;
  }

  // The same work in plain sqlite3 on the copy: each in one transaction, rolled back.
  void run_baselines(figures& f) {
    sqlite3* db = nullptr;
    if (sqlite3_open(copy_path_.c_str(), &db) != SQLITE_OK) die("cannot open the copy");
    // Updates or inserts count rows, one bind and step per element, all inside one transaction.
    // The GUID of element i * step is used, so a step of 10 takes every tenth element.
    const auto per_element = [&](const char* sql, int count, int step) {
      sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
      sqlite3_stmt* s = nullptr;
      if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) die(sqlite3_errmsg(db));
      for (int i = 0; i < count; ++i) {
        const std::string guid = bench::guid_of(i * step, "1ua", 7919);
        sqlite3_bind_text(s, 1, guid.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(s) != SQLITE_DONE) die(sqlite3_errmsg(db));
        sqlite3_reset(s);
      }
      sqlite3_finalize(s);
      sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    };
    time(f.baseline[b_update_half], [&] {
      per_element("UPDATE statuses SET deleted = -1 WHERE grp = 1 AND guid = ?;", n_ / 2, 1);
    });
    // Untimed, this puts the half back to live for the next timing and the next round.
    per_element("UPDATE statuses SET deleted = 0 WHERE grp = 1 AND guid = ?;", n_ / 2, 1);
    time(f.baseline[b_insert_half], [&] {
      per_element(
          "INSERT INTO statuses (grp, tpl, guid, type, name, added) "
          "VALUES (2, 0, ?, 'IfcWall', 'Element', 1);",
          n_ / 2, 1);
    });
    // Untimed, this drops the inserted rows, so group 2 is empty again on the copy.
    sqlite3_exec(db, "DELETE FROM statuses WHERE grp = 2;", nullptr, nullptr, nullptr);
    time(f.baseline[b_update_group], [&] {
      sqlite3_exec(db,
                   "UPDATE statuses SET st03_date = '2024.03.01' WHERE grp = 1 AND tpl = 1 AND "
                   "deleted >= 0;",
                   nullptr, nullptr, nullptr);
    });
    // The group's deletion and its undo: its rows marked deleted, then made live again, as the
    // plug-in marks them (the column is indexed, so each row's index entry moves too).
    sqlite3_exec(db, "UPDATE statuses SET deleted = -1 WHERE grp = 1 AND deleted = 0;", nullptr,
                 nullptr, nullptr);
    // Only the revival is timed. The untimed update before it marks the rows deleted, so that this
    // statement has rows to change.
    time(f.baseline[b_revive_group], [&] {
      sqlite3_exec(db, "UPDATE statuses SET deleted = 0 WHERE grp = 1 AND deleted = -1;", nullptr,
                   nullptr, nullptr);
    });
    time(f.baseline[b_select_tenth], [&] {
      per_element("UPDATE statuses SET \"select\" = 1 WHERE grp = 1 AND guid = ?;", n_ / 10, 10);
    });
    // Unmarked again, so that the next round changes the rows too (SQLite writes nothing for a
    // row given the values it holds).
    per_element("UPDATE statuses SET \"select\" = 0 WHERE grp = 1 AND guid = ?;", n_ / 10, 10);
    sqlite3_close(db);
  }

  int n_;
  bench_host host_;
  kq_core_t core_;
  std::string path_;
  std::string copy_path_;
  int round_ = 0;
};

}  // namespace

// Parses --only N and passes the other arguments to schema_sql. It then times every size for the
// given number of rounds and prints the baselines, the action table and the misses.
int main(int argc, char** argv) {
  int only = 0;
  std::vector<char*> args{argv[0]};
  for (int i = 1; i < argc; ++i) {
    // --only with no value after it is kept as an ordinary argument.
    if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
      only = std::atoi(argv[++i]);
    else
      args.push_back(argv[i]);
  }
  const std::string schema = bench::schema_sql(static_cast<int>(args.size()), args.data());
  const std::string folder = bench::temporary_folder();
  // The plug-in's today is fixed, so each run sees the same date.
  platform::set_today({2024, 5, 15});
  // The fake host is bound before any session, as the constructors already call the plug-in.
  bind_fake_host();

  std::vector<int> sizes = {10000, 100000};
  if (only != 0) sizes = {only};
  const int rounds = only != 0 ? 1 : kRounds;
  std::vector<std::unique_ptr<session>> sessions;
  // All sessions are built before any timing. Each round then runs every size in turn, so the
  // sizes alternate.
  for (int n : sizes) sessions.push_back(std::make_unique<session>(n, schema, folder));
  std::vector<figures> f(sizes.size());
  for (int round = 0; round < rounds; ++round)
    for (size_t s = 0; s < sizes.size(); ++s) sessions[s]->run(f[s]);
  // Sessions are destroyed before the folder holding their databases is removed.
  sessions.clear();
  std::filesystem::remove_all(folder);

  std::printf("user actions on a group of all elements (best of %d rounds; ms)\n", rounds);
  for (size_t s = 0; s < sizes.size(); ++s) {
    std::printf("  %d elements\n", sizes[s]);
    for (int b = 1; b < b_count; ++b)
      std::printf("    plain sqlite3, %-34s %9.2f\n", kBaselines[b], f[s].baseline[b]);
  }
  // Growth, the ratios and the misses need both sizes. With --only, just one column of times is
  // printed.
  const bool both = sizes.size() == 2;
  std::printf("\n  %-40s %9s %9s %7s %26s\n", "action", "10k", "100k", "growth",
              "ratio to sqlite3 at 100k");
  int misses = 0;
  for (int a = 0; a < a_count; ++a) {
    const double small = f[0].action[a];
    const double large = both ? f[1].action[a] : 0;
    const baseline_id b = kActions[a].baseline;
    std::printf("  %-40s %9.2f", kActions[a].name, small);
    if (!both) {
      std::printf("\n");
      continue;
    }
    // The smaller time is floored at 0.01 ms, so a zero time does not divide by zero. For example,
    // 40 ms and 420 ms give a growth of 10.5, within 12.
    const double growth = large / std::max(small, 0.01);
    std::printf(" %9.2f %7.2f", large, growth);
    // Missed when over 1,000 ms at 100,000 or growing more than 12 times. With a baseline, it is
    // also missed when over 3 times that baseline, as with 2,400 ms against 700 ms, a ratio of
    // 3.43.
    bool miss = large > kTargetMs || growth > kTargetGrowth;
    if (b != b_none) {
      const double ratio = large / f[1].baseline[b];
      std::printf(" %10.2f (%s)", ratio, kBaselines[b]);
      miss = miss || ratio > kTargetRatio;
    }
    if (miss) {
      std::printf("  MISSED");
      ++misses;
    }
    std::printf("\n");
  }
  if (both)
    std::printf(
        "\n  targets: within %.0f ms at 100k, within %.0f times the plain sqlite3 work, growth "
        "within %.0f; %d missed\n",
        kTargetMs, kTargetRatio, kTargetGrowth, misses);
  // The exit status is 0 whatever the misses. Only the printed count reports them.
  return 0;
}
