#include "transfer_run.h"

#include "UModulo.h"
#include "tablas.h"

namespace pasaje {

TRunOutcome TTransferRun::Run(const std::function<bool()>& stopRequested) {
  TRunOutcome outcome;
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
  } catch (const std::exception& error) {
    outcome.failed = true;
    outcome.error = error.what();
    return outcome;
  }
  for (const char* tabla : kTablas) {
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
