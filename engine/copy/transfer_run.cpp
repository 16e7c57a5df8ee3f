#include "transfer_run.h"

#include "UModulo.h"
#include "foreign_keys.h"
#include "missing_rows.h"
#include "table_order.h"

namespace pasaje {

TRunOutcome TTransferRun::Run(const std::function<bool()>& stopRequested) {
  TRunOutcome outcome;
  outcome.order = FixedTableOrder();
  struct TEndReading {
    TModulo& modulo;
    bool keep;
    ~TEndReading() {
      if (!keep) modulo.TerminarLectura();
    }
  } endReading{modulo_, keepSnapshot_};
  std::vector<TForeignKey> keys;
  try {
    // A database that could not be opened at start-up is tried again here, so that its
    // failure is reported as that, not as a failure of the first table.
    modulo_.DataModuleCreate();
    // A table is written after those it refers to, so that the destination's keys accept
    // its rows as they come.
    TTransaction catalogue(modulo_.Destino, {});
    keys = ForeignKeys(modulo_.Destino, catalogue);
    outcome.order = TableOrder(keys);
    catalogue.Commit();
  } catch (const std::exception& error) {
    outcome.failed = true;
    outcome.error = error.what();
    return outcome;
  }
  observer_.TablesOrdered(outcome.order);
  for (const std::string& tabla : outcome.order) {
    if (stopRequested && stopRequested()) break;
    try {
      outcome.rows += CopyTable(tabla);
      outcome.written += modulo_.WrittenRows();
      outcome.equal += modulo_.EqualRows();
      outcome.rounded += modulo_.RoundedValues();
    } catch (const std::exception& error) {
      outcome.failed = true;
      outcome.error = error.what();
      observer_.TableFailed(tabla, error);
      break;
    }
    ++outcome.copied;
  }
  if (outcome.failed || outcome.copied < outcome.order.size() || !modulo_.DeleteMissing()) return outcome;
  // A table's rows go after the rows of the tables that refer to them.
  outcome.deleting = true;
  TMissingRows missing(modulo_, std::move(keys));
  for (auto tabla = outcome.order.rbegin(); tabla != outcome.order.rend(); ++tabla) {
    if (stopRequested && stopRequested()) break;
    try {
      outcome.deleted += missing.Delete(*tabla, observer_);
    } catch (const std::exception& error) {
      outcome.failed = true;
      outcome.error = error.what();
      observer_.TableFailed(*tabla, error);
      break;
    }
    ++outcome.deletedFrom;
  }
  return outcome;
}

int TTransferRun::CopyTable(const std::string& tabla) {
  const int rows = modulo_.ContarRegistros(tabla);
  observer_.TableBegun(tabla, rows);
  modulo_.PasarTabla(tabla);
  observer_.TableDone(tabla);
  return rows;
}

}  // namespace pasaje
