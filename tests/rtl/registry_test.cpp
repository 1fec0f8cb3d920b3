// The registry reader over a registry file named by KQ_REGISTRY.
#include "rtl/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace {

using platform::TRegistry;
using platform::ustring;

// The key is written without the "HKLM\" root that the file's lines carry.
constexpr char16_t kUninstall[] =
    u"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    u"{3C1F0B9A-52D7-4E86-B0A3-7D9E2C41F658}_is1";

class RegistryTest : public testing::Test {
 protected:
  // The caller's KQ_REGISTRY is saved, then pointed at a file in this test's folder. TearDown
  // restores or unsets it so no test leaks the variable.
  void SetUp() override {
    const char* old = std::getenv("KQ_REGISTRY");
    if (old != nullptr) saved_ = old;
    ::setenv("KQ_REGISTRY", dir_.native("registry.txt").c_str(), 1);
  }
  void TearDown() override {
    if (saved_)
      ::setenv("KQ_REGISTRY", saved_->c_str(), 1);
    else
      ::unsetenv("KQ_REGISTRY");
  }
  void write(const std::string& text) { dir_.write("registry.txt", text); }

  // Opens `key` on a fresh reader and reads `name` from it.
  static std::optional<ustring> read(const ustring& key, const ustring& name) {
    // A fresh reader per call keeps an open key from an earlier read from affecting this one.
    TRegistry registry;
    if (!registry.OpenKeyReadOnly(key)) return std::nullopt;
    return registry.ReadValue(name);
  }

  kqtest::TempDir dir_;
  // Empty when the variable was unset, which lets TearDown tell unset from set-to-empty.
  std::optional<std::string> saved_;
};

// For a missing value ReadString gives "" while ReadValue gives nullopt. After CloseKey no value
// can be read.
TEST_F(RegistryTest, ReadsTheInstallLocationLineTheBuildWrites) {
  write(
      "HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
      "{3C1F0B9A-52D7-4E86-B0A3-7D9E2C41F658}_is1\\InstallLocation=/opt/quillex/\n");
  TRegistry registry;
  EXPECT_EQ(TRegistry::file_path(), dir_.native("registry.txt"));
  ASSERT_TRUE(registry.OpenKeyReadOnly(kUninstall));
  EXPECT_EQ(registry.ReadString(u"InstallLocation"), u"/opt/quillex/");
  EXPECT_EQ(registry.ReadString(u"DisplayName"), u"");
  EXPECT_EQ(registry.ReadValue(u"DisplayName"), std::nullopt);
  registry.CloseKey();
  EXPECT_EQ(registry.ReadValue(u"InstallLocation"), std::nullopt);
}

// The file has a BOM, a comment, a blank line and CRLF endings. It also has lines without '=' or
// without a backslash, which are ignored. A name given twice keeps its first value, and a trailing
// space before CR is kept.
TEST_F(RegistryTest, FileFormat) {
  write(
      "\xEF\xBB\xBF# a comment line\r\n"
      "\r\n"
      "HKLM\\Soft\\A\\Path=/home/\xD0\x94\xD0\xBE\xD0\xBC/x=y \r\n"
      "a line without an equals sign\n"
      "NoBackslash=1\n"
      "HKLM\\Soft\\A\\Empty=\n"
      "HKLM\\Soft\\A\\Path=second value of the same name\n"
      "HKLM\\Soft\\AB\\Other=prefix of a longer key\n"
      "HKLM\\Soft\\Deep\\Sub\\Value=1\n");
  // Data is everything after the first '=', blanks kept, UTF-8 decoded.
  EXPECT_EQ(read(u"Soft\\A", u"Path"), u"/home/Дом/x=y ");
  EXPECT_EQ(read(u"Soft\\A", u"Empty"), u"");
  // "Soft\A" does not match lines of "Soft\AB", since a key must match whole components.
  EXPECT_EQ(read(u"Soft\\A", u"Other"), std::nullopt);
  EXPECT_EQ(read(u"Soft\\AB", u"Other"), u"prefix of a longer key");
  // A key exists when it or one of its subkeys holds a value, as on Windows.
  EXPECT_TRUE(TRegistry().OpenKeyReadOnly(u"Soft\\Deep"));
  // Value belongs to Sub, so opening its parent Deep succeeds but finds no such name.
  EXPECT_EQ(read(u"Soft\\Deep", u"Value"), std::nullopt);
  EXPECT_EQ(read(u"Soft\\Deep\\Sub", u"Value"), u"1");
  EXPECT_FALSE(TRegistry().OpenKeyReadOnly(u"Soft\\Missing"));
  // "Sof" is only a prefix of the component "Soft", so the key is not found.
  EXPECT_FALSE(TRegistry().OpenKeyReadOnly(u"Sof"));
}

TEST_F(RegistryTest, FirstLineIsReadDespiteAByteOrderMark) {
  write("\xEF\xBB\xBFHKLM\\Soft\\Value=1\n");
  EXPECT_EQ(read(u"Soft", u"Value"), u"1");
}

// Key and value names match regardless of case, and leading or trailing backslashes on the key are
// dropped.
TEST_F(RegistryTest, NamesIgnoreCaseAndOuterBackslashes) {
  write("hklm\\software\\Vendor\\InstallLocation=/opt/q/\n");
  EXPECT_EQ(read(u"SOFTWARE\\VENDOR", u"installlocation"), u"/opt/q/");
  EXPECT_EQ(read(u"\\Software\\Vendor\\", u"InstallLocation"), u"/opt/q/");
}

// A failed open drops the key opened before it, so later reads find nothing.
TEST_F(RegistryTest, FailedOpenReadsNothing) {
  write("HKLM\\Soft\\A\\Value=1\n");
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKeyReadOnly(u"Soft\\A"));
  EXPECT_FALSE(registry.OpenKeyReadOnly(u"Soft\\B"));
  EXPECT_EQ(registry.ReadValue(u"Value"), std::nullopt);
  EXPECT_EQ(TRegistry().ReadValue(u"Value"), std::nullopt);  // never opened
}

// Three cases read as absent: a file that does not exist, a variable set to empty and an unset
// variable. The last two give file_path nullopt.
TEST_F(RegistryTest, MissingFileOrVariableReadsAsAbsent) {
  // The variable names a file that does not exist.
  EXPECT_FALSE(TRegistry().OpenKeyReadOnly(kUninstall));
  EXPECT_EQ(TRegistry().ReadString(u"InstallLocation"), u"");

  write("HKLM\\Soft\\Value=1\n");
  ::setenv("KQ_REGISTRY", "", 1);
  EXPECT_EQ(TRegistry::file_path(), std::nullopt);
  EXPECT_FALSE(TRegistry().OpenKeyReadOnly(u"Soft"));
  ::unsetenv("KQ_REGISTRY");
  EXPECT_EQ(TRegistry::file_path(), std::nullopt);
  EXPECT_FALSE(TRegistry().OpenKeyReadOnly(u"Soft"));
}

}  // namespace
