// The groups button after a model load: group 0 is built from every object of the model (each
// object's entity and name read from the host), the grouped elements that left the model are
// taken out of their groups, reported, and their rows marked missing.
#include <gtest/gtest.h>

#include "e2e_fixture.h"

namespace kqtest {
namespace {

const std::string kGone = "0GoneFromTheModel00001";

TEST_F(RoadFixture, GroupsButtonBuildsGroupZeroAndReportsElementsThatLeftTheModel) {
  copy_sample("House.ifc");
  project_t project;
  // The group of walls also holds an element that House.ifc no longer has.
  const std::string gone_item =
      "        <item guid=\"" + kGone + "\" type=\"IfcWall\" name=\"Old wall\" />\n";
  project.groups.insert(project.groups.find("    </group>"), gone_item);
  project.rows += "INSERT INTO statuses (grp, tpl, guid, type, name) VALUES (1, 1, '" + kGone +
                  "', 'IfcWall', 'Old wall');";
  make_archive("House.kqf", "House", project);

  const standin_run r = run(
      "answer no\nload House.ifc\nprint model\nprint trace\nclick Groups\nprint trace\n"
      "print windows\nprint toolbar\nclose\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;

  // Every object of the model is asked for its properties (count, then records): group 0 holds
  // them all before the grouped ones leave it.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex("model: House.ifc, (\\d+) objects")));
  const int objects = std::stoi(m[1].str());
  const std::vector<std::string> trace = block(r.out, "trace:", 1);
  const auto property_reads = std::count_if(trace.begin(), trace.end(), [](const std::string& l) {
    return l.starts_with("  get_object_properties(");
  });
  EXPECT_EQ(property_reads, 2 * objects);

  // The groups window and the report of the element that left the model are shown; the groups
  // and templates buttons are off while the groups window is open.
  const std::vector<std::string> windows = block(r.out, "windows:");
  const auto shown = [&](const std::string& cls) {
    return std::any_of(windows.begin(), windows.end(), [&](const std::string& l) {
      return l.starts_with("  " + cls + " ") && l.ends_with(", visible");
    });
  };
  EXPECT_TRUE(shown("Tfrm_gm")) << r.out;
  EXPECT_TRUE(shown("Tfrm_rm")) << r.out;
  EXPECT_EQ(toolbar_states(r.out), "Groups off, Templates off, Statuses on, Import project off");

  // The save keeps the walls' group without the element, and its row marked missing.
  const std::vector<std::string> groups = group_members(entry_bytes("House.kqf", "groups.grp"));
  ASSERT_FALSE(groups.empty());
  EXPECT_TRUE(groups[0].starts_with(kWalls + " (3): ")) << groups[0];
  for (const std::string& group : groups) EXPECT_EQ(group.find(kGone), std::string::npos) << group;
  EXPECT_EQ(archive_rows("House.kqf", "House.sdb",
                         "SELECT grp || '|' || added FROM statuses WHERE guid = '" + kGone + "'"),
            std::vector<std::string>{"1|-1"});
}

}  // namespace
}  // namespace kqtest
