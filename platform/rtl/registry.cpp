#include "rtl/registry.h"

#include <cstdlib>
#include <fstream>

namespace platform {
namespace {

// Calls visit(key, value name, data) for every value line of the registry file.
template <class Visit>
void for_each_value(Visit visit) {
  const auto path = TRegistry::file_path();
  if (!path) return;
  std::ifstream in(*path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const ustring full = from_utf8(std::string_view(line).substr(0, eq));
    const size_t slash = full.rfind(u'\\');
    if (slash == ustring::npos) continue;
    if (!visit(ustring_view(full).substr(0, slash), ustring_view(full).substr(slash + 1),
               from_utf8(std::string_view(line).substr(eq + 1))))
      return;
  }
}

}  // namespace

std::optional<std::string> TRegistry::file_path() {
  const char* path = std::getenv("KQ_REGISTRY");
  if (path == nullptr || *path == 0) return std::nullopt;
  return std::string(path);
}

bool TRegistry::OpenKeyReadOnly(ustring_view key) {
  key_ = RootKey + u"\\" + ustring(key);
  bool found = false;
  for_each_value([&](ustring_view k, ustring_view, const ustring&) {
    found = (k == key_);
    return !found;
  });
  return found;
}

std::optional<ustring> TRegistry::ReadValue(ustring_view name) const {
  std::optional<ustring> result;
  if (key_.empty()) return result;
  for_each_value([&](ustring_view k, ustring_view n, const ustring& data) {
    if (k == key_ && n == name) result = data;
    return !result;
  });
  return result;
}

ustring TRegistry::ReadString(ustring_view name) const { return ReadValue(name).value_or(ustring()); }

}  // namespace platform
