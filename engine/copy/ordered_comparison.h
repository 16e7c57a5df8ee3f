#pragma once

#include <cstddef>
#include <optional>

#include "comparison_plan.h"
#include "data_link.h"
#include "db_connection.h"
#include "read_ahead_cursor.h"
#include "table_comparison.h"

namespace pasaje {

// A server gave an ordered plan's rows in an order the program does not follow, or not
// every row in the parts of a key's range: the table is then compared by asking the
// destination for each source key.
struct TOrderLost {};

// Compares both sides of an ordered plan in key order, walked together; over a slow link
// (or in `parts` parts, when given) read in parts of an integer key's range, each with its
// own notes, joined in key order at the end. Raises TOrderLost when a side's rows do not
// come in the order the program follows, and TLongBlobInParts when read in parts a side
// has a blob too long to be read with its row.
void CompareInOrder(const TComparisonPlan& plan, TConnection& origen, TTransaction& tOrigen, TConnection& destino,
                    TTransaction& tDestino, size_t maxDifferences, const TTableComparer::TRowToWrite& rowToWrite,
                    TTableComparison& result, TDataLink* link, std::optional<size_t> parts, bool listDestinationOnly);

}  // namespace pasaje
