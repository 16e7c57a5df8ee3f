#pragma once

#include <string>
#include <vector>

#include "db_connection.h"

namespace pasaje {

// Lookups in a database's catalogue, read in `transaction` (started when it is not
// active). `relation` is a table's name as the catalogue holds it: upper case for the
// program's tables, whose names go unquoted into every statement.

// The columns of a table's primary key, in key order; empty when it has none.
std::vector<std::string> PrimaryKeyColumns(TConnection& connection, TTransaction& transaction,
                                           const std::string& relation);

// The columns of a table that are computed.
// The relation's columns whose field meets `condition`, a condition on its RDB$FIELDS
// row as `f`, in the table's order.
std::vector<std::string> ColumnsWhere(TConnection& connection, TTransaction& transaction,
                                      const std::string& relation, const std::string& condition);
std::vector<std::string> ComputedColumns(TConnection& connection, TTransaction& transaction,
                                         const std::string& relation);

// The first column of every row of a catalogue query, without the catalogue's padding.
std::vector<std::string> CatalogueNames(TConnection& connection, TTransaction& transaction, std::string sql);

// A table name of the program's as the catalogue holds it.
std::string CatalogueName(const std::string& tabla);

}  // namespace pasaje
