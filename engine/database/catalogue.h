#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db_connection.h"
#include "db_field.h"
#include "named.h"

namespace pasaje {

// Lookups in a database's catalogue, read in `transaction` (started when it is not
// active). `relation` is a table's name as the catalogue holds it: upper case for the
// program's tables, whose names go unquoted into every statement.

// What a database's catalogue says of one column of a table.
struct TColumnType {
  // The catalogue's field types (RDB$FIELD_TYPE) that the program tells apart: the one
  // place they are written.
  static constexpr int kSmallInt = 7, kInteger = 8, kFloat = 10, kDate = 12, kTime = 13, kChar = 14, kBigInt = 16,
                       kBoolean = 23, kDecFloat16 = 24, kDecFloat34 = 25, kInt128 = 26, kDouble = 27,
                       kTimeWithZone = 28, kTimestampWithZone = 29, kTimestamp = 35, kVarChar = 37, kBlob = 261;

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
  bool Integer() const { return type == kSmallInt || type == kInteger || type == kBigInt; }
  bool Characters() const { return type == kChar || type == kVarChar; }
  // Whether its values are text of a character set (CHAR, VARCHAR, text BLOB).
  bool Text() const { return Characters() || (type == kBlob && subType == 1); }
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

// A name (or another text) as a catalogue's CHAR column holds it, without its padding;
// empty for NULL.
std::string CatalogueText(const TField& field);

// A table name of the program's as the catalogue holds it.
std::string CatalogueName(const std::string& tabla);

}  // namespace pasaje
