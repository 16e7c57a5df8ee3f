/*
 * Builds select statements on the RDB$ system tables and returns the first column of their rows as
 * names. PrimaryKeyColumns and ColumnsWhere each compose a statement and hand it to
 * CatalogueNames, which runs it in the caller's transaction; ComputedColumns is ColumnsWhere with
 * a fixed condition. Relation names are compared as quoted text, so their case must match the
 * catalogue's, which CatalogueName provides.
 */
#include "catalogue.h"

#include <cctype>

#include "db_query.h"
#include "value_text.h"

namespace pasaje {
namespace {

std::string Literal(const TConnection& connection, const std::string& text) {
  std::string literal;
  AppendLiteral(literal, FieldData{FieldKind::VarChar, 0, false, text}, connection.Dialect());
  return literal;
}

}  // namespace

std::vector<std::string> CatalogueNames(TConnection& connection, TTransaction& transaction, std::string sql) {
  TQuery query(connection, transaction);
  query.SetSQL(std::move(sql));
  std::vector<std::string> names;
  for (query.Open(); !query.Eof(); query.Next()) {
    const std::string_view name = query.Fields().at(0).value.bytes;
    // "CODIGO  " has its last non-blank at 5, so six characters stay. For an all-blank name the
    // search gives npos, and npos + 1 wraps to 0: the name comes out empty.
    names.emplace_back(name.substr(0, name.find_last_not_of(' ') + 1));
  }
  query.Close();
  return names;
}

std::vector<std::string> PrimaryKeyColumns(TConnection& connection, TTransaction& transaction,
                                           const std::string& relation) {
  return CatalogueNames(connection, transaction,
                        "select s.rdb$field_name from rdb$relation_constraints c"
                        " join rdb$index_segments s on s.rdb$index_name = c.rdb$index_name"
                        " where c.rdb$constraint_type = 'PRIMARY KEY' and c.rdb$relation_name = " +
                            Literal(connection, relation) + " order by s.rdb$field_position");
}

// The condition is pasted without parentheses before an "and", so one with an "or" at its top
// level must bring its own.
std::vector<std::string> ColumnsWhere(TConnection& connection, TTransaction& transaction,
                                      const std::string& relation, const std::string& condition) {
  return CatalogueNames(connection, transaction,
                        "select rf.rdb$field_name from rdb$relation_fields rf"
                        " join rdb$fields f on f.rdb$field_name = rf.rdb$field_source"
                        " where " + condition + " and rf.rdb$relation_name = " + Literal(connection, relation) +
                            " order by rf.rdb$field_position");
}

std::vector<std::string> ComputedColumns(TConnection& connection, TTransaction& transaction,
                                         const std::string& relation) {
  return ColumnsWhere(connection, transaction, relation, "f.rdb$computed_blr is not null");
}

std::string CatalogueName(const std::string& tabla) {
  std::string name = tabla;
  // toupper is undefined for negative values other than EOF, hence the cast to unsigned char for
  // bytes above 127.
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

}  // namespace pasaje
