// Loading a model from its project archive, saving it back, importing another model's archive
// and closing the working database: what the archive, the working file and the core hold
// afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "kq_core/kq_core.h"
#include "project/project_fixture.h"
#include "rtl/file_lock.h"

namespace {

using kqtest::kGroupsXml;
using kqtest::kRowsSql;
using kqtest::kTemplatesXml;
using kqtest::narrow;

class ModelLoadTest : public kqtest::ProjectFixture {
 protected:
  // "id name: guid guid ..." per group, group 0 included.
  std::vector<std::string> groups() const {
    std::vector<std::string> out;
    for (const group_t& g : core.groups) {
      std::string line = std::to_string(g.id) + " " + narrow(g.name) + ":";
      for (const auto& [guid, element] : g.elements) line += " " + narrow(guid);
      out.push_back(line);
    }
    return out;
  }
  // "id name" per template.
  std::vector<std::string> templates() const {
    std::vector<std::string> out;
    for (const template_t& t : core.templates)
      out.push_back(std::to_string(t.id) + " " + narrow(t.name));
    return out;
  }
  std::set<std::string> model_folder() const { return dir.entries("model"); }

  kq_core_t core{fake.api()};
};

// The archived rows after a save: the deleted row purged, the detached row released.
const std::vector<std::string> kCompactedRows = {
    "5 3 g-door 0 0 2024.04.01 ~", "5 3 g-gone 0 0 ~ ~", "2 0 g-roof 0 0 ~ ~",
    "2 1 g-slab 0 0 2024.02.01 2024.06.01", "2 1 g-wall 0 0 2024.01.10 2024.03.01"};

TEST_F(ModelLoadTest, AModelWithoutArchiveLoadsWithoutQuestionOrDatabase) {
  EXPECT_TRUE(core.load_model(u""));
  EXPECT_EQ(core.model_folder, dir.path("model/"));
  EXPECT_EQ(core.archive_path, archive());
  EXPECT_EQ(core.db_entry, u"house.sdb");
  EXPECT_EQ(core.db_path, dir.path("model/house.sdb"));
  EXPECT_EQ(core.model_loaded, 1);
  EXPECT_EQ(core.groups_loaded, 0);
  EXPECT_EQ(core.templates_loaded, 0);
  EXPECT_EQ(core.db_open, 0);
  EXPECT_EQ(core.admin_mode, 1);
  EXPECT_EQ(groups(), std::vector<std::string>{"0 :"});
  EXPECT_TRUE(core.templates.empty());
  EXPECT_TRUE(fake.boxes.empty());
  EXPECT_EQ(core.object_index.size(), 4u);  // every object with a GUID
  EXPECT_TRUE(fake.calls_of({"delete_object_property_or_set"}).empty());
  EXPECT_EQ(model_folder(), (std::set<std::string>{"house.ifc"}));
}

class ModelLoadAnswerTest : public ModelLoadTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ModelLoadAnswerTest, AnArchiveGivesGroupsTemplatesAndTheDatabase) {
  const bool yes = GetParam();
  put_house_archive();
  const std::string archived = read_file(archive_path());
  fake.box_answers = {yes ? 6 : 7};

  EXPECT_TRUE(core.load_model(u""));
  EXPECT_EQ(groups(),
            (std::vector<std::string>{"0 :", "2 A: g-slab g-wall", "5 B: g-door g-gone"}));
  EXPECT_EQ(templates(), (std::vector<std::string>{"1 Phases", "3 Checks"}));
  EXPECT_EQ(core.groups_loaded, 1);
  EXPECT_EQ(core.templates_loaded, 1);
  EXPECT_EQ(core.highest_group_id, 5);
  EXPECT_EQ(core.highest_template_id, 3);
  EXPECT_EQ(core.db_open, 1);
  EXPECT_EQ(core.admin_mode, 1);
  EXPECT_EQ(box_texts(), std::vector<std::string>{"Info | Write the statuses? | 68"});
  if (yes) {
    // Today is 2024.05.15: the slab's later date does not count yet.
    EXPECT_EQ(written_statuses(),
              (std::vector<std::string>{"1,Statuses,Phases,Built", "2,Statuses,Phases,Planned",
                                        "3,Statuses,Checks,OK"}));
    EXPECT_EQ(fake.calls_of({"delete_object_property_or_set"}).size(), 4u);
  } else {
    EXPECT_TRUE(
        fake.calls_of({"delete_object_property_or_set", "add_or_change_object_property"}).empty());
  }
  // The database was extracted to the working file, and nothing else was left beside it.
  EXPECT_EQ(model_folder(), (std::set<std::string>{"house.ifc", "house.kqf", "house.sdb"}));
  EXPECT_EQ(dir.read("model/house.sdb"), archive_entries("model/house.kqf")[u"house.sdb"]);
  EXPECT_EQ(read_file(archive_path()), archived);
}

INSTANTIATE_TEST_SUITE_P(Answers, ModelLoadAnswerTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Yes" : "No"; });

TEST_F(ModelLoadTest, AnExistingWorkingFileIsUsedUnchangedInUserMode) {
  put_house_archive();
  make_database("model/house.sdb",
                "INSERT INTO statuses (grp, tpl, guid, st01_date) VALUES (2, 1, 'g-wall', "
                "'2024.01.01');");
  const std::string mine = dir.read("model/house.sdb");
  fake.box_answers = {6};
  core.load_model(u"");
  EXPECT_EQ(core.admin_mode, 0);
  EXPECT_EQ(core.db_open, 1);
  EXPECT_EQ(written_statuses(), std::vector<std::string>{"1,Statuses,Phases,Planned"});
  EXPECT_TRUE(fake.calls_of({"zq_zip_get"}).empty());
  EXPECT_EQ(dir.read("model/house.sdb"), mine);
}

TEST_F(ModelLoadTest, HighestIdsStartAgainAtEveryLoad) {
  put_house_archive();
  core.load_model(u"");
  EXPECT_EQ(core.add_group(u"new"), 4);
  EXPECT_EQ(core.groups.back().id, 6);
  core.close_database();

  // Another model without an archive: nothing read, so new ids start at 1.
  fake.loaded_path = dir.path("model/shed.ifc");
  core.load_model(u"");
  EXPECT_EQ(core.highest_group_id, 0);
  EXPECT_EQ(core.highest_template_id, 0);
  core.add_group(u"first");
  core.add_template(u"first");
  EXPECT_EQ(core.groups.back().id, 1);
  EXPECT_EQ(core.templates.back().id, 1);
}

TEST_F(ModelLoadTest, AnEmptyModelPathMeansNoModel) {
  put_house_archive();
  fake.loaded_path = u"";
  EXPECT_TRUE(core.load_model(u""));
  EXPECT_EQ(core.model_loaded, 0);
  EXPECT_TRUE(core.archive_path.empty());
  EXPECT_TRUE(core.db_path.empty());
  EXPECT_TRUE(core.save_model());
  core.close_database();
  // Nothing was read from the archive, nothing written, no file made.
  EXPECT_EQ(fake.calls, std::vector<std::string>{"get_loaded_ifc_path()"});
  EXPECT_EQ(model_folder(), (std::set<std::string>{"house.ifc", "house.kqf"}));
}

TEST_F(ModelLoadTest, SaveWithoutALoadedModelTouchesNothing) {
  EXPECT_TRUE(core.save_model());
  EXPECT_TRUE(fake.calls.empty());

  core.load_model(u"");
  ASSERT_TRUE(core.save_model());
  fake.clear_calls();
  EXPECT_TRUE(core.save_model());  // the model was saved: nothing left to write
  EXPECT_TRUE(fake.calls.empty());
}

// An entry that is there but cannot be read or parsed, or that is missing or empty: a damaged one
// gives one warning naming the archive. A save that changed nothing carries the old archive's
// entries over as they were (an empty one stays empty), rather than an empty list.
TEST_F(ModelLoadTest, DamagedEntries) {
  struct row {
    const char* name;
    std::function<void(kqtest::FakeHost&)> damage;
    std::string groups_entry;
    size_t boxes;
    std::vector<std::string> groups_read;
    size_t templates_read;
  };
  const std::vector<std::string> both = {"0 :", "2 A: g-slab g-wall", "5 B: g-door g-gone"};
  const std::vector<std::string> none = {"0 :"};
  const row rows[] = {
      {"groups not XML", {}, "<root type=\"GROUP\"><group id=", 1, none, 2},
      {"groups with a repeated id", {}, "<root><group id=\"1\"/><group id=\"1\"/></root>", 1,
       none, 2},
      {"groups read short",
       [](kqtest::FakeHost& f) { f.reported_lengths[u"groups.grp"] = kGroupsXml.size() + 10; },
       kGroupsXml, 1, none, 2},
      {"templates too large to read",
       [](kqtest::FakeHost& f) { f.reported_lengths[u"templates.sts"] = int64_t{1} << 40; },
       kGroupsXml, 1, both, 0},
      {"groups with a negative length: absent",
       [](kqtest::FakeHost& f) { f.reported_lengths[u"groups.grp"] = -1; }, kGroupsXml, 0, none,
       2},
      {"groups empty: absent", {}, "", 0, none, 2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    fake.reported_lengths.clear();
    fake.boxes.clear();
    fake.clear_calls();
    put_archive("model/house.kqf",
                {{u"groups.grp", r.groups_entry}, {u"templates.sts", kTemplatesXml}});
    const auto before = archive_entries("model/house.kqf");
    if (r.damage) r.damage(fake);

    core.load_model(u"");
    std::vector<std::string> expected_boxes(r.boxes,
                                            "Warning | Cannot open: " + archive_path() + " | 48");
    EXPECT_EQ(box_texts(), expected_boxes);
    EXPECT_EQ(groups(), r.groups_read);
    EXPECT_EQ(core.templates.size(), r.templates_read);
    if (r.templates_read == 0) {  // never read into memory
      EXPECT_EQ(fake.calls_of({"zq_zip_read_buffer"}).size(), 1u);
    }

    EXPECT_TRUE(core.save_model());
    EXPECT_EQ(archive_entries("model/house.kqf"), before);
    EXPECT_FALSE(dir.exists("model/house.kqf.damaged"));
  }
}

// Lists that were not read whole, then edited: new ids start above every group and template
// the rows name (the detach mark of a deleted template included), the old archive is kept beside
// the new one, and the rows the new lists do not name go or lose their template.
TEST_F(ModelLoadTest, EditedListsThatWereNotReadWholeTakeNoOldRows) {
  make_database("house-archived.sdb", kRowsSql);
  put_archive("model/house.kqf", {{u"groups.grp", ""}, {u"house.sdb", dir.read("house-archived.sdb")}});
  const std::string before = read_file(archive_path());
  fake.box_answers = {7};
  core.load_model(u"");
  ASSERT_EQ(core.db_open, 1);
  core.prepare_groups();
  core.add_group(u"N");
  core.add_template(u"T");
  EXPECT_EQ(core.groups.back().id, 6);
  EXPECT_EQ(core.templates.back().id, 8);
  core.add_status(0, status_t{255, u"S"});
  const element_t wall = core.groups[0].elements.at(u"g-wall");  // group 0 gives it up
  core.add_element(1, wall);

  ASSERT_TRUE(core.save_model());
  core.close_database();
  EXPECT_EQ(read_file(archive_path() + ".damaged"), before);
  const auto entries = archive_entries("model/house.kqf");
  EXPECT_NE(entries.at(u"groups.grp").find("<group id=\"1\" name=\"N\""), std::string::npos);
  EXPECT_NE(entries.at(u"templates.sts").find("<group id=\"1\" name=\"T\""), std::string::npos);
  EXPECT_EQ(rows_of_bytes(entries.at(u"house.sdb")), std::vector<std::string>{});
}

TEST_F(ModelLoadTest, SaveCopiesUnchangedListsAndCompactsACopyOfTheDatabase) {
  put_house_archive();
  fake.box_answers = {7};
  core.load_model(u"");
  const std::string working = dir.read("model/house.sdb");

  ASSERT_TRUE(core.save_model());
  std::map<std::u16string, std::string> entries = archive_entries("model/house.kqf");
  EXPECT_EQ(entry_names("model/house.kqf"),
            (std::vector<std::u16string>{u"groups.grp", u"house.sdb", u"templates.sts"}));
  // Not re-serialised: the ids keep matching the rows' numbers.
  EXPECT_EQ(entries[u"groups.grp"], kGroupsXml);
  EXPECT_EQ(entries[u"templates.sts"], kTemplatesXml);
  EXPECT_EQ(rows_of_bytes(entries[u"house.sdb"]), kCompactedRows);
  // The working file is left as it was, and no temporary file or folder stays behind.
  EXPECT_EQ(dir.read("model/house.sdb"), working);
  EXPECT_EQ(model_folder(), (std::set<std::string>{"house.ifc", "house.kqf", "house.sdb"}));
}

TEST_F(ModelLoadTest, ChangedListsAreRenumberedWithTheirRowsEvenWhenIdsCross) {
  // Group ids and template ids in the reverse order of their positions: renumbering one after
  // the other would merge the rows of the two.
  make_database("crossed.sdb",
                "INSERT INTO statuses (grp, tpl, guid, st01_date) VALUES"
                " (2, 2, 'g-wall', '2024.01.01'), (1, 1, 'g-door', '2024.02.02');");
  put_archive("model/house.kqf",
              {{u"groups.grp",
                "<root type=\"GROUP\"><group id=\"2\" name=\"A\"><item guid=\"g-wall\"/></group>"
                "<group id=\"1\" name=\"B\"><item guid=\"g-door\"/></group></root>"},
               {u"templates.sts",
                "<root type=\"TEMPLATE\"><group id=\"2\" name=\"T1\"><status name=\"S1\"/>"
                "</group><group id=\"1\" name=\"T2\"><status name=\"S2\"/></group></root>"},
               {u"house.sdb", dir.read("crossed.sdb")}});
  fake.box_answers = {7};
  core.load_model(u"");
  core.rename_group(1, u"A2");
  core.rename_template(0, u"T1b");
  ASSERT_TRUE(core.save_model());
  core.close_database();
  EXPECT_FALSE(dir.exists("model/house.sdb"));

  fake.box_answers = {6};
  fake.clear_calls();
  core.load_model(u"");
  EXPECT_EQ(groups(), (std::vector<std::string>{"0 :", "1 A2: g-wall", "2 B: g-door"}));
  EXPECT_EQ(templates(), (std::vector<std::string>{"1 T1b", "2 T2"}));
  EXPECT_EQ(
      rows_of_file(dir.native("model/house.sdb")),
      (std::vector<std::string>{"2 2 g-door 0 0 2024.02.02 ~", "1 1 g-wall 0 0 2024.01.01 ~"}));
  EXPECT_EQ(written_statuses(),
            (std::vector<std::string>{"1,Statuses,T1b,S1", "3,Statuses,T2,S2"}));
}

// A database that was never opened since the load (its extraction failed) is carried over from
// the old archive, compacted like an open one.
TEST_F(ModelLoadTest, ADatabaseNotOpenedIsCarriedOverFromTheOldArchive) {
  put_house_archive();
  const auto before_entries = archive_entries("model/house.kqf");
  fake.failing = {"zq_zip_get"};
  core.load_model(u"");
  ASSERT_EQ(core.db_open, 0);
  // No question without a database, but the entry that could not be extracted is reported.
  EXPECT_EQ(box_texts(),
            std::vector<std::string>{"Warning | Cannot open: " + archive_path() + " | 48"});
  core.rename_group(2, u"B2");

  // Still unreadable at the save: the lists are saved and the database entry goes over as it
  // was; nothing more is said.
  fake.boxes.clear();
  EXPECT_TRUE(core.save_model());
  EXPECT_TRUE(fake.boxes.empty());
  EXPECT_EQ(archive_entries("model/house.kqf").at(u"house.sdb"), before_entries.at(u"house.sdb"));
  // The rows keep their numbers: so does the list.
  EXPECT_NE(archive_entries("model/house.kqf").at(u"groups.grp").find("<group id=\"5\" name=\"B2\""),
            std::string::npos);

  core.load_model(u"");
  ASSERT_EQ(core.db_open, 0);
  fake.failing.clear();
  core.rename_group(2, u"B2");
  ASSERT_TRUE(core.save_model());
  const auto entries = archive_entries("model/house.kqf");
  ASSERT_EQ(entries.count(u"house.sdb"), 1u);
  EXPECT_EQ(rows_of_bytes(entries.at(u"house.sdb")),
            (std::vector<std::string>{"2 3 g-door 0 0 2024.04.01 ~", "2 3 g-gone 0 0 ~ ~",
                                      "1 0 g-roof 0 0 ~ ~", "1 1 g-slab 0 0 2024.02.01 2024.06.01",
                                      "1 1 g-wall 0 0 2024.01.10 2024.03.01"}));
  EXPECT_EQ(model_folder(), (std::set<std::string>{"house.ifc", "house.kqf"}));
}

class ImportTest : public ModelLoadTest {
 protected:
  // The archive a model "other" was saved with, in a folder of its own.
  void put_other_archive(const std::string& name = "other/other.kqf") {
    ::mkdir(dir.native("other").c_str(), 0755);
    ::unlink(dir.native("other.sdb").c_str());
    make_database("other.sdb", kRowsSql);
    put_archive(name, {{u"groups.grp", kGroupsXml},
                       {u"templates.sts", kTemplatesXml},
                       {u"other.sdb", dir.read("other.sdb")}});
  }
};

TEST_F(ImportTest, AnotherModelsArchiveBecomesThisModelsProject) {
  core.load_model(u"");
  put_other_archive();
  fake.box_answers = {7};
  ASSERT_TRUE(core.import_project(dir.path("other/other.kqf")));

  EXPECT_EQ(read_file(archive_path()), read_file(dir.native("other/other.kqf")));
  // The entry named after the chosen file is this model's working database now; the element
  // that left the model is marked missing in it.
  EXPECT_EQ(core.db_open, 1);
  EXPECT_EQ(rows_of_file(dir.native("model/house.sdb")),
            (std::vector<std::string>{"5 3 g-door 0 0 2024.04.01 ~", "5 3 g-gone 0 -1 ~ ~",
                                      "5 3 g-old -1 0 ~ ~", "2 0 g-roof 7 0 ~ ~",
                                      "2 1 g-slab 0 0 2024.02.01 2024.06.01",
                                      "2 1 g-wall 0 0 2024.01.10 2024.03.01"}));
  EXPECT_EQ(model_folder(), (std::set<std::string>{"house.ifc", "house.kqf", "house.sdb"}));
  // The groups are prepared: group 0 holds what no group holds, g-gone has left the model.
  EXPECT_EQ(groups(), (std::vector<std::string>{"0 <gm_grp_0.caption>: g-roof",
                                                "2 A: g-slab g-wall", "5 B: g-door"}));
  ASSERT_EQ(core.removed_elements.size(), 1u);
  EXPECT_EQ(core.removed_elements[0].guid, u"g-gone");
  EXPECT_EQ(templates(), (std::vector<std::string>{"1 Phases", "3 Checks"}));
}

// A working database this session made (the status manager opened before any archive existed)
// is closed and set aside, named in a box: the import's own database is the one used.
TEST_F(ImportTest, AWorkingFileMadeInThisSessionIsSetAsideForTheImport) {
  core.data_folder = dir.path("data/");
  make_database("data/empty.sdb");
  core.load_model(u"");
  ASSERT_TRUE(core.create_database());
  ASSERT_TRUE(core.open_database());
  core.add_group(u"mine");
  put_other_archive();
  fake.texts["trelvane.filesetaside"] = u"Set aside: ";
  fake.box_answers = {1, 7};
  ASSERT_TRUE(core.import_project(dir.path("other/other.kqf")));

  EXPECT_EQ(box_texts().front(),
            "Warning | Set aside: " + dir.native("model/house.sdb.bak") + " | 48");
  EXPECT_EQ(core.db_open, 1);
  EXPECT_EQ(rows_of_file(dir.native("model/house.sdb")).size(), 6u);
  EXPECT_EQ(rows_of_file(dir.native("model/house.sdb.bak")), std::vector<std::string>{});
  EXPECT_EQ(groups(), (std::vector<std::string>{"0 <gm_grp_0.caption>: g-roof",
                                                "2 A: g-slab g-wall", "5 B: g-door"}));
  core.close_database();
}

// The fake host's containers are no ZIP files: their entries cannot be listed, so an entry
// named after neither the chosen file nor this model is not found.
TEST_F(ImportTest, AnArchiveRenamedAfterItsSaveBringsNoDatabase) {
  core.load_model(u"");
  put_other_archive("other/renamed.kqf");
  ASSERT_TRUE(core.import_project(dir.path("other/renamed.kqf")));
  EXPECT_EQ(core.db_open, 0);
  EXPECT_EQ(core.groups.size(), 3u);
  EXPECT_TRUE(fake.boxes.empty());
  EXPECT_EQ(model_folder(), (std::set<std::string>{"house.ifc", "house.kqf"}));
}

TEST_F(ImportTest, AFailedCopyChangesNothing) {
  struct row {
    const char* name;
    bool house_archive;
    std::string chosen;
  };
  const row rows[] = {
      {"this model has an archive already", true, "other/other.kqf"},
      {"the chosen file is gone", false, "other/missing.kqf"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    ::unlink(archive_path().c_str());
    if (r.house_archive) put_house_archive();
    put_other_archive();
    fake.box_answers = {7};
    core.load_model(u"");
    const std::vector<std::string> loaded = groups();
    const std::set<std::string> files = model_folder();
    const std::string archived = read_file(archive_path());
    fake.clear_calls();

    EXPECT_FALSE(core.import_project(dir.path(r.chosen)));
    EXPECT_EQ(groups(), loaded);
    EXPECT_EQ(model_folder(), files);
    EXPECT_EQ(read_file(archive_path()), archived);
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_EQ(core.model_loaded, 1);
    core.close_database();
  }
}

// Another host instance that opened the same model still uses the working file: closing keeps
// it. A failed save keeps it too.
TEST_F(ModelLoadTest, CloseDatabaseDeletesTheWorkingFileOnlyWhenNobodyElseUsesIt) {
  struct row {
    const char* name;
    bool other_instance;
    bool keep_file;
    bool closed_again;  // as the next load does after the main window closed
    bool deleted;
  };
  const row rows[] = {
      {"alone", false, false, false, true},
      {"another instance holds it", true, false, false, false},
      {"after a failed save", false, true, false, false},
      {"after a failed save, closed again", false, true, true, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    ::unlink(dir.native("model/house.sdb").c_str());
    make_database("model/house.sdb");
    core.load_model(u"");
    ASSERT_EQ(core.db_open, 1);
    platform::file_lock other;
    if (r.other_instance) {
      ASSERT_TRUE(other.lock_shared(dir.path("model/house.sdb")));
    }
    core.close_database(r.keep_file);
    if (r.closed_again) core.close_database();
    EXPECT_EQ(!dir.exists("model/house.sdb"), r.deleted);
  }
}

}  // namespace
