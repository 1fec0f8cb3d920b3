// db::transaction: one level of a connection's transaction, held for a scope. Starting it joins
// the connection's open transaction, if any; commit() ends the level, and the outermost level
// commits the whole. A scope left without commit() rolls back, which makes the whole transaction
// roll back, so a failure midway through a series of writes leaves the database as it was.
#pragma once

#include "db/connection.h"
#include "db/result.h"

namespace db {

class transaction {
 public:
  explicit transaction(TFDConnection& connection);
  ~transaction();
  transaction(const transaction&) = delete;
  transaction& operator=(const transaction&) = delete;

  // Whether the level began (the connection was open and the lock could be taken).
  const result& started() const { return started_; }
  // Ends the level; the outermost commits. Fails when the commit failed or when an inner level
  // rolled back; the transaction is then rolled back.
  result commit();
  // Ends the level and dooms the transaction.
  void rollback();

 private:
  TFDConnection& connection_;
  result started_;
  bool open_ = false;
};

}  // namespace db
