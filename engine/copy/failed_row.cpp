#include "failed_row.h"

#include <algorithm>

#include "column_name.h"
#include "foreign_keys.h"
#include "held_row.h"
#include "row_values.h"
#include "texts.h"

namespace pasaje {
namespace {

// Whether a probe failed as the statement did: its codes begin with the statement's
// (the block adds where in it the failure happened).
bool FailsTheSameWay(const EDatabaseError& probe, const EDatabaseError& statement) {
  const std::vector<long>& codes = statement.Codes();
  return !codes.empty() && probe.Codes().size() >= codes.size() &&
         std::equal(codes.begin(), codes.end(), probe.Codes().begin());
}

// For a row refused for one of its values: the first listed column whose literal alone
// fails in the destination column as the row did, or else its one value that went as a
// parameter; empty when none does.
std::string FailingColumn(const EDatabaseError& error, const std::string& tabla, const TTablePlan& plan,
                          const TFailedRow& row, TStatement& probe) {
  if (row.ends.size() != plan.listed.size() || !row.statement.starts_with(plan.head)) return {};
  const std::string_view values = row.statement.substr(plan.head.size());
  std::vector<size_t> parameters;
  for (size_t c = 0; c < plan.listed.size(); ++c) {
    const std::string_view literal = LiteralAt(values, row.ends, c);
    if (literal == "?") {
      parameters.push_back(c);
      continue;
    }
    // The value alone, assigned to a variable of the destination column's type.
    std::string sql = "execute block as declare v type of column " + tabla + ".";
    AppendColumnName(sql, plan.names[plan.listed[c]], probe.Connection().Dialect());
    sql += "; begin v = ";
    sql += literal;
    sql += "; end";
    probe.SetSQL(sql);
    try {
      probe.ExecQuery();
    } catch (const EDatabaseError& failure) {
      if (FailsTheSameWay(failure, error)) return plan.names[plan.listed[c]];
    }
  }
  // No literal fails alone: the one value that went as a parameter, which the server
  // converts into its column, did.
  if (parameters.size() == 1) return plan.names[plan.listed[parameters.front()]];
  return {};
}

}  // namespace

std::string RowName(const std::string& tabla, const std::string& key, int64_t fila, bool unread,
                    const std::string& column) {
  std::string text;
  if (!unread && !key.empty())
    text = Arg(Tr("Copy", "Table %1, row with %2"), {tabla, key});
  else if (unread)
    text = Arg(Tr("Copy", "Table %1, row %2 (it could not be read)"), {tabla, std::to_string(fila)});
  else
    text = Arg(Tr("Copy", "Table %1, row %2 (the table has no primary key)"), {tabla, std::to_string(fila)});
  if (!column.empty()) text = Arg(Tr("Copy", "%1, column %2"), {text, column});
  return text;
}

EDatabaseError NamedFailure(const EDatabaseError& error, const std::string& tabla, const TTablePlan& plan,
                            const TCatalogo& catalogo, const TFailedRow& row, TStatement& probe, TConnection& destino,
                            int lockTimeout) {
  std::string column = error.Column();
  // A value the destination column cannot take: a character it cannot hold, bytes its
  // set does not read, a text too long, a number out of its range, a text that is no
  // value of its type.
  if (column.empty() && !row.reading &&
      (error.HasCode(kTransliterationFailed) || error.HasCode(kMalformedString) ||
       error.HasCode(kArithmeticException) || error.HasCode(kConversionError)))
    column = FailingColumn(error, tabla, plan, row, probe);
  // A reference without its row: the columns of the key the server names.
  if (column.empty() && error.HasCode(kForeignKey)) {
    const std::string constraint = ViolatedConstraint(error.what());
    for (const TForeignKey& key : catalogo.foreignKeys)
      if (key.name == constraint)
        for (const std::string& part : key.columns) column += (column.empty() ? "" : ", ") + part;
  }
  const std::string name = RowName(tabla, row.key, row.fila, row.reading, column);
  const std::string held = row.reading ? std::string() : HeldRowNote(error, destino, lockTimeout);
  EDatabaseError named(std::string(error.what()) + (held.empty() ? "" : "\r\n" + held) + "\r\n" + name,
                       error.Codes());
  named.SetColumn(column);
  return named;
}

}  // namespace pasaje
