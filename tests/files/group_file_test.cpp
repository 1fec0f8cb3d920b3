// The group file module: the exact bytes it writes, reading them back, and files it refuses
// with the reader's message while the groups stay exactly as they were.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "files/file_fixture.h"
#include "kq_core/dm_gm.h"
#include "support/fake_host.h"

namespace {

using kqtest::FakeHost;
using kqtest::narrow;
using kqtest::read_bytes;
using kqtest::TempDir;
using kqtest::write_bytes;

using element_index = std::map<ustring, std::vector<int32_t>>;

// The group file of the model below, written with the file text "groups.grp".
const std::string kGroupText =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<root type=\"GROUP\" file=\"groups.grp\">\n"
    "    <group id=\"1\" name=\"Walls &amp; &quot;slabs&quot;\" count=\"3\">\n"
    "        <item guid=\"0A\" type=\"IfcColumn\" name=\"line&#10;break&#09;tab\" />\n"
    "        <item guid=\"0a\" type=\"IfcWall\" name=\"Wall &lt;A>\" />\n"
    "        <item guid=\"1B\" type=\"IfcSlab\" name=\"Стена\" />\n"
    "    </group>\n"
    "    <group id=\"2\" name=\"Empty\" count=\"0\" />\n"
    "</root>\n";

// Builds a group whose elements are keyed by their guid; with emplace, a guid given twice keeps
// its first element.
group_t make_group(int32_t id, ustring name, std::vector<element_t> elements) {
  group_t g;
  g.id = id;
  g.name = std::move(name);
  for (element_t& e : elements) g.elements.emplace(e.guid, std::move(e));
  return g;
}

// Group 0 (never written) and two user groups whose ids are not their positions.
std::vector<group_t> model_groups() {
  // The ids 0, 2 and 5 differ from the ids 1 and 2 that kGroupText carries, because the writer
  // numbers groups by position and leaves out group 0. The items are listed in reverse, but the
  // text has them as 0A, 0a, 1B: '0' sorts before '1', and 'A' (0x41) before 'a' (0x61).
  return {make_group(0, u"", {{u"g0", u"IfcDoor", u"Door"}}),
          make_group(2, u"Walls & \"slabs\"",
                     {{u"1B", u"IfcSlab", u"Стена"},
                      {u"0a", u"IfcWall", u"Wall <A>"},
                      {u"0A", u"IfcColumn", u"line\nbreak\ttab"}}),
          make_group(5, u"Empty", {})};
}

// Everything a reader may change, as text, so a failed comparison shows what differs.
std::string dump(const std::vector<group_t>& groups, const element_index& index) {
  // Lists each group's id, button_id and name with its keyed elements, then each guid of the index
  // with its group ids in order, so a reader that changes anything shows up as a text difference.
  std::string out;
  for (const group_t& g : groups) {
    out += "group " + std::to_string(g.id) + " button " + std::to_string(g.button_id) + " '" +
           narrow(g.name) + "'\n";
    for (const auto& [key, e] : g.elements) {
      out += "  " + narrow(key) + " = " + narrow(e.guid) + "|" + narrow(e.type) + "|" +
             narrow(e.name) + "\n";
    }
  }
  for (const auto& [guid, ids] : index) {
    out += "index " + narrow(guid) + ":";
    for (int32_t id : ids) out += " " + std::to_string(id);
    out += "\n";
  }
  return out;
}

using kqtest::load_text;
using kqtest::saved_buffer;

// Puts another path into the root's file attribute. The text must contain file="groups.grp": if
// find returns npos, replace throws std::out_of_range.
std::string with_file_attribute(std::string text, const std::string& file) {
  const std::string from = "file=\"groups.grp\"";
  text.replace(text.find(from), from.size(), "file=\"" + file + "\"");
  return text;
}

// The members are built in declaration order. fake, groups and element_groups come before dm, so
// fake.api() and both pointers are valid when dm is built from them.
class GroupFileTest : public ::testing::Test {
 protected:
  // Group 0 as the callers leave it before a read.
  void start_with_group_zero() {
    // Starts with only group 0, which has no elements, and an empty guid index.
    groups = {make_group(0, u"", {})};
    element_groups.clear();
  }

  std::string state() const { return dump(groups, element_groups); }

  FakeHost fake;
  std::vector<group_t> groups;
  element_index element_groups;
  Tdm_gm dm{nullptr, fake.api(), &groups, &element_groups};
  TempDir dir;
};

// A save only reads the groups: the state stays the same and the host is never called.
TEST_F(GroupFileTest, WritesUserGroupsByPositionWithItemsInGuidOrder) {
  groups = model_groups();
  const std::string before = state();
  EXPECT_EQ(saved_buffer(dm, u"groups.grp"), kGroupText);
  EXPECT_EQ(state(), before);
  EXPECT_TRUE(fake.calls.empty());
}

TEST_F(GroupFileTest, ReadsTheTextBackAndWritesTheSameBytes) {
  start_with_group_zero();
  ASSERT_TRUE(load_text(dm, kGroupText));
  // A read takes the ids from the file, not from positions, and leaves button_id at 0. Each guid
  // is indexed under group 1, the only group that has items.
  EXPECT_EQ(state(),
            "group 0 button 0 ''\n"
            "group 1 button 0 'Walls & \"slabs\"'\n"
            "  0A = 0A|IfcColumn|line\nbreak\ttab\n"
            "  0a = 0a|IfcWall|Wall <A>\n"
            "  1B = 1B|IfcSlab|Стена\n"
            "group 2 button 0 'Empty'\n"
            "index 0A: 1\n"
            "index 0a: 1\n"
            "index 1B: 1\n");
  EXPECT_EQ(saved_buffer(dm, u"groups.grp"), kGroupText);
  EXPECT_TRUE(fake.calls.empty());
}

TEST_F(GroupFileTest, FileRoundTripIsByteForByteWithThePathInTheRoot) {
  groups = model_groups();
  const ustring path = dir.file("export.grp");
  ASSERT_TRUE(dm.save_file(path));
  const std::string written = read_bytes(dir.native("export.grp"));
  EXPECT_EQ(written, with_file_attribute(kGroupText, narrow(path)));

  start_with_group_zero();
  ASSERT_TRUE(dm.load_file(path));
  EXPECT_TRUE(fake.boxes.empty());
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[1].id, 1);
  EXPECT_EQ(groups[2].id, 2);
  ASSERT_TRUE(dm.save_file(path));
  EXPECT_EQ(read_bytes(dir.native("export.grp")), written);
  EXPECT_EQ(dir.names(), std::set<std::string>{"export.grp"});
}

// With only group 0, the root is written as an empty element. Reading it adds no group and no
// index entry.
TEST_F(GroupFileTest, OnlyGroupZeroWritesAnEmptyRootThatReadsAsNothing) {
  start_with_group_zero();
  const std::string text = saved_buffer(dm, u"groups.grp");
  EXPECT_EQ(text,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<root type=\"GROUP\" file=\"groups.grp\" />\n");
  ASSERT_TRUE(load_text(dm, text));
  EXPECT_EQ(groups.size(), 1u);
  EXPECT_TRUE(element_groups.empty());
}

// Each case names the file, the broken text and the message key the reader must show. Wrong or
// missing root types give filenotvalid. Parse and id failures give filecantopen.
TEST_F(GroupFileTest, RefusedFilesShowTheMessageAndChangeNothing) {
  const std::string good_group = "<group id=\"1\" name=\"a\"><item guid=\"x\"/></group>";
  auto file = [](const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root type=\"GROUP\">" + body + "</root>\n";
  };
  const struct {
    const char* name;
    std::string text;
    const char* key;
  } cases[] = {
      {"type in lower case", "<root type=\"group\">" + good_group + "</root>",
       "trelvane.filenotvalid"},
      {"type missing", "<root>" + good_group + "</root>", "trelvane.filenotvalid"},
      {"type padded", "<root type=\" GROUP\">" + good_group + "</root>", "trelvane.filenotvalid"},
      {"a template file", "<root type=\"TEMPLATE\">" + good_group + "</root>",
       "trelvane.filenotvalid"},
      {"truncated at the end", kGroupText.substr(0, kGroupText.size() - 8),
       "trelvane.filecantopen"},
      {"truncated inside a tag", kGroupText.substr(0, 150), "trelvane.filecantopen"},
      {"empty file", "", "trelvane.filecantopen"},
      {"not XML", "GROUP", "trelvane.filecantopen"},
      {"id missing in the second group", file(good_group + "<group name=\"b\"/>"),
       "trelvane.filecantopen"},
      {"id not a number", file("<group id=\"one\"/>"), "trelvane.filecantopen"},
      {"id empty", file("<group id=\"\"/>"), "trelvane.filecantopen"},
      {"id with a blank", file("<group id=\" 1\"/>"), "trelvane.filecantopen"},
      {"id in hexadecimal", file("<group id=\"0x1\"/>"), "trelvane.filecantopen"},
      {"id zero", file("<group id=\"0\"/>"), "trelvane.filecantopen"},
      {"id negative", file("<group id=\"-1\"/>"), "trelvane.filecantopen"},
      {"id beyond int32", file("<group id=\"2147483648\"/>"), "trelvane.filecantopen"},
      {"id above the highest a file carries", file("<group id=\"16777217\"/>"),
       "trelvane.filecantopen"},
      {"id at the int32 limit", file("<group id=\"2147483647\"/>"), "trelvane.filecantopen"},
      {"id repeated", file(good_group + "<group id=\"1\" name=\"b\"/>"), "trelvane.filecantopen"},
      {"attribute id given twice", file("<group id=\"1\" id=\"2\"/>"), "trelvane.filecantopen"},
      {"two document elements", file(good_group) + "<root type=\"GROUP\"/>",
       "trelvane.filecantopen"},
      {"undecodable encoding",
       "<?xml version=\"1.0\" encoding=\"windows-1250\"?><root type=\"GROUP\">" + good_group +
           "</root>",
       "trelvane.filecantopen"},
      {"bytes not valid in UTF-8", file("<group id=\"1\" name=\"\xB9\"/>"),
       "trelvane.filecantopen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    groups = model_groups();
    // The state holds group 1 and guid x, both of which good_group also uses. A read that applied
    // part of a file before failing would change this state and fail the comparison.
    groups[1].id = 1;
    element_groups = {{u"0a", {1}}, {u"x", {1}}};
    const std::string before = state();
    fake.boxes.clear();
    write_bytes(dir.native("bad.grp"), c.text);
    const ustring path = dir.file("bad.grp");

    EXPECT_FALSE(dm.load_file(path));
    EXPECT_EQ(state(), before);
    ASSERT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fake.boxes[0].title, u"<trelvane.error>");
    // The box text is the bracketed key followed by the path. The fake host shows keys in
    // brackets.
    EXPECT_EQ(fake.boxes[0].text, u"<" + platform::from_utf8(c.key) + u">" + path);
    EXPECT_EQ(fake.boxes[0].flags, 16u);

    // The archive reader takes the same text without a type test and without a message.
    if (std::string(c.key) == "trelvane.filecantopen") {
      EXPECT_FALSE(load_text(dm, c.text));
      EXPECT_EQ(state(), before);
      EXPECT_EQ(fake.boxes.size(), 1u);
    }
  }
}

// A missing path and a folder with a .grp name both give filenotfound. The groups stay at group 0
// alone.
TEST_F(GroupFileTest, NoRegularFileAtThePathIsNotFound) {
  std::filesystem::create_directory(dir.native("folder.grp"));
  for (const char* name : {"missing.grp", "folder.grp"}) {
    SCOPED_TRACE(name);
    fake.boxes.clear();
    start_with_group_zero();
    EXPECT_FALSE(dm.load_file(dir.file(name)));
    EXPECT_EQ(groups.size(), 1u);
    ASSERT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fake.boxes[0].text, u"<trelvane.filenotfound>" + dir.file(name));
    EXPECT_EQ(fake.boxes[0].flags, 16u);
  }
}

// A null buffer, even with a length of 10, fails, and so does a zero length. A root with no type
// attribute is read. No path shows any message.
TEST_F(GroupFileTest, BufferReaderSkipsTheTypeTestAndNeverShowsAMessage) {
  start_with_group_zero();
  EXPECT_FALSE(dm.load_buffer(nullptr, 10));
  const std::string empty;
  EXPECT_FALSE(dm.load_buffer(reinterpret_cast<const uint8_t*>(empty.data()), 0));
  ASSERT_TRUE(load_text(dm, "<root><group id=\"3\" name=\"n\"/></root>"));
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[1].id, 3);
  EXPECT_EQ(groups[1].name, u"n");
  EXPECT_TRUE(fake.calls.empty());
}

// The byte order mark, comments, the processing instruction, stray text and the CDATA section add
// nothing, while count="99" and the root's file attribute are ignored. Element names are not
// checked: entry becomes an item and grp a group. Missing attributes read as empty. Groups keep
// the file's order, so group 2 comes before group 1.
TEST_F(GroupFileTest, OnlyElementNodesCountAndTheirNamesAreNotChecked) {
  write_bytes(dir.native("mixed.grp"),
              "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!-- exported by hand -->\n"
              "<root type=\"GROUP\" file=\"elsewhere.grp\">\n"
              "  <!-- first group -->\n"
              "  stray text\n"
              "  <group id=\"2\" name=\"A\" count=\"99\">\n"
              "    <?pi data?>\n"
              "    <item guid=\"a\" type=\"T\" name=\"N\">content<!-- c --></item>\n"
              "    <![CDATA[ <item guid=\"not-an-item\"/> ]]>\n"
              "    <entry guid=\"b\"/>\n"
              "  </group>\n"
              "  <grp id=\"1\"/>\n"
              "</root>\n");
  start_with_group_zero();
  ASSERT_TRUE(dm.load_file(dir.file("mixed.grp")));
  EXPECT_TRUE(fake.boxes.empty());
  EXPECT_EQ(state(),
            "group 0 button 0 ''\n"
            "group 2 button 0 'A'\n"
            "  a = a|T|N\n"
            "  b = b||\n"
            "group 1 button 0 ''\n"
            "index a: 2\n"
            "index b: 2\n");
}

// The two items with no guid share the empty key, and only NoGuid1 is kept. In group 1 the
// repeated a keeps First and adds 1 to the index once. Group 2's a then adds 2, which gives "1 2".
TEST_F(GroupFileTest, RepeatedGuidsKeepTheFirstItemAndPushTheIdOnce) {
  start_with_group_zero();
  ASSERT_TRUE(load_text(dm,
                        "<root type=\"GROUP\">"
                        "<group id=\"1\">"
                        "<item type=\"NoGuid1\"/><item type=\"NoGuid2\"/>"
                        "<item guid=\"a\" type=\"First\"/><item guid=\"a\" type=\"Second\"/>"
                        "</group>"
                        "<group id=\"2\"><item guid=\"a\" type=\"Other\"/></group>"
                        "</root>"));
  EXPECT_EQ(state(),
            "group 0 button 0 ''\n"
            "group 1 button 0 ''\n"
            "   = |NoGuid1|\n"
            "  a = a|First|\n"
            "group 2 button 0 ''\n"
            "  a = a|Other|\n"
            "index : 1\n"
            "index a: 1 2\n");
}

// A read appends to the groups already there. Two reads give 1 + 2 + 2 = 5 groups: groups[3] is
// the second read's id 1, and guid 0a is indexed under 1 twice.
TEST_F(GroupFileTest, ReadingNeverEmptiesTheGroups) {
  start_with_group_zero();
  ASSERT_TRUE(load_text(dm, kGroupText));
  ASSERT_TRUE(load_text(dm, kGroupText));
  ASSERT_EQ(groups.size(), 5u);
  EXPECT_EQ(groups[3].id, 1);
  EXPECT_EQ(element_groups[u"0a"], (std::vector<int32_t>{1, 1}));
}

// Saving onto a folder and into a missing folder both return false. Neither calls the host, and
// neither leaves a file behind.
TEST_F(GroupFileTest, FailedSaveReturnsFalseWithoutAMessageAndKeepsTheOldFile) {
  groups = model_groups();
  std::filesystem::create_directory(dir.native("folder.grp"));
  EXPECT_FALSE(dm.save_file(dir.file("folder.grp")));
  EXPECT_FALSE(dm.save_file(dir.file("missing/export.grp")));
  EXPECT_TRUE(fake.calls.empty());
  EXPECT_EQ(dir.names(), std::set<std::string>{"folder.grp"});

  // The module is usable again at once.
  EXPECT_TRUE(dm.save_file(dir.file("export.grp")));
  EXPECT_EQ(read_bytes(dir.native("export.grp")),
            with_file_attribute(kGroupText, narrow(dir.file("export.grp"))));
}

}  // namespace
