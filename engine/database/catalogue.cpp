/*
 * Reads a table's columns from the system tables and turns them into values the rest of the
 * program can work with. One query brings a row for each column, with its type, character set,
 * collation and place in the primary key, and each row becomes a TColumnType. Key order and the
 * declared type text are then worked out from those values alone, with no further access to the
 * database. NULL becomes 0 or an empty string on the way, except for the key position, where 0 has
 * a meaning of its own.
 */
#include "catalogue.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

#include "byte_charsets.h"
#include "db_query.h"
#include "value_text.h"

namespace pasaje {
namespace {

// The text is wrapped as a VARCHAR value so that AppendLiteral can write it in the form the
// connection's dialect takes.
std::string Literal(const TConnection& connection, const std::string& text) {
  std::string literal;
  AppendLiteral(literal, FieldData{FieldKind::VarChar, 0, false, text}, connection.Dialect());
  return literal;
}

}  // namespace

int64_t SelectedNumber(const TField& field) { return field.value.isNull ? 0 : IntegerValue(field.value); }

std::string CatalogueText(const TField& field) {
  // The catalogue's names are in UNICODE_FSS, padded with blanks.
  return field.value.isNull ? std::string() : std::string(WithoutPadding(field.value.bytes, kCharsetUnicodeFss));
}

namespace {

// A catalogue number, 0 for NULL.
int Number(const TField& field) { return static_cast<int>(SelectedNumber(field)); }

}  // namespace

std::vector<TColumnType> TableColumns(TConnection& connection, TTransaction& transaction,
                                      const std::string& relation) {
  TQuery query(connection, transaction);
  // The left joins keep columns that have no character set or collation, such as numbers. A
  // collation set on the column itself wins over its field's, through coalesce. The inner select
  // gives NULL for a column outside the primary key. The loop below reads the fields by position,
  // so the select list and the indexes must change together.
  query.SetSQL(
      "select rf.rdb$field_name, f.rdb$field_type, f.rdb$field_sub_type, f.rdb$field_scale,"
      " f.rdb$field_precision, f.rdb$field_length, f.rdb$character_length, f.rdb$character_set_id,"
      " iif(f.rdb$computed_blr is null, 0, 1), cs.rdb$character_set_name, co.rdb$collation_name,"
      " (select s.rdb$field_position from rdb$relation_constraints c"
      " join rdb$index_segments s on s.rdb$index_name = c.rdb$index_name"
      " where c.rdb$constraint_type = 'PRIMARY KEY' and c.rdb$relation_name = rf.rdb$relation_name"
      " and s.rdb$field_name = rf.rdb$field_name)"
      " from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source"
      " left join rdb$character_sets cs on cs.rdb$character_set_id = f.rdb$character_set_id"
      " left join rdb$collations co on co.rdb$character_set_id = f.rdb$character_set_id"
      " and co.rdb$collation_id = coalesce(rf.rdb$collation_id, f.rdb$collation_id)"
      " where rf.rdb$relation_name = " + Literal(connection, relation) + " order by rf.rdb$field_position");
  std::vector<TColumnType> columns;
  for (query.Open(); !query.Eof(); query.Next()) {
    const std::vector<TField>& row = query.Fields();
    TColumnType column;
    column.name = CatalogueText(row.at(0));
    column.type = Number(row.at(1));
    column.subType = Number(row.at(2));
    column.scale = Number(row.at(3));
    column.precision = Number(row.at(4));
    column.length = Number(row.at(5));
    column.charLength = Number(row.at(6));
    column.charset = static_cast<unsigned>(Number(row.at(7)));
    column.computed = Number(row.at(8)) != 0;
    column.charsetName = CatalogueText(row.at(9));
    column.collationName = CatalogueText(row.at(10));
    // Number would turn NULL into 0, the place of the key's first column, so a column outside the
    // key keeps its -1.
    if (!row.at(11).value.isNull) column.keyPosition = Number(row.at(11));
    columns.push_back(std::move(column));
  }
  query.Close();
  return columns;
}

std::vector<std::string> KeyColumns(const std::vector<TColumnType>& columns) {
  std::vector<const TColumnType*> key;
  for (const TColumnType& column : columns)
    if (column.keyPosition >= 0) {
      // Columns come in table order, which need not be key order. If the column at position 1
      // comes first, the list grows to two places with place 0 null, and the column at position 0
      // fills it later.
      if (key.size() <= static_cast<size_t>(column.keyPosition)) key.resize(column.keyPosition + 1);
      key[column.keyPosition] = &column;
    }
  std::vector<std::string> names;
  // A place stays null when `columns` lacks that part of the key; it is skipped and the others
  // keep their order.
  for (const TColumnType* column : key)
    if (column) names.push_back(column->name);
  return names;
}

std::string TColumnType::Declared() const {
  const auto sized = [](const char* kind, int size) { return std::string(kind) + "(" + std::to_string(size) + ")"; };
  // The catalogue holds scale as a negative power of ten: a BIGINT with subtype 1, precision 18
  // and scale -4 gives NUMERIC(18,4). Only scale 0 together with subtype 0 gives the plain integer
  // name.
  const auto exact = [&](const char* integer) {
    if (scale == 0 && subType == 0) return std::string(integer);
    return std::string(subType == 2 ? "DECIMAL(" : "NUMERIC(") + std::to_string(precision) + "," +
           std::to_string(-scale) + ")";
  };
  std::string text;
  switch (type) {
    case kSmallInt: text = exact("SMALLINT"); break;
    case kInteger: text = exact("INTEGER"); break;
    case kBigInt: text = exact("BIGINT"); break;
    case kInt128: text = exact("INT128"); break;
    case kFloat: text = "FLOAT"; break;
    case kDouble: text = "DOUBLE PRECISION"; break;
    case kDecFloat16: text = "DECFLOAT(16)"; break;
    case kDecFloat34: text = "DECFLOAT(34)"; break;
    case kDate: text = "DATE"; break;
    case kTime: text = "TIME"; break;
    case kTimestamp: text = "TIMESTAMP"; break;
    case kTimeWithZone: text = "TIME WITH TIME ZONE"; break;
    case kTimestampWithZone: text = "TIMESTAMP WITH TIME ZONE"; break;
    case kBoolean: text = "BOOLEAN"; break;
    case kChar: text = sized("CHAR", charLength); break;
    case kVarChar: text = sized("VARCHAR", charLength); break;
    case kBlob: text = subType == 1 ? "BLOB SUB_TYPE TEXT" : "BLOB SUB_TYPE " + std::to_string(subType); break;
    default: text = "type " + std::to_string(type); break;
  }
  // Text blobs get the suffix too, after their subtype.
  if (Text() && !charsetName.empty()) text += " CHARACTER SET " + charsetName;
  return text;
}

std::string CatalogueName(const std::string& tabla) {
  std::string name = tabla;
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char above 127 can have.
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

}  // namespace pasaje
