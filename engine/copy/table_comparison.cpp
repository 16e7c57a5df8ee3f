/*
 * Compares one table of two databases, walking both sides in key order when the plan allows it and
 * looking rows up otherwise. Planning comes first, and its refusal is returned as the result's
 * error before any comparison starts. Every attempt reads through the same two transactions, the
 * caller's or the comparer's own, and starts from an empty result.
 */
#include "table_comparison.h"

#include "comparison_notes.h"
#include "comparison_plan.h"
#include "lookup_comparison.h"
#include "ordered_comparison.h"

namespace pasaje {

TTableComparer::TTableComparer(TConnection& origen, TConnection& destino, TTransaction* sourceSnapshot,
                               TTransaction* destinationTransaction)
    : origen_(origen),
      destino_(destino),
      sourceSnapshot_(sourceSnapshot),
      destinationTransaction_(destinationTransaction),
      tOrigen_(origen, kReadOnlySnapshotNoWait),
      tDestino_(destino, kReadOnlySnapshotNoWait) {}

TTableComparer::~TTableComparer() { End(); }

void TTableComparer::End() noexcept {
  tDestino_.EndQuietly();
  tOrigen_.EndQuietly();
}

TTableComparison TTableComparer::Compare(const std::string& tabla, size_t maxDifferences) {
  TTableComparison result;
  result.tabla = tabla;
  TPlanOrRefusal planned = PlanComparison(tabla, origen_, Source(), destino_, Destination(), roundToDestination_);
  if (!planned.plan) {
    result.error = std::move(planned.refusal);
    return result;
  }
  const TComparisonPlan& plan = *planned.plan;
  if (plan.ordered) {
    try {
      // The repeat after a long blob runs inside the outer try, so an order lost during that
      // repeat still leads to the lookup below.
      try {
        CompareInOrder(plan, origen_, Source(), destino_, Destination(), maxDifferences, rowToWrite_, result,
                       dataLink_, parts_, listDestinationOnly_);
      } catch (const TLongBlobInParts&) {
        // Read as one part, such a blob is compared piece by piece, never whole.
        result = TTableComparison{};
        result.tabla = tabla;
        CompareInOrder(plan, origen_, Source(), destino_, Destination(), maxDifferences, rowToWrite_, result,
                       dataLink_, 1, listDestinationOnly_);
      }
      return result;
    } catch (const TOrderLost&) {
      // Drops what the broken-off pass counted, or the lookup would count those rows again. Calls
      // already made to rowToWrite_ are not taken back.
      result = TTableComparison{};
      result.tabla = tabla;
    }
  }
  TNotes notes(plan, result, maxDifferences, rowToWrite_, listDestinationOnly_);
  CompareByLookup(plan, origen_, Source(), destino_, Destination(), notes, result, dataLink_, listDestinationOnly_);
  return result;
}

}  // namespace pasaje
