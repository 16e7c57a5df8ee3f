/*
 * Reads the foreign keys from the database's catalogue and picks the name of a violated one out of
 * an error text.
 */
#include "foreign_keys.h"

#include <string_view>

#include "catalogue.h"
#include "db_query.h"

namespace pasaje {

// The query gives one row per key column, ordered by constraint and position. A key of two columns
// comes as two adjacent rows and becomes one entry; without that order it would be split or its
// columns shuffled.
std::vector<TForeignKey> ForeignKeys(TConnection& connection, TTransaction& transaction) {
  TQuery query(connection, transaction);
  query.SetSQL(
      "select c.rdb$constraint_name, c.rdb$relation_name, u.rdb$relation_name, r.rdb$delete_rule,"
      " s.rdb$field_name"
      " from rdb$relation_constraints c"
      " join rdb$ref_constraints r on r.rdb$constraint_name = c.rdb$constraint_name"
      " join rdb$relation_constraints u on u.rdb$constraint_name = r.rdb$const_name_uq"
      " join rdb$index_segments s on s.rdb$index_name = c.rdb$index_name"
      " where c.rdb$constraint_type = 'FOREIGN KEY'"
      " order by c.rdb$constraint_name, s.rdb$field_position");
  const auto text = [&](size_t column) { return CatalogueText(query.Fields().at(column)); };
  std::vector<TForeignKey> keys;
  for (query.Open(); !query.Eof(); query.Next()) {
    std::string name = text(0);
    if (keys.empty() || keys.back().name != name) {
      keys.push_back({std::move(name), text(1), text(2), {}, text(3)});
      if (keys.back().onDelete.empty()) keys.back().onDelete = "NO ACTION";
    }
    keys.back().columns.push_back(text(4));
  }
  query.Close();
  return keys;
}

// Takes what stands between the quotes: FOREIGN KEY constraint "FK_A" on table "T" gives FK_A. A
// missing closing quote gives an empty name, not a cut one.
std::string ViolatedConstraint(const std::string& message) {
  constexpr std::string_view kWords = "FOREIGN KEY constraint \"";
  const size_t at = message.find(kWords);
  if (at == std::string::npos) return {};
  const size_t begin = at + kWords.size();
  const size_t end = message.find('"', begin);
  return end == std::string::npos ? std::string() : message.substr(begin, end - begin);
}

}  // namespace pasaje
