// Reading the entry names of a project archive from its central directory (the container file as
// the user left it: cut short, overwritten, hand-made). Properties: no crash and no read outside
// the file on any input; a failure gives no names; each name takes at least a directory header,
// so there are never more names than the file has room for.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "kq_core/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = kqfuzz::write_file("archive.kqf", data, size);
  std::vector<platform::ustring> names{u"left over"};
  const bool ok = kq::archive_entry_names(platform::from_utf8(path), names);
  kqfuzz::check(ok || names.empty(), "names kept after a failure");
  kqfuzz::check(names.size() <= size / 46, "more names than directory headers fit in the file");
  return 0;
}
