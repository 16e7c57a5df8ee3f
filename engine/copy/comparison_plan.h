#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "carried_value.h"
#include "catalogue.h"
#include "db_connection.h"
#include "db_field.h"
#include "table_key.h"

namespace pasaje {

// One column the copy writes, as the comparison reads it on both sides.
struct TComparedColumn {
  std::string name;
  bool sourceBlob = false, destinationBlob = false;  // BLOB columns, whose short contents can ride in rows
  // A side whose set the program does not read itself has the server read it as UTF8.
  bool castSource = false, castDestination = false;
  TCarriage carriage;
  // Text: the set named by a literal of the value carried into the destination.
  std::string destinationSetName;
};

// How a table is compared, from both catalogues.
struct TComparisonPlan {
  std::string tabla;
  std::vector<TComparedColumn> columns;  // the copied columns, in the source's order
  TTableKey key;                         // the destination's primary key
  std::vector<std::size_t> keyColumns;   // where each of `key` lies among `columns`
  // Whether both sides' orders of the key are one the program follows itself: numbers,
  // dates and times; text in one set with its order of bytes on both sides. Other
  // keys are matched by asking the destination for the rows of the source's keys.
  bool ordered = false;
  // Whether the two servers order the key alike: the same set and collation on both sides.
  bool sameOrder = false;
  // Whether the key is one integer column, without a scale, on both sides: one whose
  // range the program can cut into parts.
  bool integerKey = false;
};

// The plan of a table's comparison, or why it cannot be compared (a missing table, no
// primary key in the destination, a copied column the destination lacks).
struct TPlanOrRefusal {
  std::optional<TComparisonPlan> plan;
  std::string refusal;
};
// `roundToDestination`: a value its destination column rounds is compared rounded.
TPlanOrRefusal PlanComparison(const std::string& tabla, TConnection& origen, TTransaction& tOrigen,
                              TConnection& destino, TTransaction& tDestino, bool roundToDestination = false);

// The blob columns of one side whose contents come with its rows when `blobs` is set:
// up to kMaxBlobContents of them.
std::vector<std::string> RidingBlobs(const TComparisonPlan& plan, bool source, bool blobs);

// How many bytes of each of `blobs` come with a row, from one scan of the table on that
// side: the least of 256 B, 1 KB, 4 KB and 16 KB that leaves at most one row in 256 with
// a longer content, which is read as a blob (a round trip or two each); 32 KB a row in
// all. The row message's size sets how many rows a fetch brings.
std::vector<std::size_t> RidingWidths(TConnection& connection, TTransaction& transaction, const std::string& tabla,
                                      const std::vector<std::string>& blobs);

// The select of one side's copied columns (each spelt for that side's dialect), with
// `tail` after them (", rdb$db_key" or nothing), then the contents of `blobs`, `widths`
// bytes each.
std::string ComparedSelect(const TComparisonPlan& plan, bool source, int dialect, const std::string& tail,
                           const std::vector<std::string>& blobs, const std::vector<std::size_t>& widths);

// Appends the literal of a value as the destination column holds it: a text names the
// column's set, or UTF8 where the comparison reads that side through a cast, unless `raw`
// (its bytes were read as they are).
void AppendDestinationLiteral(std::string& out, FieldData value, const TComparedColumn& column, bool raw, int dialect);

// " order by" the destination's key, spelt for a side's dialect.
std::string KeyOrder(const TComparisonPlan& plan, int dialect);

// One side's select of the compared columns, `tail` after them, and the blobs whose
// contents come with its rows (over a network, as wide as that side's data asks).
struct TSideSelect {
  std::string sql;
  std::vector<std::string> blobs;
};
TSideSelect SideSelect(const TComparisonPlan& plan, bool source, TConnection& connection, TTransaction& transaction,
                       const std::string& tail = {});

// The rows of a table, in a transaction.
int64_t TableRows(TConnection& connection, TTransaction& transaction, const std::string& tabla);

}  // namespace pasaje
