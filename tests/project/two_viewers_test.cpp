// Two viewers on one model at the same time, each with its own core, as two processes would
// have them (each opens the files itself): whatever order they save in, the archive keeps what
// either saved except what one of them deleted, and a save that fails keeps its lists for the
// next load.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kq_core/archive.h"
#include "kq_core/kq_core.h"
#include "project/project_fixture.h"

namespace {

using kqtest::narrow;

class TwoViewersTest : public kqtest::ProjectFixture {
 protected:
  void SetUp() override {
    put_house_archive();
    fake.box_answers = {7, 7};
    a.load_model(u"");
    b.load_model(u"");
    ASSERT_EQ(a.admin_mode, 1);
    ASSERT_EQ(b.admin_mode, 0);
  }

  // Both viewers closed without a save.
  void end_both() {
    a.~kq_core_t();
    new (&a) kq_core_t(fake.api());
    b.~kq_core_t();
    new (&b) kq_core_t(fake.api());
  }
  // Both viewers ended, and then both load the house afresh from its archive.
  void start_again() {
    ::unlink(dir.native("model/house.sdb").c_str());
    put_house_archive();
    end_both();
    fake.box_answers = {7, 7};
    a.load_model(u"");
    b.load_model(u"");
  }

  // "name: guid ..." per user group of a core.
  static std::vector<std::string> groups_of(const kq_core_t& core) {
    std::vector<std::string> out;
    for (size_t p = 1; p < core.groups.size(); ++p) {
      std::string line = narrow(core.groups[p].name) + ":";
      for (const auto& [guid, element] : core.groups[p].elements) line += " " + narrow(guid);
      out.push_back(line);
    }
    return out;
  }
  static std::vector<std::string> templates_of(const kq_core_t& core) {
    std::vector<std::string> out;
    for (const template_t& t : core.templates) {
      std::string line = narrow(t.name) + ":";
      for (const status_t& s : t.statuses) line += " " + narrow(s.name);
      out.push_back(line);
    }
    return out;
  }

  // Saves and closes the database as the viewer's close does.
  static bool close(kq_core_t& core) {
    const bool saved = core.save_model();
    core.close_database(!saved);
    return saved;
  }

  // The next session: the lists, and the live rows as "group guid st01 st02" (by group name).
  struct session_t {
    std::vector<std::string> groups, templates, rows;
  };
  session_t next_session() {
    kq_core_t next(fake.api());
    fake.box_answers = {7};
    next.load_model(u"");
    session_t s{groups_of(next), templates_of(next), {}};
    std::map<int32_t, std::string> names;
    for (const group_t& g : next.groups) names[g.id] = narrow(g.name);
    if (next.db_open) {
      kqtest::RawDb db(dir.native("model/house.sdb"));
      for (const std::string& row :
           db.rows("SELECT grp || ' ' || guid || ' ' || ifnull(st01_date, '~') || ' ' ||"
                   " ifnull(st02_date, '~') FROM statuses WHERE deleted >= 0 ORDER BY grp, guid")) {
        const size_t blank = row.find(' ');
        const auto name = names.find(std::stoi(row.substr(0, blank)));
        s.rows.push_back((name == names.end() ? "(none)" : name->second) + row.substr(blank));
      }
    }
    next.close_database();
    return s;
  }

  void date(const std::string& guid, const std::string& when) {
    kqtest::RawDb(dir.native("model/house.sdb"))
        .exec("UPDATE statuses SET st01_date = '" + when + "' WHERE guid = '" + guid +
              "' AND deleted >= 0;");
  }

  kq_core_t a{fake.api()};
  kq_core_t b{fake.api()};
};

// A adds a group with the roof, dates it and closes; B adds the roof to group B and closes.
// Then the same with B closing first. Both groups, both rows and A's date are in the archive,
// and no group lists an element without a live row or the other way round.
TEST_F(TwoViewersTest, EachKeepsWhatTheOtherSaved) {
  for (const bool a_first : {true, false}) {
    SCOPED_TRACE(a_first ? "A closes first" : "B closes first");
    if (!a_first) {
      start_again();
    }
    const int32_t c = a.add_group(u"C");
    fake.selection = {5};
    ASSERT_TRUE(a.add_selection(c - 1));
    ASSERT_TRUE(a.insert_group_rows(a.groups[static_cast<size_t>(c - 1)].id));
    date("g-roof", "2024.04.04");
    fake.selection = {5};
    ASSERT_TRUE(b.add_selection(2));  // B: the roof joins B
    kq_core_t& first = a_first ? a : b;
    kq_core_t& second = a_first ? b : a;
    ASSERT_TRUE(close(first));
    ASSERT_TRUE(close(second));
    EXPECT_FALSE(dir.exists("model/house.sdb"));

    const session_t s = next_session();
    EXPECT_EQ(s.groups, (std::vector<std::string>{"A: g-slab g-wall", "B: g-door g-gone g-roof",
                                                  "C: g-roof"}));
    EXPECT_EQ(s.rows,
              (std::vector<std::string>{"A g-slab 2024.02.01 2024.06.01",
                                        "A g-wall 2024.01.10 2024.03.01", "B g-door 2024.04.01 ~",
                                        "B g-gone ~ ~", "B g-roof ~ ~", "C g-roof 2024.04.04 ~"}));
  }
}

// What one viewer deleted or removed goes, whatever the other kept unchanged; a group both
// changed gets the members either added and loses those either removed; a name both changed is
// the later save's.
TEST_F(TwoViewersTest, DeletionsAndChangesOfBothMeet) {
  // A: deletes group A, removes the door from B, renames B to "A's B".
  ASSERT_TRUE(a.delete_group(1));
  // A copy: removing the element frees the group's own entry.
  const element_t door = a.groups[1].elements.at(u"g-door");
  ASSERT_TRUE(a.remove_element(1, door));
  a.rename_group(1, u"A's B");
  // B: adds the slab to group B, renames it, adds a template "New".
  fake.selection = {2};
  ASSERT_TRUE(b.add_selection(2));
  b.rename_group(2, u"B's B");
  b.add_template(u"New");
  b.add_status(1 + 1, status_t{7, u"S"});
  ASSERT_TRUE(close(a));
  ASSERT_TRUE(close(b));

  const session_t s = next_session();
  EXPECT_EQ(s.groups, (std::vector<std::string>{"B's B: g-gone g-slab"}));
  EXPECT_EQ(s.templates,
            (std::vector<std::string>{"Phases: Planned Built", "Checks: OK", "New: S"}));
  EXPECT_EQ(s.rows, (std::vector<std::string>{"B's B g-gone ~ ~", "B's B g-slab ~ ~"}));
}

// Both add a group: each keeps its own, with its own rows.
TEST_F(TwoViewersTest, GroupsBothAddedUnderOneIdStayApart) {
  const int32_t in_a = a.add_group(u"From A");
  const int32_t in_b = b.add_group(u"From B");
  ASSERT_EQ(a.groups[static_cast<size_t>(in_a - 1)].id, b.groups[static_cast<size_t>(in_b - 1)].id);
  fake.selection = {5};
  ASSERT_TRUE(a.add_selection(in_a - 1));
  ASSERT_TRUE(a.insert_group_rows(a.groups[static_cast<size_t>(in_a - 1)].id));
  date("g-roof", "2024.04.04");
  ASSERT_TRUE(close(a));
  // (B's status manager would show A's rows for its group now: the id is one in the shared
  // file. The wall's row joins them.)
  fake.selection = {1};
  ASSERT_TRUE(b.add_selection(in_b - 1));
  ASSERT_TRUE(close(b));

  const session_t s = next_session();
  EXPECT_EQ(s.groups, (std::vector<std::string>{"A: g-slab g-wall", "B: g-door g-gone",
                                                "From B: g-wall", "From A: g-roof"}));
  EXPECT_EQ(s.rows, (std::vector<std::string>{"A g-slab 2024.02.01 2024.06.01",
                                              "A g-wall 2024.01.10 2024.03.01",
                                              "B g-door 2024.04.01 ~", "B g-gone ~ ~",
                                              "From B g-wall ~ ~", "From A g-roof 2024.04.04 ~"}));
}

}  // namespace

namespace {

// A saves and closes while B still works on the shared file; then B ends without a save (its
// core goes as a killed process's would: no save, no close, no file deleted). The file it leaves
// carries the archive's generation, so the next load works on it: B's date stays, and nothing is
// set aside.
TEST_F(TwoViewersTest, ASecondViewerEndedAfterTheOtherSavedKeepsItsEdits) {
  ASSERT_TRUE(close(a));
  ASSERT_TRUE(dir.exists("model/house.sdb")) << "B still works on it";
  date("g-slab", "2024.05.05");
  b.~kq_core_t();
  new (&b) kq_core_t(fake.api());

  fake.boxes.clear();
  const session_t s = next_session();
  EXPECT_EQ(box_texts(), std::vector<std::string>{"Info | Write the statuses? | 68"});
  EXPECT_FALSE(dir.exists("model/house.sdb.stale"));
  EXPECT_EQ(s.rows, (std::vector<std::string>{"A g-slab 2024.05.05 2024.06.01",
                                              "A g-wall 2024.01.10 2024.03.01",
                                              "B g-door 2024.04.01 ~", "B g-gone ~ ~"}));
}

// A file that does not belong to the archive is set aside under a free name, and named in a box;
// with ".stale" to ".stale-99" taken, under a name of its own. It is never used with the newer
// archive.
TEST_F(TwoViewersTest, AFileSetAsideIsNamedAndNeverUsed) {
  end_both();
  dir.write("model/house.sdb.stale", "");
  for (int n = 2; n < 100; ++n) dir.write("model/house.sdb.stale-" + std::to_string(n), "");
  kqtest::RawDb(dir.native("model/house.sdb")).exec("PRAGMA user_version = 12345;");

  fake.boxes.clear();
  const session_t s = next_session();
  ASSERT_EQ(fake.boxes.size(), 2u);
  const std::string shown = narrow(fake.boxes[0].text);
  ASSERT_TRUE(shown.starts_with("Set aside: " + dir.native("model/house.sdb.stale-"))) << shown;
  const std::string aside = shown.substr(std::string("Set aside: ").size());
  EXPECT_EQ(kqtest::RawDb(aside).rows("PRAGMA user_version"), std::vector<std::string>{"12345"});
  EXPECT_EQ(s.rows.size(), 5u) << "the archive's rows";
}

// A's save fails: its lists stay in the shared working file. B's ordinary close neither deletes
// that file while it holds them nor drops A's groups: they take part in B's save, whether or not
// B changed the groups itself.
TEST_F(TwoViewersTest, AFailedSavesListsTakePartInTheOthersSave) {
  for (const bool b_edits : {false, true}) {
    SCOPED_TRACE(b_edits ? "B adds the slab to B" : "B changes no list");
    if (b_edits) {
      start_again();
    }
    const int32_t c = a.add_group(u"C");
    fake.selection = {5};
    ASSERT_TRUE(a.add_selection(c - 1));
    ASSERT_TRUE(a.insert_group_rows(a.groups[static_cast<size_t>(c - 1)].id));
    date("g-roof", "2024.04.04");
    fake.failing = {"zq_zip_write_buffer"};
    ASSERT_FALSE(close(a));
    fake.failing.clear();
    if (b_edits) {
      fake.selection = {2};
      ASSERT_TRUE(b.add_selection(2));
    }
    ASSERT_TRUE(close(b));
    EXPECT_FALSE(dir.exists("model/house.sdb")) << "the archive holds everything";

    const session_t s = next_session();
    EXPECT_EQ(s.groups,
              (std::vector<std::string>{"A: g-slab g-wall",
                                        b_edits ? "B: g-door g-gone g-slab" : "B: g-door g-gone",
                                        "C: g-roof"}));
    std::vector<std::string> rows = {"A g-slab 2024.02.01 2024.06.01",
                                     "A g-wall 2024.01.10 2024.03.01", "B g-door 2024.04.01 ~",
                                     "B g-gone ~ ~"};
    if (b_edits) rows.push_back("B g-slab ~ ~");
    rows.push_back("C g-roof 2024.04.04 ~");
    EXPECT_EQ(s.rows, rows);
  }
}

// The first session of a new project never opens the status manager, and its save fails: its
// groups and templates are there at the next load, and that session's save writes them.
TEST_F(TwoViewersTest, AFailedSaveWithoutADatabaseKeepsTheLists) {
  end_both();
  ::unlink(dir.native("model/house.sdb").c_str());
  ::unlink(archive_path().c_str());
  fake.archives.clear();
  make_database("data/empty.sdb");
  kq_core_t first(fake.api());
  first.data_folder = dir.path("data/");
  first.load_model(u"");
  ASSERT_EQ(first.db_open, 0);
  const int32_t g = first.add_group(u"G");
  fake.selection = {1, 3};
  ASSERT_TRUE(first.add_selection(g - 1));
  first.add_template(u"T");
  first.add_status(0, status_t{255, u"S"});
  fake.failing = {"zq_zip_write_buffer"};
  ASSERT_FALSE(close(first));
  fake.failing.clear();

  kq_core_t second(fake.api());
  second.data_folder = dir.path("data/");
  fake.box_answers = {7};
  second.load_model(u"");
  EXPECT_EQ(groups_of(second), std::vector<std::string>{"G: g-door g-wall"});
  EXPECT_EQ(templates_of(second), std::vector<std::string>{"T: S"});
  ASSERT_TRUE(close(second));
  const session_t s = next_session();
  EXPECT_EQ(s.groups, std::vector<std::string>{"G: g-door g-wall"});
  EXPECT_EQ(s.templates, std::vector<std::string>{"T: S"});
}

}  // namespace
