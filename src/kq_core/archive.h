// Small operations on a model's project archive (the host's ZIP container) that need more than
// one host call: whether an entry holds data, and extracting an entry to a file safely.
#pragma once

#include "rtl/ustring.h"

namespace kq {

// True when the archive exists and its entry holds at least one byte.
bool archive_entry_exists(platform::ustring_view archive, platform::ustring_view entry);

// Extracts the entry into a private temporary folder beside `target`, then moves it to `target`
// without replacing an existing file. The temporary folder is removed on every path; nothing
// but `target` is ever created in the target's folder.
bool extract_entry(platform::ustring_view archive, platform::ustring_view entry,
                   platform::ustring_view target);

}  // namespace kq
