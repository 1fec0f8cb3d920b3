// Project archives under conditions a user meets now and then: a model whose name is as long as
// a file name can be, a save that fails, an archive that is damaged.
#include <gtest/gtest.h>

#include "e2e_fixture.h"

namespace kqtest {
namespace {

// The archive's name is the model's name and ".kqf": 248 characters here. The save writes its
// container under a short name of its own and only renames the finished one. (A status database
// cannot live beside such a model: its journal's name would be too long.)
TEST_F(RoadFixture, AModelWithALongNameSaves) {
  const std::string name(244, 'h');
  copy_sample("House.ifc", name + ".ifc");
  project_t project;
  project.rows.clear();
  make_archive(name + ".kqf", name, project);

  const standin_run r = run("load " + name + ".ifc\nselect #8\nmenu\nmenu click " + kWalls +
                            "\nclose\nprint boxes\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(r.prints("boxes: none")) << r.out;
  const std::vector<std::string> members = group_members(entry_bytes(name + ".kqf", "groups.grp"));
  ASSERT_EQ(members.size(), 2u);
  EXPECT_NE(members[0].find(kWall8), std::string::npos) << members[0];
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kqtest
