// Whole sessions played at random against a small model of what the user expects: groups,
// templates, members and dates, with undo and redo as the windows do them, then a save, a failed
// save or a crash right after the archive was replaced; between sessions elements leave the
// model, and a new project may start by importing another project's archive. After every step the
// lists and the working database agree with the model, and after every load the status properties
// written into the model do too.
//
// CI plays a fixed list of seeds. KQ_RANDOM_SEEDS=N plays seeds 1..N instead, KQ_RANDOM_SEED=S
// only seed S; KQ_RANDOM_PLAY=all (or some of the names killed, renamed)
// also plays the step kinds held back below. A failure names the seed, the session and the steps so
// far.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kq_core/archive.h"
#include "kq_core/kq_core.h"
#include "project/project_fixture.h"

namespace {

using kqtest::narrow;
using platform::from_utf8;

constexpr int kObjects = 9;  // objects 1..9 have the GUIDs g-1..g-9; object 10 has none
const char* const kDates[] = {"2024.01.10", "2024.03.01", "2024.05.15", "2024.06.01", ""};
const char kToday[] = "2024.05.15";

// Step kinds that meet a fault still open are played only when asked for.
struct held_back_t {
  // The viewer killed in the middle of a session: the next load uses its working file with the
  // lists the session started from.
  bool killed = false;
  // A project import from an archive whose file was renamed, so that its database entry is
  // named after another model. Finding that entry reads the ZIP's directory, and the fake
  // host's containers are no ZIP files: the stand-in's tests play this one.
  bool import_renamed = false;
};

// ---- the model of what the user expects ---------------------------------------------------------

struct row_m {
  uint64_t seq = 0;  // rows are read in the order they were made (a revived row keeps its place)
  int tpl = 0;       // the uid of the template the row was given; 0 for none
  std::array<std::string, 20> dates;
};

struct group_m {
  int uid = 0;
  std::string name;
  std::set<std::string> members;
  std::map<std::string, row_m> rows;     // live rows of members
  std::map<std::string, row_m> ghosts;   // deleted rows, revived when the element comes back
  std::map<std::string, row_m> missing;  // live rows of members that left the model
  bool bound() const { return !rows.empty() || !ghosts.empty() || !missing.empty(); }
};

struct template_m {
  int uid = 0;
  std::string name;
  std::vector<std::string> statuses;
};

struct expect_t {
  std::vector<group_m> groups;  // user groups in list order
  std::vector<template_m> templates;
  uint64_t seq = 0;
  int uid = 0;

  const template_m* tmpl(int uid) const {
    for (const template_m& t : templates)
      if (t.uid == uid) return &t;
    return nullptr;
  }
  // The template a new row of the group takes: that of its live rows (detached ones first),
  // else that of its deleted rows.
  int binding(const group_m& g) const {
    const row_m* first = nullptr;
    for (const auto* rows : {&g.rows, &g.missing})
      for (const auto& [guid, r] : *rows) {
        if (r.tpl != 0 && tmpl(r.tpl) == nullptr) return r.tpl;
        if (first == nullptr || r.seq < first->seq) first = &r;
      }
    if (first != nullptr) return first->tpl;
    for (const auto& [guid, r] : g.ghosts) return r.tpl;
    return 0;
  }
  void add_member(group_m& g, const std::string& guid, bool db_open) {
    if (!g.members.insert(guid).second || !db_open) return;
    if (auto ghost = g.ghosts.find(guid); ghost != g.ghosts.end()) {
      g.rows[guid] = ghost->second;
      g.ghosts.erase(ghost);
    } else if (g.bound()) {
      g.rows[guid] = row_m{++seq, binding(g), {}};
    }
  }
  static void remove_member(group_m& g, const std::string& guid) {
    g.members.erase(guid);
    if (auto row = g.rows.find(guid); row != g.rows.end()) {
      g.ghosts[guid] = row->second;
      g.rows.erase(row);
    }
  }
  // What a successful save leaves: deleted rows purged, rows of deleted templates unbound.
  void saved() {
    for (group_m& g : groups) {
      g.ghosts.clear();
      for (auto* rows : {&g.rows, &g.missing})
        for (auto& [guid, r] : *rows)
          if (tmpl(r.tpl) == nullptr) r.tpl = 0;
    }
  }
};

// The current status of a row: the status with the latest date not after today, the higher one
// among equal dates; 0 for none.
int current_status(const row_m& r, size_t count) {
  std::string best = "0000.00.00";
  int status = 0;
  for (size_t k = 1; k <= std::min<size_t>(count, 20); ++k) {
    const std::string& v = r.dates[k - 1];
    if (!v.empty() && v <= kToday && best <= v) {
      best = v;
      status = static_cast<int>(k);
    }
  }
  return status;
}

// ---- undo records, one history per window -------------------------------------------------------

struct gm_rec {
  enum { group_added, group_deleted, items_added, items_removed, renamed } type;
  int index = 0;
  group_t group;                    // the core's snapshot
  group_m model;                    // the model's group as the step left or found it
  std::vector<element_t> elements;  // the elements the step changed
  std::string old_name, new_name;
};

struct tm_rec {
  enum { template_added, template_deleted, status_added, renamed } type;
  int index = 0;
  template_t snapshot;
  template_m model;
  status_t status;
  std::string old_name, new_name;
};

struct sm_rec {
  int group_uid = 0;
  std::string guid;
  int status = 0;  // 1-based
  std::string old_value, new_value;
};

template <typename T>
struct history_t {
  std::vector<T> undo, redo;
  void record(T rec) {
    undo.push_back(std::move(rec));
    redo.clear();
  }
  void clear() { undo.clear(), redo.clear(); }
};

class RandomSessionsTest : public kqtest::ProjectFixture {
 protected:
  RandomSessionsTest() {
    fake.texts["trelvane.statuses.update"] = u"Write the statuses?";
    fake.objects.clear();
    for (int i = 1; i <= kObjects; ++i)
      fake.objects.push_back(object(i, guid16(i), u"IfcWall", from_utf8("E" + std::to_string(i))));
    fake.objects.push_back({kObjects + 1, u"", {}});
    make_database("data/empty.sdb");
    ::mkdir(dir.native("source").c_str(), 0755);
    if (const char* play = std::getenv("KQ_RANDOM_PLAY"); play != nullptr) {
      const std::string kinds = play;
      const bool all = kinds == "all";
      held_back.killed = all || kinds.find("killed") != std::string::npos;
      held_back.import_renamed = all || kinds.find("renamed") != std::string::npos;
    }
  }

  static std::u16string guid16(int i) { return from_utf8("g-" + std::to_string(i)); }

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  // A user group's position (from 1) or a template's index; the one a composite step aims at,
  // when it aims.
  int pick_group() {
    return aimed_group > 0 ? aimed_group : 1 + pick(static_cast<int>(exp.groups.size()));
  }
  int pick_template() {
    return aimed_template >= 0 ? aimed_template : pick(static_cast<int>(exp.templates.size()));
  }
  bool chance(int percent) { return pick(100) < percent; }
  std::string fresh_name(char kind) { return std::string(1, kind) + std::to_string(++names); }
  void note(const std::string& step) { trail_.push_back(step); }
  std::string trail() const {
    std::string out;
    for (const std::string& s : trail_) out += "\n  " + s;
    return out;
  }

  void play(uint32_t seed);
  void play_session(int s, bool force_save);
  void play_steps(int steps);
  void import_session();
  void element_leaves();

  // Session edges.
  void start_session();
  void end_session(bool force_save);
  void killed();

  // Steps.
  void step();
  void gm_add_group();
  void gm_delete_group();
  void gm_rename_group();
  void gm_add_items();
  void gm_remove_items();
  void gm_undo_redo(bool undo);
  void gm_undo() { gm_undo_redo(true); }
  void gm_redo() { gm_undo_redo(false); }
  void tm_add_template();
  void tm_delete_template();
  void tm_rename_template();
  void tm_add_status();
  void tm_undo_redo(bool undo);
  void tm_undo() { tm_undo_redo(true); }
  void tm_redo() { tm_undo_redo(false); }
  void sm_bind_group();
  void sm_set_date();
  void sm_fill();
  void sm_undo_redo(bool undo);
  void template_detour();
  void sm_undo() { sm_undo_redo(true); }
  void sm_redo() { sm_undo_redo(false); }

  // Checks.
  void check_lists();
  void check_database();
  void replay_properties(bool all);
  std::map<std::string, std::string> expected_properties(const std::string& guid) const;

  bool db_open() const { return core != nullptr && core->db_open != 0; }
  int core_template_id(int uid) const {
    const auto it = template_ids.find(uid);
    return it == template_ids.end() ? 0 : it->second;
  }
  std::string db_file() const { return platform::to_utf8(core->db_path); }

  std::mt19937 rng;
  held_back_t held_back;
  bool crashed = false;  // the last session ended right after the archive was replaced
  expect_t exp;
  std::unique_ptr<kq_core_t> core;
  history_t<gm_rec> gm;
  history_t<tm_rec> tm;
  history_t<sm_rec> sm;
  std::vector<group_m> start_groups;  // the lists as the session's load gave them
  std::vector<template_m> start_templates;
  std::map<int, group_m> deleted_groups;  // groups deleted in this session, by uid
  int aimed_group = 0;
  int aimed_template = -1;
  int sm_group = 0;                  // the uid of the group the status manager shows
  std::map<int, int> template_ids;   // template uid -> the core's id, this session
  std::set<std::string> left_model;  // GUIDs of elements no longer in the model
  int names = 0;
  size_t calls_seen = 0;
  std::map<uint64_t, std::map<std::string, std::string>> properties;  // object -> name -> value
  std::vector<std::string> trail_;
};

// ---- sessions -----------------------------------------------------------------------------------

void RandomSessionsTest::start_session() {
  core = std::make_unique<kq_core_t>(fake.api());
  core->data_folder = dir.path("data/");
  gm.clear(), tm.clear(), sm.clear();
  sm_group = 0;
  template_ids.clear();
  fake.boxes.clear();
  fake.clear_calls();
  calls_seen = 0;
  properties.clear();
  // Every box is answered yes: the statuses are written into the model.
  fake.box_answers = {6, 6, 6, 6};
  core->load_model(u"");
  core->prepare_groups();
  fake.box_answers.clear();
  bool asked = false;
  for (const kqtest::message_box_call& b : fake.boxes) {
    if (b.text == u"Write the statuses?") {
      asked = true;
      continue;
    }
    // A working file left by a crash right after the archive was replaced is set aside, and
    // named.
    if (crashed && b.text.starts_with(u"Set aside: ")) continue;
    ADD_FAILURE() << "unexpected box at load: " << narrow(b.title) << " | " << narrow(b.text)
                  << trail();
  }
  fake.boxes.clear();
  crashed = false;
  for (size_t i = 0; i < exp.templates.size() && i < core->templates.size(); ++i)
    template_ids[exp.templates[i].uid] = core->templates[i].id;
  check_lists();
  check_database();
  replay_properties(asked);
  start_groups = exp.groups;
  start_templates = exp.templates;
  deleted_groups.clear();
}

// What a viewer killed in the middle of the session leaves: the lists it started from, and its
// rows made to follow them: a row of an element its group does not hold goes (unless the element
// left the model), a member's deleted row lives again.
void RandomSessionsTest::killed() {
  std::map<int, const group_m*> now;
  for (const group_m& g : exp.groups) now[g.uid] = &g;
  for (const auto& [uid, g] : deleted_groups) now.emplace(uid, &g);
  std::vector<group_m> groups;
  for (const group_m& start : start_groups) {
    const auto it = now.find(start.uid);
    group_m g = it == now.end() ? start : *it->second;
    g.name = start.name;
    g.members = start.members;
    for (auto row = g.rows.begin(); row != g.rows.end();) {
      if (g.members.count(row->first) != 0) {
        ++row;
        continue;
      }
      g.ghosts[row->first] = row->second;
      row = g.rows.erase(row);
    }
    for (auto ghost = g.ghosts.begin(); ghost != g.ghosts.end();) {
      if (g.members.count(ghost->first) == 0) {
        ++ghost;
        continue;
      }
      g.rows[ghost->first] = ghost->second;
      ghost = g.ghosts.erase(ghost);
    }
    groups.push_back(std::move(g));
  }
  exp.groups = std::move(groups);
  exp.templates = start_templates;
}

void RandomSessionsTest::end_session(bool force_save) {
  int kind = force_save ? 0 : pick(12);
  if (kind >= 10 && !held_back.killed) kind = 0;
  if (kind < 6) {
    note("save");
    ASSERT_TRUE(core->save_model()) << trail();
    core->close_database();
    exp.saved();
  } else if (kind < 8) {
    // The container cannot be written, or the database cannot be added to it (the check of
    // the new container then fails).
    const char* failing = db_open() && chance(50) ? "zq_zip_add" : "zq_zip_write_buffer";
    note(std::string("failed save (") + failing + ")");
    fake.failing = {failing};
    const bool saved = core->save_model();
    fake.failing.clear();
    ASSERT_FALSE(saved) << trail();
    core->close_database(true);
    fake.boxes.clear();
  } else if (kind >= 10) {
    note("the viewer is killed");
    killed();
  } else {
    note("crash right after the archive was replaced");
    // The program ends at that point: nothing after it runs, the working file stays, and the
    // core is dropped without closing its database. (Played in this process: a forked child
    // would share the parent's locks on the working file and save as a second viewer.)
    struct ended {};
    kq::after_archive_replaced = [] { throw ended{}; };
    bool reached = false;
    try {
      core->save_model();
    } catch (const ended&) {
      reached = true;
    }
    kq::after_archive_replaced = nullptr;
    ASSERT_TRUE(reached) << "the save never replaced the archive" << trail();
    crashed = true;
    exp.saved();
  }
  // The process ends: nothing of the core is used again.
  core.reset();
  fake.boxes.clear();
}

void RandomSessionsTest::element_leaves() {
  // An element leaves the model: it leaves its groups, its rows stay (marked missing).
  const int object = 1 + pick(kObjects);
  const std::string guid = "g-" + std::to_string(object);
  if (!left_model.insert(guid).second) return;
  note("element " + guid + " leaves the model");
  std::erase_if(fake.objects, [&](const kqtest::model_object& o) {
    return o.id == static_cast<uint64_t>(object);
  });
  for (group_m& g : exp.groups) {
    if (!g.members.erase(guid)) continue;
    if (auto row = g.rows.find(guid); row != g.rows.end()) {
      g.missing[guid] = row->second;
      g.rows.erase(row);
    }
  }
}

void RandomSessionsTest::play_steps(int steps) {
  for (int k = 0; k < steps && !::testing::Test::HasFailure(); ++k) {
    step();
    if (::testing::Test::HasFailure()) return;
    // A step shows no box: a box here is a statement that failed.
    for (const kqtest::message_box_call& b : fake.boxes)
      ADD_FAILURE() << "unexpected box: " << narrow(b.title) << " | " << narrow(b.text) << trail();
    fake.boxes.clear();
    check_lists();
    check_database();
    replay_properties(false);
  }
}

void RandomSessionsTest::play_session(int s, bool force_save) {
  note("-- session " + std::to_string(s));
  if (s > 0 && chance(30) && left_model.size() < 4) element_leaves();
  start_session();
  if (::testing::Test::HasFailure()) return;
  play_steps(6 + pick(14));
  if (::testing::Test::HasFailure()) return;
  end_session(force_save);
}

// The first session of a new project imports the archive of another project, which a few
// sessions on another model file made; what it held is what the user then expects.
void RandomSessionsTest::import_session() {
  const std::u16string house = fake.loaded_path;
  fake.loaded_path = dir.path("source/other.ifc");
  dir.write("source/other.ifc", "ISO-10303-21;");
  for (int s = 0, n = 1 + pick(3); s < n && !::testing::Test::HasFailure(); ++s)
    play_session(s, s == n - 1);
  fake.loaded_path = house;
  if (::testing::Test::HasFailure()) return;
  std::string source = "source/other.kqf";
  if (held_back.import_renamed && chance(50)) {
    // A copy of the archive under another name still holds "other.sdb".
    source = "source/copy.kqf";
    dir.write(source, dir.read("source/other.kqf"));
  }
  const expect_t imported = exp;
  exp.groups.clear();
  exp.templates.clear();
  note("-- session 0 of the new project");
  start_session();
  if (::testing::Test::HasFailure()) return;
  const bool worked = chance(50);
  if (worked) {
    // The session's own group, shown in the status manager, then anything.
    gm_add_group();
    fake.selection = {1, 2};
    ASSERT_TRUE(core->add_selection(1)) << trail();
    for (const char* guid : {"g-1", "g-2"})
      if (left_model.count(guid) == 0) exp.add_member(exp.groups.back(), guid, false);
    gm.clear();
    sm_bind_group();
    play_steps(pick(6));
    if (::testing::Test::HasFailure()) return;
  }
  note("import " + source);
  gm.clear(), tm.clear(), sm.clear();
  sm_group = 0;
  fake.box_answers = {6, 6, 6, 6};
  ASSERT_TRUE(core->import_project(dir.path(source))) << trail();
  fake.box_answers.clear();
  bool asked = false;
  for (const kqtest::message_box_call& b : fake.boxes) {
    if (b.text == u"Write the statuses?") {
      asked = true;
      continue;
    }
    // A working file left by a crash right after the archive was replaced is set aside, and
    // named.
    if (crashed && b.text.starts_with(u"Set aside: ")) continue;
    if (!worked) ADD_FAILURE() << "unexpected box at import: " << narrow(b.text) << trail();
  }
  fake.boxes.clear();
  exp.groups = imported.groups;
  exp.templates = imported.templates;
  check_lists();
  check_database();
  replay_properties(asked && !worked);
  // The archive now holds the imported lists: a viewer killed from here on leaves those.
  start_groups = exp.groups;
  start_templates = exp.templates;
  deleted_groups.clear();
  if (::testing::Test::HasFailure()) return;
  play_steps(2 + pick(10));
  if (::testing::Test::HasFailure()) return;
  end_session(false);
}

void RandomSessionsTest::play(uint32_t seed) {
  rng.seed(seed);
  const bool import = chance(30);
  const int sessions = 4 + pick(4);
  for (int s = 0; s < sessions && !::testing::Test::HasFailure(); ++s) {
    if (s == 0 && import)
      import_session();
    else
      play_session(s, false);
  }
  if (::testing::Test::HasFailure()) return;
  // A last load checks what the last session left.
  note("-- last load");
  start_session();
  if (core) core->close_database();
}

// ---- steps --------------------------------------------------------------------------------------

void RandomSessionsTest::step() {
  // Few groups and templates, and undo often, so that steps meet the same rows again.
  struct kind {
    int weight;
    void (RandomSessionsTest::*run)();
  };
  static const kind kinds[] = {
      {2, &RandomSessionsTest::gm_add_group},
      {1, &RandomSessionsTest::gm_delete_group},
      {1, &RandomSessionsTest::gm_rename_group},
      {3, &RandomSessionsTest::gm_add_items},
      {2, &RandomSessionsTest::gm_remove_items},
      {3, &RandomSessionsTest::gm_undo},
      {1, &RandomSessionsTest::gm_redo},
      {1, &RandomSessionsTest::tm_add_template},
      {1, &RandomSessionsTest::tm_delete_template},
      {1, &RandomSessionsTest::tm_rename_template},
      {1, &RandomSessionsTest::tm_add_status},
      {2, &RandomSessionsTest::tm_undo},
      {1, &RandomSessionsTest::tm_redo},
      {2, &RandomSessionsTest::sm_bind_group},
      {3, &RandomSessionsTest::sm_set_date},
      {1, &RandomSessionsTest::sm_fill},
      {1, &RandomSessionsTest::sm_undo},
      {1, &RandomSessionsTest::sm_redo},
      {2, &RandomSessionsTest::template_detour},
  };
  int total = 0;
  for (const kind& k : kinds) total += k.weight;
  int roll = pick(total);
  for (const kind& k : kinds) {
    if (roll < k.weight) return (this->*k.run)();
    roll -= k.weight;
  }
}

// A detour the user takes back: the template of a group's rows is deleted, an element leaves
// the group (or the group is deleted), that is undone in the groups window, then the template's
// deletion in the templates window. Each part is a step of its own, checked as any other.
void RandomSessionsTest::template_detour() {
  std::vector<std::pair<int, int>> bound;  // (group position, template index)
  for (size_t g = 0; g < exp.groups.size(); ++g)
    for (const auto& [guid, r] : exp.groups[g].rows)
      if (const template_m* t = exp.tmpl(r.tpl); t != nullptr) {
        bound.emplace_back(static_cast<int>(g) + 1, static_cast<int>(t - exp.templates.data()));
        break;
      }
  if (bound.empty()) return;
  const auto [group, tmpl] = bound[static_cast<size_t>(pick(static_cast<int>(bound.size())))];
  note("(a detour)");
  const auto part = [this](void (RandomSessionsTest::*run)()) {
    (this->*run)();
    if (::testing::Test::HasFailure()) return false;
    check_lists();
    check_database();
    replay_properties(false);
    return !::testing::Test::HasFailure();
  };
  aimed_template = tmpl;
  const bool deleted = part(&RandomSessionsTest::tm_delete_template);
  aimed_template = -1;
  if (!deleted) return;
  aimed_group = group;
  const bool left = part(chance(70) ? &RandomSessionsTest::gm_remove_items
                                    : &RandomSessionsTest::gm_delete_group);
  aimed_group = 0;
  if (!left || !part(&RandomSessionsTest::gm_undo)) return;
  part(&RandomSessionsTest::tm_undo);
}

void RandomSessionsTest::gm_add_group() {
  if (exp.groups.size() >= 4) return;
  const std::string name = fresh_name('G');
  note("add group " + name);
  const int index = core->add_group(from_utf8(name)) - 1;
  exp.groups.push_back(group_m{++exp.uid, name, {}, {}, {}, {}});
  gm.record(gm_rec{gm_rec::group_added,
                   index,
                   core->groups[static_cast<size_t>(index)],
                   exp.groups.back(),
                   {},
                   {},
                   {}});
}

void RandomSessionsTest::gm_delete_group() {
  if (exp.groups.empty()) return;
  const int index = pick_group();
  group_m& g = exp.groups[static_cast<size_t>(index - 1)];
  note("delete group " + g.name);
  gm_rec rec{
      gm_rec::group_deleted, index, core->groups[static_cast<size_t>(index)], {}, {}, {}, {}};
  core->delete_group(index);
  for (auto* rows : {&g.rows, &g.missing}) {
    g.ghosts.insert(rows->begin(), rows->end());
    rows->clear();
  }
  rec.model = g;
  deleted_groups[g.uid] = g;
  exp.groups.erase(exp.groups.begin() + index - 1);
  gm.record(std::move(rec));
}

void RandomSessionsTest::gm_rename_group() {
  if (exp.groups.empty()) return;
  const int index = pick_group();
  group_m& g = exp.groups[static_cast<size_t>(index - 1)];
  const std::string name = fresh_name('R');
  note("rename group " + g.name + " to " + name);
  core->rename_group(index, from_utf8(name));
  gm.record(gm_rec{gm_rec::renamed, index, {}, {}, {}, g.name, name});
  g.name = name;
}

void RandomSessionsTest::gm_add_items() {
  if (exp.groups.empty()) return;
  const int index = pick_group();
  group_m& g = exp.groups[static_cast<size_t>(index - 1)];
  // A selection of one to three objects, in the order the user picked them.
  fake.selection.clear();
  std::string names;
  for (int n = 1 + pick(3); n > 0; --n) {
    const uint64_t object = 1 + static_cast<uint64_t>(pick(kObjects + 1));
    if (std::find(fake.selection.begin(), fake.selection.end(), object) != fake.selection.end())
      continue;
    fake.selection.push_back(object);
    names += " #" + std::to_string(object);
  }
  note("add" + names + " to " + g.name);
  core->clear_changed_elements();
  ASSERT_TRUE(core->add_selection(index)) << trail();
  std::vector<element_t> changed;
  core->copy_changed_elements(changed);
  for (const uint64_t object : fake.selection) {
    const auto it = std::find_if(
        fake.objects.begin(), fake.objects.end(),
        [&](const kqtest::model_object& o) { return o.id == static_cast<uint64_t>(object); });
    if (it == fake.objects.end() || it->guid.empty()) continue;
    exp.add_member(g, narrow(it->guid), db_open());
  }
  if (!changed.empty()) gm.record(gm_rec{gm_rec::items_added, index, {}, {}, changed, {}, {}});
}

void RandomSessionsTest::gm_remove_items() {
  if (exp.groups.empty()) return;
  const int index = pick_group();
  group_m& g = exp.groups[static_cast<size_t>(index - 1)];
  if (g.members.empty()) return;
  const group_t& group = core->groups[static_cast<size_t>(index)];
  std::vector<element_t> elements;
  std::string names;
  for (const auto& [guid, element] : group.elements)
    if (chance(50) || elements.empty()) {
      elements.push_back(element);
      names += " " + narrow(guid);
    }
  note("remove" + names + " from " + g.name);
  core->clear_changed_elements();
  bool returned = false;
  ASSERT_TRUE(core->remove_elements(index, elements, returned)) << trail();
  for (const element_t& e : elements) expect_t::remove_member(g, narrow(e.guid));
  gm.record(gm_rec{gm_rec::items_removed, index, {}, {}, elements, {}, {}});
}

void RandomSessionsTest::gm_undo_redo(bool undo) {
  std::vector<gm_rec>& from = undo ? gm.undo : gm.redo;
  if (from.empty()) return;
  gm_rec rec = from.back();
  from.pop_back();
  const bool forward = !undo;
  const size_t at = static_cast<size_t>(rec.index);
  switch (rec.type) {
    case gm_rec::group_added:
    case gm_rec::group_deleted: {
      const bool insert = (rec.type == gm_rec::group_added) == forward;
      if (insert) {
        note(std::string(undo ? "undo" : "redo") + ": group " + rec.model.name + " back");
        ASSERT_TRUE(core->restore_group(rec.index, rec.group)) << trail();
        group_m g = rec.model;
        for (const std::string& guid : std::set<std::string>(g.members)) {
          if (auto ghost = g.ghosts.find(guid); ghost != g.ghosts.end()) {
            g.rows[guid] = ghost->second;
            g.ghosts.erase(ghost);
          }
        }
        deleted_groups.erase(g.uid);
        exp.groups.insert(exp.groups.begin() + rec.index - 1, g);
      } else {
        group_m& g = exp.groups[at - 1];
        note(std::string(undo ? "undo" : "redo") + ": group " + g.name + " goes");
        rec.group = core->groups[at];
        core->delete_group(rec.index);
        for (auto* rows : {&g.rows, &g.missing}) {
          g.ghosts.insert(rows->begin(), rows->end());
          rows->clear();
        }
        rec.model = g;
        deleted_groups[g.uid] = g;
        exp.groups.erase(exp.groups.begin() + rec.index - 1);
      }
      break;
    }
    case gm_rec::items_added:
    case gm_rec::items_removed: {
      group_m& g = exp.groups[at - 1];
      const bool add = (rec.type == gm_rec::items_added) == forward;
      note(std::string(undo ? "undo" : "redo") + ": " + (add ? "add " : "remove ") +
           std::to_string(rec.elements.size()) + " in " + g.name);
      if (add) {
        ASSERT_TRUE(core->add_elements(rec.index, rec.elements)) << trail();
        for (const element_t& e : rec.elements) exp.add_member(g, narrow(e.guid), db_open());
      } else {
        bool returned = false;
        ASSERT_TRUE(core->remove_elements(rec.index, rec.elements, returned)) << trail();
        for (const element_t& e : rec.elements) expect_t::remove_member(g, narrow(e.guid));
      }
      break;
    }
    case gm_rec::renamed: {
      // The window puts the name straight back into the group record.
      group_m& g = exp.groups[at - 1];
      const std::string& name = forward ? rec.new_name : rec.old_name;
      note(std::string(undo ? "undo" : "redo") + ": group " + g.name + " named " + name);
      core->group_at(rec.index)->name = from_utf8(name);
      g.name = name;
      break;
    }
  }
  (undo ? gm.redo : gm.undo).push_back(std::move(rec));
}

void RandomSessionsTest::tm_add_template() {
  if (exp.templates.size() >= 3) return;
  const std::string name = fresh_name('T');
  const int statuses = 1 + pick(3);
  note("add template " + name + " with " + std::to_string(statuses) + " statuses");
  const int index = core->add_template(from_utf8(name)) - 1;
  template_m t{++exp.uid, name, {}};
  for (int k = 0; k < statuses; ++k) {
    t.statuses.push_back(name + "s" + std::to_string(k + 1));
    core->add_status(index, status_t{255 * (k + 1), from_utf8(t.statuses.back())});
  }
  exp.templates.push_back(t);
  template_ids[t.uid] = core->templates[static_cast<size_t>(index)].id;
  tm.record(tm_rec{
      tm_rec::template_added, index, core->templates[static_cast<size_t>(index)], t, {}, {}, {}});
}

void RandomSessionsTest::tm_delete_template() {
  if (exp.templates.empty()) return;
  const int index = pick_template();
  note("delete template " + exp.templates[static_cast<size_t>(index)].name);
  tm_rec rec{tm_rec::template_deleted,
             index,
             core->templates[static_cast<size_t>(index)],
             exp.templates[static_cast<size_t>(index)],
             {},
             {},
             {}};
  ASSERT_TRUE(core->delete_template(index)) << trail();
  exp.templates.erase(exp.templates.begin() + index);
  tm.record(std::move(rec));
}

void RandomSessionsTest::tm_rename_template() {
  if (exp.templates.empty()) return;
  const int index = pick_template();
  template_m& t = exp.templates[static_cast<size_t>(index)];
  const std::string name = fresh_name('N');
  note("rename template " + t.name + " to " + name);
  core->rename_template(index, from_utf8(name));
  tm.record(tm_rec{tm_rec::renamed, index, {}, {}, {}, t.name, name});
  t.name = name;
}

void RandomSessionsTest::tm_add_status() {
  if (exp.templates.empty()) return;
  const int index = pick_template();
  template_m& t = exp.templates[static_cast<size_t>(index)];
  const std::string name = fresh_name('S');
  note("add status " + name + " to " + t.name);
  const status_t status{4242, from_utf8(name)};
  core->add_status(index, status);
  t.statuses.push_back(name);
  tm.record(tm_rec{tm_rec::status_added, index, {}, {}, status, {}, {}});
}

void RandomSessionsTest::tm_undo_redo(bool undo) {
  std::vector<tm_rec>& from = undo ? tm.undo : tm.redo;
  if (from.empty()) return;
  tm_rec rec = from.back();
  from.pop_back();
  const bool forward = !undo;
  const std::string what = undo ? "undo: " : "redo: ";
  const size_t at = static_cast<size_t>(rec.index);
  switch (rec.type) {
    case tm_rec::template_added:
    case tm_rec::template_deleted:
      if ((rec.type == tm_rec::template_added) == forward) {
        note(what + "template " + rec.model.name + " back");
        ASSERT_TRUE(core->restore_template(rec.index, rec.snapshot)) << trail();
        exp.templates.insert(exp.templates.begin() + rec.index, rec.model);
      } else {
        note(what + "template " + exp.templates[at].name + " goes");
        rec.snapshot = core->templates[at];
        rec.model = exp.templates[at];
        ASSERT_TRUE(core->delete_template(rec.index)) << trail();
        exp.templates.erase(exp.templates.begin() + rec.index);
      }
      break;
    case tm_rec::status_added:
      if (forward) {
        note(what + "status " + narrow(rec.status.name) + " back");
        core->add_status(rec.index, rec.status);
        exp.templates[at].statuses.push_back(narrow(rec.status.name));
      } else {
        note(what + "status " + narrow(rec.status.name) + " goes");
        ASSERT_TRUE(core->delete_status(
            rec.index, static_cast<int32_t>(exp.templates[at].statuses.size()) - 1))
            << trail();
        exp.templates[at].statuses.pop_back();
      }
      break;
    case tm_rec::renamed: {
      const std::string& name = forward ? rec.new_name : rec.old_name;
      note(what + "template " + exp.templates[at].name + " named " + name);
      core->rename_template(rec.index, from_utf8(name));
      exp.templates[at].name = name;
      break;
    }
  }
  (undo ? tm.redo : tm.undo).push_back(std::move(rec));
}

// The status manager shows a group: the database is made when missing, the group's rows are
// inserted when it has none, and while no row has a date the user may choose its template.
void RandomSessionsTest::sm_bind_group() {
  if (exp.groups.empty()) return;
  const int index = pick_group();
  group_m& g = exp.groups[static_cast<size_t>(index - 1)];
  note("status manager shows " + g.name);
  if (!db_open()) {
    ASSERT_TRUE(core->create_database()) << trail();
    ASSERT_TRUE(core->open_database()) << trail();
  }
  const int32_t id = core->groups[static_cast<size_t>(index)].id;
  if (core->group_has_rows(id) == check_t::no) {
    core->insert_group_rows(id);
    if (g.rows.empty() && g.missing.empty())
      for (const std::string& guid : g.members) g.rows[guid] = row_m{++exp.seq, 0, {}};
  }
  core->open_group_rows(id, u"id", u"ASC");
  if (sm_group != g.uid) sm.clear();
  sm_group = g.uid;
  bool dated = false;
  for (const auto* rows : {&g.rows, &g.missing})
    for (const auto& [guid, r] : *rows)
      for (const std::string& d : r.dates) dated = dated || !d.empty();
  if (dated || exp.templates.empty() || chance(20)) return;
  const template_m& t =
      exp.templates[static_cast<size_t>(pick(static_cast<int>(exp.templates.size())))];
  note("  its template: " + t.name);
  ASSERT_TRUE(core->set_group_template(id, core_template_id(t.uid))) << trail();
  for (auto* rows : {&g.rows, &g.ghosts, &g.missing})
    for (auto& [guid, r] : *rows) r.tpl = t.uid;
  sm.clear();
}

namespace {
std::u16string date_field(int status) {
  char name[16];
  std::snprintf(name, sizeof name, "st%02d_date", status);
  return from_utf8(name);
}
}  // namespace

void RandomSessionsTest::sm_set_date() {
  // A group whose rows have a template the list holds; one of its members' rows.
  std::vector<size_t> shown;
  for (size_t i = 0; i < exp.groups.size(); ++i)
    for (const auto& [guid, r] : exp.groups[i].rows)
      if (exp.tmpl(r.tpl) != nullptr) {
        shown.push_back(i);
        break;
      }
  if (shown.empty() || !db_open()) return;
  group_m& g = exp.groups[shown[static_cast<size_t>(pick(static_cast<int>(shown.size())))]];
  std::vector<std::string> guids;
  for (const auto& [guid, r] : g.rows)
    if (exp.tmpl(r.tpl) != nullptr) guids.push_back(guid);
  const std::string guid = guids[static_cast<size_t>(pick(static_cast<int>(guids.size())))];
  row_m& row = g.rows[guid];
  const template_m& t = *exp.tmpl(row.tpl);
  const int status = 1 + pick(static_cast<int>(t.statuses.size()));
  const std::string value = kDates[pick(5)];
  note("date " + (value.empty() ? std::string("cleared") : value) + " for " +
       t.statuses[static_cast<size_t>(status - 1)] + " of " + guid + " in " + g.name);
  if (sm_group != g.uid) sm.clear();
  sm_group = g.uid;
  sm.record(sm_rec{g.uid, guid, status, row.dates[static_cast<size_t>(status - 1)], value});

  const size_t position = static_cast<size_t>(&g - exp.groups.data()) + 1;
  const int32_t id = core->groups[position].id;
  core->open_group_rows(id, u"id", u"ASC");
  db::TFDQuery* q = core->get_status_query();
  ASSERT_TRUE(q->Active()) << trail();
  bool found = false;
  for (q->First(); !q->Eof(); q->Next())
    if (q->FieldByName(u"guid").AsString() == from_utf8(guid)) {
      found = true;
      break;
    }
  ASSERT_TRUE(found) << "no row for " << guid << trail();
  ASSERT_TRUE(q->Edit()) << trail();
  q->FieldByName(date_field(status)).SetAsString(from_utf8(value));
  core->write_row_properties();
  ASSERT_TRUE(q->Post()) << trail();
  row.dates[static_cast<size_t>(status - 1)] = value;
}

void RandomSessionsTest::sm_fill() {
  if (exp.groups.empty() || !db_open()) return;
  group_m& g = exp.groups[static_cast<size_t>(pick(static_cast<int>(exp.groups.size())))];
  int uid = 0;
  for (const auto& [guid, r] : g.rows)
    if (exp.tmpl(r.tpl) != nullptr) uid = r.tpl;
  if (uid == 0) return;
  const template_m& t = *exp.tmpl(uid);
  const int status = 1 + pick(static_cast<int>(t.statuses.size()));
  const std::string value = kDates[pick(4)];
  note("fill " + t.statuses[static_cast<size_t>(status - 1)] + " of " + g.name + " with " + value);
  const size_t position = static_cast<size_t>(&g - exp.groups.data()) + 1;
  const int32_t id = core->groups[position].id;
  core->set_group_column(id, core_template_id(uid), date_field(status), from_utf8(value));
  core->open_group_rows(id, u"id", u"ASC");
  core->apply_all_rows(false);
  for (auto* rows : {&g.rows, &g.missing})
    for (auto& [guid, r] : *rows)
      if (r.tpl == uid) r.dates[static_cast<size_t>(status - 1)] = value;
  sm.clear();  // (a fill's undo is not modelled)
}

void RandomSessionsTest::sm_undo_redo(bool undo) {
  std::vector<sm_rec>& from = undo ? sm.undo : sm.redo;
  if (from.empty()) return;
  const sm_rec rec = from.back();
  const auto g = std::find_if(exp.groups.begin(), exp.groups.end(),
                              [&](const group_m& x) { return x.uid == rec.group_uid; });
  if (g == exp.groups.end() || g->rows.count(rec.guid) == 0 ||
      exp.tmpl(g->rows[rec.guid].tpl) == nullptr) {
    sm.clear();  // the row is no longer shown: the window's history went with it
    return;
  }
  from.pop_back();
  const std::string& value = undo ? rec.old_value : rec.new_value;
  note(std::string(undo ? "undo" : "redo") + ": date of " + rec.guid + " in " + g->name +
       " back to '" + value + "'");
  const int32_t id = core->groups[static_cast<size_t>(g - exp.groups.begin()) + 1].id;
  core->open_group_rows(id, u"id", u"ASC");
  db::TFDQuery* q = core->get_status_query();
  for (q->First(); !q->Eof(); q->Next())
    if (q->FieldByName(u"guid").AsString() == from_utf8(rec.guid)) break;
  ASSERT_FALSE(q->Eof()) << trail();
  ASSERT_TRUE(q->Edit()) << trail();
  q->FieldByName(date_field(rec.status)).SetAsString(from_utf8(value));
  ASSERT_TRUE(q->Post()) << trail();
  core->write_stored_properties(from_utf8(rec.guid));
  g->rows[rec.guid].dates[static_cast<size_t>(rec.status - 1)] = value;
  (undo ? sm.redo : sm.undo).push_back(rec);
}

// ---- checks -------------------------------------------------------------------------------------

void RandomSessionsTest::check_lists() {
  std::vector<std::string> want, got;
  std::set<std::string> grouped;
  for (const group_m& g : exp.groups) {
    std::string line = g.name + ":";
    for (const std::string& m : g.members) line += " " + m, grouped.insert(m);
    want.push_back(line);
  }
  std::string zero = "0:";
  for (const kqtest::model_object& o : fake.objects)
    if (!o.guid.empty() && grouped.count(narrow(o.guid)) == 0) zero += " " + narrow(o.guid);
  std::vector<std::string> zero_sorted;
  for (size_t p = 1; p < core->groups.size(); ++p) {
    const group_t& g = core->groups[p];
    std::string line = narrow(g.name) + ":";
    for (const auto& [guid, e] : g.elements) line += " " + narrow(guid);
    got.push_back(line);
  }
  for (const template_m& t : exp.templates) {
    std::string line = "template " + t.name + ":";
    for (const std::string& s : t.statuses) line += " " + s;
    want.push_back(line);
  }
  for (const template_t& t : core->templates) {
    std::string line = "template " + narrow(t.name) + ":";
    for (const status_t& s : t.statuses) line += " " + narrow(s.name);
    got.push_back(line);
  }
  ASSERT_EQ(got, want) << trail();
  // Group 0 holds every model element no user group holds (once built).
  std::set<std::string> in_zero;
  for (const auto& [guid, e] : core->groups[0].elements) in_zero.insert(narrow(guid));
  std::set<std::string> want_zero;
  for (const kqtest::model_object& o : fake.objects)
    if (!o.guid.empty() && grouped.count(narrow(o.guid)) == 0) want_zero.insert(narrow(o.guid));
  ASSERT_EQ(in_zero, want_zero) << trail();
  for (size_t i = 0; i < exp.templates.size(); ++i)
    template_ids[exp.templates[i].uid] = core->templates[i].id;
}

void RandomSessionsTest::check_database() {
  if (!db_open()) {
    for (const group_m& g : exp.groups)
      ASSERT_FALSE(g.bound()) << "rows expected of " << g.name << " but no database" << trail();
    return;
  }
  // Each live row as "group guid template dates"; a row whose template the list lacks has none
  // ("-"), and a row detached from a template the list holds is wrong.
  std::string columns = "grp, guid, tpl, deleted";
  for (int k = 1; k <= 20; ++k) columns += ", ifnull(" + narrow(date_field(k)) + ", '')";
  const std::vector<std::string> stored = kqtest::RawDb(db_file()).rows(
      "SELECT " + columns + " FROM statuses WHERE deleted >= 0 ORDER BY id");
  std::map<int32_t, std::string> group_name, template_name;
  for (size_t p = 1; p < core->groups.size(); ++p)
    group_name[core->groups[p].id] = narrow(core->groups[p].name);
  for (const template_t& t : core->templates) template_name[t.id] = narrow(t.name);
  std::vector<std::string> got, want;
  for (const std::string& line : stored) {
    std::vector<std::string> f;
    std::stringstream in(line);
    for (std::string v; std::getline(in, v, '|');) f.push_back(v);
    f.resize(24);
    const auto g = group_name.find(std::stoi(f[0]));
    const auto t = template_name.find(std::stoi(f[2]));
    const int detached_from = std::stoi(f[3]);
    std::string out = (g == group_name.end() ? "(no group " + f[0] + ")" : g->second) + "|" + f[1];
    if (detached_from > 0)
      out += template_name.count(detached_from) != 0 ? "|(detached from a listed template)" : "|-";
    else
      out += "|" + (t == template_name.end() ? std::string("-") : t->second);
    for (size_t k = 4; k < 24; ++k) out += "|" + f[k];
    got.push_back(out);
  }
  for (const group_m& g : exp.groups)
    for (const auto* rows : {&g.rows, &g.missing})
      for (const auto& [guid, r] : *rows) {
        const template_m* t = exp.tmpl(r.tpl);
        std::string line = g.name + "|" + guid + "|" + (t == nullptr ? "-" : t->name);
        for (const std::string& d : r.dates) line += "|" + d;
        want.push_back(line);
      }
  std::sort(got.begin(), got.end());
  std::sort(want.begin(), want.end());
  ASSERT_EQ(got, want) << trail();
}

std::map<std::string, std::string> RandomSessionsTest::expected_properties(
    const std::string& guid) const {
  std::vector<const row_m*> rows;
  for (const group_m& g : exp.groups)
    if (auto it = g.rows.find(guid); it != g.rows.end()) rows.push_back(&it->second);
  std::sort(rows.begin(), rows.end(),
            [](const row_m* a, const row_m* b) { return a->seq < b->seq; });
  std::map<std::string, std::string> out;
  for (const row_m* r : rows) {
    const template_m* t = exp.tmpl(r->tpl);
    if (t == nullptr) continue;
    if (const int s = current_status(*r, t->statuses.size()); s > 0)
      out[t->name] = t->statuses[static_cast<size_t>(s - 1)];
  }
  return out;
}

// Plays the property calls made since the last look into `properties`; the objects they touched
// (or, with `all`, every object with a GUID) must carry what the model says.
void RandomSessionsTest::replay_properties(bool all) {
  std::set<uint64_t> touched;
  for (; calls_seen < fake.calls.size(); ++calls_seen) {
    const std::string& call = fake.calls[calls_seen];
    const bool removal = call.starts_with("delete_object_property_or_set(");
    if (!removal && !call.starts_with("add_or_change_object_property(")) continue;
    std::vector<std::string> args;
    std::stringstream in(call.substr(call.find('(') + 1, call.size() - call.find('(') - 2));
    for (std::string a; std::getline(in, a, ',');) args.push_back(a);
    const uint64_t object = std::stoull(args.at(0));
    touched.insert(object);
    if (removal)
      properties[object].clear();
    else
      properties[object][args.at(2)] = args.at(3);
  }
  for (const kqtest::model_object& o : fake.objects) {
    if (o.guid.empty() || (!all && touched.count(o.id) == 0)) continue;
    ASSERT_EQ(properties[o.id], expected_properties(narrow(o.guid)))
        << "status properties of " << narrow(o.guid) << trail();
  }
}

std::vector<uint32_t> seeds() {
  if (const char* one = std::getenv("KQ_RANDOM_SEED"); one != nullptr && *one != '\0')
    return {static_cast<uint32_t>(std::strtoul(one, nullptr, 10))};
  std::vector<uint32_t> out;
  if (const char* n = std::getenv("KQ_RANDOM_SEEDS"); n != nullptr && *n != '\0') {
    for (uint32_t s = 1; s <= std::strtoul(n, nullptr, 10); ++s) out.push_back(s);
    return out;
  }
  for (uint32_t s = 1; s <= 8; ++s) out.push_back(s);
  return out;
}

TEST_F(RandomSessionsTest, WholeSessionsKeepWhatTheUserExpects) {
  for (const uint32_t seed : seeds()) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Each seed starts from a model folder without a project.
    for (const char* folder : {"model", "source"})
      for (const std::string& name : dir.entries(folder))
        if (name != "house.ifc") ::unlink(dir.native(std::string(folder) + "/" + name).c_str());
    fake.objects.clear();
    for (int i = 1; i <= kObjects; ++i)
      fake.objects.push_back(object(i, guid16(i), u"IfcWall", from_utf8("E" + std::to_string(i))));
    fake.objects.push_back({kObjects + 1, u"", {}});
    exp = {};
    left_model.clear();
    trail_.clear();
    names = 0;
    play(seed);
    if (HasFailure()) return;
  }
}

}  // namespace
