#include "comparison_plan.h"

#include <algorithm>

#include "byte_charsets.h"
#include "column_name.h"
#include "source_select.h"
#include "texts.h"

namespace pasaje {
namespace {

// The catalogue's types of the columns the program reads as these kinds.
constexpr int kSmallInt = 7, kInteger = 8, kBigInt = 16, kDate = 12, kTime = 13, kTimestamp = 35, kBoolean = 23,
              kChar = 14, kVarChar = 37;

bool IntegerType(int type) { return type == kSmallInt || type == kInteger || type == kBigInt; }
bool CharType(int type) { return type == kChar || type == kVarChar; }
// Whether a text column's order, and its equality, are those of its bytes: the default
// collation of its set (Firebird's defaults compare bytes), UCS_BASIC, NONE and OCTETS.
bool BytesOrder(const TColumnType& column) {
  return column.collationName.empty() || column.collationName == column.charsetName ||
         column.collationName == "UCS_BASIC" || column.charset == kCharsetNone || column.charset == kCharsetOctets;
}

// Whether the program orders a key column as both servers do.
bool OrderedKey(const TColumnType& s, const TColumnType& d) {
  if (IntegerType(s.type) && IntegerType(d.type)) return s.scale == d.scale;
  if (CharType(s.type) && CharType(d.type)) return s.charset == d.charset && BytesOrder(s) && BytesOrder(d);
  switch (s.type) {
    case kDate:
    case kTime:
    case kTimestamp:
    case kBoolean:
    case TColumnType::kDouble:
    case TColumnType::kFloat: return s.type == d.type;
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
  plan.key = KeyColumns(destinationTypes);
  if (plan.key.empty()) return {std::nullopt, Tr("Verify", "the destination table has no primary key to match its rows by")};

  for (const TColumnType& source : sourceTypes) {
    if (source.computed) continue;
    const TColumnType* there = FindColumn(destinationTypes, source.name);
    if (!there) return {std::nullopt, Arg(Tr("Verify", "the destination table has no column %1"), {source.name})};
    TComparedColumn column;
    column.name = source.name;
    column.sourceBlob = source.type == TColumnType::kBlob;
    column.destinationBlob = there->type == TColumnType::kBlob;
    column.carriage.sourceSet = source.charset;
    column.carriage.destinationSet = there->charset;
    column.carriage.destinationFixed = there->type == kChar;
    column.destinationSetName = there->charsetName;
    if (source.Text() && there->Text() && source.charset != there->charset && source.charset > kCharsetOctets &&
        there->charset > kCharsetOctets) {
      // Both sides in sets, other ones: the characters are compared, which the program
      // reads itself wherever it can, never through the server's conversion.
      if (!DecodesItself(source.charset)) column.castSource = true, column.carriage.sourceSet = kCharsetUtf8;
      if (!DecodesItself(there->charset))
        column.castDestination = true, column.carriage.destinationSet = kCharsetUtf8, column.carriage.destinationFixed = false;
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
    plan.ordered = plan.ordered && !at->castSource && !at->castDestination && OrderedKey(sourceType, destinationType);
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
    if (blobs && (source ? column.sourceBlob : column.destinationBlob) &&
        blobColumns.size() < kMaxBlobContents)
      blobColumns.push_back(column.name);
  }
  sql += tail;
  AppendBlobContents(sql, blobColumns, dialect);
  return sql + " from " + plan.tabla;
}

}  // namespace pasaje
