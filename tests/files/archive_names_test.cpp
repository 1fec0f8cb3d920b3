// The entry names of a project archive, read from its central directory: ZIP files as other tools
// write them (a comment after the directory, ZIP64 records), and files that are no ZIP.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kq_core/archive.h"

namespace {

const std::string kCorpus = std::string(KQ_SOURCE_DIR) + "/fuzz/corpus/archive_directory/";

std::vector<std::string> names_of(const std::string& file, bool& ok) {
  std::vector<platform::ustring> names;
  ok = kq::archive_entry_names(platform::from_utf8(kCorpus + file), names);
  std::vector<std::string> out;
  for (const platform::ustring& name : names) out.push_back(platform::to_utf8(name));
  return out;
}

TEST(ArchiveNamesTest, ReadsTheNamesOfTheDirectoryInItsOrder) {
  const struct {
    const char* file;
    bool ok;
    std::vector<std::string> names;
  } cases[] = {
      {"demo_house", true, {"groups.grp", "templates.sts", "demo_house.sdb"}},
      {"several_entries",
       true,
       {"groups.grp", "templates.sts", "house..v2.sdb", "older.sdb", "sub/x.sdb"}},
      {"zip64_records",
       true,
       {"groups.grp", "templates.sts", "house..v2.sdb", "older.sdb", "sub/x.sdb"}},
      {"end_record_only", true, {}},
      {"cut_short", false, {}},
      {"directory_past_end", false, {}},
      {"no such file", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    bool ok = false;
    EXPECT_EQ(names_of(c.file, ok), c.names);
    EXPECT_EQ(ok, c.ok);
  }
}

}  // namespace
