#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db_connection.h"
#include "db_field.h"

namespace pasaje {

// Lookups in a database's catalogue, read in `transaction` (started when it is not
// active). `relation` is a table's name as the catalogue holds it: upper case for the
// program's tables, whose names go unquoted into every statement.

// The columns of a table's primary key, in key order; empty when it has none.
std::vector<std::string> PrimaryKeyColumns(TConnection& connection, TTransaction& transaction,
                                           const std::string& relation);

// What a database's catalogue says of one column of a table.
struct TColumnType {
  // The catalogue's field types that the copy tells apart.
  static constexpr int kSmallInt = 7, kInteger = 8, kBigInt = 16, kFloat = 10, kDouble = 27, kDecFloat16 = 24, kDecFloat34 = 25, kInt128 = 26,
                       kTimeWithZone = 28, kTimestampWithZone = 29, kBlob = 261;

  std::string name;  // exact
  int type = 0;      // RDB$FIELD_TYPE
  int subType = 0;   // of blobs: 0 binary, 1 text
  int scale = 0;
  int precision = 0;
  int length = 0;      // in bytes
  int charLength = 0;  // in characters, for text
  unsigned charset = 0;
  std::string charsetName;    // empty for columns without a character set
  std::string collationName;  // the column's own or its field's
  bool computed = false;
  int keyPosition = -1;  // in the table's primary key, from 0; -1 outside it

  bool Zoned() const { return type == kTimeWithZone || type == kTimestampWithZone; }
  bool Approximate() const { return type == kFloat || type == kDouble; }
  // Whether its values are text of a character set (CHAR, VARCHAR, text BLOB).
  bool Text() const { return type == 14 || type == 37 || (type == kBlob && subType == 1); }
  // The type as a statement declares it: "VARCHAR(10) CHARACTER SET UTF8", "NUMERIC(18,4)".
  std::string Declared() const;
};

// An integer a query selected (a SMALLINT, INTEGER or BIGINT: counts are 64 bits on
// dialect 3, 32 on dialect 1); 0 for NULL.
int64_t SelectedNumber(const TField& field);

// The columns of a table, in the table's order, each with its place in the primary key;
// empty when there is no such table.
std::vector<TColumnType> TableColumns(TConnection& connection, TTransaction& transaction, const std::string& relation);
// The names of the primary key's columns among `columns`, in key order; empty without one.
std::vector<std::string> KeyColumns(const std::vector<TColumnType>& columns);
// The column of that exact name; null when there is none.
const TColumnType* FindColumn(const std::vector<TColumnType>& columns, const std::string& name);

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
