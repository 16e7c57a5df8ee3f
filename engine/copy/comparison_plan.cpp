#include "comparison_plan.h"

#include <algorithm>

#include "byte_charsets.h"
#include "column_name.h"
#include "db_query.h"
#include "source_select.h"
#include "texts.h"

namespace pasaje {
namespace {

// The columns of a table's "select *", with their kinds and sets.
std::vector<TField> ResultColumns(TConnection& connection, TTransaction& transaction, const std::string& tabla) {
  TQuery query(connection, transaction);
  query.SetSQL("select * from " + tabla);
  query.Describe();
  return query.Fields();
}

const TField* Find(const std::vector<TField>& fields, const std::string& name) {
  const auto found = std::find_if(fields.begin(), fields.end(), [&](const TField& f) { return f.name == name; });
  return found == fields.end() ? nullptr : &*found;
}

// Whether a text column's order, and its equality, are those of its bytes: the default
// collation of its set (Firebird's defaults compare bytes), UCS_BASIC, NONE and OCTETS.
bool BytesOrder(const TColumnType& column) {
  return column.collationName.empty() || column.collationName == column.charsetName ||
         column.collationName == "UCS_BASIC" || column.charset == kCharsetNone || column.charset == kCharsetOctets;
}

// Whether the program orders a key column as both servers do.
bool OrderedKey(const TField& s, const TColumnType& sourceType, const TField& d, const TColumnType& destinationType) {
  const FieldKind a = s.value.kind, b = d.value.kind;
  if (IsInteger(a) && IsInteger(b)) return s.value.scale == d.value.scale;
  if ((a == FieldKind::Char || a == FieldKind::VarChar) && (b == FieldKind::Char || b == FieldKind::VarChar))
    return s.charsetId == d.charsetId && BytesOrder(sourceType) && BytesOrder(destinationType);
  switch (a) {
    case FieldKind::Date:
    case FieldKind::Time:
    case FieldKind::Timestamp:
    case FieldKind::Boolean:
    case FieldKind::Double:
    case FieldKind::Float: return a == b;
    default: return false;
  }
}

}  // namespace

TPlanOrRefusal PlanComparison(const std::string& tabla, TConnection& origen, TTransaction& tOrigen,
                              TConnection& destino, TTransaction& tDestino) {
  const std::string relation = CatalogueName(tabla);
  const std::vector<TColumnType> sourceTypes = TableColumns(origen, tOrigen, relation);
  const std::vector<TColumnType> destinationTypes = TableColumns(destino, tDestino, relation);
  if (sourceTypes.empty() && destinationTypes.empty())
    return {std::nullopt, Tr("Verify", "the table is missing in both databases")};
  if (sourceTypes.empty()) return {std::nullopt, Tr("Verify", "the table is missing in the source")};
  if (destinationTypes.empty()) return {std::nullopt, Tr("Verify", "the table is missing in the destination")};

  TComparisonPlan plan;
  plan.tabla = tabla;
  plan.key = PrimaryKeyColumns(destino, tDestino, relation);
  if (plan.key.empty()) return {std::nullopt, Tr("Verify", "the destination table has no primary key to match its rows by")};

  const std::vector<TField> source = ResultColumns(origen, tOrigen, tabla);
  const std::vector<TField> destination = ResultColumns(destino, tDestino, tabla);
  for (const TField& field : source) {
    const TColumnType* sourceType = FindColumn(sourceTypes, field.name);
    if (sourceType && sourceType->computed) continue;
    const TField* there = Find(destination, field.name);
    const TColumnType* destinationType = FindColumn(destinationTypes, field.name);
    if (!there || !destinationType)
      return {std::nullopt, Arg(Tr("Verify", "the destination table has no column %1"), {field.name})};
    TComparedColumn column;
    column.name = field.name;
    column.sourceKind = field.value.kind;
    column.destinationKind = there->value.kind;
    column.carriage.sourceSet = field.charsetId;
    column.carriage.destinationSet = there->charsetId;
    column.carriage.destinationFixed = there->value.kind == FieldKind::Char;
    column.destinationSetName = destinationType->charsetName;
    if (IsText(field.value.kind) && IsText(there->value.kind) && field.charsetId != there->charsetId &&
        field.charsetId > kCharsetOctets && there->charsetId > kCharsetOctets) {
      // Both sides in sets, other ones: the characters are compared, which the program
      // reads itself wherever it can, never through the server's conversion.
      if (!DecodesItself(field.charsetId)) column.castSource = true, column.carriage.sourceSet = kCharsetUtf8;
      if (!DecodesItself(there->charsetId)) column.castDestination = true, column.carriage.destinationSet = kCharsetUtf8;
      if (column.castSource) column.sourceKind = FieldKind::Blob;
      if (column.castDestination) column.destinationKind = FieldKind::Blob, column.carriage.destinationFixed = false;
    }
    plan.columns.push_back(std::move(column));
  }

  plan.ordered = plan.sameOrder = true;
  for (const std::string& name : plan.key) {
    const auto at = std::find_if(plan.columns.begin(), plan.columns.end(),
                                 [&](const TComparedColumn& column) { return column.name == name; });
    if (at == plan.columns.end())
      return {std::nullopt, Arg(Tr("Verify", "the source table has no copied column %1 of the key"), {name})};
    plan.keyColumns.push_back(static_cast<std::size_t>(at - plan.columns.begin()));
    const TColumnType& sourceType = *FindColumn(sourceTypes, name);
    const TColumnType& destinationType = *FindColumn(destinationTypes, name);
    plan.sameOrder = plan.sameOrder && sourceType.charset == destinationType.charset &&
                     sourceType.collationName == destinationType.collationName;
    plan.ordered = plan.ordered && !at->castSource && !at->castDestination &&
                   OrderedKey(*Find(source, name), sourceType, *Find(destination, name), destinationType);
  }
  return {std::move(plan), {}};
}

std::string ComparedSelect(const TComparisonPlan& plan, bool source, int dialect, const std::string& tail, bool blobs,
                           std::vector<std::string>& blobColumns) {
  blobColumns.clear();
  std::string sql = "select ";
  for (std::size_t c = 0; c < plan.columns.size(); ++c) {
    const TComparedColumn& column = plan.columns[c];
    if (c) sql += ", ";
    if (source ? column.castSource : column.castDestination) {
      sql += "cast(";
      AppendColumnName(sql, column.name, dialect);
      sql += " as blob sub_type text character set UTF8)";
      continue;
    }
    AppendColumnName(sql, column.name, dialect);
    if (blobs && (source ? column.sourceKind : column.destinationKind) == FieldKind::Blob &&
        blobColumns.size() < kMaxBlobContents)
      blobColumns.push_back(column.name);
  }
  sql += tail;
  AppendBlobContents(sql, blobColumns, dialect);
  return sql + " from " + plan.tabla;
}

}  // namespace pasaje
