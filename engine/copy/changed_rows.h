#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

#include "data_link.h"
#include "db_connection.h"
#include "table_catalogue.h"
#include "table_comparison.h"

namespace pasaje {

// The rows a copy of the changed rows alone (--changed-only) writes of a table: those the
// destination lacks or holds otherwise, found by comparing the table as --verify does.
struct TChangedRows {
  // The key forms (KeyForm) of the source rows to write; null when every row is written:
  // the comparison could not tell them, or a full copy must decide (see ChangedRows).
  std::shared_ptr<const std::unordered_set<std::string>> forms;
  // " where K in (...)", which reads those rows alone again, for a key of one integer
  // column and few rows; empty when the whole table is read again.
  std::string where;
  int64_t equal = 0;  // the source rows found equal
  // The comparison, when it was asked for the rows only in the destination too.
  std::optional<TTableComparison> comparison;

  bool All() const { return !forms; }
  bool None() const { return forms && forms->empty(); }
};

// Compares the table, reading the source in `sourceSnapshot` (the run's) and the
// destination in `destinationReading` (read committed, meeting a row another transaction
// holds at once). The table is written whole instead where rows are not told one by one:
// keys in a set the program does not read itself, a table the comparison cannot match,
// two source rows that meet in one destination row (whose copy then names them), and a
// row another transaction holds or has changed (which the copy then waits for as a full
// copy does). `link` hears of the source rows read. `listDestinationOnly`: keep the
// comparison, with the rows only in the destination.
TChangedRows ChangedRows(const std::string& tabla, const TCatalogo& catalogo, TConnection& origen,
                         TTransaction& sourceSnapshot, TConnection& destino, TTransaction& destinationReading,
                         TDataLink* link, bool listDestinationOnly, bool roundToDestination);

}  // namespace pasaje
