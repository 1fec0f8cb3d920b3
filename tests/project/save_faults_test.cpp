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

// Private folders that an interrupted save left beside the model go with the next save; one
// that a save of another instance holds (locked) stays.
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

  ASSERT_TRUE(core.save_model());
  core.close_database();
  EXPECT_EQ(model_folder(), (std::set<std::string>{".kq-save-busy", "house.ifc", "house.kqf"}));
  ::close(busy);
}

}  // namespace
