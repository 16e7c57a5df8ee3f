#include "changed_rows.h"

#include <vector>

#include "byte_charsets.h"
#include "column_name.h"
#include "held_row.h"
#include "named.h"
#include "table_key.h"
#include "value_text.h"

namespace pasaje {
namespace {

// How many rows are read again by their keys; more are found by reading the whole
// table again.
constexpr size_t kMaxRowsReadAgain = 15000;
// The most values the server takes in one list.
constexpr size_t kListValues = 1500;

}  // namespace

TChangedRows ChangedRows(const std::string& tabla, const TCatalogo& catalogo, TConnection& origen,
                         TTransaction& sourceSnapshot, TConnection& destino, TTransaction& destinationReading,
                         TDataLink* link, bool listDestinationOnly, bool roundToDestination) {
  TChangedRows changed;
  // Keys in a set the program does not read itself are compared as the server reads
  // them, in other bytes than the copy finds them in.
  for (const std::string& name : catalogo.destinoKey.Columns()) {
    const TColumnType* column = Named(catalogo.columns, name);
    if (!column || (column->Text() && column->charset > kCharsetOctets && !DecodesItself(column->charset)))
      return changed;
  }
  // A key of one integer column finds the rows to write again, where they are few.
  const TColumnType* integerKey =
      catalogo.destinoKey.Size() == 1 ? Named(catalogo.columns, catalogo.destinoKey.Columns()[0]) : nullptr;
  if (integerKey && (integerKey->scale != 0 || !integerKey->Integer())) integerKey = nullptr;
  std::vector<int64_t> integers;

  auto forms = std::make_shared<std::unordered_set<std::string>>();
  TTableComparer comparer(origen, destino, &sourceSnapshot, &destinationReading);
  comparer.SetDataLink(link);
  comparer.ListDestinationOnly(listDestinationOnly);
  comparer.SetRoundToDestination(roundToDestination);
  comparer.OnRowToWrite([&](const std::vector<FieldData>& key) {
    forms->insert(KeyForm(key));
    if (integerKey && integers.size() <= kMaxRowsReadAgain) integers.push_back(IntegerValue(key.at(0)));
  });
  TTableComparison comparison;
  try {
    comparison = comparer.Compare(tabla, 0);
  } catch (const EDatabaseError& error) {
    destinationReading.RollbackQuietly();
    if (error.HasCode(kDeadlock) || error.HasCode(kLockConflict) || error.HasCode(kLockTimeout)) return changed;
    throw;
  }
  if (destinationReading.Active()) destinationReading.Commit();
  if (!comparison.error.empty() || comparison.merged > 0) return changed;
  // A server that reads a held row as last committed compared it as such: while another
  // transaction has changed rows of the table and not ended, the table is written whole.
  if (OthersHaveChanged(destino, CatalogueName(tabla))) return changed;
  changed.equal = comparison.equal;
  if (listDestinationOnly) changed.comparison = std::move(comparison);
  if (integerKey && !integers.empty() && integers.size() <= kMaxRowsReadAgain) {
    std::string name;
    AppendColumnName(name, integerKey->name, origen.Dialect());
    for (size_t i = 0; i < integers.size(); ++i) {
      changed.where += i == 0 ? " where " + name + " in (" : i % kListValues == 0 ? ") or " + name + " in (" : ", ";
      changed.where += std::to_string(integers[i]);
    }
    changed.where += ')';
  }
  changed.forms = std::move(forms);
  return changed;
}

}  // namespace pasaje
