/*
 * Decides from the two catalogues whether and how a table can be compared, then builds the SQL
 * that reads each side. PlanComparison comes first: the other builders take its column list, casts
 * and key positions as given. SideSelect chains the blob steps, choosing which blobs travel inside
 * the rows, measuring how wide they should be and writing the select with them at its end. Columns
 * keep one order throughout, so a position in the plan is also a position in the fetched row.
 */
#include "comparison_plan.h"

#include <algorithm>
#include <iterator>
#include <numeric>

#include "byte_charsets.h"
#include "column_name.h"
#include "db_query.h"
#include "rounded_values.h"
#include "source_select.h"
#include "texts.h"
#include "value_text.h"

namespace pasaje {
namespace {

// Whether a text column's order, and its equality, are those of its bytes: the default
// collation of its set (Firebird's defaults compare bytes), UCS_BASIC, NONE and OCTETS.
bool BytesOrder(const TColumnType& column) {
  // An empty collation name counts as the default one, and NONE and OCTETS pass whatever their
  // collation is called.
  return column.collationName.empty() || column.collationName == column.charsetName ||
         column.collationName == "UCS_BASIC" || column.charset == kCharsetNone || column.charset == kCharsetOctets;
}

// Whether the program orders a key column as both servers do.
bool OrderedKey(const TColumnType& s, const TColumnType& d) {
  // Integers of different scales hold the same number differently, 1.5 being 15 at scale 1 and 150
  // at scale 2, so their stored values can't be ordered against each other.
  if (s.Integer() && d.Integer()) return s.scale == d.scale;
  if (s.Characters() && d.Characters()) return s.charset == d.charset && BytesOrder(s) && BytesOrder(d);
  switch (s.type) {
    case TColumnType::kDate:
    case TColumnType::kTime:
    case TColumnType::kTimestamp:
    case TColumnType::kBoolean:
    case TColumnType::kDouble:
    case TColumnType::kFloat: return s.type == d.type;
    default: return false;
  }
}

}  // namespace

TPlanOrRefusal PlanComparison(const std::string& tabla, TConnection& origen, TTransaction& tOrigen,
                              TConnection& destino, TTransaction& tDestino, bool roundToDestination) {
  // Only the catalogue lookups use this form of the name; the SQL built later takes `tabla` as it
  // was given.
  const std::string relation = CatalogueName(tabla);
  const std::vector<TColumnType> sourceTypes = TableColumns(origen, tOrigen, relation);
  const std::vector<TColumnType> destinationTypes = TableColumns(destino, tDestino, relation);
  if (sourceTypes.empty() && destinationTypes.empty())
    return {std::nullopt, Tr("Verify", "the table is missing in both databases")};
  if (sourceTypes.empty()) return {std::nullopt, Tr("Verify", "the table is missing in the source")};
  if (destinationTypes.empty()) return {std::nullopt, Tr("Verify", "the table is missing in the destination")};

  TComparisonPlan plan;
  plan.tabla = tabla;
  plan.key = TTableKey(destinationTypes);
  if (plan.key.Empty()) return {std::nullopt, Tr("Verify", "the destination table has no primary key to match its rows by")};

  for (const TColumnType& source : sourceTypes) {
    // Computed columns can't be written, so they stay out of the plan. A key column that is
    // computed in the source is therefore refused further down.
    if (source.computed) continue;
    const TColumnType* there = Named(destinationTypes, source.name);
    if (!there) return {std::nullopt, Arg(Tr("Verify", "the destination table has no column %1"), {source.name})};
    TComparedColumn column;
    column.name = source.name;
    column.sourceBlob = source.type == TColumnType::kBlob;
    column.destinationBlob = there->type == TColumnType::kBlob;
    column.carriage.sourceSet = source.charset;
    column.carriage.destinationSet = there->charset;
    column.carriage.destinationFixed = there->type == TColumnType::kChar;
    column.destinationSetName = there->charsetName;
    if (roundToDestination) column.carriage.rounding = NarrowingOf(source, *there);
    // NONE and OCTETS, the two lowest set numbers, are left out because they name no characters to
    // convert: such a column is compared without a cast.
    if (source.Text() && there->Text() && source.charset != there->charset && source.charset > kCharsetOctets &&
        there->charset > kCharsetOctets) {
      // Both sides in sets, other ones: the characters are compared, which the program
      // reads itself wherever it can, never through the server's conversion.
      if (!DecodesItself(source.charset)) column.castSource = true, column.carriage.sourceSet = kCharsetUtf8;
      // The cast makes this side arrive as a UTF8 text blob, so both its set and its fixed length
      // stop being those of the declared column.
      if (!DecodesItself(there->charset))
        column.castDestination = true, column.carriage.destinationSet = kCharsetUtf8, column.carriage.destinationFixed = false;
    }
    plan.columns.push_back(std::move(column));
  }

  // Both start true and are narrowed by each key column, so a single column that doesn't qualify
  // settles it for the whole key.
  plan.ordered = plan.sameOrder = true;
  for (const std::string& name : plan.key.Columns()) {
    const auto at = std::find_if(plan.columns.begin(), plan.columns.end(),
                                 [&](const TComparedColumn& column) { return column.name == name; });
    if (at == plan.columns.end())
      return {std::nullopt, Arg(Tr("Verify", "the source table has no copied column %1 of the key"), {name})};
    plan.keyColumns.push_back(static_cast<std::size_t>(at - plan.columns.begin()));
    // Neither lookup can return null here: the name was just found in `plan.columns`, which holds
    // only columns present on both sides.
    const TColumnType& sourceType = *Named(sourceTypes, name);
    const TColumnType& destinationType = *Named(destinationTypes, name);
    plan.sameOrder = plan.sameOrder && sourceType.charset == destinationType.charset &&
                     sourceType.collationName == destinationType.collationName;
    // Assigned anew for each key column, yet right at the end, because a key of two or more
    // columns gives false every time.
    plan.integerKey = plan.key.Size() == 1 && sourceType.Integer() && destinationType.Integer() &&
                      sourceType.scale == 0 && destinationType.scale == 0;
    // A cast column is excluded because the program would see UTF8 bytes while the server orders
    // by the column's own set.
    plan.ordered = plan.ordered && !at->castSource && !at->castDestination && OrderedKey(sourceType, destinationType);
  }
  return {std::move(plan), {}};
}

std::vector<std::string> RidingBlobs(const TComparisonPlan& plan, bool source, bool blobs) {
  std::vector<std::string> names;
  if (!blobs) return names;
  // Cast columns are passed over, as their content is already selected as a converted blob. When
  // more blobs qualify than the limit allows, the first in plan order win and the rest are read
  // separately.
  for (const TComparedColumn& column : plan.columns)
    if (!(source ? column.castSource : column.castDestination) && (source ? column.sourceBlob : column.destinationBlob) &&
        names.size() < kMaxBlobContents)
      names.push_back(column.name);
  return names;
}

std::vector<std::size_t> RidingWidths(TConnection& connection, TTransaction& transaction, const std::string& tabla,
                                      const std::vector<std::string>& blobs) {
  constexpr std::size_t kWidths[] = {256, 1024, 4096, 16384};
  constexpr std::size_t kRowBytes = 32768;
  if (blobs.empty()) return {};
  std::string sql = "select count(*)";
  for (const std::string& blob : blobs) {
    std::string name;
    AppendColumnName(name, blob, connection.Dialect());
    // Three counts per blob suffice, since the widest size is simply the fallback when too many
    // contents exceed 4096. A NULL blob makes the condition unknown and is not counted.
    for (std::size_t w = 0; w + 1 < std::size(kWidths); ++w)
      sql += ", count(iif(octet_length(" + name + ") > " + std::to_string(kWidths[w]) + ", 1, null))";
  }
  TQuery scan(connection, transaction);
  scan.SetSQL(sql + " from " + tabla);
  scan.Open();
  const int64_t rows = SelectedNumber(scan.Fields().at(0));
  std::vector<std::size_t> widths;
  for (std::size_t b = 0; b < blobs.size(); ++b) {
    std::size_t w = 0;
    // Field 0 is the row count and each blob has three fields after it, so blob 1 at width index 2
    // is field 1 + 1 * 3 + 2 = 6. With 10000 rows, 39 longer contents give 9984 and the width
    // stays, while 40 give 10240 and it grows. An empty table stays at 256.
    while (w + 1 < std::size(kWidths) &&
           SelectedNumber(scan.Fields().at(1 + b * (std::size(kWidths) - 1) + w)) * 256 > rows)
      ++w;
    widths.push_back(kWidths[w]);
  }
  scan.Close();
  // The widest give way first, a step at a time.
  const auto total = [&] { return std::accumulate(widths.begin(), widths.end(), std::size_t{0}); };
  // Three blobs at 16384 total 49152; the first drops to 4096, leaving 36864, then the second,
  // leaving 24576, which fits. No width goes below 256, even if the total is still too large. The
  // early return for no blobs keeps `widest` from pointing at the end.
  for (auto widest = std::max_element(widths.begin(), widths.end()); total() > kRowBytes && *widest > kWidths[0];
       widest = std::max_element(widths.begin(), widths.end()))
    *widest /= 4;
  return widths;
}

std::string ComparedSelect(const TComparisonPlan& plan, bool source, int dialect, const std::string& tail,
                           const std::vector<std::string>& blobs, const std::vector<std::size_t>& widths) {
  std::string sql = "select ";
  for (std::size_t c = 0; c < plan.columns.size(); ++c) {
    const TComparedColumn& column = plan.columns[c];
    if (c) sql += ", ";
    // Every plan column yields exactly one output column, cast or not; skipping one would shift
    // the positions by which rows are compared.
    if (source ? column.castSource : column.castDestination) {
      sql += "cast(";
      AppendColumnName(sql, column.name, dialect);
      sql += " as blob sub_type text character set UTF8)";
      continue;
    }
    AppendColumnName(sql, column.name, dialect);
  }
  sql += tail;
  AppendBlobContents(sql, blobs, dialect, widths);
  return sql + " from " + plan.tabla;
}

// `value` is taken by copy because its charset is replaced by a pointer to a local, which is valid
// only until this function returns. A column without a set name gets a null charset instead of an
// empty name.
void AppendDestinationLiteral(std::string& out, FieldData value, const TComparedColumn& column, bool raw, int dialect) {
  const unsigned set = column.carriage.destinationSet;
  const TCharset charset{column.castDestination && !raw ? "UTF8" : column.destinationSetName,
                         set == kCharsetUtf8 ? 4 : set == kCharsetUnicodeFss ? 3 : DecodesItself(set) ? 1 : 4};
  if (IsText(value.kind) && !value.isNull) value.charset = charset.name.empty() ? nullptr : &charset;
  AppendLiteral(out, value, dialect);
}

// The plan refuses a table without a key, so at least one column follows the words. The
// destination's key names serve both sides because key columns are matched by name.
std::string KeyOrder(const TComparisonPlan& plan, int dialect) {
  std::string text = " order by ";
  for (size_t k = 0; k < plan.key.Size(); ++k) {
    if (k) text += ", ";
    AppendColumnName(text, plan.key.Columns()[k], dialect);
  }
  return text;
}

TSideSelect SideSelect(const TComparisonPlan& plan, bool source, TConnection& connection, TTransaction& transaction,
                       const std::string& tail) {
  TSideSelect select;
  // When the round trip doesn't call for riding blobs this list is empty, and RidingWidths then
  // returns at once without scanning the table.
  select.blobs = RidingBlobs(plan, source, BlobsWithRowsFor(connection.RoundTrip()));
  select.sql = ComparedSelect(plan, source, connection.Dialect(), tail, select.blobs,
                              RidingWidths(connection, transaction, plan.tabla, select.blobs));
  return select;
}

int64_t TableRows(TConnection& connection, TTransaction& transaction, const std::string& tabla) {
  TQuery count(connection, transaction);
  // Firebird keeps no ready row count, so the server visits the table's records, and the result is
  // what this transaction can see.
  count.SetSQL("select count(*) from " + tabla);
  count.Open();
  const int64_t rows = SelectedNumber(count.Fields().at(0));
  count.Close();
  return rows;
}

}  // namespace pasaje
