/*
 * Runs a command text on its connection's SQLite handle and keeps the statement prepared between
 * runs when the text holds exactly one statement. It registers with the connection, so closing or
 * freeing the connection finalizes that statement before the handle goes away.
 */
#include "db/command.h"

#include <sqlite3.h>

#include "db/sqlite_util.h"

namespace db {

TFDCommand::TFDCommand(classes::TComponent* owner) : classes::TComponent(owner) {}

TFDCommand::~TFDCommand() {
  // Finalize before detaching, while the connection and its handle still exist.
  Close();
  if (connection_ != nullptr) connection_->detach(this);
}

void TFDCommand::SetConnection(TFDConnection* connection) {
  if (connection == connection_) return;
  // The prepared statement belongs to the old connection's handle, so it is dropped before
  // switching.
  Close();
  if (connection_ != nullptr) connection_->detach(this);
  connection_ = connection;
  if (connection_ != nullptr) connection_->attach(this);
}

void TFDCommand::SetCommandText(platform::ustring text) {
  if (text == text_) return;
  Close();
  text_ = std::move(text);
}

void TFDCommand::Close() {
  if (prepared_ != nullptr) sqlite3_finalize(prepared_);
  prepared_ = nullptr;
}

void TFDCommand::connection_freed() {
  Close();
  connection_ = nullptr;
}

result TFDCommand::Execute() {
  rows_affected_ = 0;
  if (connection_ == nullptr || !connection_->Connected())
    return result::failure(text_, u"The connection is not open.");
  sqlite3* db = connection_->Handle();
  if (prepared_ == nullptr) {
    detail::statement_ptr s;
    size_t tail = 0;
    result r = detail::prepare(db, text_, s, &tail);
    if (!r) return result::failure(text_, r.message);
    // Only blanks may follow the first statement for it to stay prepared: "DELETE FROM t; " is
    // kept, while a second statement, a trailing comment or an empty text goes to exec_all on
    // every run.
    bool single = true;
    for (size_t i = tail; i < text_.size(); ++i)
      if (text_[i] != u' ' && text_[i] != u'\t' && text_[i] != u'\r' && text_[i] != u'\n')
        single = false;
    if (!single || !s) {
      // Several statements: run them one by one.
      return exec_all(db, text_, &rows_affected_);
    }
    prepared_ = s.release();
  }
  sqlite3_reset(prepared_);
  int rc;
  while ((rc = sqlite3_step(prepared_)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) {
    const platform::ustring message = detail::error_message(db);
    Close();
    return result::failure(text_, message);
  }
  rows_affected_ = sqlite3_changes(db);
  sqlite3_reset(prepared_);
  return result::success();
}

}  // namespace db
