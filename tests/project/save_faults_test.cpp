// Saves that meet a fault of the disk or of an earlier run: what they write, what they keep, and
// what they clean up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kq_core/kq_core.h"
#include "project/project_fixture.h"

namespace {

class SaveFaultsTest : public kqtest::ProjectFixture {
 protected:
  std::set<std::string> model_folder() const { return dir.entries("model"); }

  kq_core_t core{fake.api()};
};

// The entries read whole at the load but short at the save: the lists are written from memory,
// numbered by position, and the rows follow them.
TEST_F(SaveFaultsTest, AListThatReadsShortAtTheSaveIsWrittenFromMemory) {
  put_house_archive();
  fake.box_answers = {7};
  core.load_model(u"");
  fake.failing = {"zq_zip_read_buffer"};

  ASSERT_TRUE(core.save_model());
  fake.failing.clear();
  const auto entries = archive_entries("model/house.kqf");
  EXPECT_NE(entries.at(u"groups.grp").find("<group id=\"2\" name=\"B\""), std::string::npos)
      << entries.at(u"groups.grp");
  EXPECT_EQ(rows_of_bytes(entries.at(u"house.sdb")),
            (std::vector<std::string>{"2 2 g-door 0 0 2024.04.01 ~", "2 2 g-gone 0 0 ~ ~",
                                      "1 0 g-roof 0 0 ~ ~", "1 1 g-slab 0 0 2024.02.01 2024.06.01",
                                      "1 1 g-wall 0 0 2024.01.10 2024.03.01"}));
}

// A group list the load did not read (0 bytes), edited, and a save that fails: the session's
// list is kept with the working file. The next session's save, which writes that list, first
// keeps the old archive aside: its list was never read whole.
TEST_F(SaveFaultsTest, AKeptListReplacingOneNeverReadWholeKeepsTheOldArchive) {
  make_database("house-archived.sdb", kqtest::kRowsSql);
  put_archive("model/house.kqf", {{u"groups.grp", ""},
                                  {u"templates.sts", kqtest::kTemplatesXml},
                                  {u"house.sdb", dir.read("house-archived.sdb")}});
  const std::string before = read_file(archive_path());
  fake.box_answers = {7};
  core.load_model(u"");
  core.prepare_groups();
  core.add_group(u"N");
  fake.failing = {"zq_zip_add"};
  ASSERT_FALSE(core.save_model());
  core.close_database(true);
  fake.failing.clear();
  EXPECT_FALSE(dir.exists("model/house.kqf.damaged"));

  fake.box_answers = {7};
  core.load_model(u"");
  ASSERT_EQ(core.groups.size(), 2u);
  ASSERT_TRUE(core.save_model());
  core.close_database();
  EXPECT_TRUE(read_file(archive_path() + ".damaged") == before);
  EXPECT_NE(archive_entries("model/house.kqf").at(u"groups.grp").find("name=\"N\""),
            std::string::npos);
}

// Private folders that an interrupted save left beside the model go with the next load, and
// with the next save; one that a save of another instance holds (locked) stays.
TEST_F(SaveFaultsTest, FoldersOfInterruptedSavesAreRemovedUnlessInUse) {
  put_house_archive();
  for (const char* name : {"model/.kq-save-left1", "model/.kq-save-busy"}) {
    ASSERT_EQ(::mkdir(dir.native(name).c_str(), 0700), 0);
    dir.write(std::string(name) + "/house.sdb", "half a copy");
  }
  const int busy = ::open(dir.native("model/.kq-save-busy").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(busy, 0);
  ASSERT_EQ(::flock(busy, LOCK_EX), 0);
  fake.box_answers = {7};
  core.load_model(u"");
  EXPECT_EQ(model_folder(),
            (std::set<std::string>{".kq-save-busy", "house.ifc", "house.kqf", "house.sdb"}));

  ASSERT_EQ(::mkdir(dir.native("model/.kq-save-left2").c_str(), 0700), 0);
  ASSERT_TRUE(core.save_model());
  core.close_database();
  EXPECT_EQ(model_folder(), (std::set<std::string>{".kq-save-busy", "house.ifc", "house.kqf"}));
  ::close(busy);
}

// A save that fails keeps the session's lists in the working file it keeps; the next load takes
// them from there, so the groups hold what the rows say. A kept file without lists is reconciled
// with the archive's groups instead.
TEST_F(SaveFaultsTest, AFailedSaveLosesNoListEditOfTheSession) {
  struct row {
    const char* name;
    bool lists_lost;  // the kept file holds no lists (as one kept before they were kept)
  };
  for (const row r : {row{"lists kept", false}, row{"file without lists", true}}) {
    SCOPED_TRACE(r.name);
    ::unlink(dir.native("model/house.sdb").c_str());
    put_house_archive();
    const std::string archived = read_file(archive_path());
    fake.box_answers = {7};
    core.load_model(u"");
    // The session puts the slab into B (a new row under B's template) and renames A.
    fake.selection = {2};
    core.add_selection(2);
    core.rename_group(1, u"A2");
    kqtest::RawDb(dir.native("model/house.sdb"))
        .exec("UPDATE statuses SET st01_date = '2024.05.01' WHERE grp = 5 AND guid = 'g-slab';");
    fake.failing = {"zq_zip_write_buffer"};
    ASSERT_FALSE(core.save_model());
    core.close_database(true);
    fake.failing.clear();
    ASSERT_EQ(read_file(archive_path()), archived);
    if (r.lists_lost) {
      kqtest::RawDb kept(dir.native("model/house.sdb"));
      kept.exec(
          "DROP TABLE kq_session_lists; INSERT INTO statuses (grp, tpl, guid, deleted) "
          "VALUES (9, 8, 'g-old', -1);");
    }

    fake.box_answers = {6};
    fake.clear_calls();
    core.load_model(u"");
    EXPECT_EQ(core.admin_mode, 0);
    std::vector<std::string> groups;
    for (const group_t& g : core.groups) {
      std::string line = std::to_string(g.id) + " " + kqtest::narrow(g.name) + ":";
      for (const auto& [guid, element] : g.elements) line += " " + kqtest::narrow(guid);
      groups.push_back(line);
    }
    if (!r.lists_lost) {
      EXPECT_EQ(groups, (std::vector<std::string>{"0 :", "2 A2: g-slab g-wall",
                                                  "5 B: g-door g-gone g-slab"}));
      EXPECT_EQ(written_statuses(),
                (std::vector<std::string>{"1,Statuses,Phases,Built", "2,Statuses,Phases,Planned",
                                          "2,Statuses,Checks,OK", "3,Statuses,Checks,OK"}));
      ASSERT_TRUE(core.save_model());
      core.close_database();
      const auto entries = archive_entries("model/house.kqf");
      // The roof's undated row in A, whose list does not hold the roof, goes with the reconcile.
      EXPECT_EQ(rows_of_bytes(entries.at(u"house.sdb")),
                (std::vector<std::string>{
                    "2 3 g-door 0 0 2024.04.01 ~", "2 3 g-gone 0 0 ~ ~",
                    "1 1 g-slab 0 0 2024.02.01 2024.06.01", "2 3 g-slab 0 1 2024.05.01 ~",
                    "1 1 g-wall 0 0 2024.01.10 2024.03.01"}));
      EXPECT_NE(entries.at(u"groups.grp").find("name=\"A2\""), std::string::npos);
    } else {
      // The archive's groups stand; the slab's row in B is deleted, and comes back with its
      // date when the slab joins B again. New ids start above every number the rows name.
      EXPECT_EQ(groups,
                (std::vector<std::string>{"0 :", "2 A: g-slab g-wall", "5 B: g-door g-gone"}));
      EXPECT_EQ(written_statuses(),
                (std::vector<std::string>{"1,Statuses,Phases,Built", "2,Statuses,Phases,Planned",
                                          "3,Statuses,Checks,OK"}));
      core.add_selection(2);
      EXPECT_EQ(kqtest::RawDb(dir.native("model/house.sdb"))
                    .value("SELECT deleted || ' ' || st01_date FROM statuses WHERE grp = 5 AND "
                           "guid = 'g-slab'"),
                "0 2024.05.01");
      core.add_group(u"new");
      core.add_template(u"new");
      EXPECT_EQ(core.groups.back().id, 10);
      EXPECT_EQ(core.templates.back().id, 9);
      core.close_database();
    }
  }
}

}  // namespace

namespace {

class DamagedArchiveTest : public kqtest::ProjectFixture {
 protected:
  kq_core_t core{fake.api()};
};

// An archive that is there but is no container: the load says so, and the save keeps it under
// another name before it writes the new archive.
TEST_F(DamagedArchiveTest, AnArchiveThatIsNoContainerIsReportedAndKept) {
  dir.write("model/house.kqf", "PK\x03\x04 cut short");
  core.load_model(u"");
  EXPECT_EQ(box_texts(),
            std::vector<std::string>{"Warning | Cannot open: " + archive_path() + " | 48"});
  core.add_group(u"new");

  ASSERT_TRUE(core.save_model());
  EXPECT_EQ(dir.read("model/house.kqf.damaged"), "PK\x03\x04 cut short");
  EXPECT_EQ(entry_names("model/house.kqf"),
            (std::vector<std::u16string>{u"groups.grp", u"templates.sts"}));
}

// A database entry that cannot be opened or compacted: the save still writes the lists (with the
// ids its rows name), carries the database over uncompacted, and says that the database was not
// saved. No later save fails for it either.
TEST_F(DamagedArchiveTest, AnUnusableDatabaseEntryIsCarriedOverAndTheListsAreSaved) {
  struct row {
    const char* name;
    std::function<std::string()> entry;
    std::vector<std::string> load_boxes;  // each box's start
  };
  const row rows[] = {
      {"not a database",
       [] { return std::string(4096, 'x'); },
       {"Warning | Cannot open database: "}},
      {"no column deleted",
       [this] {
         kqtest::RawDb(dir.native("odd.sdb"))
             .exec(
                 "CREATE TABLE statuses (id INTEGER PRIMARY KEY, grp INTEGER, tpl INTEGER, "
                 "guid TEXT); INSERT INTO statuses (grp, tpl, guid) VALUES (2, 1, 'g-wall');");
         return dir.read("odd.sdb");
       },
       {"Info | Write the statuses? | 68"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    ::unlink(dir.native("odd.sdb").c_str());
    const std::string entry = r.entry();
    put_archive("model/house.kqf", {{u"groups.grp", kqtest::kGroupsXml},
                                    {u"templates.sts", kqtest::kTemplatesXml},
                                    {u"house.sdb", entry}});
    for (int session = 0; session < 2; ++session) {
      SCOPED_TRACE(session);
      fake.boxes.clear();
      fake.box_answers = {7};
      core.load_model(u"");
      const std::vector<std::string> shown = box_texts();
      ASSERT_EQ(shown.size(), r.load_boxes.size());
      for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i].substr(0, r.load_boxes[i].size()), r.load_boxes[i]);
      core.rename_group(1, u"A2");
      fake.boxes.clear();

      ASSERT_TRUE(core.save_model());
      core.close_database();
      ASSERT_FALSE(fake.boxes.empty());
      EXPECT_EQ(box_texts().back(), "Warning | Cannot save: house.sdb | 48");
      const auto entries = archive_entries("model/house.kqf");
      EXPECT_NE(entries.at(u"groups.grp").find("<group id=\"2\" name=\"A2\""), std::string::npos)
          << entries.at(u"groups.grp");
      if (session == 0 && std::string(r.name) == "not a database") {
        EXPECT_EQ(entries.at(u"house.sdb"), entry);
      } else if (std::string(r.name) != "not a database") {
        dir.write("probe.sdb", entries.at(u"house.sdb"));
        EXPECT_EQ(
            kqtest::RawDb(dir.native("probe.sdb")).value("SELECT grp || tpl || guid FROM statuses"),
            "21g-wall");
        ::unlink(dir.native("probe.sdb").c_str());
      }
      EXPECT_EQ(dir.entries("model"), (std::set<std::string>{"house.ifc", "house.kqf"}));
    }
  }
}

}  // namespace
