// The STEP reader on small literal files: which instances become objects, every string escape,
// the token forms IFC writers use, and each kind of malformed file with its message and line.
#include "step_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.h"

namespace {

using platform::ustring;
using standin::read_step;
using standin::step_read_result;

// Header lines 1 to 6, "DATA;" on line 7: the first line of `data` is line 8.
const std::string kHead =
    "ISO-10303-21;\n"
    "HEADER;\n"
    "FILE_DESCRIPTION(('ViewDefinition [CoordinationView]'),'2;1');\n"
    "FILE_NAME('t.ifc','2024-01-01T00:00:00',(''),(''),'','','');\n"
    "FILE_SCHEMA(('IFC4'));\n"
    "ENDSEC;\n"
    "DATA;\n";
// Closes the DATA section and the file; step_file puts the test's instance lines between kHead and
// this.
const std::string kTail = "ENDSEC;\nEND-ISO-10303-21;\n";

std::string step_file(std::string_view data) {
  return kHead + std::string(data) + kTail;
}

// The Name read from a file whose one product has `literal` between the quotes of its Name.
step_read_result read_name(std::string_view literal) {
  // The literal goes into the third attribute, the Name. The first attribute is the GlobalId
  // string that a product needs.
  return read_step(step_file("#1=IFCWALL('2O2Fr$t4X7Zf8NOew3FLOH',$,'" + std::string(literal) +
                             "',$,$,$,$,$,$);\n"));
}

// Only the products become objects; the owner history, project, relationship, property set and
// group are read but left out. id counts objects from 1 in file order and is not the instance
// number: #11 becomes id 1 and #19 becomes id 6.
TEST(StepReaderTest, ProductsBecomeObjectsInFileOrder) {
  const step_read_result r = read_step(step_file(
      "#1=IFCOWNERHISTORY(#2,#3,$,.ADDED.,$,$,$,1454504353);\n"
      "#10=IFCPROJECT('0YvctVUKr0kugbFTf53O9L',#1,'Project',$,$,$,$,(#20),#30);\n"
      "#11=IFCSITE('1Site00000000000000000',#1,'Site',$,$,#40,$,$,.ELEMENT.,$,$,$,$,$);\n"
      "#12=IFCRELAGGREGATES('2Rel000000000000000000',#1,$,$,#10,(#11));\n"
      "#13=IFCWALLSTANDARDCASE('3Wall00000000000000000',#1,'Wall 1',$,$,#41,#42,$);\n"
      "#14=IFCPROPERTYSET('4Pset00000000000000000',#1,'Pset_WallCommon',$,(#15));\n"
      "#15=IFCGROUP('5Group0000000000000000',#1,'Group',$,$);\n"
      "#16=IFCBUILDINGSTOREY('6Storey000000000000000',#1,$,$,$,#43,$,$,.ELEMENT.,0.);\n"
      "#17=IFCFURNITURE('7Furniture000000000000',#1,*,$,$,#44,$,$,$);\n"
      "#18=IFCBUILDINGELEMENTPROXY('8Proxy0000000000000000',#1);\n"
      "#19=IFCSPACE('9Space0000000000000000',#1,'Room',$,$,#45,$,$,.ELEMENT.,.INTERNAL.,$);\n"));
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.error_line, 0u);
  struct Expected {
    ustring guid, entity, name;
  };
  // An unset $, a derived *, and an attribute list too short to reach the Name all give an empty
  // name.
  const Expected expected[] = {
      {u"1Site00000000000000000", u"IfcSite", u"Site"},
      {u"3Wall00000000000000000", u"IfcWallStandardCase", u"Wall 1"},
      {u"6Storey000000000000000", u"IfcBuildingStorey", u""},        // $
      {u"7Furniture000000000000", u"IfcFurniture", u""},             // *
      {u"8Proxy0000000000000000", u"IfcBuildingElementProxy", u""},  // absent
      {u"9Space0000000000000000", u"IfcSpace", u"Room"},
  };
  ASSERT_EQ(r.objects.size(), std::size(expected));
  for (size_t i = 0; i < r.objects.size(); ++i) {
    SCOPED_TRACE(i);
    // i + 1 shows that ids are dense positions, with no gaps where non-products stood.
    EXPECT_EQ(r.objects[i].id, i + 1);
    EXPECT_EQ(r.objects[i].guid, expected[i].guid);
    EXPECT_EQ(r.objects[i].entity, expected[i].entity);
    EXPECT_EQ(r.objects[i].name, expected[i].name);
  }
}

// Keywords match regardless of case, and each product comes out in mixed-case Ifc spelling.
// Project, type and zone keywords give no object.
TEST(StepReaderTest, EntityNamesOfBothSchemasKeepIfcSpelling) {
  // A few names from each branch of the product tree, and two that are no products.
  struct Case {
    const char* keyword;
    const char16_t* entity;  // null: not a product
  };
  const Case cases[] = {
      {"IFCWALL", u"IfcWall"},
      {"IFCOPENINGELEMENT", u"IfcOpeningElement"},
      {"IFCDOORSTANDARDCASE", u"IfcDoorStandardCase"},
      {"IFCFLOWTERMINAL", u"IfcFlowTerminal"},
      {"IFCSANITARYTERMINAL", u"IfcSanitaryTerminal"},
      {"IFCELECTRICDISTRIBUTIONPOINT", u"IfcElectricDistributionPoint"},
      {"IFCDISCRETEACCESSORY", u"IfcDiscreteAccessory"},
      {"IFCELEMENTASSEMBLY", u"IfcElementAssembly"},
      {"IFCGRID", u"IfcGrid"},
      {"IFCANNOTATION", u"IfcAnnotation"},
      {"IFCDISTRIBUTIONPORT", u"IfcDistributionPort"},
      {"IFCSTRUCTURALCURVEMEMBER", u"IfcStructuralCurveMember"},
      {"IFCSTRUCTURALPOINTACTION", u"IfcStructuralPointAction"},
      {"IFCEXTERNALSPATIALELEMENT", u"IfcExternalSpatialElement"},
      {"IFCVIRTUALELEMENT", u"IfcVirtualElement"},
      {"IfcSlab", u"IfcSlab"},  // keywords are read without regard to case
      {"IFCPROJECT", nullptr},
      {"IFCWALLTYPE", nullptr},
      {"IFCZONE", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    const step_read_result r =
        read_step(step_file(std::string("#5=") + c.keyword + "('g',#1,'n',$,$,$,$,$);\n"));
    ASSERT_TRUE(r.ok()) << r.error;
    // A non-product still parses: the read is ok and yields no objects.
    if (c.entity == nullptr) {
      EXPECT_TRUE(r.objects.empty());
    } else {
      ASSERT_EQ(r.objects.size(), 1u);
      EXPECT_EQ(r.objects[0].entity, c.entity);
    }
  }
}

TEST(StepReaderTest, DecodesEveryStringEscape) {
  struct Case {
    std::string literal;  // as written between the quotes
    ustring name;
  };
  const Case cases[] = {
      {"plain", u"plain"},
      {"", u""},
      {"Don''t", u"Don't"},
      {"''", u"'"},
      {R"(a\\b\\)", u"a\\b\\"},  // \\ inside and right before the closing quote
      {R"(\S\Drger)", u"\u00C4rger"},
      {R"(h\S\ttel)", u"h\u00F4tel"},
      {R"(ends \S\')", u"ends \u00A7"},  // the quote after \S\ is the character, not the end
      {R"(\S\\)", u"\u00DC"},
      {R"(\PA\\S\!)", u"\u00A1"},
      {R"(\PB\\S\!\S\9)", u"\u0104\u0161"},      // ISO 8859-2
      {R"(\PE\\S\0\S\O)", u"\u0410\u042F"},      // ISO 8859-5
      {R"(\PI\\S\])", u"\u0130"},                // ISO 8859-9
      {R"(\PC\\S\%)", u"\uFFFD"},                // a position ISO 8859-3 leaves undefined
      {R"(\PE\\S\0\PA\\S\0)", u"\u0410\u00B0"},  // a later switch back
      {R"(\X\E0\X\c4\X\41)", u"\u00E0\u00C4A"},
      {R"(\X2\041F0440\X0\!)", u"\u041F\u0440!"},
      {R"(\X2\D83DDE00\X0\)", u"\U0001F600"},  // a surrogate pair in a \X2\ run
      {R"(\X4\0001F600000000E0\X0\)", u"\U0001F600\u00E0"},
      {R"(a\X2\\X0\b\X4\\X0\c)", u"abc"},  // empty runs
      {R"(\N\x\F\)", u"x"},                // print control directives carry no text
      {R"(/* no comment */ $ * #1 .T. ( ) ; "0F")", u"/* no comment */ $ * #1 .T. ( ) ; \"0F\""},
      {"tab\there", u"tab\there"},
      {"Wand \xC3\xA4 \xD0\xB4", u"Wand \u00E4 \u0434"},  // raw UTF-8, as some writers emit
      // A path separator right before a hex escape that lost its own backslash.
      {R"(C:\\X2\30B3\X0\.xlsx)", u"C:\\\u30B3.xlsx"},
      {R"(C:\\X\E0)", u"C:\\\u00E0"},
      {R"(C:\\\X2\30B3\X0\)", u"C:\\\u30B3"},  // the same, written correctly
      {R"(\\X2\\X0\\)", u"\\X2\\X0\\"},        // valid as it stands: no escape is made of it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.literal);
    const step_read_result r = read_name(c.literal);
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.objects.size(), 1u);
    EXPECT_EQ(r.objects[0].name, c.name);
  }
}

// Carriage returns and line feeds inside a string are dropped rather than kept, even in the middle
// of an escape, so a writer's line wrapping never changes the text.
TEST(StepReaderTest, LineEndsInsideStringsAreNotText) {
  struct Case {
    std::string literal;
    ustring name;
  };
  const Case cases[] = {
      {"L4x4x3/8\nB", u"L4x4x3/8B"},
      {"ab\r\ncd\r\n", u"abcd"},
      {"\n", u""},
      {"\\X2\\04\r\n1F\\X0\\", u"\u041F"},  // inside an escape
      {"\\S\\\nD", u"\u00C4"},
      {"\\P\nE\\\\S\\0", u"\u0410"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.literal);
    const step_read_result r = read_name(c.literal);
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.objects.size(), 1u);
    EXPECT_EQ(r.objects[0].name, c.name);
  }
}

TEST(StepReaderTest, CodePageStartsOverInEachString) {
  const step_read_result r =
      read_step(step_file("#1=IFCWALL('a',$,'\\PE\\\\S\\0',$);\n#2=IFCWALL('b',$,'\\S\\0',$);\n"));
  ASSERT_TRUE(r.ok()) << r.error;
  ASSERT_EQ(r.objects.size(), 2u);
  EXPECT_EQ(r.objects[0].name, u"\u0410");
  EXPECT_EQ(r.objects[1].name, u"\u00B0");
}

TEST(StepReaderTest, ReadsTheTokenFormsOfRealFiles) {
  // Comments between any two tokens, instances over several lines, nested lists, typed values,
  // enumerations, binaries, numbers of every shape, $ and *, a complex instance, a data section
  // with parameters, two data sections and text after the end.
  const std::string text =
      "\xEF\xBB\xBF/* written by hand */ ISO-10303-21 ;\n"
      "HEADER;\n"
      "/* the\n   description */ FILE_DESCRIPTION(\n"
      "  /* list */ ('a', 'b'), '2;1');\n"
      "FILE_NAME('x','',(''),(''),'','','');\n"
      "FILE_SCHEMA(('IFC2X3'));\n"
      "ENDSEC;\n"
      "DATA('main',('IFC2X3'));\n"
      "#1 /*a*/ = /*b*/ IFCWALL /*c*/ ( /*d*/ '1Wall' /*e*/ , #2 ,\n"
      "  'Wall /* not a comment */' , IFCLABEL('typed') ,\n"
      "  ((1, -2.5), (+3., 1.E-006, 6.02e23)), .T., \"0FF\", *, $, (), !USERDEF(1)) ;\n"
      "#2=IFCPROPERTYSINGLEVALUE('Finish',$,IFCLABEL('N\\S\\0 250'),$);\n"
      "#3=(IFCREPRESENTATIONCONTEXT($,$)IFCGEOMETRICREPRESENTATIONCONTEXT(3,1.E-5,#4,$));\n"
      "#4=IFCSLAB('2Slab',#2,IFCLABEL('typed names are no names'),$,$,$,$,$,.FLOOR.);\n"
      "ENDSEC;\n"
      "DATA;\n"
      "#5=IFCDOOR('3Door',$,'Door',$,$,$,$,$,2100.,900.);\n"
      "ENDSEC;\n"
      "END-ISO-10303-21;\n"
      "anything after the end \x01 ' ( is not read";
  // Of the five instances, three are products: the wall, the slab and the door. The property value
  // and the complex instance #3 give no objects.
  const step_read_result r = read_step(text);
  ASSERT_TRUE(r.ok()) << r.error;
  ASSERT_EQ(r.objects.size(), 3u);
  EXPECT_EQ(r.objects[0].guid, u"1Wall");
  EXPECT_EQ(r.objects[0].name, u"Wall /* not a comment */");
  // The slab's Name is a typed IFCLABEL value, and a typed value gives no name.
  EXPECT_EQ(r.objects[1].entity, u"IfcSlab");
  EXPECT_EQ(r.objects[1].name, u"");
  EXPECT_EQ(r.objects[2].entity, u"IfcDoor");
  // The door sits in the second DATA section and still gets id 3, so numbering goes on across
  // sections.
  EXPECT_EQ(r.objects[2].id, 3u);
}

// Every message starts with line N:, and error_line must carry the same N.
TEST(StepReaderTest, RefusesMalformedFilesNamingTheLine) {
  struct Case {
    const char* what;
    std::string text;
    std::string error;
  };
  // A wall instance cut off after its first two attributes; each case finishes it in a different
  // wrong way.
  const std::string wall = "#1=IFCWALL('g',$,";
  const Case cases[] = {
      {"empty file", "", "line 1: not a STEP physical file: it does not begin with ISO-10303-21;"},
      {"no ISO-10303-21 line", kHead.substr(14) + kTail,
       "line 1: not a STEP physical file: it does not begin with ISO-10303-21;"},
      {"something else", "\n\n<?xml version=\"1.0\"?>",
       "line 3: not a STEP physical file: it does not begin with ISO-10303-21;"},
      {"no HEADER", "ISO-10303-21;\nDATA;\nENDSEC;\nEND-ISO-10303-21;\n",
       "line 2: expected HEADER; after ISO-10303-21;, found 'DATA'"},
      {"no DATA section", kHead.substr(0, kHead.size() - 6) + "END-ISO-10303-21;\n",
       "line 7: no DATA section"},
      {"ends after the header", kHead.substr(0, kHead.size() - 6),
       "line 6: no DATA section: the file ends after the HEADER section"},
      {"ends inside the header", kHead.substr(0, 40),
       "line 3: the file ends inside header entity FILE_DESCRIPTION that starts on line 3"},
      {"ends inside an instance", kHead + wall + "\n",
       "line 8: the file ends inside instance #1 that starts on line 8"},
      {"ends after an instance", kHead + wall + "$);\n",
       "line 8: the file ends inside the DATA section that starts on line 7 (no ENDSEC;)"},
      {"ends after ENDSEC", kHead + "ENDSEC;\n", "line 8: the file ends without END-ISO-10303-21;"},
      {"ends inside a string", kHead + wall + "'abc);\n", "line 8: unterminated string"},
      {"string left open", step_file(wall + "'abc);\n#2=IFCSLAB('h',$,$);\n"),
       "line 9: expected ',' or ')' before 'h' (the string that starts on line 8 runs over "
       "several lines; is its closing quote missing?)"},
      {"comment left open", step_file("#1=IFCSLAB('s',$,$);\n/* open\n" + wall + "$);\n"),
       "line 9: unterminated comment"},
      {"missing ')'", step_file(wall + "'n';\n"),
       "line 8: unbalanced parentheses: instance #1 that starts on line 8 ends with 1 '(' not "
       "closed"},
      {"missing inner ')'", step_file("#1=IFCCARTESIANPOINT((0.,\n0.,0.);\n"),
       "line 9: unbalanced parentheses: instance #1 that starts on line 8 ends with 1 '(' not "
       "closed"},
      {"extra ')'", step_file(wall + "'n'));\n"),
       "line 8: unbalanced parentheses: ')' without '(' in instance #1"},
      {"missing ','", step_file(wall + "'n' $);\n"), "line 8: expected ',' or ')' before '$'"},
      {"missing value", step_file(wall + ",$);\n"), "line 8: missing value before ','"},
      {"trailing ','", step_file(wall + "$,);\n"), "line 8: missing value between ',' and ')'"},
      {"missing '='", step_file("#1 IFCWALL('g');\n"),
       "line 8: expected '=' after '#1', found 'IFCWALL'"},
      {"missing ';'", step_file(wall + "$)\n#2=IFCSLAB('s');\n"),
       "line 9: expected ';' after instance #1, found '#2'"},
      {"no GlobalId", step_file("#1=IFCWALL($,$,'n');\n"),
       "line 8: instance #1 of IFCWALL has no GlobalId string as its first attribute"},
      {"stray byte", step_file(wall + "$) @;\n"), "line 8: unexpected '@'"},
      {"NUL byte", step_file(wall + std::string("$,\0);\n", 6)), "line 8: unexpected byte 0x00"},
      {"control character in a string", step_file(wall + "'a\x01');\n"),
       "line 8: control character byte 0x01 in a string"},
      {"open enumeration", step_file(wall + ".T,$);\n"), "line 8: unterminated enumeration value"},
      {"bad binary", step_file(wall + "\"0FG\");\n"),
       "line 8: invalid character 'G' in a binary value"},
      {"bad number", step_file(wall + "1.5E);\n"), "line 8: malformed number"},
      {"lone '#'", step_file(wall + "#);\n"), "line 8: '#' must be followed by an instance number"},
      {"unknown section", kHead.substr(0, kHead.size() - 6) + "ANCHOR;\n",
       "line 7: expected DATA; or END-ISO-10303-21;, found 'ANCHOR'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const step_read_result r = read_step(c.text);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.objects.empty());
    EXPECT_EQ(r.error, c.error);
    // The number after "line " is read by std::stoul, which stops at the colon, and must equal
    // error_line.
    EXPECT_EQ(r.error_line, std::stoul(c.error.substr(5)));
  }
}

// Each bad escape fails the whole file, naming the string's line and what follows the backslash,
// and no objects come back.
TEST(StepReaderTest, RefusesInvalidEscapes) {
  struct Case {
    std::string literal;
    std::string detail;
  };
  const Case cases[] = {
      {R"(\Q\)", "backslash followed by 'Q'"},
      {R"(C:\Users)", "backslash followed by 'U'"},
      {R"(abc\)", "backslash followed by '''"},
      {R"(\S)", "\\S must end with a backslash"},
      {"\\S\\\t", "\\S\\ followed by byte 0x09"},
      {R"(\PJ\)", "\\P followed by 'J' (code pages are A to I)"},
      {R"(\PAx)", "\\P? must end with a backslash"},
      {R"(\X3\)", "\\X followed by '3'"},
      {R"(\X\4)", "''' where a hexadecimal digit belongs"},
      {R"(\X\4G)", "'G' where a hexadecimal digit belongs"},
      {R"(\X2\004\X0\)", "'\\' where a hexadecimal digit belongs"},
      {R"(\X2\0041)", "''' where a hexadecimal digit belongs"},
      {R"(\X2\0041\X1\)", "\\X2\\ run without \\X0\\"},
      {R"(\X4\00110000\X0\)", "\\X4\\ value is not a Unicode code point"},
      {R"(\X4\0000D800\X0\)", "\\X4\\ value is not a Unicode code point"},
      {R"(\X4\0041\X0\)", "'\\' where a hexadecimal digit belongs"},
      {R"(C:\\X2\30B3')", "backslash followed by '3'"},  // no \X0\: no repair either
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.literal);
    const step_read_result r = read_name(c.literal);
    EXPECT_EQ(r.error, "line 8: invalid escape in a string: " + c.detail);
    EXPECT_TRUE(r.objects.empty());
  }
  // The escape is on the line where it starts, and instances that are no products are checked too.
  const step_read_result r = read_step(
      step_file("#1=IFCWALL('g',$,$);\n#2=IFCPROPERTYSINGLEVALUE('a\n\\X2\\004\\X0\\',$,$,$);\n"));
  EXPECT_EQ(r.error, "line 10: invalid escape in a string: '\\' where a hexadecimal digit belongs");
  EXPECT_EQ(r.error_line, 10u);
}

// A file that uses most of the syntax, cut or damaged at every byte: every outcome is a result,
// never a crash or a hang, and a failure always names a line inside the text.
TEST(StepReaderTest, DamagedFilesFailCleanly) {
  // The text combines a comment, escapes of each kind, a doubled quote, a line end in a string,
  // nested lists, an enumeration, a binary, * and $, and a complex instance, so cuts and damage
  // reach each kind of token.
  const std::string text = step_file(
      "/* c */ #1=IFCWALL('1W\\X2\\041F\\X0\\',#2,'\\S\\D''x\n y',IFCLABEL('t'),((1,2.),(.T.)),"
      "\"0F\",*,$);\n"
      "#2=(IFCA(1)IFCB('\\X4\\0001F600\\X0\\\\\\'));\n"
      "#3=IFCSPACE('2S',$,'\\PE\\\\S\\0',$);\n");
  // The undamaged text must read, or the checks that follow would prove nothing.
  ASSERT_TRUE(read_step(text).ok()) << read_step(text).error;
  // A text with n line ends has n + 1 lines, the last possibly empty, so this is the highest line
  // an error may name.
  const auto lines_in = [](std::string_view s) {
    return static_cast<size_t>(std::count(s.begin(), s.end(), '\n')) + 1;
  };
  const size_t complete = text.size() - 1;  // without the final line end, the text is complete
  // Prefixes of length 0 to size - 2 all lack at least the final ; of END-ISO-10303-21;, so every
  // one must fail.
  for (size_t cut = 0; cut < complete; ++cut) {
    const std::string_view prefix(text.data(), cut);
    const step_read_result r = read_step(prefix);
    ASSERT_FALSE(r.ok()) << "cut at " << cut;
    ASSERT_GE(r.error_line, 1u) << r.error;
    ASSERT_LE(r.error_line, lines_in(prefix)) << r.error;
  }
  // Bytes with a meaning in the syntax, together with NUL and a line end.
  const char damage[] = {'\'', '(', ')', '\\', ';', '\0', '/', '*', '#', '\n', ',', '"'};
  // Every position gets every damage byte, 12 reads for each byte of text. Some damage leaves a
  // valid file, such as a letter inside a string replaced by a comma, so only failed reads are
  // checked.
  for (size_t at = 0; at < text.size(); ++at) {
    for (char d : damage) {
      std::string bad = text;
      bad[at] = d;
      const step_read_result r = read_step(bad);
      if (!r.ok()) {
        ASSERT_GE(r.error_line, 1u) << r.error;
        ASSERT_LE(r.error_line, lines_in(bad)) << r.error;
        // A failed read returns no objects at all, even when whole products came before the
        // damage.
        ASSERT_TRUE(r.objects.empty());
      }
    }
  }
}

// Reading a file that is not there needs no sample: it fails before any line, naming the file.
TEST(StepReaderTest, AMissingFileIsAnErrorNamingIt) {
  // The name is looked up in a fresh temporary directory in which nothing creates that file.
  kqtest::TempDir dir;
  const step_read_result r =
      standin::read_step_file(platform::from_utf8(dir.native("no such file.ifc")));
  EXPECT_FALSE(r.ok());
  // Zero marks an error tied to no line of any text.
  EXPECT_EQ(r.error_line, 0u);
  EXPECT_NE(r.error.find("no such file.ifc"), std::string::npos) << r.error;
}

// A model of `objects` walls, each with a placement, and names `name_length` long.
std::string generated_model(size_t objects, size_t name_length) {
  std::string data;
  const std::string name(name_length, 'n');
  for (size_t i = 1; i <= objects; ++i) {
    const std::string n = std::to_string(i);
    data += "#" + n + "=IFCWALLSTANDARDCASE('" + n + "',#1,'" + name + "\\X2\\041F\\X0\\" + n +
            "',$,$,#2,#3,$);\n#" + std::to_string(i + 1'000'000) +
            "=IFCLOCALPLACEMENT(#4,(1.,2.,3.));\n";
  }
  return step_file(data);
}

TEST(StepReaderTest, ReadsAHundredThousandObjects) {
  // The text holds 100,000 walls and their placements, and only the walls are products. The last
  // wall's name is eight n's, U+041F and 100000.
  const step_read_result r = read_step(generated_model(100'000, 8));
  ASSERT_TRUE(r.ok()) << r.error;
  ASSERT_EQ(r.objects.size(), 100'000u);
  EXPECT_EQ(r.objects.back().id, 100'000u);
  EXPECT_EQ(r.objects.back().guid, u"100000");
  EXPECT_EQ(r.objects.back().name, ustring(8, u'n') + u"\u041F100000");
}

}  // namespace
