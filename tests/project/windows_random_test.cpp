// The groups window, the templates window and the status manager driven together by a seeded
// random user through the window system: groups and cells chosen, texts typed (left in the cell
// editor or not), dates picked, Enter, Esc and Tab, column fills, removals, undo and redo in each
// window, groups and templates deleted, windows opened and closed, and the model saved and loaded
// again. Before every close of the viewer the test notes every date and text the status rows hold
// and the status manager shows (a pending edit and the cell editor's text included); the archive
// the close writes must hold each of them.
//
// The CI runs a fixed list of seeds. KQ_RANDOM_WINDOWS_SEEDS=n runs seeds 1..n instead, and
// KQ_RANDOM_WINDOWS_STEPS=n sets the steps per seed (default 300).
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "project/windows_fixture.h"

namespace kqtest {
namespace {

int env_number(const char* name, int fallback) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return fallback;
  return std::max(1, std::atoi(value));
}

// "st01_date" .. "st20_subc": every status column a row holds.
std::vector<std::string> status_columns() {
  std::vector<std::string> out;
  for (int k = 1; k <= 20; ++k)
    for (const char* sub : {"date", "oper", "cont", "subc"}) {
      char name[16];
      std::snprintf(name, sizeof name, "st%02d_%s", k, sub);
      out.emplace_back(name);
    }
  return out;
}

class WindowsRandomTest : public WindowsFixture {
 protected:
  using Row = std::vector<std::string>;  // the status columns' texts, null as ""

  // Live rows of the database file by (grp, guid).
  static std::map<std::pair<int, std::string>, Row> live_rows(const std::string& path) {
    static const std::vector<std::string> columns = status_columns();
    std::string select = "SELECT grp, guid";
    for (const std::string& c : columns) select += ", ifnull(" + c + ", '')";
    select += " FROM statuses WHERE deleted >= 0";
    RawDb db(path);
    std::map<std::pair<int, std::string>, Row> out;
    for (const std::string& line : db.rows(select)) {
      std::vector<std::string> cells;
      std::string cell;
      std::istringstream in(line);
      while (std::getline(in, cell, '|')) cells.push_back(cell);
      cells.resize(columns.size() + 2);
      out[{std::stoi(cells[0]), cells[1]}] = Row(cells.begin() + 2, cells.end());
    }
    return out;
  }

  static std::string key(const std::string& guid, const Row& row) {
    std::string out = guid;
    for (const std::string& v : row) out += "|" + v;
    return out;
  }
  static bool any_value(const Row& row) {
    for (const std::string& v : row)
      if (!v.empty()) return true;
    return false;
  }

  // What the user can see now: the stored rows of the groups that exist, with the row the status
  // manager edits as it shows it (the text in its cell editor included).
  struct pending_t {
    std::pair<int, std::string> where;  // grp, guid
    Row row;
  };
  // The row the status manager edits, as it shows it; none while no row is edited.
  std::optional<pending_t> pending() {
    db::TFDQuery* q = core->get_status_query();
    if (!q->Active() || q->State() != db::TDataSetState::dsEdit) return std::nullopt;
    static const std::vector<std::string> columns = status_columns();
    pending_t p;
    for (const std::string& c : columns) {
      const db::TField* f = q->FindField(platform::from_utf8(c));
      p.row.push_back(f != nullptr ? narrow(f->AsString()) : "");
    }
    ui::TDBGrid& grid = *sm().sm_dbg;
    if (grid.EditorMode() && grid.SelectedField() != nullptr) {
      const std::string field = narrow(grid.SelectedField()->FieldName());
      for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i] == field) p.row[i] = narrow(grid.EditorText());
    }
    p.where = {q->FieldByName(u"grp").AsInteger(), narrow(q->FieldByName(u"guid").AsString())};
    return p;
  }

  // After a step that stores the pending edit before it changes data: what the edit showed is in
  // the row now (which the step may have deleted, but not changed).
  void check_stored(const pending_t& p, const std::string& context) {
    static const std::vector<std::string> columns = status_columns();
    RawDb db(dir.native("model/house.sdb"));
    std::string select = "SELECT 1";
    for (const std::string& c : columns) select += ", ifnull(" + c + ", '')";
    select += " FROM statuses WHERE grp = " + std::to_string(p.where.first) + " AND guid = '" +
              p.where.second + "' ORDER BY deleted < 0, id";
    const std::string stored = db.value(select);
    if (stored != "1|" + key("", p.row).substr(1))
      ADD_FAILURE() << context << ": the pending edit of " << p.where.second
                    << " was not stored:\n  shown  " << key("", p.row) << "\n  stored " << stored;
  }

  std::multiset<std::string> shown_now() {
    auto rows = live_rows(dir.native("model/house.sdb"));
    if (const std::optional<pending_t> p = pending()) rows[p->where] = p->row;
    std::set<int> groups;
    for (const group_t& g : core->groups) groups.insert(g.id);
    std::multiset<std::string> out;
    for (const auto& [where, row] : rows)
      if (groups.count(where.first) != 0 && any_value(row)) out.insert(key(where.second, row));
    return out;
  }

  // The viewer closes (the project is saved); every row noted before is in the archive.
  void close_and_check(const std::string& context) {
    const std::multiset<std::string> shown = shown_now();
    fake.main_form_close();
    dir.write("random-probe.sdb", archive_entries("model/house.kqf")[u"house.sdb"]);
    std::multiset<std::string> saved;
    for (const auto& [where, row] : live_rows(dir.native("random-probe.sdb")))
      saved.insert(key(where.second, row));
    ::unlink(dir.native("random-probe.sdb").c_str());
    for (const std::string& row : shown) {
      const size_t need = shown.count(row);
      if (saved.count(row) < need) ADD_FAILURE() << context << ": not saved: " << row;
    }
    // Questions are part of the play; a warning or an error never is.
    for (const message_box_call& b : fake.boxes)
      if (narrow(b.title) != "Info")
        ADD_FAILURE() << context << ": box " << narrow(b.title) << " | " << narrow(b.text);
    fake.boxes.clear();
  }

  void reload() {
    fake.box_answers = {7};
    ASSERT_TRUE(on_model_load_v2());
    core->admin_mode = 1;
  }

  // A click on the button that carries the action in the form (a speed or tool button).
  static void press(ui::TForm& form, ui::TAction* action) {
    for (ui::TComponent* c : form.Components()) {
      auto* control = dynamic_cast<ui::TControl*>(c);
      if (control != nullptr && control->Action() == action) {
        click(control);
        return;
      }
    }
    ADD_FAILURE() << "no button carries " << narrow(action->Name());
  }

  bool enabled(int32_t button) { return fake.button_enabled[button]; }

  // Set by a step that stores a pending edit of the status manager before it acts.
  bool posts_ = false;

  // One random step; returns what it did, for the log.
  std::string step(std::mt19937& rng) {
    const auto below = [&](int n) { return n <= 0 ? 0 : static_cast<int>(rng() % n); };
    const auto word = [&] {
      static const char* words[] = {"Ann", "Bob", "kim", "Lee", "x", "Zoe7", "ok"};
      return std::string(words[below(7)]);
    };
    Tfrm_sm& s = sm();
    ui::TDBGrid& grid = *s.sm_dbg;
    const int what = below(100);
    if (what < 4) {
      if (enabled(state().sm_btn)) toolbar(state().sm_btn);
      return "open status manager";
    }
    if (what < 7) {
      if (enabled(state().gm_btn)) toolbar(state().gm_btn);
      return "open groups";
    }
    if (what < 9) {
      if (enabled(state().tm_btn)) toolbar(state().tm_btn);
      return "open templates";
    }
    if (what < 12) {
      ui::TForm* forms[] = {&gm(), &tm(), &s};
      ui::TForm* f = forms[below(3)];
      if (f->Visible()) winsys::CloseBox(f->Handle());
      posts_ = f == &s;
      return "close " + narrow(f->Name());
    }
    if (what == 12) {
      close_and_check("reload");
      reload();
      return "reload";
    }
    if (gm().Visible() && what < 22) {
      const int frames = static_cast<int>(gm().frames().size());
      if (what < 16 && frames > 1) {
        const int i = 1 + below(frames - 1);
        click(gm_frame(static_cast<size_t>(i)).sb_del);
        posts_ = true;
      return "delete group " + std::to_string(i);
      }
      if (what < 19) {
        press(gm(), gm().gm_undo);
        posts_ = true;
        return "groups undo";
      }
      if (what < 21) {
        press(gm(), gm().gm_redo);
        posts_ = true;
        return "groups redo";
      }
      press(gm(), gm().gm_add);
      posts_ = true;
      return "add group";
    }
    if (tm().Visible() && what < 22) {
      const int frames = static_cast<int>(tm().frames().size());
      if (what < 15 && frames > 0) {
        const int i = below(frames);
        click(tm_frame(static_cast<size_t>(i)).sb_del);
        posts_ = true;
        return "delete template " + std::to_string(i);
      }
      if (what < 19) {
        press(tm(), tm().tm_undo);
        posts_ = true;
        return "templates undo";
      }
      press(tm(), tm().tm_redo);
      posts_ = true;
      return "templates redo";
    }
    if (!s.Visible()) {
      // Nothing open that this step could act on: the status manager, or else a window closed
      // that keeps it from opening.
      if (enabled(state().sm_btn)) {
        toolbar(state().sm_btn);
      } else if (core->template_count() == 0 && (tm().Visible() || enabled(state().tm_btn))) {
        // The status manager needs a template: one comes back, or a new one.
        if (!tm().Visible()) toolbar(state().tm_btn);
        press(tm(), tm().tm_undo->Enabled() ? tm().tm_undo : tm().tm_add);
        posts_ = true;
      } else if (core->group_count() < 2 && (gm().Visible() || enabled(state().gm_btn))) {
        if (!gm().Visible()) toolbar(state().gm_btn);
        press(gm(), gm().gm_undo->Enabled() ? gm().gm_undo : gm().gm_add);
        posts_ = true;
      } else if (tm().Visible()) {
        winsys::CloseBox(tm().Handle());
      } else if (gm().Visible()) {
        winsys::CloseBox(gm().Handle());
      } else if (enabled(state().gm_btn)) {
        toolbar(state().gm_btn);
      }
      return "open a window";
    }
    if (what < 28) {
      const int items = static_cast<int>(s.cb_grp->Items().size());
      const int item = below(items);
      if (items > 0) winsys::ChooseItem(s.cb_grp->Handle(), item);
      posts_ = true;
      return "choose group " + std::to_string(item);
    }
    if (what < 30) {
      const int items = static_cast<int>(s.cb_tpl->Items().size());
      const int item = below(items);
      if (items > 0) winsys::ChooseItem(s.cb_tpl->Handle(), item);
      posts_ = true;
      return "choose template " + std::to_string(item);
    }
    db::TFDQuery* q = core->get_status_query();
    // No rows with status columns to act on: a group is chosen, and a template for its rows.
    const int items = static_cast<int>(s.cb_grp->Items().size());
    if (what >= 30 && s.shown_group_id() == 0 && items > 0) {
      const int item = below(items);
      winsys::ChooseItem(s.cb_grp->Handle(), item);
      posts_ = true;
      return "choose group " + std::to_string(item);
    }
    if (what >= 30 && s.shown_template_id() == 0 && s.cb_tpl->Enabled() &&
        !s.cb_tpl->Items().empty()) {
      const int item = below(static_cast<int>(s.cb_tpl->Items().size()));
      winsys::ChooseItem(s.cb_tpl->Handle(), item);
      posts_ = true;
      return "choose template " + std::to_string(item);
    }
    // A click on a data cell: any column, or only date columns.
    const auto click_cell = [&](bool date_only) {
      const int rows = q->Active() ? q->RecordCount() : 0;
      const int columns = grid.Columns().Count();
      if (rows == 0 || columns < (date_only ? 2 : 1)) return std::string("no cell");
      grid.PaintNow();
      const int recno = grid.TopRecNo() + below(std::min(rows, grid.VisibleRowCount()));
      const int column = date_only ? 1 + 4 * below((columns - 1 + 3) / 4) : below(columns);
      const ui::TRect r = grid.CellRect(column, recno);
      if (!r.Empty())
        winsys::Click(grid.Handle(), winsys::mouse_button::left, r.left + 3, r.top + 3);
      grid.PaintNow();
      return "cell " + std::to_string(column) + "," + std::to_string(recno);
    };
    if (what < 45) return click_cell(false);
    if (what < 55) {
      const std::string w = word();
      winsys::TypeText(grid.Handle(), platform::from_utf8(w));
      return "type " + w;
    }
    if (what < 62) {
      if (!s.sm_dtp->Visible()) click_cell(true);
      if (!s.sm_dtp->Visible()) return "no picker";
      const int m = 1 + below(12), d = 1 + below(28);
      winsys::PickDate(s.sm_dtp->Handle(), 2024, m, d);
      return "pick 2024." + std::to_string(m) + "." + std::to_string(d);
    }
    if (what < 68) {
      static const int keys[] = {winsys::VK_RETURN, winsys::VK_ESCAPE, winsys::VK_TAB,
                                 winsys::VK_DOWN, winsys::VK_UP};
      const int k = keys[below(5)];
      winsys::Key(grid.Handle(), k);
      return "key " + std::to_string(k);
    }
    if (what < 74) {
      const int columns = s.sm_sg->ColCount();
      if (columns < 2) return "no fill row";
      s.sm_sg->PaintNow();
      const int column = 1 + below(columns - 1);
      const ui::TRect r = s.sm_sg->CellRect(column, 2);
      if (r.Empty()) return "fill cell not in view";
      winsys::Click(s.sm_sg->Handle(), winsys::mouse_button::left, r.left + 3, r.top + 3);
      s.sm_sg->PaintNow();
      if (s.sg_dtp->Visible()) {
        const int m = 1 + below(12), d = 1 + below(28);
        winsys::Focus(s.sg_dtp->Handle());
        winsys::PickDate(s.sg_dtp->Handle(), 2024, m, d);
        winsys::Key(s.sg_dtp->Handle(), winsys::VK_RETURN);
        return "fill date " + std::to_string(column);
      }
      const std::string w = word();
      winsys::TypeText(s.sm_sg->Handle(), platform::from_utf8(w));
      winsys::Key(s.sm_sg->Handle(), winsys::VK_RETURN);
      return "fill " + std::to_string(column) + " " + w;
    }
    if (what < 82) {
      press(s, s.sm_undo);
      return "undo";
    }
    if (what < 88) {
      press(s, s.sm_redo);
      return "redo";
    }
    if (what < 92) {
      fake.box_answers = {below(2) == 0 ? 6 : 7};
      press(s, s.sm_rmv);
      fake.box_answers.clear();
      posts_ = true;
      return "remove";
    }
    if (what < 95) {
      press(s, s.sm_flt);
      posts_ = true;
      return "filter";
    }
    if (what < 97) {
      press(s, s.sm_fnd);
      fake.selection = {static_cast<uint64_t>(1 + below(5))};
      s.sync_model_selection();
      posts_ = true;
      return "find";
    }
    press(s, s.sm_drw);
    posts_ = true;
    return "colours";
  }

  void run_seed(uint32_t seed, int steps) {
    std::mt19937 rng(seed);
    open_house();
    std::vector<std::string> log;
    for (int i = 0; i < steps && !HasFailure(); ++i) {
      const std::optional<pending_t> before = pending();
      posts_ = false;
      log.push_back(step(rng));
      // Not lost: still pending as it was, or stored.
      if (posts_ && before) {
        const std::optional<pending_t> now = pending();
        if (!now || now->where != before->where || now->row != before->row)
          check_stored(*before, log.back());
      }
      if (HasFailure()) break;
    }
    close_and_check("end");
    if (std::getenv("KQ_RANDOM_WINDOWS_DEBUG") != nullptr) {
      std::map<std::string, int> kinds;
      for (const std::string& l : log) kinds[l.substr(0, l.find_first_of(" 0123456789"))]++;
      for (const auto& [k, n] : kinds) std::printf("%s=%d ", k.c_str(), n);
      std::printf("\n");
    }
    if (HasFailure()) {
      std::string tail;
      for (size_t i = log.size() > 40 ? log.size() - 40 : 0; i < log.size(); ++i)
        tail += "  " + std::to_string(i) + ": " + log[i] + "\n";
      ADD_FAILURE() << "seed " << seed << ", the last steps:\n" << tail;
    }
  }
};

class WindowsRandomSeedTest : public WindowsRandomTest,
                              public ::testing::WithParamInterface<uint32_t> {};

TEST_P(WindowsRandomSeedTest, EverythingShownIsSaved) {
  run_seed(GetParam(), env_number("KQ_RANDOM_WINDOWS_STEPS", 300));
}

std::vector<uint32_t> seeds() {
  const int n = env_number("KQ_RANDOM_WINDOWS_SEEDS", 0);
  if (std::getenv("KQ_RANDOM_WINDOWS_SEEDS") == nullptr) return {1, 3, 8};
  std::vector<uint32_t> out;
  for (int i = 1; i <= n; ++i) out.push_back(static_cast<uint32_t>(i));
  return out;
}

INSTANTIATE_TEST_SUITE_P(Seeds, WindowsRandomSeedTest, ::testing::ValuesIn(seeds()),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                           return "seed" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace kqtest
