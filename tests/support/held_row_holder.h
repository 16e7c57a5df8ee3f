#pragma once

#include "db_connection.h"
#include "db_statement.h"
#include "support/firebird_fixture.h"

namespace pasaje::test {

// Someone has changed a destination row of Nivel2 (embedded) and not committed it.
class THeldRowHolder {
 public:
  THeldRowHolder()
      : connection_("Distribuir"), transaction_(connection_, kReadCommittedNoWait), statement_(connection_, transaction_) {
    connection_.SetCredentials(Embedded());
    connection_.Open();
    transaction_.StartTransaction();
    statement_.SetSQL("update NIVEL2 set NOMBRE = 'Retenida' where NIVEL1 = (select min(NIVEL1) from NIVEL2)");
    statement_.ExecQuery();
  }
  void Release() { transaction_.Commit(); }

 private:
  TConnection connection_;
  TTransaction transaction_;
  TStatement statement_;
};

}  // namespace pasaje::test
