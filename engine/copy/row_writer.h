#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "db_connection.h"
#include "db_query.h"
#include "db_statement.h"
#include "failed_row.h"
#include "rounded_values.h"
#include "row_values.h"
#include "statement_blocks.h"
#include "table_catalogue.h"
#include "table_plan.h"

namespace pasaje {

// Writes a table's rows into the destination, in the table's transaction, every
// statement through the blocks: a row's statement joins a block, or goes alone with its
// values too large for a literal as blob parameters; a row's arrays follow it by a
// statement of their own. So every statement waits for a row another transaction holds,
// and names the row it fails at.
class TRowWriter {
 public:
  // `origen`: the source query, on the row being written; `destino` and `arreglos`, the
  // statements of the row and of its arrays (whose array columns this sets up).
  TRowWriter(const TTablePlan& plan, const TCatalogo& catalogo, TQuery& origen, TStatement& destino,
             TStatement& arreglos, TTransaction& transaction, std::chrono::seconds lockTimeout,
             bool roundToDestination);

  // Writes the row `origen` is on, made into `values` by the reading thread. Raises,
  // naming the column, for a value its destination column would round, unless that is
  // allowed.
  void Write(const TRowValues& values, int64_t fila);
  // Writes the rows that wait, then again those kept back for a row of their table, as
  // long as each round writes some; raises for the first one still refused.
  void Finish();
  // The values the destination was let round.
  int64_t Rounded() const { return rounding_.Count(); }
  // The row the last error is due to: one passed in a block, else the one being written
  // (`fila`), or read when `reading`.
  TFailedRow Failed(int64_t fila, bool reading) const;

 private:
  // The source key of the row `origen` is on, as messages name it.
  std::string RowKey() const;
  void WriteArrays();

  const TTablePlan& plan_;
  const TCatalogo& catalogo_;
  TQuery& origen_;
  TStatement& destino_;
  TStatement& arreglos_;
  TTransaction& transaction_;
  const int dialect_;
  TStatementBlocks blocks_;
  TRoundedValues rounding_;
  const bool keepsBack_;
  std::string statement_;  // reused for every row
  TRowValues current_{{}, 0};
  bool arraysFailed_ = false;
  std::vector<FieldData> arrayValues_;
  std::vector<TBlobParameter> blobs_;
};

}  // namespace pasaje
