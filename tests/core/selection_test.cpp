// The core's selection by GUID, the working database file and the changed-element list.
#include <gtest/gtest.h>

#include "kq_core/kq_core.h"
#include "support/fake_host.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace {

using kqtest::FakeHost;
using kqtest::TempDir;

// Object 12 has no GUID, so object_index maps only g-a and g-c, each to its position in
// object_ids. For example, g-c maps to 2, which is object 13.
class SelectionTest : public ::testing::Test {
 protected:
  SelectionTest() : core(fake.api()) {
    fake.objects = {{11, u"g-a", {}}, {12, u"", {}}, {13, u"g-c", {}}};
    core.object_ids = {11, 12, 13};
    core.object_index = {{u"g-a", 0}, {u"g-c", 2}};
    // With model_loaded at 0, the selection methods skip the host's model, as the later steps of
    // the clear and read tests check.
    core.model_loaded = 1;
  }
  FakeHost fake;
  kq_core_t core;
};

TEST_F(SelectionTest, SelectElementSelectsOnlyKnownGuids) {
  core.select_element(u"g-c");
  // An unknown GUID makes no host call and adds no entry to the index. So only select(13,1) is
  // logged, and the size stays 2.
  core.select_element(u"g-gone");
  EXPECT_EQ(fake.calls, std::vector<std::string>{"select(13,1)"});
  EXPECT_EQ(core.object_index.size(), 2u);
}

TEST_F(SelectionTest, ClearSelectionDeselectsInHostOrderThenRedraws) {
  fake.selection = {13, 11};
  core.clear_selection();
  // get_selected is logged first with 0 and then with the size 2. Each object is then deselected
  // in the order the host gave it, followed by one redraw.
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"get_selected(0)", "get_selected(2)",
                                                  "select(13,0)", "select(11,0)", "invalidate()"}));
  fake.clear_calls();
  fake.selection.clear();
  core.clear_selection();
  // With nothing selected, only the first read and the redraw remain.
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"get_selected(0)", "invalidate()"}));
  fake.clear_calls();
  core.model_loaded = 0;
  fake.selection = {11};
  core.clear_selection();
  // With no model loaded, the selection is not read at all, yet the view is still redrawn.
  EXPECT_EQ(fake.calls, std::vector<std::string>{"invalidate()"});
}

TEST_F(SelectionTest, SelectedGuidsAppendsInHostOrderAndSkipsObjectsWithoutGuid) {
  fake.selection = {13, 12, 11};
  std::vector<ustring> guids = {u"kept"};
  core.selected_guids(guids);
  // GUIDs are appended after u"kept" in the host's order 13, 12, 11. Object 12 is skipped because
  // its GUID is empty.
  EXPECT_EQ(guids, (std::vector<ustring>{u"kept", u"g-c", u"g-a"}));

  fake.clear_calls();
  core.model_loaded = 0;
  core.selected_guids(guids);
  // With no model loaded, only a get_object_info2(0) call is made, and nothing is appended.
  EXPECT_EQ(fake.calls, std::vector<std::string>{"get_object_info2(0)"});
  EXPECT_EQ(guids.size(), 3u);
}

TEST_F(SelectionTest, CopyChangedElementsReplacesTheTarget) {
  core.changed_elements = {{u"a", u"IfcWall", u"A"}, {u"b", u"", u""}};
  std::vector<element_t> out = {{u"x", u"", u""}, {u"y", u"", u""}, {u"z", u"", u""}};
  // The three old entries are replaced rather than appended to, leaving only the two changed
  // elements.
  core.copy_changed_elements(out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].guid, u"a");
  EXPECT_EQ(out[1].guid, u"b");
  core.clear_changed_elements();
  EXPECT_TRUE(core.changed_elements.empty());
}

class CreateDatabaseTest : public ::testing::Test {
 protected:
  CreateDatabaseTest() : core(fake.api()) {
    fake.texts["trelvane.error"] = u"Error";
    fake.texts["trelvane.emptynotexist"] = u"Missing: ";
    fake.texts["trelvane.filecantsave"] = u"Cannot save: ";
    ::mkdir(dir.native("data").c_str(), 0755);
    ::mkdir(dir.native("model").c_str(), 0755);
    // The folders end in a slash, so the template's path is data_folder followed by empty.sdb, as
    // the Missing message below shows.
    core.data_folder = dir.path("data/");
    core.model_folder = dir.path("model/");
    core.archive_path = dir.path("model/house.kqf");
    core.db_entry = u"house.sdb";
    core.db_path = dir.path("model/house.sdb");
  }
  FakeHost fake;
  TempDir dir;
  kq_core_t core;
};

TEST_F(CreateDatabaseTest, CopiesTheTemplateWhenNoWorkingFileExists) {
  dir.write("data/empty.sdb", "EMPTY");
  EXPECT_TRUE(core.create_database());
  EXPECT_EQ(dir.read("model/house.sdb"), "EMPTY");
  EXPECT_TRUE(fake.boxes.empty());
}

TEST_F(CreateDatabaseTest, KeepsAnExistingWorkingFileUnchanged) {
  dir.write("data/empty.sdb", "EMPTY");
  dir.write("model/house.sdb", "MINE");
  EXPECT_TRUE(core.create_database());
  EXPECT_EQ(dir.read("model/house.sdb"), "MINE");
}

// The template is checked first, even when a working file already exists. The box has the error
// title, the Missing text followed by the template's path, and flags 16.
TEST_F(CreateDatabaseTest, MissingTemplateIsReportedEvenWithAWorkingFile) {
  dir.write("model/house.sdb", "MINE");
  EXPECT_FALSE(core.create_database());
  ASSERT_EQ(fake.boxes.size(), 1u);
  EXPECT_EQ(fake.boxes[0].title, u"Error");
  EXPECT_EQ(fake.boxes[0].text, u"Missing: " + dir.path("data/empty.sdb"));
  EXPECT_EQ(fake.boxes[0].flags, 16u);

  // Without a data folder there is no template, never one relative to the working folder.
  core.data_folder.clear();
  EXPECT_FALSE(core.create_database());
  EXPECT_EQ(fake.boxes.back().text, u"Missing: empty.sdb");
}

TEST_F(CreateDatabaseTest, UnwritableFolderIsReportedWithTheWorkingPath) {
  dir.write("data/empty.sdb", "EMPTY");
  kqtest::make_read_only(dir, "model");
  EXPECT_EQ(kqtest::run_unprivileged([&] {
              std::string out = core.create_database() ? "created" : "refused";
              for (const auto& box : fake.boxes) out += " | " + platform::to_utf8(box.text);
              return out;
            }),
            "refused | Cannot save: " + dir.native("model/house.sdb"));
  EXPECT_FALSE(dir.exists("model/house.sdb"));
}

TEST_F(CreateDatabaseTest, TheArchivesOwnDatabaseWinsOverTheEmptyTemplate) {
  dir.write("data/empty.sdb", "EMPTY");
  // The fake's archives are keyed by archive path and then by entry name; the entry here is
  // db_entry.
  fake.archives[core.archive_path][u"house.sdb"] = "ARCHIVED";
  EXPECT_TRUE(core.create_database());
  EXPECT_EQ(dir.read("model/house.sdb"), "ARCHIVED");
  // Nothing but the working file is left in the model folder.
  EXPECT_EQ(dir.entries("model"), std::set<std::string>{"house.sdb"});
}

TEST_F(CreateDatabaseTest, AFailedExtractionIsReportedAndLeavesNoFile) {
  dir.write("data/empty.sdb", "EMPTY");
  fake.archives[core.archive_path][u"house.sdb"] = "ARCHIVED";
  fake.failing = {"zq_zip_get"};
  // Making zq_zip_get fail makes the extraction fail. The template is not used in its place, and
  // nothing is left in the model folder.
  EXPECT_FALSE(core.create_database());
  EXPECT_EQ(fake.boxes.back().text, u"Cannot save: " + dir.path("model/house.sdb"));
  EXPECT_TRUE(dir.entries("model").empty());
}

}  // namespace
