/*
 * Deletes a table's surplus destination rows, working from a comparison that lists each one with
 * its key and a ready-made condition. The comparison's error, the reach of the foreign keys and
 * the delete limit are all checked before the first statement goes out. The deletes then pass
 * through statement blocks, which hold back rows still referred to from their own table and retry
 * them before the single commit. An exception on the way rolls the transaction back, and a
 * statement error tied to a row is raised again with that row's name.
 */
#include "missing_rows.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "UModulo.h"
#include "catalogue.h"
#include "failed_row.h"
#include "statement_blocks.h"
#include "table_comparison.h"
#include "tablas.h"
#include "texts.h"
#include "transfer_run.h"

namespace pasaje {
namespace {

// Both sides must be in the catalogue's form of a name, so the listed names are converted before
// comparing and `relation` must come converted already.
bool OneOfTheTables(const std::string& relation) {
  return std::any_of(std::begin(kTablas), std::end(kTablas),
                     [&](const char* tabla) { return CatalogueName(tabla) == relation; });
}

}  // namespace

void TMissingRows::CheckReach(const std::string& tabla, const std::string& relation,
                              std::vector<std::string>& seen) const {
  // A table is expanded once, which ends the recursion when foreign keys form a cycle or a table
  // refers to itself.
  if (std::find(seen.begin(), seen.end(), relation) != seen.end()) return;
  seen.push_back(relation);
  for (const TForeignKey& key : keys_) {
    if (key.referenced != relation || !key.ChangesOnDelete()) continue;
    if (!OneOfTheTables(key.table))
      throw EDatabaseError(Arg(Tr("Delete", "Table %1: no row is deleted, since deleting rows of %2 would change rows "
                                            "of table %3, whose foreign key %4 has on delete %5"),
                               {tabla, relation, key.table, key.name, key.onDelete}));
    // `tabla` stays the table asked for while `relation` moves down: if A cascades to B and B to
    // an outside C, the error is about A and names B, C and the key between them.
    CheckReach(tabla, key.table, seen);
  }
}

std::string TMissingRows::ReferringTable(const EDatabaseError& error) const {
  if (!error.HasCode(kForeignKey)) return {};
  // The constraint's name is read out of the message text and must equal a key's name exactly;
  // otherwise the result is empty, as for an error of another kind.
  const std::string constraint = ViolatedConstraint(error.what());
  for (const TForeignKey& key : keys_)
    if (key.name == constraint) return key.table;
  return {};
}

int64_t TMissingRows::Delete(const std::string& tabla, TRunObserver& observer) {
  const std::string relation = CatalogueName(tabla);
  TTransaction& transaction = modulo_.tDestino;
  TStatement& statement = modulo_.qDestino;
  statement.Close();
  statement.SetSQL({});
  std::optional<TStatementBlocks> blocks;
  TStatementBlocks::TRow current;
  try {
    // The copy's own comparison found them, where it made one; otherwise they are found
    // now, against the source as the copy read it.
    std::optional<TTableComparison> comparison = modulo_.TakeFoundComparison(tabla);
    if (!comparison) {
      transaction.EnsureActive();
      TTableComparer comparer(modulo_.Origen, modulo_.Destino, &modulo_.tOrigen, &transaction);
      comparer.ListDestinationOnly(true);
      comparison = comparer.Compare(tabla, 0);
    }
    // Checked before the list is used, since a failed comparison with an empty list would
    // otherwise pass for a table with nothing to delete.
    if (!comparison->error.empty())
      throw EDatabaseError(Arg(Tr("Delete", "Table %1: its rows only in the destination cannot be told, so none is "
                                            "deleted: %2"),
                               {tabla, comparison->error}));
    const std::vector<TDestinationOnlyRow>& rows = comparison->onlyInDestination;
    // With nothing to delete, neither the reach nor the limit is checked, so a table with
    // cascading keys passes here.
    if (rows.empty()) {
      if (transaction.Active()) transaction.Commit();
      return 0;
    }
    std::vector<std::string> seen;
    CheckReach(tabla, relation, seen);
    const TMaxDelete& most = modulo_.MaxDelete();
    if (!most.Allows(static_cast<int64_t>(rows.size()), comparison->DestinationRows()))
      throw EDatabaseError(Arg(Tr("Delete", "Table %1: %2 of its %3 rows in the destination are not in the source, "
                                            "more than max_delete = %4 allows, so none is deleted (the limit is set "
                                            "with --max-delete or the key max_delete in section [Destino])"),
                               {tabla, std::to_string(rows.size()), std::to_string(comparison->DestinationRows()),
                                most.Text()}));

    observer.DeletionsBegun(tabla, static_cast<int64_t>(rows.size()));
    TBlockLimits limits = BlockLimitsFor(modulo_.Destino.RoundTrip());
    if (modulo_.Destino.Dialect() < 3) limits.rows = 1;
    blocks.emplace(statement, limits, 1, std::chrono::seconds(modulo_.LockTimeout()));
    // A row that another row of its table refers to, deleted before that one, goes again after the others.
    blocks->KeepBackWhen([this, relation](const EDatabaseError& error) { return ReferringTable(error) == relation; });
    transaction.EnsureActive();
    std::string sql;
    for (size_t r = 0; r < rows.size(); ++r) {
      sql = "delete from " + tabla + " where " + rows[r].condition + ";";
      // Set before the row is added, so that a failure the blocks tie to no row can still be put
      // down to this one. Rows count from 1.
      current = {static_cast<int64_t>(r + 1), rows[r].key, {}};
      blocks->Add(sql, current);
      observer.DataChange();
    }
    blocks->Flush();
    // One pass may not be enough: where row 1 is referred to by row 2 and row 2 by row 3, row 1
    // can go only after both.
    while (blocks->HasKeptBack() && blocks->RetryKeptBack()) {
    }
    if (blocks->HasKeptBack()) blocks->ThrowKeptBack();
    // A failing commit is no row's.
    current = {};
    transaction.Commit();
    observer.DeletionsDone(tabla, static_cast<int64_t>(rows.size()));
    return static_cast<int64_t>(rows.size());
  } catch (const EDatabaseError& error) {
    transaction.RollbackQuietly();
    // A failure at a row names it, and the table that refers to it.
    const TStatementBlocks::TRow* row = blocks ? blocks->FailedRow() : nullptr;
    if (!row && blocks && !current.key.empty()) row = &current;
    // Errors without a row, or not raised by a statement, go on unchanged.
    if (!row || !IsStatementError(error)) throw;
    const std::string referring = ReferringTable(error);
    const std::string name =
        referring.empty()
            ? RowName(tabla, row->key, row->fila, false, {})
            : Arg(Tr("Delete", "Table %1, row with %2: table %3 refers to it, so no row of %1 is deleted"),
                  {tabla, row->key, referring});
    // The codes are carried over, so callers can still test the new error with them.
    throw EDatabaseError(std::string(error.what()) + "\r\n" + name, error.Codes());
  } catch (...) {
    transaction.RollbackQuietly();
    throw;
  }
}

}  // namespace pasaje
