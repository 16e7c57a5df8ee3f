#include "table_plan.h"

#include <algorithm>

#include "byte_charsets.h"
#include "column_name.h"
#include "db_error.h"
#include "named.h"
#include "texts.h"
#include "value_text.h"

namespace pasaje {
namespace {

// Whether a source value is an exact number: an integer or a decimal, or the text a
// Firebird 4 source gives of an INT128 or DECFLOAT.
bool IsExact(const FieldData& value, const TColumnType* source, int dialect) {
  switch (value.kind) {
    case FieldKind::SmallInt:
    case FieldKind::Integer:
    case FieldKind::BigInt: return !DialectOneDouble(value, dialect);
    case FieldKind::Char:
    case FieldKind::VarChar:
      return source && (source->type == TColumnType::kInt128 || source->type == TColumnType::kDecFloat16 ||
                        source->type == TColumnType::kDecFloat34);
    default: return false;
  }
}

// How each of the source's own columns is written (nothing for those not copied).
// Raises, naming the column, for one whose values its destination column cannot take as
// they are.
std::vector<TColumnLiteral> ColumnLiterals(const std::string& tabla, const TCatalogo& catalogo,
                                           const std::vector<TField>& own, int dialect) {
  std::vector<TColumnLiteral> literals(own.size());
  for (size_t f = 0; f < own.size(); ++f) {
    const TField& field = own[f];
    TColumnLiteral& literal = literals[f];
    literal.column = field.name;
    if (catalogo.computed.count(field.name) || field.array) continue;
    const TColumnType* source = Named(catalogo.columns, field.name);
    const TColumnType* destination = Named(catalogo.destino, field.name);
    if (source && destination && source->Zoned() && !destination->Zoned()) {
      EDatabaseError error(Arg(Tr("Copy", "Table %1 cannot be copied: column %2 holds values of %3, and the "
                                          "destination column is %4, which would lose their time zone."),
                               {tabla, field.name, source->Declared(), destination->Declared()}));
      error.SetColumn(field.name);
      throw error;
    }
    if (destination && destination->Approximate() && IsExact(field.value, source, dialect)) {
      literal.approximate = destination->type == TColumnType::kFloat ? TColumnLiteral::TApproximate::Float
                                                                     : TColumnLiteral::TApproximate::Double;
      continue;
    }
    if (!IsText(field.value.kind)) continue;
    const bool intoText = destination && destination->Text();
    unsigned set = field.charsetId;
    // UNICODE_FSS holds characters of every plane, which the server's conversion of
    // that set to another one does not carry: its bytes are UTF-8, and go as such.
    if (set == kCharsetUnicodeFss && intoText && destination->charset != kCharsetUnicodeFss &&
        destination->charset > kCharsetOctets)
      set = kCharsetUtf8;
    const auto known = catalogo.charsets.find(set);
    if (known == catalogo.charsets.end())
      throw EDatabaseError(Arg(Tr("Copy", "Column %1 is in character set number %2, which the source database does "
                                          "not list"),
                               {field.name, std::to_string(set)}));
    literal.charset = known->second;
    if (intoText && destination->charset != field.charsetId && destination->charset > kCharsetOctets) {
      literal.definedIn = ByteCharset(field.charsetId);
      literal.destinationSet = destination->charsetName;
    }
  }
  return literals;
}

// The array columns' update after their row, and their shapes in the destination.
// Raises, naming the column, when one is missing there or has another shape there, or
// when the row cannot be found there by its key.
void PlanArrays(const std::string& tabla, const TCatalogo& catalogo, const std::vector<TField>& own,
                int destinationDialect, const std::map<std::string, TArrayColumn>& destination, TTablePlan& plan) {
  plan.arrayHead = "update " + tabla + " set ";
  for (const size_t a : plan.arrays) {
    const TField& field = own[a];
    const TArrayColumn& source = *field.array;
    const auto found = destination.find(source.field);
    const bool missing = found == destination.end();
    if (missing || !SameShape(found->second.shape, source.shape)) {
      EDatabaseError error(
          missing ? Arg(Tr("Copy", "Table %1 cannot be copied: column %2 holds an array of %3, and the destination "
                                   "table has no array column %4"),
                        {tabla, field.name, source.shape.Text(), source.field})
                  : Arg(Tr("Copy", "Table %1 cannot be copied: column %2 holds an array of %3, and in the "
                                   "destination an array of %4"),
                        {tabla, field.name, source.shape.Text(), found->second.shape.Text()}));
      error.SetColumn(field.name);
      throw error;
    }
    plan.arrayColumns.push_back(found->second);
    AppendColumnName(plan.arrayHead, field.name, destinationDialect);
    plan.arrayHead += " = ?, ";
  }
  plan.arrayHead.resize(plan.arrayHead.size() - 2);
  plan.arrayHead += " where ";
  if (catalogo.destinoKey.Empty())
    throw EDatabaseError(Arg(Tr("Copy", "Table %1 cannot be copied: its array column %2 is written into the row "
                                        "found by its primary key, and the destination table has none"),
                             {tabla, own[plan.arrays.front()].name}));
  for (const std::string& name : catalogo.destinoKey.Columns())
    if (!Named(own, name))
      throw EDatabaseError(Arg(Tr("Copy", "Table %1 cannot be copied: the source has no column %2 of the "
                                          "destination's primary key"),
                               {tabla, name}));
}

// Where each column of `key` lies among the fields; empty when one is missing.
std::vector<size_t> KeyFields(const TTableKey& key, const std::vector<TField>& own) {
  std::vector<size_t> at;
  for (const std::string& name : key.Columns()) {
    const TField* field = Named(own, name);
    if (!field) return {};
    at.push_back(static_cast<size_t>(field - own.data()));
  }
  return at;
}

}  // namespace

TTablePlan PlanTable(const std::string& tabla, const TCatalogo& catalogo, const std::vector<TField>& fields,
                     std::size_t extraColumns, int sourceDialect, int destinationDialect,
                     const std::map<std::string, TArrayColumn>& destinationArrays, TBlockLimits limits) {
  TTablePlan plan;
  plan.ownColumns = fields.size() - extraColumns;
  const std::vector<TField> own(fields.begin(), fields.begin() + static_cast<std::ptrdiff_t>(plan.ownColumns));
  TRowPlan& row = plan.row;
  row.zoned = catalogo.zoned;
  row.literals = ColumnLiterals(tabla, catalogo, own, sourceDialect);
  std::string columnList = " (";
  for (size_t f = 0; f < own.size(); ++f) {
    const TField& field = own[f];
    plan.names.push_back(field.name);
    const auto zone = std::find_if(catalogo.zoned.begin(), catalogo.zoned.end(),
                                   [&](const auto& column) { return column.first == field.name; });
    row.zoneOf.push_back(zone == catalogo.zoned.end() ? -1 : zone - catalogo.zoned.begin());
    const bool computed = catalogo.computed.count(field.name) > 0;
    row.writable.push_back(!computed && !field.array);
    TBlobTarget& target = plan.targets.emplace_back();
    if (computed) continue;
    if (field.array) {
      plan.arrays.push_back(f);
      continue;
    }
    if (const TColumnType* destination = Named(catalogo.destino, field.name);
        destination && field.value.kind == FieldKind::Blob)
      target = {destination->type == TColumnType::kBlob, destination->Text(), destination->subType,
                destination->charset, destination->charsetName};
    plan.listed.push_back(f);
    AppendColumnName(columnList, field.name, destinationDialect);
    columnList += ", ";
  }
  if (plan.listed.empty() && plan.arrays.empty())
    throw EDatabaseError(Arg(Tr("Copy", "Table %1 has no column that can be copied"), {tabla}));
  if (columnList.size() > 2) columnList.resize(columnList.size() - 2);
  columnList += ")";
  plan.head = "update or insert into " + tabla + columnList + " values (";
  plan.sourceKey = KeyFields(catalogo.primaryKey, own);
  plan.destinationKey = KeyFields(catalogo.destinoKey, own);
  // The arrays go by a statement of their own after the row's: the server takes no
  // array parameter in an "update or insert". Such a table goes a row at a time.
  if (!plan.arrays.empty()) {
    PlanArrays(tabla, catalogo, own, destinationDialect, destinationArrays, plan);
    limits.rows = 1;
  }
  plan.limits = limits;
  // A row that refers to a row of its own table still to come (a parent account after
  // its children) is written again after the others. Not a row whose arrays follow it.
  if (plan.arrays.empty())
    for (const TForeignKey& key : catalogo.foreignKeys)
      if (key.referenced == key.table) plan.ownKeys.insert(key.name);
  return plan;
}

}  // namespace pasaje
