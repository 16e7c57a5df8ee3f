/*
 * Keeps one statement's text and runs it on a borrowed connection and transaction, which must
 * outlive it; the text stays for repeated runs.
 */
#include "db_statement.h"

#include "db_error.h"
#include "fb_handles.h"

namespace pasaje {

TStatement::TStatement(TConnection& connection, TTransaction& transaction)
    : connection_(connection), transaction_(transaction), status_(std::make_unique<TStatus>()) {}

// Defined here because TStatus is incomplete in the header, where unique_ptr could not delete it.
TStatement::~TStatement() = default;

void TStatement::SetSQL(std::string_view sql) {
  // Reuses the buffer: no allocation per row once it is large enough.
  text_.assign(sql);
  if (!text_.empty()) text_.append("\r\n");
}

void TStatement::ExecQuery() {
  if (!connection_.Connected()) throw EDatabaseError("Cannot perform operation -- DB is not open");
  if (!transaction_.Active()) throw EDatabaseError("Transaction is not active");
  Execute(connection_.Attachment(), transaction_.Handle(), text_, connection_.Dialect(), *status_);
}

}  // namespace pasaje
