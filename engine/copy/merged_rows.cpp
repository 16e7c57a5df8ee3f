#include "merged_rows.h"

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "column_name.h"
#include "copy_literal.h"
#include "named.h"
#include "table_key.h"
#include "texts.h"

namespace pasaje {
namespace {

// Two source keys, as an error names them, that the copy wrote into one destination
// row; none when no two are found. Each source key finds the destination row the copy
// wrote it into, by the same literals.
std::optional<std::pair<std::string, std::string>> MergedRows(const std::string& tabla, const TCatalogo& catalogo,
                                                              const TTablePlan& plan, TQuery& written,
                                                              TQuery& source) {
  const TTableKey& key = catalogo.destinoKey;
  // The source columns of the destination's key, and how the copy wrote them.
  std::vector<size_t> keyColumns;
  for (const std::string& name : key.Columns()) {
    const auto at = std::find(plan.names.begin(), plan.names.end(), name);
    const bool zoned = std::any_of(catalogo.zoned.begin(), catalogo.zoned.end(),
                                   [&](const auto& column) { return column.first == name; });
    if (at == plan.names.end() || zoned) return std::nullopt;
    keyColumns.push_back(static_cast<size_t>(at - plan.names.begin()));
  }
  std::string select = "select ";
  for (const std::string& name : key.Columns()) {
    AppendColumnName(select, name, source.Dialect());
    select += ", ";
  }
  select.resize(select.size() - 2);
  source.SetSQL(select + " from " + tabla);

  std::map<std::string, std::string> keyOf;  // by the destination row's db_key
  std::vector<std::string> keys, conditions;
  const std::string selected = "rdb$db_key from " + tabla;
  const auto probe = [&]() -> std::optional<std::pair<std::string, std::string>> {
    std::optional<std::pair<std::string, std::string>> found;
    if (conditions.empty()) return found;
    written.SetSQL(KeyProbe(selected, conditions));
    for (written.Open(); !written.Eof() && !found; written.Next()) {
      const std::string& shown = keys.at(static_cast<size_t>(SelectedNumber(written.Fields().at(0))));
      const auto [known, added] = keyOf.emplace(std::string(written.Fields().at(1).value.bytes), shown);
      if (!added) found.emplace(known->second, shown);
    }
    written.Close();
    keys.clear();
    conditions.clear();
    return found;
  };
  std::optional<std::pair<std::string, std::string>> found;
  for (source.Open(); !source.Eof() && !found; source.Next()) {
    const std::vector<TField>& fields = source.Fields();
    std::string& condition = conditions.emplace_back();
    key.AppendCondition(condition, written.Dialect(), [&](std::string& out, size_t k) {
      AppendCopyLiteral(out, fields.at(k).value, plan.row.literals[keyColumns[k]], source.Dialect());
    });
    keys.push_back(key.Text([&](size_t k) { return fields.at(k).value; },
                            [&](size_t k) { return fields.at(k).charsetId; }, source.Dialect()));
    if (conditions.size() == kProbeKeys) found = probe();
  }
  source.Close();
  return found ? found : probe();
}

}  // namespace

void CheckEveryRowKept(const std::string& tabla, const TCatalogo& catalogo, const TTablePlan& plan, int64_t rows,
                       int64_t equal, TQuery& written, TQuery& source) {
  // RDB$RECORD_VERSION came with Firebird 3 (on-disk structure 12).
  if (rows == 0 || catalogo.destinoKey.Empty() || written.Connection().OdsMajor() < 12) return;
  // Every row this transaction wrote has a version of its own.
  written.SetSQL("select count(*) from " + tabla + " where rdb$record_version = current_transaction");
  written.Open();
  const int64_t kept = SelectedNumber(written.Fields().at(0));
  written.Close();
  if (kept >= rows) return;

  std::string how;
  for (const std::string& name : catalogo.destinoKey.Columns()) {
    const TColumnType* column = Named(catalogo.destino, name);
    how += how.empty() ? "" : ", ";
    if (column && column->Text() && !column->collationName.empty())
      how += Arg(Tr("Copy", "%1 in collation %2"), {name, column->collationName});
    else if (column)
      how += Arg(Tr("Copy", "%1 as %2"), {name, column->Declared()});
    else
      how += name;
  }
  // A copy of the changed rows alone counts the rows it found equal as a full copy would.
  const std::string prefix = Arg(Tr("Copy", "Table %1 cannot be copied: the destination would hold %3 of its %2 "
                                            "source rows, since its primary key compares %4"),
                                 {tabla, std::to_string(rows + equal), std::to_string(kept + equal), how});
  const auto pair = MergedRows(tabla, catalogo, plan, written, source);
  EDatabaseError error(pair ? Arg(Tr("Copy", "%1; the source rows with %2 and with %3 are one row there."),
                                  {prefix, pair->first, pair->second})
                            : prefix + ".");
  if (catalogo.destinoKey.Size() == 1) error.SetColumn(catalogo.destinoKey.Columns().front());
  throw error;
}

}  // namespace pasaje
