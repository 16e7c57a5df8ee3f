#pragma once

#include <map>
#include <set>
#include <string>

#include "db_connection.h"
#include "db_query.h"
#include "db_statement.h"
#include "settings.h"

namespace pasaje {

// The data module: the two connections, their transactions, the source
// queries and the destination statement, and the two operations the window
// runs per table.
class TModulo {
 public:
  // Creates the objects (loading the client library with the first one);
  // attaches nothing yet: that is DataModuleCreate.
  explicit TModulo(const TSettings& settings);
  ~TModulo() = default;
  TModulo(const TModulo&) = delete;
  TModulo& operator=(const TModulo&) = delete;

  void DataModuleCreate();
  void DataModuleDestroy();

  // The number of rows of a source table.
  int ContarRegistros(const std::string& tabla);
  // Copies every row of a source table into the destination table of the
  // same name, one "update or insert" per row, committed as a whole.
  void PasarTabla(const std::string& tabla);

  TConnection Origen{"Distribuidora"};
  TTransaction tOrigen{Origen, kSnapshotNoWait};
  TConnection Destino{"Distribuir"};
  TTransaction tDestino{Destino, kReadCommittedNoWait};
  TQuery qOrigen{Origen, tOrigen};
  TQuery qTotal{Origen, tOrigen};
  TStatement qDestino{Destino, tDestino};

 private:
  const std::set<std::string>& ComputedColumns(const std::string& tabla);

  // The catalogue lookup of computed columns has a transaction of its own,
  // with the server's default parameters.
  TTransaction tCatalogo_{Origen, {}};
  TQuery qCatalogo_{Origen, tCatalogo_};
  std::map<std::string, std::set<std::string>> computed_;
  std::string statement_;  // reused for every row
};

}  // namespace pasaje
