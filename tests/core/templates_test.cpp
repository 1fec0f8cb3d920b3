// The core's status templates: ids, re-insertion, status edits, the colour gradient, import.
#include <gtest/gtest.h>

#include <limits>

#include "kq_core/kq_core.h"
#include "support/fake_host.h"
#include "support/temp_dir.h"

namespace {

using kqtest::FakeHost;

class TemplatesTest : public ::testing::Test {
 protected:
  TemplatesTest() : core(fake.api()) {}
  // Builds a template whose statuses have the given colours, each status named s followed by its
  // colour.
  template_t make(int32_t id, const ustring& name, std::vector<int32_t> colors = {}) {
    template_t t{id, name, {}};
    for (int32_t c : colors) t.statuses.push_back({c, u"s" + platform::int_to_text(c)});
    return t;
  }
  FakeHost fake;
  kq_core_t core;
};

TEST_F(TemplatesTest, NewIdsFollowTheLastAndNeverRepeatAnIssuedOne) {
  // add_template answers with the new template count and takes highest_template_id + 1 as the id.
  // Here that gives 1 first; then, with highest 7, it gives id 8 while the count is 3.
  EXPECT_EQ(core.add_template(u"A"), 1);
  EXPECT_EQ(core.templates[0].id, 1);
  core.templates = {make(7, u"x"), make(2, u"y")};
  core.highest_template_id = 7;
  EXPECT_EQ(core.add_template(u"B"), 3);
  EXPECT_EQ(core.templates[2].id, 8);
  EXPECT_EQ(core.templates_changed, 1);

  // Deleting the newest template does not give its id out again.
  ASSERT_TRUE(core.delete_template(2));
  // delete_template takes an index, so 2 removes id 8. highest_template_id stays 8, and the next
  // id is 9.
  core.add_template(u"C");
  EXPECT_EQ(core.templates.back().id, 9);
}

TEST_F(TemplatesTest, NewIdsNeverOverflow) {
  core.templates = {make(1, u"x"), make(3, u"y")};
  core.highest_template_id = std::numeric_limits<int32_t>::max();
  // Rather than go past the maximum, the new id becomes the smallest one not in use: with 1 and 3
  // taken, that is 2.
  core.add_template(u"at the limit");
  EXPECT_EQ(core.templates.back().id, 2);
}

TEST_F(TemplatesTest, RestoreInsertsAtTheIndexUnlessEqualOrTheIdIsTaken) {
  core.templates = {make(1, u"A", {0xFF}), make(2, u"B", {0xFF00})};
  // The index may range from 0 to the count. With two templates, 3 and -1 are refused, 2 appends,
  // and 0 puts the template first.
  EXPECT_FALSE(core.restore_template(3, make(5, u"E")));
  EXPECT_FALSE(core.restore_template(-1, make(5, u"E")));
  EXPECT_TRUE(core.restore_template(2, make(5, u"E")));
  EXPECT_EQ(core.templates.back().id, 5);
  EXPECT_TRUE(core.restore_template(0, make(6, u"F")));
  EXPECT_EQ(core.templates.front().id, 6);
  // An equal template, and one differing only in a colour but holding a taken id, are refused.
  EXPECT_FALSE(core.restore_template(0, make(1, u"A", {0xFF})));
  EXPECT_FALSE(core.restore_template(0, make(1, u"A", {0xFE})));
  // Two, plus E and F.
  EXPECT_EQ(core.template_count(), 4);
  EXPECT_EQ(core.templates_changed, 0);  // the undone or redone edit set it already
}

TEST_F(TemplatesTest, IndexesOutOfRangeChangeNothing) {
  core.templates = {make(1, u"A", {1, 2})};
  // Each call below names a template or status index outside the list, or a move past an end (up
  // from the first status, down from the last). None of them changes a name, a status or the flag.
  EXPECT_FALSE(core.delete_template(-1));
  EXPECT_FALSE(core.delete_template(1));
  EXPECT_EQ(core.template_at(1), nullptr);
  EXPECT_EQ(core.template_at(-1), nullptr);
  EXPECT_EQ(core.add_status(4, {1, u"x"}), -1);
  core.rename_template(3, u"zzz");
  core.rename_status(0, 2, u"zzz");
  core.set_status_color(0, -1, 5);
  EXPECT_FALSE(core.delete_status(0, 2));
  // With two statuses, 3 lies beyond the count, while inserting at the count itself is allowed.
  EXPECT_FALSE(core.insert_status(0, 3, {9, u"late"}));
  EXPECT_FALSE(core.move_status_up(0, 0));
  EXPECT_FALSE(core.move_status_up(0, 2));
  EXPECT_FALSE(core.move_status_down(0, 1));
  EXPECT_FALSE(core.move_status_down(0, -1));
  core.fill_color_gradient(2);
  EXPECT_EQ(core.templates_changed, 0);
  EXPECT_EQ(core.templates[0].statuses.size(), 2u);
  EXPECT_EQ(core.templates[0].name, u"A");
}

TEST_F(TemplatesTest, StatusEditsKeepOrderAndSetTheFlag) {
  core.templates = {make(1, u"A", {1, 2, 3})};
  EXPECT_TRUE(core.insert_status(0, 3, {4, u"s4"}));  // at the count: appends
  EXPECT_TRUE(core.move_status_up(0, 1));
  EXPECT_TRUE(core.move_status_down(0, 2));
  EXPECT_TRUE(core.delete_status(0, 0));
  EXPECT_EQ(core.add_status(0, {5, u"s5"}), 4);
  core.set_status_color(0, 0, 7);
  core.rename_status(0, 0, u"first");
  std::vector<int32_t> colors;
  for (const status_t& s : core.templates[0].statuses) colors.push_back(s.color);
  // Traced from 1 2 3: insert gives 1 2 3 4, up at 1 gives 2 1 3 4, down at 2 gives 2 1 4 3, and
  // delete at 0 gives 1 4 3. Adding 5 gives 1 4 3 5 and answers the count 4, and recolouring 0
  // gives 7 4 3 5.
  EXPECT_EQ(colors, (std::vector<int32_t>{7, 4, 3, 5}));
  EXPECT_EQ(core.templates[0].statuses[0].name, u"first");
  EXPECT_EQ(core.templates_changed, 1);
}

TEST_F(TemplatesTest, GradientStepsAreTruncatedTowardZero) {
  struct row {
    std::vector<int32_t> colors;
    std::vector<int32_t> expected;
  };
  // The first and last colours stay, and each channel in between steps by its difference over the
  // gaps, cut toward zero. In the first row, blue going 255 to 0 steps by -127 (from -127.5) to
  // 128, and red going 0 to 255 steps to 127, so the middle is 0x7F0080.
  const row rows[] = {
      {{0x0000FF, 0x123456, 0xFF0000}, {0x0000FF, 0x7F0080, 0xFF0000}},
      {{0x0000FF, 0, 0x000000}, {0x0000FF, 0x000080, 0x000000}},  // 255 to 0: middle 128
      {{0x000000, 0, 0x0000FF}, {0x000000, 0x00007F, 0x0000FF}},  // 0 to 255: middle 127
      {{static_cast<int32_t>(0xAA0000FF), 0x7F000000}, {0x0000FF, 0x000000}},  // top bits cleared
      {{0x000000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0A64C8},
       {}},  // 20 statuses: the last one gets exactly b
  };
  for (const row& r : rows) {
    core.templates = {make(1, u"A", r.colors)};
    core.templates_changed = 0;
    core.fill_color_gradient(0);
    EXPECT_EQ(core.templates_changed, 1);
    std::vector<int32_t> colors;
    for (const status_t& s : core.templates[0].statuses) colors.push_back(s.color);
    if (!r.expected.empty()) {
      EXPECT_EQ(colors, r.expected);
    } else {
      EXPECT_EQ(colors.front(), 0);
      EXPECT_EQ(colors.back(), 0x0A64C8);
    }
  }
  // With no status or only one, there is nothing to fill, and the flag stays 0.
  for (std::vector<int32_t> few : {std::vector<int32_t>{}, std::vector<int32_t>{0x55}}) {
    core.templates = {make(1, u"A", few)};
    core.templates_changed = 0;
    core.fill_color_gradient(0);
    EXPECT_EQ(core.templates_changed, 0);
  }
}

TEST_F(TemplatesTest, FailedImportLeavesListAndFlagsAsTheyWere) {
  kqtest::TempDir dir;
  // The first template is well formed and the second has no id, so a half-done import would show
  // up in the list.
  dir.write("bad.sts",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<root type=\"TEMPLATE\" file=\"x\">\n"
            "    <template id=\"1\" name=\"A\" count=\"1\">\n"
            "        <status id=\"1\" name=\"s\" color=\"255\"/>\n"
            "    </template>\n"
            "    <template name=\"B\" count=\"0\"/>\n"
            "</root>\n");
  core.templates = {make(4, u"kept", {1})};
  EXPECT_FALSE(core.import_templates(dir.path("bad.sts")));
  ASSERT_EQ(core.template_count(), 1);
  EXPECT_EQ(core.templates[0].name, u"kept");
  EXPECT_EQ(core.templates_loaded, 0);
  EXPECT_EQ(core.templates_changed, 0);
  // show_progress_bar is still called twice when the import fails.
  EXPECT_EQ(fake.calls_of({"show_progress_bar"}).size(), 2u);
}

TEST_F(TemplatesTest, ExportThenImportRestoresTheList) {
  kqtest::TempDir dir;
  core.templates = {make(1, u"A", {0xFF, 0xFF00}), make(2, u"empty"), make(3, u"C", {7})};
  ASSERT_TRUE(core.export_templates(dir.path("t.sts")));
  core.templates.clear();
  ASSERT_TRUE(core.import_templates(dir.path("t.sts")));
  ASSERT_EQ(core.template_count(), 2);  // a template without statuses is not written
  // The ids come back as written, 1 and 3, rather than renumbered.
  EXPECT_EQ(core.templates[0].id, 1);
  EXPECT_EQ(core.templates[1].id, 3);
  EXPECT_EQ(core.templates[1].statuses[0].color, 7);
  EXPECT_EQ(core.templates_loaded, 1);
  EXPECT_EQ(core.templates_changed, 1);
  // After the import the count is 3, and the next id follows the highest one read, 3, giving 4.
  EXPECT_EQ(core.add_template(u"new"), 3);
  EXPECT_EQ(core.templates.back().id, 4);
}

}  // namespace
