#include "transfer_run.h"

#include "UModulo.h"
#include "foreign_keys.h"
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
  try {
    // A database that could not be opened at start-up is tried again here, so that its
    // failure is reported as that, not as a failure of the first table.
    modulo_.DataModuleCreate();
    // A table is written after those it refers to, so that the destination's keys accept
    // its rows as they come.
    TTransaction catalogue(modulo_.Destino, {});
    outcome.order = TableOrder(ForeignKeys(modulo_.Destino, catalogue));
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
    } catch (const std::exception& error) {
      outcome.failed = true;
      outcome.error = error.what();
      observer_.TableFailed(tabla, error);
      break;
    }
    ++outcome.copied;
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
