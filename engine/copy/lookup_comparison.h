#pragma once

#include "comparison_notes.h"
#include "comparison_plan.h"
#include "data_link.h"
#include "db_connection.h"
#include "table_comparison.h"

namespace pasaje {

// Compares a table by looking its source rows up in the destination: the source rows in
// the source's key order, taken in ranges of consecutive keys, each range's destination
// rows asked for at once, and a row the range does not match looked up by its key alone,
// so that the destination's own equality decides.
void CompareByLookup(const TComparisonPlan& plan, TConnection& origen, TTransaction& tOrigen, TConnection& destino,
                     TTransaction& tDestino, TNotes& notes, TTableComparison& result, TDataLink* link,
                     bool listDestinationOnly);

}  // namespace pasaje
