/*
 * Builds the shape of each array column of a table from one catalogue query that returns a row per
 * dimension. The first row of a column creates its map entry and fills in the element's type,
 * length, scale and character set. Every row, the first included, adds one pair of bounds, so the
 * query's order decides the order of the dimensions.
 */
#include "db_array.h"

#include <cstdint>
#include <cstring>

#include "byte_charsets.h"
#include "catalogue.h"
#include "db_error.h"
#include "db_query.h"
#include "value_text.h"
#include "texts.h"

namespace pasaje {
namespace {

// Refuses a value of another kind with an error instead of converting it. Scale and character set
// may be NULL, so the caller tests those before asking.
int64_t IntegerOf(const FieldData& value) {
  if (!IsInteger(value.kind))
    throw EDatabaseError(Tr("Database", "The catalogue describes an array column in a way the program does not know"));
  return IntegerValue(value);
}

}  // namespace

std::map<std::string, TArrayColumn> ArrayColumns(TConnection& connection, TTransaction& transaction,
                                                 const std::string& relation) {
  // The inner join with the dimensions leaves out columns that are not arrays.
  std::string sql =
      "select rf.rdb$field_name, f.rdb$field_type, f.rdb$field_length, f.rdb$field_scale,"
      " f.rdb$character_set_id, cs.rdb$character_set_name, d.rdb$lower_bound, d.rdb$upper_bound"
      " from rdb$relation_fields rf"
      " join rdb$fields f on f.rdb$field_name = rf.rdb$field_source"
      " join rdb$field_dimensions d on d.rdb$field_name = f.rdb$field_name"
      " left join rdb$character_sets cs on cs.rdb$character_set_id = f.rdb$character_set_id"
      " where rf.rdb$relation_name = ";
  AppendLiteral(sql, FieldData{FieldKind::VarChar, 0, false, relation}, connection.Dialect());
  // Bounds are appended as rows arrive, so sorting by dimension within a column is what keeps them
  // in place.
  sql += " order by rf.rdb$field_name, d.rdb$dimension";

  std::map<std::string, TArrayColumn> columns;
  TQuery query(connection, transaction);
  query.SetSQL(std::move(sql));
  for (query.Open(); !query.Eof(); query.Next()) {
    const std::vector<TField>& row = query.Fields();
    const std::string field = CatalogueText(row.at(0));
    // A column declared [1:3, 0:4] comes as two rows: the first creates the entry and adds (1, 3),
    // the second finds it and adds (0, 4).
    auto [place, isNew] = columns.try_emplace(field);
    TArrayColumn& column = place->second;
    if (isNew) {
      column.relation = relation;
      column.field = field;
      column.shape.elementType = static_cast<int>(IntegerOf(row.at(1).value));
      column.shape.elementLength = static_cast<int>(IntegerOf(row.at(2).value));
      column.shape.scale = row.at(3).value.isNull ? 0 : static_cast<int>(IntegerOf(row.at(3).value));
      if (column.shape.TextElements()) {
        column.shape.charset = row.at(4).value.isNull ? 0 : static_cast<int>(IntegerOf(row.at(4).value));
        column.shape.charsetName = CatalogueText(row.at(5));
      }
    }
    column.shape.bounds.emplace_back(static_cast<int>(IntegerOf(row.at(6).value)),
                                     static_cast<int>(IntegerOf(row.at(7).value)));
  }
  query.Close();
  return columns;
}

}  // namespace pasaje
