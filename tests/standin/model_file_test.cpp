// Loading a model file into the viewer's model, and what the host then answers the plug-in: ids,
// GUIDs, the two own properties, the loaded path, and a malformed file that changes nothing.
#include "model_file.h"

#include <gtest/gtest.h>

#include <sstream>

#include "host.h"
#include "rtl/ustring.h"
#include "support/temp_dir.h"

namespace kqtest {
namespace {

using standin::host_t;

// Wraps entity lines in a fixed IFC2X3 STEP header and the DATA section's closing lines, so that
// each test writes only its own entities.
std::string step_file(const std::string& data) {
  return "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
         "FILE_NAME('m.ifc','2024-01-01T00:00:00',(''),(''),'','','');\n"
         "FILE_SCHEMA(('IFC2X3'));\nENDSEC;\nDATA;\n" +
         data + "ENDSEC;\nEND-ISO-10303-21;\n";
}

// Holds three products (the wall, the slab and the door) beside an owner history and a property
// set that are not products, so a load yields exactly three objects. The door's empty GlobalId
// gives it no GUID.
const std::string kModel = step_file(
    "#1=IFCOWNERHISTORY(#2,#3,$,.ADDED.,$,$,$,1454504353);\n"
    "#10=IFCWALL('2O2Fr$t4X7Zf8NOew3FLOH',#1,'\\X2\\042104420435043D0430\\X0\\',$,$,$,$,$);\n"
    "#11=IFCPROPERTYSET('4Pset00000000000000000',#1,'Pset_WallCommon',$,());\n"
    "#12=IFCSLAB('1Slab00000000000000000',#1,$,$,$,$,$,$,.FLOOR.);\n"
    "#13=IFCDOOR('',#1,'Door',$,$,$,$,$,$,$);\n");

// Each test gets its own temporary folder and a host that writes to its own stream.
class ModelFileTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::ostringstream out;
  // The stream is declared before the host, and members are built in declaration order, so it
  // already exists when the host receives it.
  host_t host{out, u"en"};

  std::u16string text_property(uint64_t id, std::u16string_view name) {
    const int32_t n = host.get_object_properties(id, 0, nullptr, 0);
    std::vector<object_property_t> records(static_cast<size_t>(n));
    if (n > 0) host.get_object_properties(id, 0, records.data(), n);
    for (const object_property_t& r : records)
      if (r.kind == 0 && r.name == name) return platform::text_or_empty(r.text);
    return u"<none>";
  }
};

// Ids follow the products' order in the file: #10, #12 and #13 become 1, 2 and 3. The owner
// history and the property set are skipped.
TEST_F(ModelFileTest, ProductsBecomeObjectsWithGuidEntityAndName) {
  std::filesystem::create_directory(dir.native("sub"));
  dir.write("model.ifc", kModel);
  std::string error;
  // The loaded path is absolute and normal, whatever way the file was named.
  ASSERT_TRUE(standin::load_model_file(dir.native("sub/../model.ifc"), host.model(), error))
      << error;
  EXPECT_EQ(std::u16string(host.get_loaded_ifc_path()), dir.path("model.ifc"));

  // Asking with a null buffer returns the count only, and the second call fills the ids.
  const int32_t count = host.get_all_objects(nullptr, 0);
  ASSERT_EQ(count, 3);
  std::vector<uint64_t> ids(3);
  ASSERT_EQ(host.get_all_objects(ids.data(), count), 3);
  EXPECT_EQ(ids, (std::vector<uint64_t>{1, 2, 3}));

  std::vector<object_info_t> infos(3);
  host.get_object_info2(ids.data(), infos.data(), 3);
  ASSERT_NE(infos[0].guid, nullptr);
  ASSERT_NE(infos[1].guid, nullptr);
  EXPECT_EQ(infos[2].guid, nullptr);  // an empty GlobalId: no GUID
  EXPECT_EQ(text_property(1, u"IfcEntity"), u"IfcWall");
  EXPECT_EQ(text_property(1, u"Name"), u"\u0421\u0442\u0435\u043d\u0430");
  EXPECT_EQ(text_property(2, u"IfcEntity"), u"IfcSlab");
  EXPECT_EQ(text_property(2, u"Name"), u"");
  EXPECT_EQ(text_property(3, u"Name"), u"Door");

  // The GUID texts stay valid while the model stays loaded, whatever else the plug-in asks.
  const char16_t* guid = infos[0].guid;
  // The repeated property queries and the selection make the host answer other requests before the
  // kept GUID pointer is read again.
  for (int i = 0; i < 100; ++i) host.get_object_properties(2, 0, nullptr, 0);
  host.select(2, true);
  EXPECT_EQ(std::u16string(guid), u"2O2Fr$t4X7Zf8NOew3FLOH");
}

// A good model is loaded and its selection and colour are changed first, so that each failed load
// can be shown to leave all of them untouched.
TEST_F(ModelFileTest, AMalformedOrMissingFileLeavesTheModelAsItWas) {
  dir.write("model.ifc", kModel);
  dir.write("broken.ifc", step_file("#10=IFCWALL('2O2Fr$t4X7Zf8NOew3FLOH',#1,'open);\n"));
  std::string error;
  ASSERT_TRUE(standin::load_model_file(dir.native("model.ifc"), host.model(), error)) << error;
  host.select(1, true);
  host.set_object_color(1, 0xFF0000FF, false);

  // The reader's error: the line of a malformed file, the path of a file it cannot read.
  const std::pair<std::string, std::string> cases[] = {{"broken.ifc", "line "},
                                                       {"missing.ifc", ""}};
  // The error is cleared for each case; the missing file's empty prefix accepts any message.
  for (const auto& [name, prefix] : cases) {
    SCOPED_TRACE(name);
    error.clear();
    EXPECT_FALSE(standin::load_model_file(dir.native(name), host.model(), error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(error.starts_with(prefix)) << error;
    EXPECT_EQ(host.model().path(), dir.path("model.ifc"));
    EXPECT_EQ(host.model().objects().size(), 3u);
    EXPECT_EQ(host.model().selection(), std::vector<uint64_t>{1});
    EXPECT_EQ(host.model().find(1)->color, 0xFF0000FFu);
  }
  // After the loop the error holds the last case's message, the one for the missing file.
  EXPECT_NE(error.find("missing.ifc"), std::string::npos) << error;
}

// After the reload the single beam gets id 1 again, the property set written before is gone,
// nothing is selected, and the one invalidate still counts.
TEST_F(ModelFileTest, ALoadReplacesObjectsSelectionAndWrittenPropertiesButNotTheRedrawCount) {
  dir.write("model.ifc", kModel);
  dir.write("other.ifc", step_file("#5=IFCBEAM('0Beam00000000000000000',$,'B1',$,$,$,$,$);\n"));
  std::string error;
  ASSERT_TRUE(standin::load_model_file(dir.native("model.ifc"), host.model(), error)) << error;
  const property_ref_t ref{1, u"Statuses", u"Template A"};
  const property_value_t value{nullptr, 0, 0, 0, u"Done", 0.0, 0};
  host.add_or_change_object_property(&ref, &value);
  host.select(1, true);
  host.invalidate();

  ASSERT_TRUE(standin::load_model_file(dir.native("other.ifc"), host.model(), error)) << error;
  ASSERT_EQ(host.model().objects().size(), 1u);
  EXPECT_EQ(host.model().objects()[0].id, 1u);
  EXPECT_TRUE(host.model().objects()[0].sets.empty());
  EXPECT_EQ(host.get_selected(nullptr, 0), 0);
  // The redraw count belongs to the model's lifetime, not to the loaded file, so the reload leaves
  // it at one.
  EXPECT_EQ(host.model().redraws(), 1);
  EXPECT_EQ(text_property(1, u"Name"), u"B1");
}

// The selection is set as a whole and kept in first-seen order. Repeats and unknown ids are
// dropped, so {12, 10, 12, 99} stores {12, 10}. A new order counts as a change.
TEST(ModelTest, SelectionIsSetWholeAndReportsWhetherItChanged) {
  standin::model_t model;
  std::vector<standin::model_object_t> objects(3);
  for (uint64_t i = 0; i < 3; ++i) objects[i].id = 10 + i;
  ASSERT_TRUE(model.replace(u"/m.ifc", objects));

  EXPECT_FALSE(model.set_selection({}));               // empty before and after
  EXPECT_TRUE(model.set_selection({12, 10, 12, 99}));  // repeats and unknown ids passed over
  EXPECT_EQ(model.selection(), (std::vector<uint64_t>{12, 10}));
  EXPECT_FALSE(model.set_selection({12, 10}));
  EXPECT_TRUE(model.set_selection({10, 12}));  // the same objects in another order
  EXPECT_TRUE(model.set_selection({}));

  // Duplicate ids make the replace fail, and the earlier path and objects stay in place.
  std::vector<standin::model_object_t> twins(2);
  twins[0].id = twins[1].id = 5;
  EXPECT_FALSE(model.replace(u"/twins.ifc", twins));
  EXPECT_EQ(model.path(), u"/m.ifc");
  EXPECT_EQ(model.objects().size(), 3u);
}

}  // namespace
}  // namespace kqtest
