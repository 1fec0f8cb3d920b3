// A read-only registry reader. On this platform the registry is a small text file named by the
// environment variable KQ_REGISTRY, one value per line:
//   HKLM\<key path>\<value name>=<data>
// Blank lines and lines starting with '#' are ignored. An absent file, key or value reads as
// absent; nothing here throws.
#pragma once

#include <optional>
#include <string>

#include "rtl/ustring.h"

namespace platform {

inline constexpr char16_t kHkeyLocalMachine[] = u"HKLM";
inline constexpr uint32_t KEY_READ = 0x20019;

class TRegistry {
 public:
  explicit TRegistry(uint32_t access = KEY_READ) : access_(access) {}

  ustring RootKey = kHkeyLocalMachine;

  // Opens a key for reading. True when the registry holds at least one value under it.
  bool OpenKeyReadOnly(ustring_view key);
  // The value of the open key; the empty text when the key or the value is absent.
  ustring ReadString(ustring_view name) const;
  std::optional<ustring> ReadValue(ustring_view name) const;
  void CloseKey() { key_.clear(); }

  // The registry file this reader uses: $KQ_REGISTRY, or nothing.
  static std::optional<std::string> file_path();

 private:
  uint32_t access_;
  ustring key_;
};

}  // namespace platform
