// The files the helpers write and read: exact bytes, and what a failed write leaves behind.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "kq_core/helpers.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace {

using kqtest::TempDir;

// Each test writes into its own temporary folder.
class RemovedReportTest : public testing::Test {
 protected:
  TempDir dir;
};

// Each element becomes "guid ; type ; name\n" in UTF-8, with no header, and a result of 0 means
// success. Empty fields keep both separators, and a ";" or line break inside a value is written as
// it is.
TEST_F(RemovedReportTest, OneUtf8LinePerElementWithoutHeader) {
  const std::vector<element_t> removed = {
      {u"2O2Fr$t4X7Zf8NOew3FLOH", u"IfcWall", u"Стена 1"},
      {u"0K7w7JfHn3zPyh$bX7K0x9", u"", u""},
      // Values go out as they are: no quoting of ";" or line breaks.
      {u"1guid", u"IfcSlab", u"a ; b\nc"},
      {u"3guid", u"IfcDoor", u"😀 Ж"},
  };
  EXPECT_EQ(write_removed_report(dir.path("removed.csv"), removed), 0);
  EXPECT_EQ(dir.read("removed.csv"),
            "2O2Fr$t4X7Zf8NOew3FLOH ; IfcWall ; \xD0\xA1\xD1\x82\xD0\xB5\xD0\xBD\xD0\xB0 1\n"
            "0K7w7JfHn3zPyh$bX7K0x9 ;  ; \n"
            "1guid ; IfcSlab ; a ; b\nc\n"
            "3guid ; IfcDoor ; \xF0\x9F\x98\x80 \xD0\x96\n");
  EXPECT_EQ(dir.entries(), std::set<std::string>{"removed.csv"});
}

// The whole file is replaced, so no tail of the longer old text remains after the new line.
TEST_F(RemovedReportTest, ReplacesThePreviousFile) {
  dir.write("removed.csv", "an older and much longer report\n");
  EXPECT_EQ(write_removed_report(dir.path("removed.csv"), {{u"g", u"t", u"n"}}), 0);
  EXPECT_EQ(dir.read("removed.csv"), "g ; t ; n\n");
}

// An empty list still truncates an existing file or creates a missing one.
TEST_F(RemovedReportTest, EmptyListWritesAnEmptyFile) {
  dir.write("removed.csv", "old\n");
  EXPECT_EQ(write_removed_report(dir.path("removed.csv"), {}), 0);
  EXPECT_TRUE(dir.exists("removed.csv"));
  EXPECT_EQ(dir.read("removed.csv"), "");
  EXPECT_EQ(write_removed_report(dir.path("new.csv"), {}), 0);
  EXPECT_TRUE(dir.exists("new.csv"));
}

TEST_F(RemovedReportTest, NonAsciiFileName) {
  EXPECT_EQ(write_removed_report(dir.path("удалённые.csv"), {{u"g", u"t", u"n"}}), 0);
  EXPECT_EQ(dir.read("удалённые.csv"), "g ; t ; n\n");
}

// The folder is made read-only, and the write runs unprivileged because a privileged process could
// write there anyway. The result comes back as text, "-1" marks the failure, and the old file
// stays as it was with no temporary beside it.
TEST_F(RemovedReportTest, UnwritableFolderKeepsThePreviousFile) {
  std::filesystem::create_directory(dir.native("out"));
  dir.write("out/removed.csv", "previous\n");
  kqtest::make_read_only(dir, "out");
  EXPECT_EQ(kqtest::run_unprivileged([&] {
              return std::to_string(
                  write_removed_report(dir.path("out/removed.csv"), {{u"g", u"t", u"n"}}));
            }),
            "-1");
  EXPECT_EQ(dir.read("out/removed.csv"), "previous\n");
  EXPECT_EQ(dir.entries("out"), std::set<std::string>{"removed.csv"});
}

// The write fails with -1, the folder's contents survive, and no temporary file is left in the
// parent folder.
TEST_F(RemovedReportTest, TargetThatCannotBeReplacedLeavesNoTemporary) {
  // A folder in the file's place: the data is written, but cannot replace the target.
  std::filesystem::create_directory(dir.native("removed.csv"));
  dir.write("removed.csv/inside", "kept");
  EXPECT_EQ(write_removed_report(dir.path("removed.csv"), {{u"g", u"t", u"n"}}), -1);
  EXPECT_EQ(dir.read("removed.csv/inside"), "kept");
  EXPECT_EQ(dir.entries(), std::set<std::string>{"removed.csv"});
}

// A missing parent folder is not created, and nothing appears in the temporary folder.
TEST_F(RemovedReportTest, MissingFolderFails) {
  EXPECT_EQ(write_removed_report(dir.path("no/such/removed.csv"), {{u"g", u"t", u"n"}}), -1);
  EXPECT_TRUE(dir.entries().empty());
}

class KeyValueFileTest : public testing::Test {
 protected:
  TempDir dir;
};

// Out of 25 pairs only the last 20, k6 to k25, are written, newest first: k25 is the first line
// and k6 the last.
TEST_F(KeyValueFileTest, WritesTheLastTwentyPairsNewestFirst) {
  key_value_list pairs;
  for (int i = 1; i <= 25; ++i)
    pairs.emplace_back(u"k" + platform::int_to_text(i), u"v" + platform::int_to_text(i));
  write_key_value_file(dir.path("list.txt"), pairs);
  std::string expected;
  for (int i = 25; i >= 6; --i)
    expected += "k" + std::to_string(i) + " | v" + std::to_string(i) + "\n";
  EXPECT_EQ(dir.read("list.txt"), expected);
}

// Each pair is written as "key | value\n" in UTF-8, and an empty value still keeps the " | ".
TEST_F(KeyValueFileTest, ExactBytesOfASmallList) {
  write_key_value_file(dir.path("list.txt"), {{u"путь", u"/home/Дом.ifc"}, {u"b", u""}});
  EXPECT_EQ(dir.read("list.txt"),
            "b | \n"
            "\xD0\xBF\xD1\x83\xD1\x82\xD1\x8C | /home/\xD0\x94\xD0\xBE\xD0\xBC.ifc\n");
}

TEST_F(KeyValueFileTest, EmptyListWritesAnEmptyFile) {
  dir.write("list.txt", "old | value\n");
  write_key_value_file(dir.path("list.txt"), {});
  EXPECT_EQ(dir.read("list.txt"), "");
}

// Reading appends to the list. A trailing \r is trimmed, blank and whitespace-only lines are
// skipped, a line with an empty key is skipped, the split falls at the last bar, and a line
// without a bar gives the trimmed line as both key and value. The last line is read even without a
// line end.
TEST_F(KeyValueFileTest, ReadAppendsPairsWithAKey) {
  dir.write("list.txt",
            "b | 2\r\n"
            "\n"
            "   \n"
            "| no key\n"
            "a|b | c\n"
            "bare\n"
            "\xD0\x96 | \xD0\xB6");  // the last line has no line end
  key_value_list pairs = {{u"kept", u"first"}};
  read_key_value_file(dir.path("list.txt"), pairs);
  const key_value_list expected = {
      {u"kept", u"first"}, {u"b", u"2"}, {u"a|b", u"c"}, {u"bare", u"bare"}, {u"Ж", u"ж"}};
  EXPECT_EQ(pairs, expected);
}

// The writer reverses the list and the reader keeps file order, so a round trip comes back
// reversed.
TEST_F(KeyValueFileTest, RoundTripReversesTheOrder) {
  const key_value_list written = {{u"one", u"1"}, {u"two", u"2 | 3"}, {u"три", u"3"}};
  write_key_value_file(dir.path("list.txt"), written);
  key_value_list read;
  read_key_value_file(dir.path("list.txt"), read);
  // A value holding " | " comes back split at its last bar.
  const key_value_list expected = {{u"три", u"3"}, {u"two | 2", u"3"}, {u"one", u"1"}};
  EXPECT_EQ(read, expected);
}

// Worked example: the first piece is "k | " plus 2043 'v', which gives key "k". The remaining 3000
// − 2043 = 957 'v' form a line without a bar, so they become both key and value.
TEST_F(KeyValueFileTest, LongLineArrivesInPiecesOf2047) {
  // "k | " and 3000 'v': the first piece holds 2047 code units, the rest is a line of its own.
  dir.write("list.txt", "k | " + std::string(3000, 'v') + "\nnext | 1\n");
  key_value_list pairs;
  read_key_value_file(dir.path("list.txt"), pairs);
  const ustring rest(3000 - (2047 - 4), u'v');
  const key_value_list expected = {{u"k", ustring(2047 - 4, u'v')}, {rest, rest}, {u"next", u"1"}};
  EXPECT_EQ(pairs, expected);
}

// A file that cannot be opened adds nothing to the list and removes nothing from it.
TEST_F(KeyValueFileTest, MissingFileLeavesTheListUnchanged) {
  key_value_list pairs = {{u"a", u"b"}};
  read_key_value_file(dir.path("missing.txt"), pairs);
  EXPECT_EQ(pairs, (key_value_list{{u"a", u"b"}}));
}

// With a folder in the file's place the write has no effect, and no extra file is left next to it.
TEST_F(KeyValueFileTest, FailedWriteKeepsThePreviousFile) {
  std::filesystem::create_directory(dir.native("list.txt"));
  write_key_value_file(dir.path("list.txt"), {{u"a", u"b"}});
  EXPECT_TRUE(std::filesystem::is_directory(dir.native("list.txt")));
  EXPECT_EQ(dir.entries(), std::set<std::string>{"list.txt"});
}

}  // namespace
