// db::result: the outcome of a data-layer operation. A failure keeps the statement that failed
// (empty when the failure was not a statement, e.g. opening a file) and the database's message,
// so the caller can report both. The layer never throws; every operation that can fail returns
// one of these.
#pragma once

#include <utility>

#include "rtl/ustring.h"

namespace db {

struct result {
  bool ok = true;
  platform::ustring sql;      // the statement that failed, exactly as it was run
  platform::ustring message;  // the database's message, or the layer's own

  explicit operator bool() const { return ok; }

  static result success() { return {}; }
  static result failure(platform::ustring sql, platform::ustring message) {
    return {false, std::move(sql), std::move(message)};
  }
};

}  // namespace db
