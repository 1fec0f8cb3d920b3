// The core object: construction, the data folder, emptying the groups, closing the database.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "kq_core/kq_core.h"
#include "support/fake_host.h"

namespace {

using kqtest::FakeHost;

// A new core has admin mode 1, every loaded, open and changed flag at 0, the three default entry
// names, empty paths and lists, and non-null dm_gm, dm_tm and dm_sm, and it has made no host call.
TEST(CoreTest, ConstructionStartsEmptyWithDefaultsAndNoHostCall) {
  FakeHost fake;
  kq_core_t core(fake.api());
  EXPECT_EQ(core.api, fake.api());
  EXPECT_EQ(core.admin_mode, 1);
  for (uint8_t flag : {core.groups_loaded, core.templates_loaded, core.db_open, core.model_loaded,
                       core.groups_changed, core.templates_changed})
    EXPECT_EQ(flag, 0);
  EXPECT_EQ(core.groups_entry, u"groups.grp");
  EXPECT_EQ(core.templates_entry, u"templates.sts");
  EXPECT_EQ(core.db_entry, u"statuses.sdb");
  for (const ustring* path :
       {&core.model_folder, &core.data_folder, &core.archive_path, &core.db_path})
    EXPECT_TRUE(path->empty());
  EXPECT_TRUE(core.groups.empty());
  EXPECT_TRUE(core.templates.empty());
  ASSERT_NE(core.dm_gm, nullptr);
  ASSERT_NE(core.dm_tm, nullptr);
  ASSERT_NE(core.dm_sm, nullptr);
  EXPECT_TRUE(fake.calls.empty());
}

// clear_groups drops every group, group 0 included, along with element_groups and
// removed_elements, and resets groups_changed, but leaves changed_elements and templates alone.
TEST(CoreTest, ClearGroupsEmptiesGroupsButKeepsChangedElementsAndTemplates) {
  FakeHost fake;
  kq_core_t core(fake.api());
  group_t zero;
  zero.elements[u"g1"] = {u"g1", u"IfcWall", u"W"};
  group_t one;
  one.id = 1;
  one.elements[u"g2"] = {u"g2", u"IfcSlab", u"S"};
  core.groups = {zero, one};
  core.element_groups[u"g2"] = {1};
  core.removed_elements.push_back({u"g9", u"", u""});
  core.changed_elements.push_back({u"g2", u"IfcSlab", u"S"});
  core.templates.push_back({1, u"T", {{0xFF, u"A"}}});
  core.groups_changed = 1;

  core.clear_groups();
  EXPECT_TRUE(core.groups.empty());  // not even group 0
  EXPECT_TRUE(core.element_groups.empty());
  EXPECT_TRUE(core.removed_elements.empty());
  EXPECT_EQ(core.groups_changed, 0);
  EXPECT_EQ(core.changed_elements.size(), 1u);
  EXPECT_EQ(core.templates.size(), 1u);
}

TEST(CoreTest, GuidKeysOrderByCodeUnit) {
  std::map<ustring, element_t> elements;
  for (const char16_t* guid : {u"abc", u"ABC", u"ab", u"aBc", u"\u00e9", u"Z"})
    elements[guid] = {guid, u"", u""};
  std::vector<ustring> order;
  for (auto& [key, element] : elements) order.push_back(key);
  EXPECT_EQ(order, (std::vector<ustring>{u"ABC", u"Z", u"aBc", u"ab", u"abc", u"\u00e9"}));
}

TEST(CoreTest, CurrentStatusPacksTemplateLowAndNumberHigh) {
  // pack of {7, 3} gives 0x0000000300000007: the template id in the low 32 bits and the status
  // number in the high ones.
  const current_status_t s{7, 3};
  EXPECT_EQ(pack(s), (uint64_t{3} << 32) | 7u);
  EXPECT_EQ(unpack(pack(s)).template_id, 7);
  EXPECT_EQ(unpack(pack(s)).status_number, 3);
  // A negative template id survives the round trip: -1 comes back as -1.
  EXPECT_EQ(unpack(pack({-1, 20})).template_id, -1);
}

// The tests point KQ_REGISTRY at a file of key=value lines they write, and read_data_folder's
// result follows that file's contents.
class DataFolderTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Unset first, so no later test in the process reads this file's path.
    unsetenv("KQ_REGISTRY");
    std::remove(path.c_str());
  }
  void write_registry(const std::string& body) {
    std::ofstream(path) << body;
    setenv("KQ_REGISTRY", path.c_str(), 1);
  }
  // One file per process: ctest runs the tests of this fixture side by side.
  std::string path = ::testing::TempDir() + "kq_core_registry_" + std::to_string(getpid()) + ".txt";
};

TEST_F(DataFolderTest, InstallLocationFollowedByTheDataFolder) {
  // Only the uninstall key's InstallLocation counts, and the line under Other is ignored. The data
  // folder is that location plus plugins/trelvane/, with the é kept from UTF-8 to UTF-16.
  write_registry(
      "# installer\n"
      "HKLM\\SOFTWARE\\Other\\InstallLocation=/wrong/\n"
      "HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
      "{3C1F0B9A-52D7-4E86-B0A3-7D9E2C41F658}_is1\\InstallLocation=/opt/Quillex \u00e9/\n");
  FakeHost fake;
  kq_core_t core(fake.api());
  core.read_data_folder();
  EXPECT_EQ(core.data_folder, u"/opt/Quillex \u00e9/plugins/trelvane/");
}

TEST_F(DataFolderTest, MissingValueOrFileGivesNoFolder) {
  FakeHost fake;
  kq_core_t core(fake.api());
  write_registry("HKLM\\SOFTWARE\\Other\\InstallLocation=/wrong/\n");
  core.read_data_folder();
  EXPECT_EQ(core.data_folder, u"");
  // A registry file that does not exist also gives no folder.
  setenv("KQ_REGISTRY", "/nonexistent/registry.txt", 1);
  core.read_data_folder();
  EXPECT_EQ(core.data_folder, u"");
  // An empty or relative location names no folder either: never one below the working folder.
  for (const char* location : {"", "Quillex/", "./"}) {
    SCOPED_TRACE(location);
    write_registry(
        "HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
        "{3C1F0B9A-52D7-4E86-B0A3-7D9E2C41F658}_is1\\InstallLocation=" +
        std::string(location) + "\n");
    // A prior value is set so the test shows read_data_folder clears it rather than leaving it.
    core.data_folder = u"before";
    core.read_data_folder();
    EXPECT_EQ(core.data_folder, u"");
  }
  EXPECT_TRUE(fake.calls.empty());
}

TEST(CoreTest, CloseDatabaseDeletesNothingWhileTheDatabaseIsClosed) {
  FakeHost fake;
  kq_core_t core(fake.api());
  const std::string path = ::testing::TempDir() + "kq_core_closed.sdb";
  std::ofstream(path) << "x";
  core.db_path = platform::from_utf8(path);
  // With db_open still 0, close_database leaves the file at db_path in place.
  core.close_database();
  EXPECT_TRUE(std::ifstream(path).good());
  std::remove(path.c_str());
}

}  // namespace
