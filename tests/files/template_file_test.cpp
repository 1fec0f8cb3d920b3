// The template file module: the exact bytes it writes, reading them back, colours, and files it
// refuses with the reader's message while the templates stay exactly as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/file_fixture.h"
#include "kq_core/dm_tm.h"
#include "support/fake_host.h"

namespace {

using kqtest::FakeHost;
using kqtest::narrow;
using kqtest::read_bytes;
using kqtest::TempDir;
using kqtest::write_bytes;

// The template file of the model below, written with the file text "templates.sts".
const std::string kTemplateText =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<root type=\"TEMPLATE\" file=\"templates.sts\">\n"
    "    <group id=\"1\" name=\"Phases &amp; &lt;steps>\" count=\"2\">\n"
    "        <status id=\"1\" name=\"Red\" color=\"255\" />\n"
    "        <status id=\"2\" name=\"Ściany &quot;B&quot;\" color=\"-1\" />\n"
    "    </group>\n"
    "    <group id=\"2\" name=\"One\" count=\"1\">\n"
    "        <status id=\"1\" name=\"Done\" color=\"16744448\" />\n"
    "    </group>\n"
    "</root>\n";

// Two templates with ids unlike their positions.
std::vector<template_t> model_templates() {
  // The ids 4 and 12 differ from the positions 1 and 2, so an id of 1 or 2 in the written text can
  // only come from the position. The colours 0x000000FF and 0x00FF8000 appear in the text as 255
  // and 16744448. The names carry &, <, quotes and a non-ASCII letter to exercise escaping and
  // UTF-8.
  return {{4, u"Phases & <steps>", {{0x000000FF, u"Red"}, {-1, u"Ściany \"B\""}}},
          {12, u"One", {{0x00FF8000, u"Done"}}}};
}

// Renders every template as one line, "template <id> '<name>':" followed by " <status>#<colour>"
// for each status, so whole models compare as strings and a failure prints a readable difference.
std::string dump(const std::vector<template_t>& templates) {
  std::string out;
  for (const template_t& t : templates) {
    out += "template " + std::to_string(t.id) + " '" + narrow(t.name) + "':";
    for (const status_t& s : t.statuses)
      out += " " + narrow(s.name) + "#" + std::to_string(s.color);
    out += "\n";
  }
  return out;
}

using kqtest::load_text;
using kqtest::saved_buffer;

// Each test gets a fresh fake host, an empty template list and a temporary folder. The tests
// change the model only by assigning to templates, and after a load they read the result from it.
class TemplateFileTest : public ::testing::Test {
 protected:
  FakeHost fake;
  std::vector<template_t> templates;
  Tdm_tm dm{nullptr, fake.api(), &templates};
  TempDir dir;
};

// The dump taken before and after shows that writing leaves the model as it was. The empty call
// list shows that a save to a buffer never reaches the host.
TEST_F(TemplateFileTest, WritesTemplatesWithStatusesByPositionPlusOne) {
  templates = model_templates();
  const std::string before = dump(templates);
  EXPECT_EQ(saved_buffer(dm, u"templates.sts"), kTemplateText);
  EXPECT_EQ(dump(templates), before);
  EXPECT_TRUE(fake.calls.empty());
}

// The template without statuses is not written but still takes position 2, so "One" is written as
// group 3.
TEST_F(TemplateFileTest, ATemplateWithoutStatusesIsLeftOutAndLeavesAGapInTheIds) {
  templates = model_templates();
  templates.insert(templates.begin() + 1, template_t{9, u"Unused", {}});
  std::string gap = kTemplateText;
  // 13 is the length of <group id="2", so only the second group's id changes and the rest of the
  // expected text stays kTemplateText.
  gap.replace(gap.find("<group id=\"2\""), 13, "<group id=\"3\"");
  EXPECT_EQ(saved_buffer(dm, u"templates.sts"), gap);

  templates.clear();
  ASSERT_TRUE(load_text(dm, gap));
  EXPECT_EQ(dump(templates),
            "template 1 'Phases & <steps>': Red#255 Ściany \"B\"#-1\n"
            "template 3 'One': Done#16744448\n");
  // Ids are positions again when the list is written; the project archive therefore carries an
  // unchanged list over as the bytes it read.
  EXPECT_EQ(saved_buffer(dm, u"templates.sts"), kTemplateText);
}

// Reading takes the ids from the group id attributes, 1 and 2, and unescapes the names. Writing
// the result again reproduces kTemplateText exactly.
TEST_F(TemplateFileTest, ReadsTheTextBackAndWritesTheSameBytes) {
  ASSERT_TRUE(load_text(dm, kTemplateText));
  EXPECT_EQ(dump(templates),
            "template 1 'Phases & <steps>': Red#255 Ściany \"B\"#-1\n"
            "template 2 'One': Done#16744448\n");
  EXPECT_EQ(saved_buffer(dm, u"templates.sts"), kTemplateText);
  EXPECT_TRUE(fake.calls.empty());
}

// Saving to disk puts the full path in the root's file attribute in place of "templates.sts". The
// file is then read back and saved again to check that the bytes are stable on disk.
TEST_F(TemplateFileTest, FileRoundTripIsByteForByteWithThePathInTheRoot) {
  templates = model_templates();
  const ustring path = dir.file("export.sts");
  ASSERT_TRUE(dm.save_file(path));
  std::string expected = kTemplateText;
  const std::string from = "file=\"templates.sts\"";
  // The file on disk differs from the buffer text only in this attribute.
  expected.replace(expected.find(from), from.size(), "file=\"" + narrow(path) + "\"");
  const std::string written = read_bytes(dir.native("export.sts"));
  EXPECT_EQ(written, expected);

  templates.clear();
  ASSERT_TRUE(dm.load_file(path));
  EXPECT_TRUE(fake.boxes.empty());
  ASSERT_TRUE(dm.save_file(path));
  EXPECT_EQ(read_bytes(dir.native("export.sts")), written);
  // Only export.sts is in the folder, so neither save leaves another file beside the target.
  EXPECT_EQ(dir.names(), std::set<std::string>{"export.sts"});
}

// An empty list and a list whose templates all lack statuses give the same self-closing root, and
// reading that root yields no templates at all.
TEST_F(TemplateFileTest, NoStatusesAnywhereWritesAnEmptyRootThatReadsAsNothing) {
  for (std::vector<template_t> list :
       {std::vector<template_t>{}, std::vector<template_t>{{1, u"a", {}}, {2, u"b", {}}}}) {
    templates = list;
    const std::string text = saved_buffer(dm, u"templates.sts");
    EXPECT_EQ(text,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<root type=\"TEMPLATE\" file=\"templates.sts\" />\n");
    templates.clear();
    ASSERT_TRUE(load_text(dm, text));
    EXPECT_TRUE(templates.empty());
  }
}

// Statuses keep the order of their nodes, so id 2 comes before id 1. A colour that is missing,
// empty, a word, hex, has a leading blank or lies beyond int32 reads as 0. A status without a name
// gets an empty name.
TEST_F(TemplateFileTest, StatusesKeepNodeOrderAndBadColoursReadAsZero) {
  std::string many;
  for (int i = 1; i <= 25; ++i) many += "<status name=\"s" + std::to_string(i) + "\"/>";
  ASSERT_TRUE(load_text(dm,
                        "<root type=\"TEMPLATE\">"
                        "<group id=\"7\" name=\"Colours\">"
                        "<status id=\"2\" name=\"second\" color=\"-5\"/>"
                        "<status id=\"1\" name=\"first\" color=\"0\"/>"
                        "<status name=\"no colour\"/>"
                        "<status name=\"word\" color=\"red\"/>"
                        "<status name=\"empty\" color=\"\"/>"
                        "<status name=\"hex\" color=\"0xFF\"/>"
                        "<status name=\"blank\" color=\" 1\"/>"
                        "<status name=\"beyond int32\" color=\"4294967295\"/>"
                        "<status color=\"16777215\"/>"
                        "</group>"
                        "<group id=\"8\">" +
                            many + "</group></root>"));
  ASSERT_EQ(templates.size(), 2u);
  EXPECT_EQ(dump({templates[0]}),
            "template 7 'Colours': second#-5 first#0 no colour#0 word#0 empty#0 hex#0 blank#0 "
            "beyond int32#0 #16777215\n");
  // All 25 statuses of a group without a name are kept, and the last one is still s25.
  ASSERT_EQ(templates[1].statuses.size(), 25u);
  EXPECT_EQ(templates[1].statuses[24].name, u"s25");
}

// Every refused file must make load_file return false, leave the model as dump recorded it and
// show exactly one box. A wrong or missing type gives filenotvalid, while malformed XML, bad ids,
// repeated attributes and bad encodings give filecantopen.
TEST_F(TemplateFileTest, RefusedFilesShowTheMessageAndChangeNothing) {
  const std::string good = "<group id=\"1\" name=\"a\"><status name=\"s\" color=\"1\"/></group>";
  auto file = [](const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root type=\"TEMPLATE\">" + body +
           "</root>\n";
  };
  // Each case pairs the complete file bytes with the message key that must appear in the box.
  const struct {
    const char* name;
    std::string text;
    const char* key;
  } cases[] = {
      {"type in lower case", "<root type=\"template\">" + good + "</root>",
       "trelvane.filenotvalid"},
      {"type missing", "<root>" + good + "</root>", "trelvane.filenotvalid"},
      {"a group file", "<root type=\"GROUP\">" + good + "</root>", "trelvane.filenotvalid"},
      {"truncated at the end", kTemplateText.substr(0, kTemplateText.size() - 8),
       "trelvane.filecantopen"},
      {"truncated inside a tag", kTemplateText.substr(0, 140), "trelvane.filecantopen"},
      {"empty file", "", "trelvane.filecantopen"},
      {"id missing in the second template", file(good + "<group name=\"b\"/>"),
       "trelvane.filecantopen"},
      {"id not a number", file("<group id=\"1a\"/>"), "trelvane.filecantopen"},
      {"id zero, the number of no template", file("<group id=\"0\"/>"), "trelvane.filecantopen"},
      {"id negative", file("<group id=\"-4\"/>"), "trelvane.filecantopen"},
      {"id beyond int32", file("<group id=\"99999999999\"/>"), "trelvane.filecantopen"},
      {"id above the highest a file carries", file("<group id=\"16777217\"/>"),
       "trelvane.filecantopen"},
      {"id repeated", file(good + "<group id=\"1\" name=\"b\"/>"), "trelvane.filecantopen"},
      {"attribute given twice", file("<group id=\"1\" name=\"a\" name=\"b\"/>"),
       "trelvane.filecantopen"},
      {"undecodable encoding",
       "<?xml version=\"1.0\" encoding=\"KOI8-R\"?><root type=\"TEMPLATE\">" + good + "</root>",
       "trelvane.filecantopen"},
      {"bytes not valid in UTF-8", file("<group id=\"1\" name=\"\xE9t\xE9\"/>"),
       "trelvane.filecantopen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The model is reset on every pass, so a change left by one case cannot hide a change made by
    // the next.
    templates = model_templates();
    const std::string before = dump(templates);
    fake.boxes.clear();
    write_bytes(dir.native("bad.sts"), c.text);
    const ustring path = dir.file("bad.sts");

    EXPECT_FALSE(dm.load_file(path));
    EXPECT_EQ(dump(templates), before);
    ASSERT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fake.boxes[0].title, u"<trelvane.error>");
    // The fake host shows a message key inside angle brackets, and the path follows the key
    // directly.
    EXPECT_EQ(fake.boxes[0].text, u"<" + platform::from_utf8(c.key) + u">" + path);
    EXPECT_EQ(fake.boxes[0].flags, 16u);

    // Only parse failures are repeated through the buffer reader, because that reader skips the
    // type test. The box count staying at 1 shows that the buffer path fails without a message of
    // its own.
    if (std::string(c.key) == "trelvane.filecantopen") {
      EXPECT_FALSE(load_text(dm, c.text));
      EXPECT_EQ(dump(templates), before);
      EXPECT_EQ(fake.boxes.size(), 1u);
    }
  }

  fake.boxes.clear();
  // A file that does not exist has its own key, filenotfound, followed by the path.
  EXPECT_FALSE(dm.load_file(dir.file("missing.sts")));
  ASSERT_EQ(fake.boxes.size(), 1u);
  EXPECT_EQ(fake.boxes[0].text, u"<trelvane.filenotfound>" + dir.file("missing.sts"));
}

// The reader skips comments, text between elements and processing instructions, including the
// commented-out status. The root's file attribute "x.sts" does not affect reading.
TEST_F(TemplateFileTest, CommentsAndTextBetweenElementsAreNotTemplates) {
  write_bytes(dir.native("commented.sts"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<root type=\"TEMPLATE\" file=\"x.sts\">\n"
              "    <!-- the phases of the build -->\n"
              "    <group id=\"2\" name=\"Build\" count=\"1\">\n"
              "        note\n"
              "        <status id=\"1\" name=\"Started\" color=\"65280\" />\n"
              "        <!-- <status id=\"2\" name=\"Removed\" color=\"1\" /> -->\n"
              "    </group>\n"
              "    <?editor version=\"2\"?>\n"
              "</root>\n");
  ASSERT_TRUE(dm.load_file(dir.file("commented.sts")));
  EXPECT_TRUE(fake.boxes.empty());
  EXPECT_EQ(dump(templates), "template 2 'Build': Started#65280\n");
}

// A null buffer is refused. A root without a type attribute is accepted, and each load appends to
// the list, so reading the same text twice gives template 5 twice.
TEST_F(TemplateFileTest, BufferReaderSkipsTheTypeTestAndAppends) {
  EXPECT_FALSE(dm.load_buffer(nullptr, 4));
  const std::string text = "<root><group id=\"5\" name=\"n\"><status name=\"s\"/></group></root>";
  ASSERT_TRUE(load_text(dm, text));
  ASSERT_TRUE(load_text(dm, text));
  EXPECT_EQ(dump(templates), "template 5 'n': s#0\ntemplate 5 'n': s#0\n");
  EXPECT_TRUE(fake.calls.empty());
}

// Saving onto a folder or into a missing folder returns false, calls nothing on the host and
// creates no file.
TEST_F(TemplateFileTest, FailedSaveReturnsFalseWithoutAMessage) {
  templates = model_templates();
  std::filesystem::create_directory(dir.native("folder.sts"));
  EXPECT_FALSE(dm.save_file(dir.file("folder.sts")));
  EXPECT_FALSE(dm.save_file(dir.file("missing/export.sts")));
  EXPECT_TRUE(fake.calls.empty());
  EXPECT_EQ(dir.names(), std::set<std::string>{"folder.sts"});
}

}  // namespace
