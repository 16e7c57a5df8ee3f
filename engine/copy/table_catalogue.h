#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "catalogue.h"
#include "db_connection.h"
#include "field_data.h"
#include "foreign_keys.h"
#include "table_key.h"

namespace pasaje {

// What the two catalogues say of a table, read for each copy of it.
struct TCatalogo {
  std::set<std::string> computed;  // the source's computed columns
  std::vector<TColumnType> columns;  // of the source table
  TTableKey primaryKey;              // the source's, which names a row to a person
  std::vector<TColumnType> destino;  // of the destination table
  TTableKey destinoKey;              // the destination's, which finds a row there
  // The source's times and timestamps with a time zone (on Firebird 4 and later), each
  // with whether it holds a time alone.
  std::vector<std::pair<std::string, bool>> zoned;
  // The source's text and binary blob columns, in the table's order.
  std::vector<std::string> blobs;
  // The destination table's foreign keys.
  std::vector<TForeignKey> foreignKeys;
  // The source's character sets, by their numbers.
  std::map<unsigned, TCharset> charsets;
};

// Looks the table up in both catalogues: the source's in `sourceSnapshot` (the run's, in
// which its rows are read too), the destination's in `destinationCatalogue`, a
// transaction of its own that this starts and ends.
TCatalogo ReadCatalogo(const std::string& tabla, TConnection& origen, TTransaction& sourceSnapshot,
                       TConnection& destino, TTransaction& destinationCatalogue);

}  // namespace pasaje
