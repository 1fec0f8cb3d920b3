// The core's model objects: reading the object table, group 0, type and name, the status
// properties written into the model, colours by status and the default colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "core_model/core_model_fixture.h"
#include "host/host_binding.h"
#include "kq_core/kq_core.h"

namespace {

using kqtest::CoreModelFixture;
using kqtest::Lines;

class CoreObjectsTest : public CoreModelFixture {
 protected:
  // The host calls with each run of property writes of one object sorted: the order in which
  // the properties of different templates reach the host carries no meaning.
  Lines calls_with_sorted_properties() const {
    Lines calls = host_calls();
    auto run = calls.begin();
    while (run != calls.end()) {
      if (run->rfind("add_or_change_object_property(", 0) != 0) {
        ++run;
        continue;
      }
      auto end = run;
      while (end != calls.end() && end->rfind("add_or_change_object_property(", 0) == 0) ++end;
      std::sort(run, end);
      run = end;
    }
    return calls;
  }

  // Opens the grid query on a group's live rows in id order.
  void open_rows(int32_t grp) {
    core.dm_sm->open_group_rows(grp, u"id", u"ASC");
    ASSERT_TRUE(core.get_status_query()->Active());
    fake.clear_calls();
  }
};

TEST_F(CoreObjectsTest, LoadReadsTheTableOnceAndWritesEveryElementsStatuses) {
  core.load_model_objects(true);
  EXPECT_EQ(
      host_calls(),
      (Lines{"show_progress_bar(1,0,<trelvane.wait>)", "get_all_objects(0)", "get_all_objects(6)",
             "get_object_info2(6)", "update_progress_bar(0,<trelvane.load.objects>,0,(null))",
             // g-a: one status in each template, in row order.
             "delete_object_property_or_set(11,<trelvane.statuses>)",
             "add_or_change_object_property(11,<trelvane.statuses>,Build,Started)",
             "add_or_change_object_property(11,<trelvane.statuses>,Check,Closed)",
             "update_progress_bar(0,(null),0,(null))",
             // g-b: a later date in the future and a deleted row do not count.
             "delete_object_property_or_set(12,<trelvane.statuses>)",
             "add_or_change_object_property(12,<trelvane.statuses>,Build,Planned)",
             "update_progress_bar(16,(null),0,(null))",
             // No GUID: nothing written.
             "update_progress_bar(33,(null),0,(null))",
             // g-c: no current status, the set goes.
             "delete_object_property_or_set(14,<trelvane.statuses>)",
             "update_progress_bar(50,(null),0,(null))",
             // The second object with g-a is the same element.
             "delete_object_property_or_set(15,<trelvane.statuses>)",
             "add_or_change_object_property(15,<trelvane.statuses>,Build,Started)",
             "add_or_change_object_property(15,<trelvane.statuses>,Check,Closed)",
             "update_progress_bar(66,(null),0,(null))",
             "delete_object_property_or_set(16,<trelvane.statuses>)",
             "update_progress_bar(83,(null),0,(null))", "show_progress_bar(0,1,<trelvane.wait>)"}));
  EXPECT_EQ(core.object_ids, (std::vector<uint64_t>{11, 12, 13, 14, 15, 16}));
  EXPECT_EQ(core.object_infos.size(), 6u);
  EXPECT_EQ(core.object_index,
            (std::map<ustring, int32_t>{{u"g-a", 0}, {u"g-b", 1}, {u"g-c", 3}, {u"g-d", 5}}));
  EXPECT_TRUE(fake.boxes.empty());

  // The table is read once per model.
  fake.clear_calls();
  core.load_model_objects(true);
  EXPECT_TRUE(fake.calls.empty());
}

TEST_F(CoreObjectsTest, AModelWithoutObjectsIsAskedAgainAndLeavesGroupZeroAlone) {
  fake.objects.clear();
  const Lines one_read = {"show_progress_bar(1,0,<trelvane.wait>)",
                          "get_all_objects(0)",
                          "get_all_objects(0)",
                          "get_object_info2(0)",
                          "update_progress_bar(0,<trelvane.load.objects>,0,(null))",
                          "show_progress_bar(0,1,<trelvane.wait>)"};
  core.load_model_objects(true);
  EXPECT_EQ(host_calls(), one_read);
  fake.clear_calls();
  core.load_model_objects(false);
  EXPECT_EQ(host_calls(), one_read);

  fake.clear_calls();
  core.groups[0] = make_group(0, u"kept", {u"g-a"});
  core.build_group_zero();
  EXPECT_TRUE(host_calls().empty());
  EXPECT_EQ(groups_text(), Lines{"0 kept: g-a"});
}

TEST_F(CoreObjectsTest, AFailedStatusReadIsReportedOnceAndEndsTheWritingButNotTheTable) {
  raw->exec("ALTER TABLE statuses RENAME TO elsewhere;");
  core.load_model_objects(true);
  EXPECT_EQ(box_texts(),
            Lines{"<trelvane.warning> | <trelvane.sqlerror>SELECT guid, tpl, st01_date, st02_date, "
                  "st03_date, st04_date, st05_date, st06_date, st07_date, st08_date, st09_date, "
                  "st10_date, st11_date, st12_date, st13_date, st14_date, st15_date, st16_date, "
                  "st17_date, st18_date, st19_date, st20_date FROM statuses WHERE deleted >= 0 "
                  "AND typeof(guid) = 'text' ORDER BY id;\nno such table: statuses | 48"});
  EXPECT_TRUE(
      fake.calls_of({"delete_object_property_or_set", "add_or_change_object_property"}).empty());
  EXPECT_EQ(fake.calls_of({"update_progress_bar"}).size(), 7u);
  EXPECT_EQ(host_calls().back(), "show_progress_bar(0,1,<trelvane.wait>)");
  EXPECT_EQ(core.object_index.size(), 4u);
}

// The status read at load (one statement for the whole table) against the per-element read on a
// generated model: every object must get exactly the properties, in the same order, that reading
// its element's rows alone gives.
TEST_F(CoreObjectsTest, LoadWritesWhatThePerElementReadWritesForAGeneratedModel) {
  std::mt19937 random(20240515);
  const auto pick = [&random](size_t n) { return static_cast<size_t>(random() % n); };
  // Element GUIDs: plain ones, a quote, a lone surrogate and the text it reaches the database as,
  // and GUIDs that only rows carry (elements that left the model).
  std::vector<std::u16string> guids;
  for (int i = 0; i < 60; ++i) guids.push_back(u"e-" + platform::int_to_text(i));
  guids.push_back(u"O'Brien");
  guids.push_back(std::u16string(u"lone-") + char16_t(0xD800));
  guids.push_back(u"lone-\uFFFD");
  fake.objects.clear();
  uint64_t id = 100;
  for (const std::u16string& guid : guids) fake.objects.push_back({id++, guid, {}});
  for (int i = 0; i < 8; ++i) fake.objects.push_back({id++, guids[pick(guids.size())], {}});
  fake.objects.push_back({id++, u"", {}});
  for (int i = 0; i < 5; ++i) guids.push_back(u"gone-" + platform::int_to_text(i));

  // Templates of different lengths; rows also name template 9, which no longer exists, and 0.
  core.templates = {{2, u"Build", {{1, u"Planned"}, {2, u"Started"}, {3, u"Done"}}},
                    {4, u"Check", {{4, u"Open"}, {5, u"Closed"}}},
                    {7, u"Long", {}}};
  for (int k = 1; k <= 20; ++k)
    core.templates[2].statuses.push_back({k, u"L" + platform::int_to_text(k)});
  const char* const dates[] = {
      "NULL",          "''",           "'2024.01.10'", "'2024.05.15'", "'2024.05.16'",
      "' 2024.01.01'", "'2024.03.01'", "'2023.12.31'", "20240101",     "'2024.03.01x'"};
  const int templates[] = {2, 4, 7, 9, 0};
  std::string sql = "BEGIN; DELETE FROM statuses;";
  for (int row = 1; row <= 400; ++row) {
    const int tpl = templates[pick(std::size(templates))];
    // Live, deleted, or detached from a deleted template (tpl 0, its id kept in deleted).
    const size_t state = pick(5);
    const int deleted = state == 3 ? -1 : 0;
    const int detached = state == 4 ? 4 : 0;
    sql += "INSERT INTO statuses (grp, tpl, guid, deleted";
    for (int k = 1; k <= 20; ++k)
      sql += k < 10 ? ", st0" + std::to_string(k) + "_date" : ", st" + std::to_string(k) + "_date";
    sql += ") VALUES (" + std::to_string(1 + pick(4)) + ", " +
           std::to_string(detached > 0 ? 0 : tpl) + ", '";
    for (const char c : platform::to_utf8(guids[pick(guids.size())]))
      sql += c == '\'' ? std::string("''") : std::string(1, c);
    sql += "', " + std::to_string(detached > 0 ? detached : deleted);
    for (int k = 1; k <= 20; ++k)
      sql += std::string(", ") + (pick(4) == 0 ? dates[pick(std::size(dates))] : "NULL");
    sql += ");";
  }
  // A GUID stored as bytes equals no element's text.
  sql += "INSERT INTO statuses (grp, tpl, guid, st01_date) VALUES (1, 2, X'652D30', '2024.01.01');";
  raw->exec(sql + "COMMIT;");
  ASSERT_EQ(raw->value("SELECT count(DISTINCT guid) > 50 AND count(DISTINCT grp) = 4 FROM "
                       "statuses WHERE deleted >= 0"),
            "1");

  core.load_model_objects(true);
  const Lines one_statement =
      fake.calls_of({"delete_object_property_or_set", "add_or_change_object_property"});
  ASSERT_TRUE(fake.boxes.empty());

  fake.clear_calls();
  for (size_t i = 0; i < core.object_infos.size(); ++i) {
    if (core.object_infos[i].guid == nullptr) continue;
    std::vector<current_status_t> statuses;
    ASSERT_TRUE(
        core.dm_sm->read_element_statuses(core.object_infos[i].guid, statuses, core.templates));
    core.write_status_properties(static_cast<int32_t>(i), statuses);
  }
  const Lines per_element =
      fake.calls_of({"delete_object_property_or_set", "add_or_change_object_property"});
  EXPECT_EQ(one_statement, per_element);
  // The model is not trivial: many properties, from every template that exists, and the lone
  // surrogate's object has the rows of its stored text.
  EXPECT_GT(per_element.size(), 150u);
  for (const char* name : {",Build,", ",Check,", ",Long,"})
    EXPECT_TRUE(std::any_of(per_element.begin(), per_element.end(), [&](const std::string& c) {
      return c.find(name) != std::string::npos;
    })) << name;
}

TEST_F(CoreObjectsTest, StatusListsWriteKnownTemplatesAndColourWithTheTopByteSet) {
  core.load_model_objects(false);
  const std::string del = "delete_object_property_or_set(11,<trelvane.statuses>)";
  auto prop = [](const std::string& tpl, const std::string& status) {
    return "add_or_change_object_property(11,<trelvane.statuses>," + tpl + "," + status + ")";
  };
  auto colour = [](const std::string& hex) { return "set_object_color(11," + hex + ",0)"; };
  struct Case {
    std::vector<current_status_t> list;
    Lines properties;
    Lines colours;
  };
  const Case cases[] = {
      {{{2, 2}, {4, 1}},
       {del, prop("Build", "Started"), prop("Check", "Open")},
       {colour("ff00ff00"), colour("ff123456")}},
      // Of two entries of one template both reach the host; the later one wins there.
      {{{2, 1}, {2, 3}},
       {del, prop("Build", "Planned"), prop("Build", "Done")},
       {colour("ff0000ff"), colour("ffff0000")}},
      // A deleted template, and a status beyond the template's count, are passed over.
      {{{9, 1}, {4, 3}, {4, 2}}, {del, prop("Check", "Closed")}, {colour("ffabcdef")}},
      // Nothing current: the set goes, the colour stays.
      {{}, {del}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.properties.back());
    fake.clear_calls();
    std::vector<current_status_t> list = c.list;
    core.write_status_properties(0, list);
    EXPECT_EQ(host_calls(), c.properties);
    EXPECT_TRUE(list.empty());

    fake.clear_calls();
    list = c.list;
    core.color_object(0, list);
    EXPECT_EQ(host_calls(), c.colours);
    EXPECT_TRUE(list.empty());
  }
}

TEST_F(CoreObjectsTest, RowPropertiesCountEveryLiveRowOfTheElementWithTheEditedValues) {
  core.load_model_objects(false);
  raw->exec("INSERT INTO statuses (id, grp, tpl, guid) VALUES (7, 1, 2, 'g-z');");
  open_rows(1);
  db::TFDQuery& query = *core.get_status_query();
  ASSERT_EQ(query.FieldByName(u"guid").AsString(), u"g-a");
  ASSERT_TRUE(query.Edit());
  ASSERT_TRUE(query.FieldByName(u"st03_date").SetAsString(u"2024.05.15"));

  core.write_row_properties();
  // The edited row gives Done; g-a's row in group 2 keeps its template's property.
  EXPECT_EQ(calls_with_sorted_properties(),
            (Lines{"delete_object_property_or_set(11,<trelvane.statuses>)",
                   "add_or_change_object_property(11,<trelvane.statuses>,Build,Done)",
                   "add_or_change_object_property(11,<trelvane.statuses>,Check,Closed)",
                   "invalidate()"}));
  EXPECT_EQ(query.State(), db::TDataSetState::dsEdit);
  EXPECT_EQ(raw->value("SELECT ifnull(st03_date, '~') FROM statuses WHERE id = 1"), "~");

  // A row whose element is not in the model writes nothing and adds no index entry.
  query.Cancel();
  ASSERT_TRUE(query.Last());
  ASSERT_EQ(query.FieldByName(u"guid").AsString(), u"g-z");
  fake.clear_calls();
  core.write_row_properties();
  EXPECT_EQ(host_calls(), Lines{"invalidate()"});
  EXPECT_EQ(core.object_index.size(), 4u);
  EXPECT_TRUE(fake.boxes.empty());
}

// Two rows of the element under one template: the later row (by id) gives the property, whether
// the earlier one is being edited or the statuses are read back from the database.
TEST_F(CoreObjectsTest, TheEditedRowsStatusTakesItsOwnRowsPlace) {
  core.load_model_objects(false);
  raw->exec(
      "UPDATE statuses SET tpl = 2, st02_date = NULL, st01_date = '2024.04.01' WHERE id = 4;");
  open_rows(1);
  db::TFDQuery& query = *core.get_status_query();
  ASSERT_EQ(query.FieldByName(u"id").AsInteger(), 1);
  ASSERT_TRUE(query.Edit());
  ASSERT_TRUE(query.FieldByName(u"st03_date").SetAsString(u"2024.05.15"));
  const Lines expected = {"delete_object_property_or_set(11,<trelvane.statuses>)",
                          "add_or_change_object_property(11,<trelvane.statuses>,Build,Done)",
                          "add_or_change_object_property(11,<trelvane.statuses>,Build,Planned)",
                          "invalidate()"};
  fake.clear_calls();
  core.write_row_properties();
  EXPECT_EQ(host_calls(), expected);

  ASSERT_TRUE(query.Post());
  fake.clear_calls();
  core.write_stored_properties(u"g-a");
  EXPECT_EQ(host_calls(), expected);
}

TEST_F(CoreObjectsTest, ARefusedPostPutsTheStoredStatusesBackIntoTheModel) {
  core.load_model_objects(false);
  open_rows(1);
  db::TFDQuery& query = *core.get_status_query();
  ASSERT_EQ(query.FieldByName(u"guid").AsString(), u"g-a");
  ASSERT_TRUE(query.Edit());
  ASSERT_TRUE(query.FieldByName(u"st03_date").SetAsString(u"2024.05.15"));
  core.write_row_properties();  // the model now says Done, from the unposted date

  raw->exec(
      "CREATE TRIGGER refuse BEFORE UPDATE ON statuses BEGIN SELECT RAISE(ABORT, 'no'); END;");
  fake.clear_calls();
  EXPECT_FALSE(query.Post());
  // The edit is gone, and so is what it had put into the model: the stored rows speak again.
  EXPECT_EQ(query.State(), db::TDataSetState::dsBrowse);
  EXPECT_EQ(calls_with_sorted_properties(),
            (Lines{"message_box(<trelvane.warning>,<trelvane.statuses.error>no,48)",
                   "delete_object_property_or_set(11,<trelvane.statuses>)",
                   "add_or_change_object_property(11,<trelvane.statuses>,Build,Started)",
                   "add_or_change_object_property(11,<trelvane.statuses>,Check,Closed)",
                   "invalidate()"}));
}

TEST_F(CoreObjectsTest, DrawingColoursEachRowsElementByItsCurrentStatusAndInvalidatesOnce) {
  core.load_model_objects(false);
  raw->exec("INSERT INTO statuses (id, grp, tpl, guid) VALUES (7, 1, 2, 'g-z'), (8, 1, 2, 'g-c');");
  open_rows(1);
  core.apply_all_rows(true);
  // g-z is not in the model; g-c's row has no date, so g-c keeps its colour.
  EXPECT_EQ(host_calls(), (Lines{"set_object_color(11,ff00ff00,0)",
                                 "set_object_color(12,ff0000ff,0)", "invalidate()"}));
  EXPECT_TRUE(core.get_status_query()->Eof());
  EXPECT_EQ(core.object_index.size(), 4u);
}

TEST_F(CoreObjectsTest, WritingAllRowsRebuildsEachElementsSetFromAllItsLiveRows) {
  core.load_model_objects(false);
  open_rows(2);
  core.apply_all_rows(false);
  // g-a keeps the property of its row in group 1; g-c has no current status anywhere.
  EXPECT_EQ(calls_with_sorted_properties(),
            (Lines{"delete_object_property_or_set(11,<trelvane.statuses>)",
                   "add_or_change_object_property(11,<trelvane.statuses>,Build,Started)",
                   "add_or_change_object_property(11,<trelvane.statuses>,Check,Closed)",
                   "delete_object_property_or_set(14,<trelvane.statuses>)", "invalidate()"}));
  EXPECT_TRUE(core.get_status_query()->Eof());
  EXPECT_TRUE(fake.boxes.empty());
}

TEST_F(CoreObjectsTest, WritingAllRowsAfterAFailedReadReportsOnceAndWritesNoMore) {
  core.load_model_objects(false);
  open_rows(2);
  raw->exec("ALTER TABLE statuses RENAME TO elsewhere;");
  core.apply_all_rows(false);
  EXPECT_EQ(box_texts().size(), 1u);
  EXPECT_EQ(fake.calls_of(
                {"delete_object_property_or_set", "add_or_change_object_property", "invalidate"}),
            Lines{"invalidate()"});
}

TEST_F(CoreObjectsTest, ResetColorsGivesEveryObjectItsDefaultColourAndRedraws) {
  core.reset_colors();
  EXPECT_EQ(host_calls(),
            (Lines{"get_all_objects_id()", "set_object_default_color(18446744073709551615,0)",
                   "invalidate()"}));
}

TEST_F(CoreObjectsTest, GroupZeroHoldsTheFirstElementOfEachGuidWithItsTypeAndName) {
  core.load_model_objects(false);
  core.build_group_zero();
  EXPECT_EQ(groups_text(), Lines{"0 <gm_grp_0.caption>: g-a g-b g-c g-d"});
  EXPECT_EQ(core.groups[0].button_id, 0);
  EXPECT_EQ(core.groups.size(), 1u);
}

TEST_F(CoreObjectsTest, GroupZeroMovesTheProgressBarPerObjectAndPerPropertyRecord) {
  fake.objects = {{21, u"g-1", {{u"Name", u"N1"}, {u"IfcEntity", u"T1"}}}, {22, u"", {}}};
  core.load_model_objects(false);
  fake.clear_calls();
  core.build_group_zero();
  EXPECT_EQ(
      host_calls(),
      (Lines{"update_progress_bar(0,<trelvane.load.objects>,0,<trelvane.load.params>)",
             "update_progress_bar(0,(null),0,(null))", "get_object_properties(21,0,0)",
             "get_object_properties(21,0,2)", "update_progress_bar(0,(null),0,(null))",
             "update_progress_bar(0,(null),0,(null))", "update_progress_bar(50,(null),0,(null))"}));
  ASSERT_EQ(core.groups[0].elements.size(), 1u);
  const element_t& e = core.groups[0].elements.at(u"g-1");
  EXPECT_EQ(e.type, u"T1");
  EXPECT_EQ(e.name, u"N1");
}

TEST_F(CoreObjectsTest, TypeAndNameWalkEndsOnlyOnceBothPropertiesMatched) {
  using Props = std::vector<std::pair<std::u16string, std::u16string>>;
  struct Case {
    Props properties;
    std::u16string type;
    std::u16string name;
    std::vector<int> details;  // the detail percents of the walk's progress updates
  };
  const Case cases[] = {
      {{{u"IfcEntity", u"W"}, {u"Name", u"N"}}, u"W", u"N", {0}},
      // Every match stores its value; a repeated name does not end the walk.
      {{{u"Name", u"N1"}, {u"Name", u"N2"}, {u"IfcEntity", u"W"}, {u"Name", u"N3"}},
       u"W",
       u"N2",
       {0, 25}},
      {{{u"Description", u"D"},
        {u"IfcEntity", u"W"},
        {u"Tag", u"X"},
        {u"Name", u"N"},
        {u"Name", u"Z"}},
       u"W",
       u"N",
       {0, 20, 40}},
      // Names match exactly, case included; a missing property leaves the field as it was.
      {{{u"name", u"n"}, {u"IFCENTITY", u"w"}, {u"IfcEntity ", u"w"}}, u"?", u"?", {0, 33, 66}},
      {{{u"IfcEntity", u"W"}}, u"W", u"?", {0}},
      {{}, u"?", u"?", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kqtest::narrow(c.type + u"/" + c.name));
    fake.objects = {{30, u"g", c.properties}};
    fake.clear_calls();
    element_t e{u"g", u"?", u"?"};
    core.read_type_and_name(30, e, 37);
    Lines want = {"update_progress_bar(37,(null),0,(null))", "get_object_properties(30,0,0)"};
    if (!c.properties.empty())
      want.push_back("get_object_properties(30,0," + std::to_string(c.properties.size()) + ")");
    for (int d : c.details)
      want.push_back("update_progress_bar(37,(null)," + std::to_string(d) + ",(null))");
    EXPECT_EQ(host_calls(), want);
    EXPECT_EQ(e.guid, u"g");
    EXPECT_EQ(e.type, c.type);
    EXPECT_EQ(e.name, c.name);
  }

  // Without a loaded model no property is read.
  core.model_loaded = 0;
  fake.clear_calls();
  element_t e{u"g", u"?", u"?"};
  core.read_type_and_name(30, e, 5);
  EXPECT_EQ(host_calls(), Lines{"update_progress_bar(5,(null),0,(null))"});
  std::vector<object_property_t> records(3);
  core.read_object_properties(30, records);
  EXPECT_TRUE(records.empty());
  EXPECT_EQ(host_calls().size(), 1u);
}

// Host records the fake host cannot give: hidden records (kind 1), records without a name and
// values that are not text.
int32_t odd_properties(host_api_t*, uint64_t, int32_t, object_property_t* props, int32_t count) {
  static const object_property_t records[] = {
      {1, {}, u"Name", 0, 0, 0, u"Hidden", 0, 0},  // kind 1: passed over
      {0, {}, nullptr, 0, 0, 0, u"Anon", 0, 0},
      {0, {}, u"IfcEntity", 0, 0, 0, u"IfcWall", 0, 0},
      {1, {}, u"IfcEntity", 0, 0, 0, u"Hidden", 0, 0},
      {0, {}, u"Name", 0, 2, 0, nullptr, 42.9, 0},  // an integer value
  };
  const int32_t size = 5;
  for (int32_t i = 0; props != nullptr && i < count && i < size; ++i) props[i] = records[i];
  kqtest::FakeHost::current()->calls.push_back("get_object_properties(" + std::to_string(count) +
                                               ")");
  return size;
}

TEST_F(CoreObjectsTest, TypeAndNameWalkPassesOverHiddenAndNamelessRecords) {
  host::set_function("get_object_properties", reinterpret_cast<void*>(&odd_properties));
  element_t e{u"g", u"?", u"?"};
  core.read_type_and_name(30, e, 9);
  // A hidden record moves no bar; the nameless one does.
  EXPECT_EQ(host_calls(),
            (Lines{"update_progress_bar(9,(null),0,(null))", "get_object_properties(0)",
                   "get_object_properties(5)", "update_progress_bar(9,(null),20,(null))",
                   "update_progress_bar(9,(null),40,(null))"}));
  EXPECT_EQ(e.type, u"IfcWall");
  EXPECT_EQ(e.name, u"42");
}

}  // namespace
