/*
 * Reads how a table's array columns are declared from the system tables and turns each into a
 * shape that can be measured, named and compared. ArrayColumns runs one query that gives a row per
 * dimension and folds the rows of each column into one entry. The shape methods then work from
 * that entry alone, without the database. A shape's bounds must be complete and in dimension
 * order, since the slice size and the comparison both rest on them.
 */
#include "db_array.h"

#include <cstdint>
#include <cstring>

#include "byte_charsets.h"
#include "db_error.h"
#include "db_query.h"
#include "fb_client.h"
#include "value_text.h"
#include "texts.h"

namespace pasaje {
namespace {

// Stops on a value of another kind, so that no wrong number becomes a length or a bound.
int64_t IntegerOf(const FieldData& value) {
  if (!IsInteger(value.kind))
    throw EDatabaseError(Tr("Database", "The catalogue describes an array column in a way the program does not know"));
  return IntegerValue(value);
}

// Catalogue names come padded with blanks; left in, they would make lookups by column name miss.
// The result is a copy, so it outlives the row.
std::string Trimmed(std::string_view name) { return std::string(WithoutPadding(name, kCharsetUnicodeFss)); }

bool IsText(int elementType) { return elementType == blr_text || elementType == blr_varying; }

}  // namespace

std::size_t TArrayShape::ElementBytes() const {
  switch (elementType) {
    case blr_short: return 2;
    case blr_long:
    case blr_float:
    case blr_sql_date:
    case blr_sql_time: return 4;
    case blr_int64:
    case blr_double:
    case blr_timestamp: return 8;
    case blr_bool: return 1;
    case blr_text: return static_cast<std::size_t>(elementLength);
    // The slice holds a VARCHAR element as its bytes ended by a NUL, in the room of the
    // value and its length word.
    case blr_varying: return static_cast<std::size_t>(elementLength) + 2;
    default: return 0;
  }
}

std::size_t TArrayShape::SliceBytes() const {
  std::size_t elements = 1;
  // Bounds include both ends, hence the + 1: [0:2, 1:3] holds 3 * 3 = 9 elements, and with a
  // VARCHAR of 20 bytes the slice takes 9 * 22 = 198 bytes. An unknown element type makes the
  // whole size 0.
  for (const auto& [lower, upper] : bounds) elements *= static_cast<std::size_t>(upper - lower + 1);
  return elements * ElementBytes();
}

std::string TArrayShape::Text() const {
  std::string text;
  switch (elementType) {
    case blr_short: text = "SMALLINT"; break;
    case blr_long: text = "INTEGER"; break;
    case blr_int64: text = "BIGINT"; break;
    case blr_float: text = "FLOAT"; break;
    case blr_double: text = "DOUBLE PRECISION"; break;
    case blr_sql_date: text = "DATE"; break;
    case blr_sql_time: text = "TIME"; break;
    case blr_timestamp: text = "TIMESTAMP"; break;
    case blr_bool: text = "BOOLEAN"; break;
    case blr_text: text = "CHAR(" + std::to_string(elementLength) + " bytes)"; break;
    case blr_varying: text = "VARCHAR(" + std::to_string(elementLength) + " bytes)"; break;
    default: text = "type code " + std::to_string(elementType); break;
  }
  // The catalogue stores scales as negative powers of ten, so two decimals in an INTEGER read
  // "INTEGER with scale -2".
  if (scale != 0) text += " with scale " + std::to_string(scale);
  // Without a name from the catalogue, the set's number stands in.
  if (IsText(elementType)) text += " CHARACTER SET " + (charsetName.empty() ? std::to_string(charset) : charsetName);
  text += '[';
  for (std::size_t d = 0; d < bounds.size(); ++d) {
    if (d) text += ", ";
    text += std::to_string(bounds[d].first) + ":" + std::to_string(bounds[d].second);
  }
  text += ']';
  return text;
}

// The name of the character set is not compared, as its number decides. Bounds must match exactly:
// 0:2 and 1:3 differ although both hold three elements.
bool SameShape(const TArrayShape& a, const TArrayShape& b) {
  return a.elementType == b.elementType && a.elementLength == b.elementLength && a.scale == b.scale &&
         a.charset == b.charset && a.bounds == b.bounds;
}

std::map<std::string, TArrayColumn> ArrayColumns(TConnection& connection, TTransaction& transaction,
                                                 const std::string& relation) {
  // The inner join on the dimensions leaves out columns that are not arrays; the left join keeps
  // arrays whose elements have no character set.
  std::string sql =
      "select rf.rdb$field_name, f.rdb$field_type, f.rdb$field_length, f.rdb$field_scale,"
      " f.rdb$character_set_id, cs.rdb$character_set_name, d.rdb$lower_bound, d.rdb$upper_bound"
      " from rdb$relation_fields rf"
      " join rdb$fields f on f.rdb$field_name = rf.rdb$field_source"
      " join rdb$field_dimensions d on d.rdb$field_name = f.rdb$field_name"
      " left join rdb$character_sets cs on cs.rdb$character_set_id = f.rdb$character_set_id"
      " where rf.rdb$relation_name = ";
  AppendLiteral(sql, FieldData{FieldKind::VarChar, 0, false, relation}, connection.Dialect());
  // Ordering by dimension is what puts the bounds in the order the shape promises.
  sql += " order by rf.rdb$field_name, d.rdb$dimension";

  std::map<std::string, TArrayColumn> columns;
  TQuery query(connection, transaction);
  query.SetSQL(std::move(sql));
  for (query.Open(); !query.Eof(); query.Next()) {
    const std::vector<TField>& row = query.Fields();
    const std::string field = Trimmed(row.at(0).value.bytes);
    // Only a column's first row creates its entry and fills in the element type; a column of two
    // dimensions gives two rows, and the second adds just its bounds.
    auto [place, isNew] = columns.try_emplace(field);
    TArrayColumn& column = place->second;
    if (isNew) {
      column.relation = relation;
      column.field = field;
      column.shape.elementType = static_cast<int>(IntegerOf(row.at(1).value));
      column.shape.elementLength = static_cast<int>(IntegerOf(row.at(2).value));
      column.shape.scale = row.at(3).value.isNull ? 0 : static_cast<int>(IntegerOf(row.at(3).value));
      // Other element types keep charset 0, so a stray value cannot make two equal shapes differ.
      if (IsText(column.shape.elementType)) {
        column.shape.charset = row.at(4).value.isNull ? 0 : static_cast<int>(IntegerOf(row.at(4).value));
        if (!row.at(5).value.isNull) column.shape.charsetName = Trimmed(row.at(5).value.bytes);
      }
    }
    column.shape.bounds.emplace_back(static_cast<int>(IntegerOf(row.at(6).value)),
                                     static_cast<int>(IntegerOf(row.at(7).value)));
  }
  query.Close();
  return columns;
}

}  // namespace pasaje
