// Small whole-file operations over UTF-16 paths, the run-time library's file functions on this
// platform. Paths are converted to UTF-8 for the operating system.
//
// Every function returns true on success. On failure it returns false, leaves the target as it
// was, removes any temporary file it made, and, when `error` is given, stores the operating
// system's text for the failure there (as strerror gives it). Nothing here throws except on
// memory exhaustion.
//
// Files that these functions create get the mode 0666 less the process umask, as a plain
// fopen would give them; a copy does not carry over the source's permission bits, so a copy of
// a read-only template is writable.
#pragma once

#include <string>
#include <string_view>

#include "rtl/ustring.h"

namespace platform {

// True when the path names a regular file, after following symbolic links. A folder, a
// dangling link or a missing path is not a file.
bool file_exists(ustring_view path);

// Removes the file (never a folder). A missing file is a failure.
bool delete_file(ustring_view path, ustring* error = nullptr);

// Copies `from` to `to` and fails when `to` exists already, whatever it is (a file, a folder, a
// dangling link) or when `from` is not a regular file. The data goes to a temporary file in the
// target folder, is flushed to disk and only then linked under the target name, so the target
// appears complete or not at all.
bool copy_file_no_replace(ustring_view from, ustring_view to, ustring* error = nullptr);

// Renames `from` to `to` and fails when `to` exists already. Across file systems the file is
// copied (as copy_file_no_replace does) and the source removed afterwards.
bool move_file_no_replace(ustring_view from, ustring_view to, ustring* error = nullptr);

// Renames `from` to `to`, replacing `to` in one step when it exists (both in one file system).
bool replace_file(ustring_view from, ustring_view to, ustring* error = nullptr);

// Reads the whole file. `bytes` is assigned only on success.
bool read_whole_file(ustring_view path, std::string& bytes, ustring* error = nullptr);

// Writes the bytes as the whole new content of `path`: they go to a temporary file in the same
// folder, which replaces the target by a rename only after a checked flush, sync and close. On
// any failure the previous file stays as it was and no temporary file is left behind.
bool write_whole_file(ustring_view path, std::string_view bytes, ustring* error = nullptr);

}  // namespace platform
