#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db_connection.h"
#include "db_error.h"
#include "db_statement.h"
#include "table_catalogue.h"
#include "table_plan.h"

namespace pasaje {

// The row a table's copy stopped at, as its writer knows it.
struct TFailedRow {
  bool reading = false;  // the row could not be read: it is named by its place alone
  int64_t fila = 0;      // its place in the source's order, from 1
  std::string key;       // its key in the source, as messages name it; empty without one
  // Its row statement as it was executed, and where each listed column's literal ends in
  // its values list; empty when the failing statement was another one.
  std::string_view statement;
  std::vector<std::uint32_t> ends;
};

// The error that stopped the copy of `tabla` at `row`, naming the row, and the column when
// one value was the cause: one the error names already; one whose literal alone fails in
// its destination column as the row did, for a value the column cannot take (tried by
// `probe`, a statement in the table's transaction); the columns of a foreign key the
// error names. After a held row, who held it, as `destino` tells.
EDatabaseError NamedFailure(const EDatabaseError& error, const std::string& tabla, const TTablePlan& plan,
                            const TCatalogo& catalogo, const TFailedRow& row, TStatement& probe, TConnection& destino,
                            int lockTimeout);

// The name a message gives a row: its key as the source holds it, or its place in the
// source's order when there is no key or it could not be read; and the column, if any.
std::string RowName(const std::string& tabla, const std::string& key, int64_t fila, bool unread,
                    const std::string& column);

}  // namespace pasaje
