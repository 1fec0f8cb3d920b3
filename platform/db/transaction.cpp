/*
 * Pairs a level's life with the connection's StartTransaction, Commit and Rollback. open_ makes
 * each level end once, so the destructor's rollback does nothing after commit.
 */
#include "db/transaction.h"

namespace db {

transaction::transaction(TFDConnection& connection)
    : connection_(connection), started_(connection.StartTransaction()), open_(started_.ok) {}

transaction::~transaction() {
  rollback();
}

result transaction::commit() {
  if (!open_)
    return started_.ok ? result::failure(u"COMMIT;", u"The transaction has ended.") : started_;
  open_ = false;
  return connection_.Commit();
}

void transaction::rollback() {
  if (!open_) return;
  open_ = false;
  connection_.Rollback();
}

}  // namespace db
