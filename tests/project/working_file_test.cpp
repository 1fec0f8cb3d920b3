// The working database and the project archive never disagree: not after the program ended in
// the middle of a save, and not when two instances of the viewer work on one model.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "kq_core/archive.h"
#include "kq_core/kq_core.h"
#include "project/project_fixture.h"

namespace {

using kqtest::narrow;

class WorkingFileTest : public kqtest::ProjectFixture {
 protected:
  // "id name: guid ..." per group, group 0 included.
  static std::vector<std::string> groups_of(const kq_core_t& core) {
    std::vector<std::string> out;
    for (const group_t& g : core.groups) {
      std::string line = std::to_string(g.id) + " " + narrow(g.name) + ":";
      for (const auto& [guid, element] : g.elements) line += " " + narrow(guid);
      out.push_back(line);
    }
    return out;
  }

  // A viewer loads the model, does `session` and is killed: nothing is saved or closed.
  void killed_after(const std::function<void(kq_core_t&)>& session) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      kq_core_t core(fake.api());
      fake.box_answers = {7};
      core.load_model(u"");
      core.prepare_groups();
      session(core);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_TRUE(dir.exists("model/house.sdb"));
  }

  // The next session: loads, writing the statuses into the model, and saves.
  void next_session_saves(kq_core_t& core) {
    fake.box_answers = {6};
    fake.clear_calls();
    core.load_model(u"");
    ASSERT_EQ(core.admin_mode, 0);
    core.prepare_groups();
    ASSERT_TRUE(core.save_model());
    core.close_database();
  }
};

// The program ends right after the new archive replaced the old one, before it removed the
// working file. The next load sets that file aside and works on the archive's database, whose
// rows carry the numbers of the archive's groups.
TEST_F(WorkingFileTest, AFileLeftByASaveThatWasCutShortIsSetAside) {
  put_house_archive();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    kq_core_t core(fake.api());
    fake.box_answers = {7};
    core.load_model(u"");
    core.delete_group(1);  // B moves from id 5 to position 1: its rows are renumbered
    kq::after_archive_replaced = [] { ::_exit(0); };
    core.save_model();
    ::_exit(3);  // the save never reached the point
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_TRUE(dir.exists("model/house.sdb"));
  const std::vector<std::string> left = rows_of_file(dir.native("model/house.sdb"));

  kq_core_t core(fake.api());
  fake.box_answers = {7};
  core.load_model(u"");
  EXPECT_EQ(groups_of(core), (std::vector<std::string>{"0 :", "1 B: g-door g-gone"}));
  EXPECT_EQ(core.admin_mode, 1);
  EXPECT_EQ(rows_of_file(dir.native("model/house.sdb")),
            (std::vector<std::string>{"1 3 g-door 0 0 2024.04.01 ~", "1 3 g-gone 0 0 ~ ~"}));
  // Nothing is lost: the file left behind is kept under another name.
  EXPECT_EQ(rows_of_file(dir.native("model/house.sdb.stale")), left);
  core.close_database();
}

// Groups numbered 1 and 3. Instance A (which extracted the working file) and instance B (which
// found it) load the model; A adds an element to a group and closes, then B closes. The next
// load finds every group's elements with their dated rows under the group's id.
TEST_F(WorkingFileTest, TwoInstancesOnOneWorkingFileSaveOneNumbering) {
  make_database("gapped.sdb",
                "INSERT INTO statuses (grp, tpl, guid, st01_date) VALUES"
                " (1, 1, 'g-wall', '2024.01.01'), (3, 1, 'g-door', '2024.02.02');");
  put_archive("model/house.kqf",
              {{u"groups.grp",
                "<root type=\"GROUP\"><group id=\"1\" name=\"A\"><item guid=\"g-wall\"/></group>"
                "<group id=\"3\" name=\"C\"><item guid=\"g-door\"/></group></root>"},
               {u"templates.sts",
                "<root type=\"TEMPLATE\"><group id=\"1\" name=\"T\"><status name=\"S\"/>"
                "</group></root>"},
               {u"house.sdb", dir.read("gapped.sdb")}});
  kq_core_t a(fake.api());
  kq_core_t b(fake.api());
  fake.box_answers = {7, 7};
  a.load_model(u"");
  b.load_model(u"");
  ASSERT_EQ(a.admin_mode, 1);
  ASSERT_EQ(b.admin_mode, 0);

  fake.selection = {2};  // the slab joins C
  ASSERT_TRUE(a.add_selection(2));
  kqtest::RawDb(dir.native("model/house.sdb"))
      .exec("UPDATE statuses SET st01_date = '2024.03.03' WHERE guid = 'g-slab';");
  ASSERT_TRUE(a.save_model());
  a.close_database();
  ASSERT_TRUE(dir.exists("model/house.sdb")) << "B still works on it";
  ASSERT_TRUE(b.save_model());
  b.close_database();
  EXPECT_FALSE(dir.exists("model/house.sdb"));

  kq_core_t next(fake.api());
  fake.box_answers = {7};
  next.load_model(u"");
  EXPECT_EQ(groups_of(next),
            (std::vector<std::string>{"0 :", "1 A: g-wall", "3 C: g-door g-slab"}));
  EXPECT_EQ(rows_of_file(dir.native("model/house.sdb")),
            (std::vector<std::string>{"3 1 g-door 0 0 2024.02.02 ~", "3 1 g-slab 0 1 2024.03.03 ~",
                                      "1 1 g-wall 0 0 2024.01.01 ~"}));
  next.close_database();
}

// Instance A takes group B's elements out (its status manager's removal); instance B, whose list
// still holds them, finds the group without rows and inserts them; A undoes its removal. Each
// element keeps one live row, in the working file and after both saves.
TEST_F(WorkingFileTest, AnUndoneRemovalUsesTheRowTheOtherInstanceInserted) {
  put_house_archive();
  kq_core_t a(fake.api());
  kq_core_t b(fake.api());
  fake.box_answers = {7, 7};
  a.load_model(u"");
  b.load_model(u"");
  const std::vector<element_t> elements = {{u"g-door", u"IfcDoor", u"Door"},
                                           {u"g-gone", u"IfcWindow", u"Gone"}};
  bool returned = false;
  ASSERT_TRUE(a.remove_elements(2, elements, returned));
  ASSERT_EQ(b.group_has_rows(5), check_t::no);
  ASSERT_TRUE(b.insert_group_rows(5));
  ASSERT_TRUE(a.add_elements(2, elements));
  const std::string live =
      "SELECT guid || ' ' || count(*) FROM statuses WHERE grp = 5 AND deleted >= 0 GROUP BY guid "
      "ORDER BY guid";
  EXPECT_EQ(kqtest::RawDb(dir.native("model/house.sdb")).rows(live),
            (std::vector<std::string>{"g-door 1", "g-gone 1"}));

  ASSERT_TRUE(a.save_model());
  a.close_database();
  ASSERT_TRUE(b.save_model());
  b.close_database();
  kq_core_t next(fake.api());
  fake.box_answers = {7};
  next.load_model(u"");
  EXPECT_EQ(kqtest::RawDb(dir.native("model/house.sdb"))
                .rows("SELECT guid || ' ' || count(*) FROM statuses WHERE guid IN ('g-door', "
                      "'g-gone') GROUP BY grp, guid ORDER BY guid"),
            (std::vector<std::string>{"g-door 1", "g-gone 1"}));
  next.close_database();
}

// A viewer is killed after taking the wall out of group A, deleting group B and the template
// "Phases", and giving group A the roof. The archive's lists stand: the members' rows live again
// with their templates and statuses, and the roof's row the session made goes.
TEST_F(WorkingFileTest, AfterAKillTheArchivesMembersKeepTheirRows) {
  put_house_archive();
  killed_after([](kq_core_t& core) {
    bool returned = false;
    ASSERT_TRUE(core.remove_elements(1, {{u"g-wall", u"IfcWall", u"Wall"}}, returned));
    ASSERT_TRUE(core.delete_template(0));
    ASSERT_TRUE(core.delete_group(2));
    ASSERT_TRUE(core.add_elements(1, {{u"g-roof", u"IfcRoof", u"Roof"}}));
  });
  kq_core_t core(fake.api());
  next_session_saves(core);
  EXPECT_EQ(written_statuses(),
            (std::vector<std::string>{"1,Statuses,Phases,Built", "2,Statuses,Phases,Planned",
                                      "3,Statuses,Checks,OK"}));
  kq_core_t next(fake.api());
  fake.box_answers = {7};
  next.load_model(u"");
  EXPECT_EQ(groups_of(next),
            (std::vector<std::string>{"0 :", "1 A: g-slab g-wall", "2 B: g-door"}));
  // g-gone left the model: its row stays, marked missing.
  EXPECT_EQ(rows_of_file(dir.native("model/house.sdb")),
            (std::vector<std::string>{"2 3 g-door 0 0 2024.04.01 ~", "2 3 g-gone 0 -1 ~ ~",
                                      "1 1 g-slab 0 0 2024.02.01 2024.06.01",
                                      "1 1 g-wall 0 0 2024.01.10 2024.03.01"}));
  next.close_database();
}

// Rows of elements that left the model are spared by the reconcile after a kill: one marked
// missing (its group no longer lists it) and one the model lacks although its mark was reset.
TEST_F(WorkingFileTest, AfterAKillTheRowsOfElementsThatLeftTheModelStay) {
  make_database("left.sdb",
                "INSERT INTO statuses (grp, tpl, guid, added, st01_date) VALUES"
                " (1, 1, 'g-wall', 0, '2024.01.01'), (1, 1, 'g-gone', -1, '2024.02.02'),"
                " (1, 1, 'g-away', 0, '2024.03.03'), (1, 1, 'g-door', 0, '2024.04.04');");
  put_archive("model/house.kqf",
              {{u"groups.grp",
                "<root type=\"GROUP\"><group id=\"1\" name=\"A\"><item guid=\"g-wall\"/>"
                "</group></root>"},
               {u"templates.sts",
                "<root type=\"TEMPLATE\"><group id=\"1\" name=\"T\"><status name=\"S\"/>"
                "</group></root>"},
               {u"house.sdb", dir.read("left.sdb")}});
  killed_after([](kq_core_t&) {});
  kq_core_t core(fake.api());
  next_session_saves(core);
  kq_core_t next(fake.api());
  fake.box_answers = {7};
  next.load_model(u"");
  // The door is in the model and no member of A: its row was the lost session's.
  EXPECT_EQ(rows_of_file(dir.native("model/house.sdb")),
            (std::vector<std::string>{"1 1 g-away 0 0 2024.03.03 ~", "1 1 g-gone 0 -1 2024.02.02 ~",
                                      "1 1 g-wall 0 0 2024.01.01 ~"}));
  next.close_database();
}

}  // namespace
