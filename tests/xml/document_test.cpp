// The XML document: loading with its extra well-formedness and encoding checks, walking,
// building, the exact bytes saved, and files written whole or not at all.
#include "xml/document.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::from_utf8;
using platform::ustring;

// Makes a unique folder under the system temporary directory and removes it with everything in it
// on destruction. file() gives paths in the ustring form the document API takes, and names() lets
// tests check that no temporary file is left behind.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "kq_xml_XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in its buffer in place, hence the mutable data() of a local
    // string.
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  fs::path path() const { return path_; }
  ustring file(const std::string& name) const { return from_utf8((path_ / name).string()); }
  std::set<std::string> names() const {
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(path_)) out.insert(entry.path().filename());
    return out;
  }

 private:
  fs::path path_;
};

// Reads the whole file as raw bytes. Binary mode prevents any newline translation, so saved output
// can be compared byte for byte.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, const std::string& bytes) {
  // The temporary stream is flushed and closed at the end of this statement.
  std::ofstream(path, std::ios::binary) << bytes;
}

// Passing pointer and size keeps embedded zero bytes, which the UTF-16 case needs.
xml::result load(xml::document& doc, const std::string& text) {
  return doc.load_buffer(text.data(), text.size());
}

// Collects only element children, in document order.
std::vector<ustring> child_names(const xml::element& e) {
  std::vector<ustring> names;
  for (const xml::element& c : e.child_elements()) names.push_back(c.name());
  return names;
}

TEST(XmlDocumentTest, WalksChildElementsOnlyAndReadsAttributes) {
  xml::document doc;
  // Comments, loose text, CDATA and processing instructions sit among the elements. child_elements
  // must skip all of them.
  ASSERT_TRUE(load(doc, R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- before -->
<root type="GROUP" empty="">
    <!-- a comment -->
    loose text
    <group id="1"><![CDATA[data]]><?pi x?><item guid="a"/>text<item/></group>
    <?target ignored?>
    <other/>
</root>
)"));
  EXPECT_TRUE(doc.active());
  const xml::element root = doc.root();
  EXPECT_EQ(root.name(), u"root");
  EXPECT_EQ(root.attribute(u"type"), u"GROUP");
  EXPECT_TRUE(root.has_attribute(u"empty"));
  EXPECT_EQ(root.attribute(u"empty"), u"");
  EXPECT_FALSE(root.has_attribute(u"missing"));
  EXPECT_EQ(root.attribute(u"missing"), u"");
  EXPECT_EQ(root.attribute(u"TYPE"), u"");  // names are case-sensitive

  EXPECT_EQ(child_names(root), (std::vector<ustring>{u"group", u"other"}));
  const xml::element group = root.child_elements()[0];
  EXPECT_EQ(child_names(group), (std::vector<ustring>{u"item", u"item"}));
  EXPECT_EQ(group.child_elements()[0].attribute(u"guid"), u"a");

  // An empty handle reads as defaults and ignores writes.
  xml::element none;
  EXPECT_FALSE(none);
  EXPECT_EQ(none.name(), u"");
  EXPECT_EQ(none.attribute(u"x"), u"");
  EXPECT_FALSE(none.attribute_int32(u"x").has_value());
  EXPECT_TRUE(none.child_elements().empty());
  // A write through an empty handle is ignored, and append_child returns another empty handle.
  none.set_attribute(u"x", u"1");
  EXPECT_FALSE(none.append_child(u"y"));

  // clear drops the whole document: it becomes inactive and root() returns an empty handle.
  doc.clear();
  EXPECT_FALSE(doc.active());
  EXPECT_FALSE(doc.root());
}

// Only an optional minus followed by ASCII digits that fit in int32 parses, and leading zeros are
// allowed. 2147483648 is one past INT32_MAX, so it is refused. Signs, spaces, hex, fractions and
// the empty value give nullopt.
TEST(XmlDocumentTest, Int32AttributesAreStrictDecimal) {
  const struct {
    const char* text;
    std::optional<int32_t> value;
  } cases[] = {
      {"0", 0},
      {"7", 7},
      {"007", 7},
      {"-12", -12},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1a", std::nullopt},
      {"0x10", std::nullopt},
      {"1.0", std::nullopt},
      {"١", std::nullopt},  // a non-ASCII digit
  };
  for (const auto& c : cases) {
    xml::document doc;
    ASSERT_TRUE(load(doc, std::string("<r v=\"") + c.text + "\"/>")) << c.text;
    EXPECT_EQ(doc.root().attribute_int32(u"v"), c.value) << '"' << c.text << '"';
  }
  xml::document doc;
  ASSERT_TRUE(load(doc, "<r/>"));
  // A missing attribute also gives nullopt.
  EXPECT_EQ(doc.root().attribute_int32(u"v"), std::nullopt);
}

// Offsets count bytes. In both fixed cases they land on the first letter of the offending tag's
// name: "<root/>\n" fills bytes 0–7, so the second root's name starts at 9.
TEST(XmlDocumentTest, RefusesTextThatIsNotWellFormedAndSaysWhere) {
  const struct {
    const char* name;
    std::string text;
    xml::status code;
    int64_t offset;  // -1: any
  } cases[] = {
      {"truncated inside an element", "<root type=\"GROUP\"><group id=\"1\">",
       xml::status::parse_error, -1},
      {"truncated inside an attribute", "<root type=\"GROUP\"><group id=\"1",
       xml::status::parse_error, -1},
      {"mismatched end tag", "<root><group></item></root>", xml::status::parse_error, -1},
      {"empty text", "", xml::status::parse_error, -1},
      {"only a declaration", "<?xml version=\"1.0\"?>\n", xml::status::parse_error, -1},
      {"two document elements", "<root/>\n<root/>", xml::status::parse_error, 9},
      {"repeated attribute", "<root>\n<group id=\"1\" id=\"2\"/></root>", xml::status::parse_error,
       8},
      {"declaration after the element", "<root/><?xml version=\"1.0\"?>", xml::status::parse_error,
       -1},
  };
  for (const auto& c : cases) {
    xml::document doc;
    // Loading a good document first proves that a failed load also discards earlier content.
    ASSERT_TRUE(load(doc, "<ok/>"));
    const xml::result r = load(doc, c.text);
    EXPECT_FALSE(r) << c.name;
    EXPECT_EQ(r.code, c.code) << c.name;
    EXPECT_FALSE(r.description.empty()) << c.name;
    if (c.offset >= 0) {
      EXPECT_EQ(r.offset, c.offset) << c.name;
    }
    // Even where the exact place is left open, a non-empty text that fails to parse must still
    // report some offset.
    if (c.code == xml::status::parse_error && c.offset < 0 && !c.text.empty()) {
      EXPECT_GE(r.offset, 0) << c.name;
    }
    EXPECT_FALSE(doc.active()) << c.name;
    EXPECT_FALSE(doc.root()) << c.name;
  }
}

TEST(XmlDocumentTest, DecodesTheEncodingsItCanAndRefusesTheRest) {
  const std::string e_acute_utf8 = "\xC3\xA9";
  // A BOM FF FE followed by each byte and a zero gives little-endian code units. This works
  // because every source character is below 0x100, so byte 0xE9 becomes the unit U+00E9.
  std::string utf16le = "\xFF\xFE";
  for (char c : std::string("<?xml version=\"1.0\" encoding=\"UTF-16\"?><r v=\"\xE9\"/>")) {
    utf16le.push_back(c);
    utf16le.push_back('\0');
  }
  const struct {
    const char* name;
    std::string text;
    xml::status code;
    int64_t offset;
  } cases[] = {
      {"UTF-8 without declaration", "<r v=\"" + e_acute_utf8 + "\"/>", xml::status::ok, -1},
      {"UTF-8 with a byte-order mark",
       "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><r v=\"" + e_acute_utf8 + "\"/>",
       xml::status::ok, -1},
      {"declared name in lower case",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?><r v=\"" + e_acute_utf8 + "\"/>", xml::status::ok,
       -1},
      {"UTF-16 little-endian", utf16le, xml::status::ok, -1},
      {"ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r v=\"\xE9\"/>",
       xml::status::ok, -1},
      {"windows-1250", "<?xml version=\"1.0\" encoding=\"windows-1250\"?><r v=\"\xE9\"/>",
       xml::status::bad_encoding, -1},
      {"an alias the parser does not decode",
       "<?xml version=\"1.0\" encoding=\"ISO_8859-1\"?><r v=\"\xE9\"/>", xml::status::bad_encoding,
       -1},
      {"declared UTF-16 but 8-bit bytes", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><r/>",
       xml::status::bad_encoding, -1},
      {"Latin-1 byte in UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r v=\"\xE9\"/>",
       xml::status::bad_encoding, 44},
      {"overlong UTF-8", "<r v=\"\xC0\xAF\"/>", xml::status::bad_encoding, 6},
      {"encoded surrogate", "<r v=\"\xED\xA0\x80\"/>", xml::status::bad_encoding, 6},
      {"UTF-8 cut short", "<r/>\xE2\x82", xml::status::bad_encoding, 4},
      {"high byte in US-ASCII",
       "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><r v=\"" + e_acute_utf8 + "\"/>",
       xml::status::bad_encoding, 47},
  };
  for (const auto& c : cases) {
    xml::document doc;
    const xml::result r = load(doc, c.text);
    EXPECT_EQ(r.code, c.code) << c.name << ": " << r.description;
    // Every accepted encoding must decode the value to the same U+00E9.
    if (c.code == xml::status::ok) {
      EXPECT_EQ(doc.root().attribute(u"v"), u"\u00E9") << c.name;
    } else {
      EXPECT_FALSE(doc.active()) << c.name;
      if (c.offset >= 0) {
        EXPECT_EQ(r.offset, c.offset) << c.name;
      }
    }
  }
}

TEST(XmlDocumentTest, SavesUtf8WithDeclarationFourBlankIndentAndLf) {
  xml::document doc;
  xml::element root = doc.create(u"root");
  root.set_attribute(u"type", u"GROUP");
  root.set_attribute(u"file", u"x.grp");
  xml::element group = root.append_child(u"group");
  group.set_attribute(u"id", u"1");
  group.set_attribute(u"name", u"Ściana");
  group.append_child(u"item").set_attribute(u"guid", u"a");
  group.append_child(u"item").set_attribute(u"guid", u"b");
  root.append_child(u"group").set_attribute(u"id", u"2");
  root.set_attribute(u"type", u"CHANGED");  // an existing attribute keeps its place

  std::string bytes;
  ASSERT_TRUE(doc.save_buffer(bytes));
  // The expected output has four spaces per level, LF line ends, " />" on empty elements and
  // attributes in the order they were first set. Ś is C5 9A. The literal is split after \x9A
  // because "ciana" would otherwise extend the hex escape.
  EXPECT_EQ(bytes,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<root type=\"CHANGED\" file=\"x.grp\">\n"
            "    <group id=\"1\" name=\"\xC5\x9A"
            "ciana\">\n"
            "        <item guid=\"a\" />\n"
            "        <item guid=\"b\" />\n"
            "    </group>\n"
            "    <group id=\"2\" />\n"
            "</root>\n");

  // Starting anew discards the old content.
  doc.create(u"root");
  ASSERT_TRUE(doc.save_buffer(bytes));
  EXPECT_EQ(bytes, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root />\n");

  doc.clear();
  // The buffer held the earlier output, yet it must come back empty along with the no_document
  // status.
  EXPECT_EQ(doc.save_buffer(bytes).code, xml::status::no_document);
  EXPECT_TRUE(bytes.empty());
}

TEST(XmlDocumentTest, AttributeValuesRoundTripThroughEscaping) {
  // Markup characters, whitespace controls, other C0 controls, non-Latin text with an emoji
  // outside the BMP, and edge spaces must all survive escaping and reloading exactly.
  const ustring values[] = {
      u"a & b < c > d \"e\" 'f'", u"line\nbreak\ttab\rreturn", u"control \u0001\u001F",
      u"Кириллица, Żółć, 😀",      u"  leading and trailing  ",
  };
  xml::document doc;
  xml::element root = doc.create(u"root");
  for (const ustring& v : values) root.append_child(u"item").set_attribute(u"v", v);
  // A lone surrogate cannot be written; it becomes U+FFFD.
  root.append_child(u"item").set_attribute(u"v", ustring(u"x") + char16_t(0xD800) + u"y");
  std::string bytes;
  ASSERT_TRUE(doc.save_buffer(bytes));

  xml::document back;
  ASSERT_TRUE(back.load_buffer(bytes.data(), bytes.size()));
  const std::vector<xml::element> items = back.root().child_elements();
  // The extra item is the one with the lone surrogate.
  ASSERT_EQ(items.size(), std::size(values) + 1);
  for (size_t i = 0; i < std::size(values); ++i) {
    EXPECT_EQ(items[i].attribute(u"v"), values[i]) << i;
  }
  EXPECT_EQ(items.back().attribute(u"v"), u"x\uFFFDy");
}

// A symbolic link is followed to its target. A missing path, a folder and a FIFO are all refused
// as file_not_found, and the description names the file.
TEST(XmlDocumentTest, LoadsWholeRegularFilesOnly) {
  TempDir dir;
  write_file(dir.path() / "a.xml", "<root type=\"T\"/>");
  fs::create_symlink(dir.path() / "a.xml", dir.path() / "link.xml");
  fs::create_directory(dir.path() / "folder.xml");
  // A named pipe is not a regular file, so the loader must refuse it like a missing file.
  ASSERT_EQ(::mkfifo((dir.path() / "fifo.xml").c_str(), 0600), 0);
  write_file(dir.path() / "broken.xml", "<root>");

  xml::document doc;
  ASSERT_TRUE(doc.load_file(dir.file("a.xml")));
  EXPECT_EQ(doc.root().attribute(u"type"), u"T");
  ASSERT_TRUE(doc.load_file(dir.file("link.xml")));  // links are followed
  EXPECT_EQ(doc.root().attribute(u"type"), u"T");

  for (const char* name : {"missing.xml", "folder.xml", "fifo.xml"}) {
    const xml::result r = doc.load_file(dir.file(name));
    EXPECT_EQ(r.code, xml::status::file_not_found) << name;
    EXPECT_NE(r.description.find(name), std::string::npos) << r.description;
    EXPECT_FALSE(doc.active()) << name;
  }
  const xml::result r = doc.load_file(dir.file("broken.xml"));
  EXPECT_EQ(r.code, xml::status::parse_error);
  EXPECT_GE(r.offset, 0);
}

TEST(XmlDocumentTest, SaveFileReplacesTheFileWholeAndLeavesNoTemporary) {
  TempDir dir;
  const fs::path target = dir.path() / "out.xml";
  // The old content is longer than the new document, so any leftover tail in the file would make
  // the comparison fail.
  write_file(target, "old content that is longer than the new document");

  xml::document doc;
  doc.create(u"root").set_attribute(u"v", u"new");
  std::string expected;
  ASSERT_TRUE(doc.save_buffer(expected));
  ASSERT_TRUE(doc.save_file(dir.file("out.xml")));
  EXPECT_EQ(read_file(target), expected);
  // Only the target may remain, so any temporary file used for the write must be gone.
  EXPECT_EQ(dir.names(), std::set<std::string>{"out.xml"});
}

TEST(XmlDocumentTest, FailedSaveKeepsTheOldFileAndRemovesTheTemporary) {
  TempDir dir;
  xml::document doc;
  xml::element root = doc.create(u"root");
  // 200 lines of roughly 30 bytes give about 6000 bytes, well over the 1024-byte limit set below,
  // so the write fails part-way.
  for (int i = 0; i < 200; ++i) root.append_child(u"item").set_attribute(u"n", u"padding text");

  // Cannot be renamed over: the path is a folder.
  fs::create_directory(dir.path() / "folder.xml");
  xml::result r = doc.save_file(dir.file("folder.xml"));
  EXPECT_EQ(r.code, xml::status::io_error);
  EXPECT_NE(r.description.find("folder.xml"), std::string::npos) << r.description;
  // A failed rename must still remove the temporary file, so only the folder remains.
  EXPECT_EQ(dir.names(), std::set<std::string>{"folder.xml"});

  // Cannot be created: the folder does not exist.
  EXPECT_EQ(doc.save_file(dir.file("none/out.xml")).code, xml::status::io_error);
  EXPECT_EQ(dir.names(), std::set<std::string>{"folder.xml"});

  // The write itself fails half-way (file size limit): the old file is untouched.
  const fs::path target = dir.path() / "out.xml";
  write_file(target, "old content");
  rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // With SIGXFSZ ignored, going past RLIMIT_FSIZE makes the write fail with an error instead of
  // ending the test process.
  const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The limit and the handler are restored right after the call, before any expectation, so a
  // failure cannot leave them in force.
  r = doc.save_file(dir.file("out.xml"));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(r.code, xml::status::io_error);
  EXPECT_NE(r.description.find("out.xml"), std::string::npos) << r.description;
  EXPECT_EQ(read_file(target), "old content");
  // The temporary file is gone and the old out.xml is kept as it was.
  EXPECT_EQ(dir.names(), (std::set<std::string>{"folder.xml", "out.xml"}));

  // An inactive document writes nothing.
  doc.clear();
  // A cleared document reports no_document and must leave the existing file unchanged.
  EXPECT_EQ(doc.save_file(dir.file("out.xml")).code, xml::status::no_document);
  EXPECT_EQ(read_file(target), "old content");
}

}  // namespace
