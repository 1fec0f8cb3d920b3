// Small helpers over the sqlite3 C API shared by the connection, the query and the command:
// an owning statement handle, UTF-16 preparation and binding, the database's message.
// Internal to the data layer.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>

#include "db/result.h"
#include "db/value.h"
#include "rtl/ustring.h"

namespace db::detail {

struct statement_deleter {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using statement_ptr = std::unique_ptr<sqlite3_stmt, statement_deleter>;

// The connection's last message as UTF-16; a fixed text when there is no connection.
platform::ustring error_message(sqlite3* db);

// The text with every lone surrogate replaced by U+FFFD, as every text handed to SQLite is.
platform::ustring well_formed(platform::ustring_view text);
// Whether the text holds a surrogate code unit (paired or not): only such a text can differ from
// its well_formed form.
bool has_surrogate(platform::ustring_view text);

// Prepares the first statement of `sql` (UTF-16; a lone surrogate reads as U+FFFD). `tail`
// receives the offset, in code units, of the text after it. A text that holds only blanks or
// comments gives a null statement and ok.
result prepare(sqlite3* db, platform::ustring_view sql, statement_ptr& out, size_t* tail);

// Binds one value (1-based parameter index).
int bind_value(sqlite3_stmt* s, int index, const TValue& v);
// Binds a text (1-based parameter index); SQLite takes a copy. An ASCII text is converted in
// `buffer` when one is given, so a caller binding many texts reuses one block.
int bind_text(sqlite3_stmt* s, int index, platform::ustring_view text,
              std::string* buffer = nullptr);

// A name between double quotes with every double quote inside doubled.
platform::ustring quote_identifier(platform::ustring_view name);

// Code units compared with ASCII letters folded to upper case.
bool equal_ignore_ascii_case(platform::ustring_view a, platform::ustring_view b);

}  // namespace db::detail
