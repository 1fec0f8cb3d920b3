#include "kq_core/archive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "host/host_functions.h"
#include "rtl/files.h"

namespace kq {

using platform::ustring;

bool archive_entry_exists(platform::ustring_view archive, platform::ustring_view entry) {
  if (archive.empty() || entry.empty()) return false;
  const ustring a(archive), e(entry);
  return host::zq_zip_get_file_length(a.c_str(), e.c_str()) > 0;
}

bool extract_entry(platform::ustring_view archive, platform::ustring_view entry,
                   platform::ustring_view target) {
  if (archive.empty() || entry.empty() || target.empty()) return false;
  const ustring target_path(target);
  const size_t slash = target_path.rfind(platform::kPathDelim);
  const ustring folder = slash == ustring::npos ? ustring() : target_path.substr(0, slash + 1);

  std::string pattern = platform::to_utf8(folder) + ".kq-extract-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return false;
  const ustring temp_folder = platform::from_utf8(pattern) + platform::kPathDelim;
  const ustring extracted = temp_folder + ustring(entry);

  const ustring a(archive), e(entry);
  const bool ok = host::zq_zip_get(a.c_str(), e.c_str(), temp_folder.c_str()) &&
                  platform::file_exists(extracted) &&
                  platform::move_file_no_replace(extracted, target_path);
  platform::delete_file(extracted);
  rmdir(pattern.c_str());
  return ok;
}

}  // namespace kq
