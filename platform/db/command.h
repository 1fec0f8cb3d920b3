// db::TFDCommand: runs statements that change the database (UPDATE, INSERT, DELETE), the
// stand-in for the class library's command. The command text may hold several statements; they
// run in order and the first failure stops the rest. A single-statement text stays prepared
// after it ran (the command is active) until the text changes or the command is closed.
//
// Thread: one thread. Failures come back as results with the command text and the message.
#pragma once

#include "classes/component.h"
#include "db/connection.h"
#include "db/result.h"

struct sqlite3_stmt;

namespace db {

class TFDCommand : public classes::TComponent, public connection_user {
 public:
  explicit TFDCommand(classes::TComponent* owner);
  ~TFDCommand() override;

  TFDConnection* Connection() const { return connection_; }
  void SetConnection(TFDConnection* connection);

  const platform::ustring& CommandText() const { return text_; }
  // Closes the command when the text changes.
  void SetCommandText(platform::ustring text);

  // Runs the command text. REQUIRES for success: the connection is open.
  result Execute();
  // Rows changed by the last statement run.
  int RowsAffected() const { return rows_affected_; }

  bool Active() const { return prepared_ != nullptr; }
  // Drops the prepared statement.
  void Close();

  // connection_user
  void connection_closing() override { Close(); }
  void connection_freed() override;

 private:
  TFDConnection* connection_ = nullptr;
  platform::ustring text_;
  sqlite3_stmt* prepared_ = nullptr;
  int rows_affected_ = 0;
};

}  // namespace db
