// The file functions: their results, and what every failure leaves on disk.
#include "rtl/files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>

#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace {

using kqtest::TempDir;
using platform::ustring;
using Names = std::set<std::string>;

class FilesTest : public testing::Test {
 protected:
  // Gtest builds a new fixture for each test, so every test starts in its own folder.
  // dir.entries() lists that folder, which lets tests prove no stray temporary is left behind.
  TempDir dir;
};

// file_exists follows links and accepts only regular files. A link to a file counts, while a
// folder, a link to a folder, a dangling link, a missing name and an empty path do not.
TEST_F(FilesTest, FileExistsMeansARegularFileAfterLinks) {
  dir.write("file", "x");
  std::filesystem::create_directory(dir.native("folder"));
  std::filesystem::create_symlink("file", dir.native("link"));
  std::filesystem::create_symlink("missing", dir.native("dangling"));
  std::filesystem::create_symlink("folder", dir.native("folder-link"));
  EXPECT_TRUE(platform::file_exists(dir.path("file")));
  EXPECT_TRUE(platform::file_exists(dir.path("link")));
  EXPECT_FALSE(platform::file_exists(dir.path("folder")));
  EXPECT_FALSE(platform::file_exists(dir.path("folder-link")));
  EXPECT_FALSE(platform::file_exists(dir.path("dangling")));
  EXPECT_FALSE(platform::file_exists(dir.path("missing")));
  EXPECT_FALSE(platform::file_exists(u""));
}

// A second delete of the same name fails with the system's message for a missing file. A folder is
// refused and survives. The error out-parameter may be omitted.
TEST_F(FilesTest, DeleteFile) {
  dir.write("Дом.sdb", "x");
  std::filesystem::create_directory(dir.native("folder"));
  ustring error;
  EXPECT_TRUE(platform::delete_file(dir.path("Дом.sdb"), &error));
  EXPECT_FALSE(dir.exists("Дом.sdb"));
  EXPECT_FALSE(platform::delete_file(dir.path("Дом.sdb"), &error));
  EXPECT_EQ(error, u"No such file or directory");
  EXPECT_FALSE(platform::delete_file(dir.path("folder")));
  EXPECT_TRUE(dir.exists("folder"));
}

TEST_F(FilesTest, ReadWholeFile) {
  // The data starts with NUL, 0xFF, CR and LF, so the read must keep every byte as is and not stop
  // at NUL.
  const std::string data = std::string("\0\xFF\r\n", 4) + std::string(200000, 'z');
  dir.write("Файл.bin", data);
  // Starting from "old" shows that a successful read replaces the buffer rather than appending to
  // it.
  std::string bytes = "old";
  ASSERT_TRUE(platform::read_whole_file(dir.path("Файл.bin"), bytes));
  EXPECT_EQ(bytes, data);

  dir.write("empty", "");
  ASSERT_TRUE(platform::read_whole_file(dir.path("empty"), bytes));
  EXPECT_EQ(bytes, "");

  // Each failure below must leave the buffer exactly as it was.
  bytes = "untouched";
  ustring error;
  EXPECT_FALSE(platform::read_whole_file(dir.path("missing"), bytes, &error));
  EXPECT_EQ(error, u"No such file or directory");
  // dir.path() with no name is the temporary folder itself, so this reads a directory.
  EXPECT_FALSE(platform::read_whole_file(dir.path(), bytes, &error));
  EXPECT_EQ(error, u"Is a directory");
  EXPECT_EQ(bytes, "untouched");
}

// Each write replaces the whole content, including with shorter data and with nothing, and only
// the target name is left in the folder.
TEST_F(FilesTest, WriteWholeFileCreatesAndReplaces) {
  ASSERT_TRUE(platform::write_whole_file(dir.path("Отчёт.csv"), "first\n"));
  EXPECT_EQ(dir.read("Отчёт.csv"), "first\n");
  ASSERT_TRUE(platform::write_whole_file(dir.path("Отчёт.csv"), std::string("a\0b", 3)));
  EXPECT_EQ(dir.read("Отчёт.csv"), std::string("a\0b", 3));
  ASSERT_TRUE(platform::write_whole_file(dir.path("Отчёт.csv"), ""));
  EXPECT_EQ(dir.read("Отчёт.csv"), "");
  EXPECT_EQ(dir.entries(), Names{"Отчёт.csv"});
}

TEST_F(FilesTest, WrittenFileTakesTheUsualPermissions) {
  // The mask is fixed at 022 so the expected 0644 does not depend on the runner's mask. It is
  // restored before any ASSERT, so an early return cannot leak it.
  const mode_t mask = ::umask(022);
  const bool written = platform::write_whole_file(dir.path("out"), "x");
  ::umask(mask);
  ASSERT_TRUE(written);
  struct stat st {};
  ASSERT_EQ(::stat(dir.native("out").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// The refused write must neither remove the folder nor leave a second entry beside it.
TEST_F(FilesTest, WriteToAFolderInTheTargetsPlaceFails) {
  std::filesystem::create_directory(dir.native("target"));
  ustring error;
  EXPECT_FALSE(platform::write_whole_file(dir.path("target"), "data", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(std::filesystem::is_directory(dir.native("target")));
  EXPECT_EQ(dir.entries(), Names{"target"});
}

TEST_F(FilesTest, WriteIntoAMissingFolderFails) {
  ustring error;
  EXPECT_FALSE(platform::write_whole_file(dir.path("no/file"), "data", &error));
  EXPECT_EQ(error, u"No such file or directory");
  EXPECT_TRUE(dir.entries().empty());
}

// Only the folder is made read-only, yet the write is refused and the old content and single entry
// remain. The lambda folds flag and message into one string so a mismatch shows both.
TEST_F(FilesTest, WriteIntoAReadOnlyFolderKeepsThePreviousFile) {
  std::filesystem::create_directory(dir.native("out"));
  dir.write("out/file", "previous");
  kqtest::make_read_only(dir, "out");
  EXPECT_EQ(kqtest::run_unprivileged([&] {
              ustring error;
              const bool written = platform::write_whole_file(dir.path("out/file"), "new", &error);
              return (written ? "written " : "refused ") + platform::to_utf8(error);
            }),
            "refused Permission denied");
  EXPECT_EQ(dir.read("out/file"), "previous");
  EXPECT_EQ(dir.entries("out"), Names{"file"});
}

// Lowers the process's file-size limit for the life of the guard, so that writes beyond it fail
// with EFBIG (instead of a signal) as a full disk would fail them.
class FileSizeLimit {
 public:
  // The current limits are saved first so the destructor can restore them, and only the soft limit
  // is lowered.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // SIGXFSZ is ignored before the limit drops, so an oversized write returns EFBIG instead of
    // ending the process.
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  // The limit is raised again before the old handler returns, so no write in between can raise
  // SIGXFSZ under its default action.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_handler_);
  }

 private:
  rlimit saved_{};
  // This holds what std::signal returned, so the destructor can put that handler back.
  void (*previous_handler_)(int) = nullptr;
};

TEST_F(FilesTest, FailedFlushKeepsThePreviousFile) {
  // The data fits the stream's buffer, so only the checked flush sees the failure.
  dir.write("file", "previous");
  ustring error;
  bool written = true;
  {
    // Test output going to a file would hit the same 100-byte limit.
    FileSizeLimit limit(100);  // nothing may print while the limit holds
    written = platform::write_whole_file(dir.path("file"), std::string(1000, 'x'), &error);
  }
  EXPECT_FALSE(written);
  EXPECT_EQ(error, u"File too large");
  // The old content survives intact and no temporary is left beside it.
  EXPECT_EQ(dir.read("file"), "previous");
  EXPECT_EQ(dir.entries(), Names{"file"});
}

// The 300000-byte source is made read-only with mode 0444.
TEST_F(FilesTest, CopyNoReplace) {
  const std::string data(300000, 'd');
  dir.write("empty.sdb", data);
  ::chmod(dir.native("empty.sdb").c_str(), 0444);
  ASSERT_TRUE(platform::copy_file_no_replace(dir.path("empty.sdb"), dir.path("Дом.sdb")));
  EXPECT_EQ(dir.read("Дом.sdb"), data);
  // The copy is writable although the source is read-only.
  EXPECT_EQ(::access(dir.native("Дом.sdb").c_str(), W_OK), 0);
  EXPECT_EQ(dir.entries(), (Names{"empty.sdb", "Дом.sdb"}));
}

TEST_F(FilesTest, CopyNeverReplacesAnExistingTarget) {
  dir.write("source", "new");
  dir.write("file", "previous");
  std::filesystem::create_directory(dir.native("folder"));
  std::filesystem::create_symlink("missing", dir.native("dangling"));
  // Each target already exists as a file, a folder, a dangling link, or the source itself. Every
  // one is refused with the message for an existing file.
  for (const std::string target : {"file", "folder", "dangling", "source"}) {
    SCOPED_TRACE(target);
    ustring error;
    EXPECT_FALSE(platform::copy_file_no_replace(dir.path("source"), dir.path(target), &error));
    EXPECT_EQ(error, u"File exists");
  }
  EXPECT_EQ(dir.read("file"), "previous");
  EXPECT_EQ(dir.read("source"), "new");
  // The dangling link is not followed, so no file named "missing" appears through it.
  EXPECT_FALSE(std::filesystem::exists(dir.native("missing")));
  EXPECT_EQ(dir.entries(), (Names{"source", "file", "folder", "dangling"}));
}

// Four failures are covered: a missing source, a folder as source, a missing target folder and a
// write past the size limit.
TEST_F(FilesTest, CopyFailuresLeaveNoTemporary) {
  std::filesystem::create_directory(dir.native("folder"));
  dir.write("source", std::string(1000, 's'));
  ustring error;
  EXPECT_FALSE(platform::copy_file_no_replace(dir.path("missing"), dir.path("a"), &error));
  EXPECT_EQ(error, u"No such file or directory");
  EXPECT_FALSE(platform::copy_file_no_replace(dir.path("folder"), dir.path("b"), &error));
  EXPECT_EQ(error, u"Is a directory");
  EXPECT_FALSE(platform::copy_file_no_replace(dir.path("source"), dir.path("no/c"), &error));
  EXPECT_EQ(error, u"No such file or directory");
  bool copied = true;
  {
    FileSizeLimit limit(100);  // nothing may print while the limit holds
    copied = platform::copy_file_no_replace(dir.path("source"), dir.path("d"), &error);
  }
  EXPECT_FALSE(copied);
  EXPECT_EQ(error, u"File too large");
  // Each failure left no partial or temporary file anywhere.
  EXPECT_EQ(dir.entries(), (Names{"folder", "source"}));
  EXPECT_TRUE(dir.entries("folder").empty());
}

// With the target folder read-only the copy is refused and nothing is created in it.
TEST_F(FilesTest, CopyIntoAReadOnlyFolderFails) {
  dir.write("source", "s");
  std::filesystem::create_directory(dir.native("out"));
  kqtest::make_read_only(dir, "out");
  EXPECT_EQ(kqtest::run_unprivileged([&] {
              ustring error;
              const bool copied =
                  platform::copy_file_no_replace(dir.path("source"), dir.path("out/copy"), &error);
              return (copied ? "copied " : "refused ") + platform::to_utf8(error);
            }),
            "refused Permission denied");
  EXPECT_TRUE(dir.entries("out").empty());
}

// The move creates a non-ASCII name in a subfolder and removes the source name.
TEST_F(FilesTest, MoveNoReplace) {
  dir.write("extracted.sdb", "db");
  std::filesystem::create_directory(dir.native("sub"));
  ASSERT_TRUE(platform::move_file_no_replace(dir.path("extracted.sdb"), dir.path("sub/Дом.sdb")));
  EXPECT_EQ(dir.read("sub/Дом.sdb"), "db");
  EXPECT_EQ(dir.entries(), Names{"sub"});
  // Folders move too.
  ASSERT_TRUE(platform::move_file_no_replace(dir.path("sub"), dir.path("moved")));
  EXPECT_EQ(dir.read("moved/Дом.sdb"), "db");
}

// Moving onto a file or a dangling link is refused with the message for an existing file, and a
// missing source fails. Afterwards every file keeps its content.
TEST_F(FilesTest, MoveNeverReplacesAnExistingTarget) {
  dir.write("source", "new");
  dir.write("file", "previous");
  std::filesystem::create_symlink("missing", dir.native("dangling"));
  for (const std::string target : {"file", "dangling"}) {
    SCOPED_TRACE(target);
    ustring error;
    EXPECT_FALSE(platform::move_file_no_replace(dir.path("source"), dir.path(target), &error));
    EXPECT_EQ(error, u"File exists");
  }
  ustring error;
  EXPECT_FALSE(platform::move_file_no_replace(dir.path("missing"), dir.path("x"), &error));
  EXPECT_EQ(error, u"No such file or directory");
  EXPECT_EQ(dir.read("source"), "new");
  EXPECT_EQ(dir.read("file"), "previous");
  EXPECT_EQ(dir.entries(), (Names{"source", "file", "dangling"}));
}

TEST_F(FilesTest, MoveAcrossFileSystems) {
  // /dev/shm is a separate file system on most Linux systems; skip where it is not.
  std::error_code ec;
  if (!std::filesystem::is_directory("/dev/shm", ec)) GTEST_SKIP() << "no /dev/shm";
  struct stat here {
  }, there{};
  ::stat(dir.native().c_str(), &here);
  ::stat("/dev/shm", &there);
  // On one device a plain rename would succeed, so the cross-device path would not run.
  if (here.st_dev == there.st_dev) GTEST_SKIP() << "/dev/shm is on the same file system";
  // The process id in the name keeps parallel runs from clashing.
  const std::string source = "/dev/shm/kq-move-" + std::to_string(::getpid());
  { std::ofstream(source) << "db"; }
  dir.write("taken", "previous");
  const ustring from = platform::from_utf8(source);
  // Across file systems an existing target is still refused and keeps its content.
  EXPECT_FALSE(platform::move_file_no_replace(from, dir.path("taken")));
  EXPECT_EQ(dir.read("taken"), "previous");
  ASSERT_TRUE(platform::move_file_no_replace(from, dir.path("moved")));
  EXPECT_EQ(dir.read("moved"), "db");
  // The source is gone, so the move did not leave a copy behind.
  EXPECT_FALSE(std::filesystem::exists(source));
  EXPECT_EQ(dir.entries(), (Names{"taken", "moved"}));
  ::unlink(source.c_str());
}

}  // namespace
