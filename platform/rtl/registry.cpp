#include "rtl/registry.h"

#include <cstdlib>
#include <fstream>

namespace platform {
namespace {

// Registry key and value names compare without regard to case, as on Windows. The names this
// system uses are ASCII, so folding 'A' to 'Z' is enough.
char16_t fold(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

bool same_name(ustring_view a, ustring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

// True when `key` is `parent` or one of its subkeys.
bool within(ustring_view key, ustring_view parent) {
  return same_name(key.substr(0, parent.size()), parent) &&
         (key.size() == parent.size() || key[parent.size()] == u'\\');
}

// Calls visit(key, value name, data) for every value line of the registry file until visit
// returns false.
template <class Visit>
void for_each_value(Visit visit) {
  const auto path = TRegistry::file_path();
  if (!path) return;
  std::ifstream in(*path, std::ios::binary);
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    if (first && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);  // a byte-order mark
    first = false;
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
  // Keys are given from the root, with or without a leading backslash.
  while (!key.empty() && key.front() == u'\\') key.remove_prefix(1);
  while (!key.empty() && key.back() == u'\\') key.remove_suffix(1);
  const ustring wanted = key.empty() ? RootKey : RootKey + u"\\" + ustring(key);
  bool found = false;
  for_each_value([&](ustring_view k, ustring_view, const ustring&) {
    found = within(k, wanted);  // a key exists when it or a subkey of it holds a value
    return !found;
  });
  key_ = found ? wanted : ustring();
  return found;
}

std::optional<ustring> TRegistry::ReadValue(ustring_view name) const {
  std::optional<ustring> result;
  if (key_.empty()) return result;
  for_each_value([&](ustring_view k, ustring_view n, const ustring& data) {
    if (same_name(k, key_) && same_name(n, name)) result = data;
    return !result;
  });
  return result;
}

ustring TRegistry::ReadString(ustring_view name) const {
  return ReadValue(name).value_or(ustring());
}

}  // namespace platform
