// The STEP reader on the real IFC files of the shared sample folder (see its SOURCES.md). The
// files are read in place, never copied; without the folder these tests skip.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "step_reader.h"
#include "support/ifc_samples.h"

namespace {

namespace fs = std::filesystem;
using platform::ustring;
using standin::read_step;
using standin::read_step_file;
using standin::step_object;
using standin::step_read_result;

// Product counts per sample file, as a map.
const std::map<std::string, size_t> kProductCounts = [] {
  // Built once before the tests from the kIfcSamples table, mapping each sample's path relative to
  // the folder to its product count.
  std::map<std::string, size_t> counts;
  for (const kqtest::ifc_sample& sample : kqtest::kIfcSamples) counts[sample.file] = sample.objects;
  return counts;
}();

class StepSamplesTest : public ::testing::Test {
 protected:
  // Skips the test when the sample folder is absent.
  void SetUp() override { KQ_SKIP_WITHOUT_SAMPLES(); }

  // Reads the file in place, its path converted from UTF-8 for read_step_file.
  step_read_result read(const std::string& name) const {
    return read_step_file(platform::from_utf8((dir_ / name).string()));
  }

  // The file's text with each edit's first text replaced by its second everywhere: turns
  // instances that are no products into products, so that their decoded strings come out as
  // object fields.
  std::string text_with(const std::string& name,
                        const std::vector<std::pair<std::string, std::string>>& edits) const {
    // Binary mode keeps every byte and line end as it is, so the edited text differs from the file
    // only by the edits.
    std::ifstream in(dir_ / name, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    for (const auto& [from, to] : edits) {
      // The search resumes after the inserted text, so a replacement that contains its own search
      // text is not edited again and the loop ends.
      for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        text.replace(at, from.size(), to);
        at += to.size();
      }
    }
    return text;
  }

  const fs::path dir_ = kqtest::kSamples;
};

// field is a pointer to a ustring member, so one function counts by entity or by name; each
// distinct value maps to the number of objects that have it.
std::map<ustring, size_t> count_by(const std::vector<step_object>& objects,
                                   ustring step_object::*field) {
  std::map<ustring, size_t> counts;
  for (const step_object& o : objects) ++counts[o.*field];
  return counts;
}

// Returns the first object with that GlobalId, or nullptr when none has it.
const step_object* find_guid(const std::vector<step_object>& objects, const ustring& guid) {
  for (const step_object& o : objects) {
    if (o.guid == guid) return &o;
  }
  return nullptr;
}

// Walks the folder and its subfolders. Each .ifc file is named by its forward-slash path relative
// to the folder, for example escapes/..., and must be in the table and read with exactly its
// count. The ASSERT stops the test at the first unknown file, so the final size check can only
// catch table entries that have no file.
TEST_F(StepSamplesTest, EveryFileReadsWithItsProductCount) {
  std::set<std::string> seen;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir_)) {
    if (entry.path().extension() != ".ifc") continue;
    const std::string name = entry.path().lexically_relative(dir_).generic_string();
    SCOPED_TRACE(name);
    seen.insert(name);
    const auto expected = kProductCounts.find(name);
    ASSERT_NE(expected, kProductCounts.end()) << "a sample without a known product count";
    const step_read_result r = read(name);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.objects.size(), expected->second);
    for (size_t i = 0; i < r.objects.size(); ++i) {
      // ids run from 1 with no gaps, and every object has a GlobalId and an entity name starting
      // with Ifc.
      EXPECT_EQ(r.objects[i].id, i + 1);
      EXPECT_FALSE(r.objects[i].guid.empty());
      EXPECT_EQ(r.objects[i].entity.substr(0, 3), u"Ifc");
    }
  }
  EXPECT_EQ(seen.size(), kProductCounts.size()) << "a sample of the table is missing";
}

TEST_F(StepSamplesTest, HouseHasItsCyrillicNames) {
  const step_read_result r = read("House.ifc");
  ASSERT_TRUE(r.ok()) << r.error;
  const std::map<ustring, size_t> entities = {
      {u"IfcBuilding", 1}, {u"IfcBuildingStorey", 3},  {u"IfcColumn", 5},
      {u"IfcDoor", 19},    {u"IfcOpeningElement", 45}, {u"IfcRailing", 19},
      {u"IfcRoof", 4},     {u"IfcSlab", 13},           {u"IfcSpace", 13},
      {u"IfcStair", 5},    {u"IfcStairFlight", 5},     {u"IfcWallStandardCase", 46},
      {u"IfcWindow", 23},
  };
  // The whole entity tally must match, so any product kind read in addition, or any missed, fails
  // here.
  EXPECT_EQ(count_by(r.objects, &step_object::entity), entities);
  const std::map<ustring, size_t> names = count_by(r.objects, &step_object::name);
  EXPECT_EQ(names.at(u"Стена: 400мм"), 33u);
  EXPECT_EQ(names.at(u"Стена: 200мм"), 8u);
  EXPECT_EQ(names.at(u"Стена: 300мм"), 3u);
  EXPECT_EQ(names.at(u"Стена: 100мм"), 2u);
  EXPECT_EQ(names.at(u"Колонна - прямоугольная: 200x200 мм"), 5u);
  EXPECT_EQ(names.at(u"Кровля"), 1u);
  // Counts objects whose name holds at least one character of the Cyrillic block, U+0400 to
  // U+04FF; the break keeps a name from counting twice.
  size_t cyrillic = 0;
  for (const step_object& o : r.objects) {
    for (char16_t c : o.name) {
      if (c >= 0x0400 && c <= 0x04FF) {
        ++cyrillic;
        break;
      }
    }
  }
  EXPECT_EQ(cyrillic, 54u);        // 54 element names are \X2\ strings, as SOURCES.md says
  EXPECT_EQ(names.at(u""), 134u);  // the building's '' and 133 omitted (*) names
  // The first objects in file order.
  ASSERT_GE(r.objects.size(), 4u);
  // The first objects in file order are the building, then the first two storeys.
  EXPECT_EQ(r.objects[0].guid, u"3t$lnBSqbDXgWtvv6uxaGM");
  EXPECT_EQ(r.objects[0].entity, u"IfcBuilding");
  EXPECT_EQ(r.objects[1].guid, u"1bZ4JAGS57BRc29tuQeGlP");
  EXPECT_EQ(r.objects[1].name, u"Уровень 1");
  EXPECT_EQ(r.objects[2].name, u"Уровень 2");
  const step_object* wall = find_guid(r.objects, u"2ScB0b_Z1FQRFCzNdZeouf");
  ASSERT_NE(wall, nullptr);
  EXPECT_EQ(wall->entity, u"IfcWallStandardCase");
  EXPECT_EQ(wall->name, u"Стена: 400мм");
}

TEST_F(StepSamplesTest, OtherModelsHaveTheirEntitiesAndNames) {
  const step_read_result mini = read("ISSUE_021_Mini_Project.ifc");
  ASSERT_TRUE(mini.ok()) << mini.error;
  const std::map<ustring, size_t> mini_entities = {
      {u"IfcBeam", 1949},
      {u"IfcBuilding", 1},
      {u"IfcBuildingStorey", 1},
      {u"IfcColumn", 26},
      {u"IfcDiscreteAccessory", 409},
      {u"IfcElementAssembly", 1051},
      {u"IfcGrid", 7},
      {u"IfcMember", 228},
      {u"IfcSite", 1},
      {u"IfcSlab", 24},
  };
  // The exact tally of entity kinds for this model.
  EXPECT_EQ(count_by(mini.objects, &step_object::entity), mini_entities);
  const std::map<ustring, size_t> mini_names = count_by(mini.objects, &step_object::name);
  EXPECT_EQ(mini_names.at(u"STABOX 120D, Ø8 à15"), 2u);  // \S\X8 \S\`15
  EXPECT_EQ(mini_names.at(u"BEUGELBOX 230, Ø8 à15"), 2u);
  const step_object* beam = find_guid(mini.objects, u"1BZakU0003s34oDZSsCZ8t");
  ASSERT_NE(beam, nullptr);
  EXPECT_EQ(beam->entity, u"IfcBeam");

  const step_read_result open_house = read("IfcOpenHouse_IFC4.ifc");
  ASSERT_TRUE(open_house.ok()) << open_house.error;
  const step_object* footing = find_guid(open_house.objects, u"2W4bl$KK1Brv_UEOkAThqU");
  ASSERT_NE(footing, nullptr);
  EXPECT_EQ(footing->entity, u"IfcFooting");
  EXPECT_EQ(footing->name, u"Footing");
  // The number of objects sharing the empty name, taken from the full name tally.
  EXPECT_EQ(count_by(open_house.objects, &step_object::name).at(u""), 39u);  // $ names

  const step_read_result sample = read("SampleHouse4.ifc");
  ASSERT_TRUE(sample.ok()) << sample.error;
  // Only some entity kinds are checked for this model; others may be present too.
  const std::map<ustring, size_t> sample_entities = count_by(sample.objects, &step_object::entity);
  EXPECT_EQ(sample_entities.at(u"IfcWall"), 3u);
  EXPECT_EQ(sample_entities.at(u"IfcWallStandardCase"), 2u);
  EXPECT_EQ(sample_entities.at(u"IfcFurniture"), 14u);
  EXPECT_EQ(sample_entities.at(u"IfcCurtainWall"), 2u);
  EXPECT_EQ(sample_entities.at(u"IfcSpace"), 4u);
  const step_object* desk = find_guid(sample.objects, u"3cUkl32yn9qRSPvBJVyZVU");
  ASSERT_NE(desk, nullptr);
  EXPECT_EQ(desk->entity, u"IfcFurniture");
  EXPECT_EQ(desk->name, u"Furniture_Desk:1525x762mm:287689");

  const step_read_result small = read("SmallModelIfc2x3.ifc");
  ASSERT_TRUE(small.ok()) << small.error;
  // The model is small enough to check by position.
  ASSERT_EQ(small.objects.size(), 8u);
  EXPECT_EQ(small.objects[1].entity, u"IfcBuildingStorey");
  EXPECT_EQ(small.objects[1].name, u"Level 0");
  EXPECT_EQ(small.objects[2].guid, u"3PB9xD$H12d9JE$nx254cN");
  EXPECT_EQ(small.objects[2].name, u"Basic Wall:Cav - 102 75i 100 p - Lwt:217140");
}

TEST_F(StepSamplesTest, EscapeSamplesDecodeAsMeant) {
  // Each of these two samples has one product whose name decodes to plain text without any edit.
  const step_read_result beam = read("escapes/DoubleBackSlashName.ifc");
  ASSERT_TRUE(beam.ok()) << beam.error;
  ASSERT_EQ(beam.objects.size(), 1u);
  EXPECT_EQ(beam.objects[0].entity, u"IfcBeam");
  EXPECT_EQ(beam.objects[0].name, u"<Unnamed Element>");

  const step_read_result member = read("escapes/NewlinesInStrings.ifc");
  ASSERT_TRUE(member.ok()) << member.error;
  ASSERT_EQ(member.objects.size(), 1u);
  EXPECT_EQ(member.objects[0].entity, u"IfcMember");
  EXPECT_EQ(member.objects[0].name, u"L4x4x3/8B");  // 'L4x4x3/8<line end>B'

  // The other escapes stand in instances that are no products; made walls, they show.
  struct Case {
    // The sample's path relative to the folder, as in the table.
    const char* file;
    // Pairs of text to find and its replacement, applied in order by text_with.
    std::vector<std::pair<std::string, std::string>> edits;
    bool guids;                     // the strings are first attributes, else third ones
    std::vector<ustring> expected;  // in file order
  };
  const ustring kanji = u"コンクリート体積";
  // Each case renames one non-product keyword to IFCWALL(, so those instances become walls and
  // their decoded strings appear as GlobalIds or Names. The last case also removes the IFCTEXT
  // wrapper: a typed value gives no name, and unwrapping puts the path into the Name.
  const Case cases[] = {
      {"escapes/SpecicalSolidusEscape.ifc",
       {{"IFCGROUP(", "IFCWALL("}},
       false,
       {u"Don't", u"'", u"", u"Ärger", u"hôtel",
        u"This string ends with as special case of solidus escape §"}},
      {"escapes/DoubleBackSlashName.ifc",
       {{"IFCMATERIAL(", "IFCWALL("}},
       true,
       {u"TextWithEscapedBackslash\\MoreText", u"TextEndingInEscapedBackslash\\",
        u"Text with accented character à", u"Text with accented character à",
        u"Text with accented character à"}},
      {"escapes/EmptyMultibyteString.ifc",
       {{"IFCPROJECT(", "IFCWALL("}},
       false,
       {u"Test Test Test"}},
      // By the format \S\d\S\n\S\l is äîì, whatever the writer meant (Windows-1251 дом).
      {"escapes/Wrongly1251Encoded.ifc", {{"IFCPROJECT(", "IFCWALL("}}, false, {u"äîì"}},
      {"escapes/InvalidMultiByte.ifc",
       {{"IFCPROPERTYSINGLEVALUE(", "IFCWALL("}},
       true,
       {u"1" + kanji, u"2" + kanji, u"3" + kanji}},
      // The IFCTEXT values unwrapped into plain strings: file paths with "\\" right before an
      // \X2\ run whose own backslash is left out, read as the separator and the Japanese text.
      {"escapes/InvalidMultiByte.ifc",
       {{"IFCPROPERTYSINGLEVALUE(", "IFCWALL("},
        {",$,IFCTEXT(", ",$,"},
        {".XLSX'),$)", ".XLSX',$)"}},
       false,
       {u"file://ATTRIBUTE1\\" + kanji + u"表.XLSX", u"file://ATTRIBUTE2\\" + kanji + u"表.XLSX",
        u"file://ATTRIBUTE3\\" + kanji + u"表-\\" + kanji + u"表.XLSX"}},
  };
  // Reads the edited text from memory rather than the file, and keeps only IfcWall objects, in
  // file order, taking the GlobalId or the Name as the case says.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const step_read_result r = read_step(text_with(c.file, c.edits));
    ASSERT_TRUE(r.ok()) << r.error;
    std::vector<ustring> got;
    for (const step_object& o : r.objects) {
      if (o.entity == u"IfcWall") got.push_back(c.guids ? o.guid : o.name);
    }
    EXPECT_EQ(got, c.expected);
  }
}

}  // namespace
