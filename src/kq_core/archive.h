// Small operations on a model's project archive (the host's ZIP container) that need more than
// one host call: whether an entry holds data, and extracting an entry to a file safely.
#pragma once

#include <cstdint>
#include <vector>

#include "rtl/ustring.h"

namespace kq {

// True when the archive exists and its entry holds at least one byte.
bool archive_entry_exists(platform::ustring_view archive, platform::ustring_view entry);

// The names of the archive's entries, read from the container file's central directory (the
// host gives no list of them). False, with no names, when the file is not a readable ZIP file.
bool archive_entry_names(platform::ustring_view archive, std::vector<platform::ustring>& names);

// Extracts the entry into a private temporary folder beside `target`, then moves it to `target`
// without replacing an existing file. The temporary folder is removed on every path; nothing
// but `target` is ever created in the target's folder.
bool extract_entry(platform::ustring_view archive, platform::ustring_view entry,
                   platform::ustring_view target);

// The save generation a status database carries in its header (its user version); false when
// the bytes are not the start of a database. `file_generation` reads a file, `entry_generation`
// the start of an archive entry.
bool file_generation(platform::ustring_view path, uint32_t& generation);
bool entry_generation(platform::ustring_view archive, platform::ustring_view entry,
                      uint32_t& generation);

// A new save generation: a random number from 1 to 2^31 - 1.
uint32_t new_generation();

// Called by a save right after the new archive replaced the old one, while the working database
// is still beside it; tests set it to stop the program at that point. Null otherwise.
extern void (*after_archive_replaced)();

}  // namespace kq
