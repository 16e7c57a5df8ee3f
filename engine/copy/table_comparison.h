#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data_link.h"
#include "db_connection.h"
#include "field_data.h"

namespace pasaje {

// One way a source row is not in the destination as the copy would leave it.
struct TDifference {
  std::string key;     // "CODIGO = '17'", as the source holds it, shown safely
  std::string column;  // empty when the row is missing in the destination
  std::string source;  // the two values, shown safely
  std::string destination;
};

// A destination row whose key no source row has.
struct TDestinationOnlyRow {
  std::string condition;  // "CODIGO = 17": finds the row by its key, in the destination's own values
  std::string key;        // as messages name it, "CODIGO = '17'"
};

// What comparing one table found.
struct TTableComparison {
  std::string tabla;
  std::string error;  // why the table cannot be compared (its shape, its key); empty when it can
  std::string failure;  // an error of a database or of the program that ended its comparison
  int64_t equal = 0;
  int64_t missing = 0;          // source rows the destination lacks
  int64_t changed = 0;          // rows with at least one copied column that differs
  int64_t destinationOnly = 0;  // no error: a copy never deletes
  // Source rows whose destination row another source row met already: the
  // destination's key takes their keys for one.
  int64_t merged = 0;
  int64_t differenceCount = 0;  // every difference, those past the cap included
  std::vector<TDifference> differences;  // the first ones, up to the cap
  // Every row only in the destination, when the comparer was asked for them.
  std::vector<TDestinationOnlyRow> onlyInDestination;

  // The table's rows in the destination.
  int64_t DestinationRows() const { return equal + changed + destinationOnly; }

  bool Equal() const { return error.empty() && failure.empty() && missing == 0 && changed == 0; }
};

// Compares the tables of two databases as the copy would leave the destination. A source
// row and a destination row are one row when the destination takes the source row's key
// as that row's key: its primary key's columns, sets and collations decide. Each copied
// column (those of the source's "select *" that are not computed) of the destination
// must hold exactly the source value carried into it as the copy carries it: the same
// characters in the destination's set, read by the program itself in each side's own
// set; CHAR padded in its set; the nearest value of a floating-point type; otherwise the
// same bits. Each side is read in one read-only snapshot that lasts until End, so every
// table of one comparison is seen as of one moment on each side. The connections must
// be attached and stay so while it is in use.
class TTableComparer {
 public:
  // `sourceSnapshot`: the source transaction to read in, active, such as the one a copy
  // read its rows in; `destinationTransaction` the destination's, such as the one a copy
  // of the table writes in; the comparer's own snapshot for each left null. End leaves
  // those given as they are.
  TTableComparer(TConnection& origen, TConnection& destino, TTransaction* sourceSnapshot = nullptr,
                 TTransaction* destinationTransaction = nullptr);
  ~TTableComparer();
  TTableComparer(const TTableComparer&) = delete;
  TTableComparer& operator=(const TTableComparer&) = delete;

  // Keeps at most `maxDifferences` differences, and counts the rest. A table that
  // cannot be compared (missing on a side, no primary key in the destination, a copied
  // column the destination lacks) is reported in its `error`; a failure of a database
  // or of the program is raised.
  TTableComparison Compare(const std::string& tabla, size_t maxDifferences);
  // Ends the comparer's own snapshots. Never raises.
  void End() noexcept;

  // Called, from then on, with the source values of the destination key's columns of
  // every source row missing in the destination or differing there: the rows a copy of
  // the table must write.
  using TRowToWrite = std::function<void(const std::vector<FieldData>& key)>;
  void OnRowToWrite(TRowToWrite rowToWrite) { rowToWrite_ = std::move(rowToWrite); }
  // Lists in each comparison's result the rows only in the destination, found as the
  // comparison matches rows, and only once it has finished matching them.
  void ListDestinationOnly(bool list) { listDestinationOnly_ = list; }
  // Told of the reading of the source rows as a query's data link is.
  void SetDataLink(TDataLink* link) { dataLink_ = link; }
  // Reads a table keyed by one integer column, whose order the program follows, in this
  // many parts over the source's range of keys, however many rows and whatever the link;
  // by default the link and the rows decide (parts only over a slow link).
  void SetParts(std::optional<size_t> parts) { parts_ = parts; }
  // Compares a value that its destination column rounds with its rounded value, as a
  // copy that lets the destination round (round_to_destination) leaves it.
  void SetRoundToDestination(bool round) { roundToDestination_ = round; }

 private:
  TTransaction& Source() { return sourceSnapshot_ ? *sourceSnapshot_ : tOrigen_; }
  TTransaction& Destination() { return destinationTransaction_ ? *destinationTransaction_ : tDestino_; }

  TConnection& origen_;
  TConnection& destino_;
  TTransaction* sourceSnapshot_;
  TTransaction* destinationTransaction_;
  TTransaction tOrigen_;
  TTransaction tDestino_;
  TRowToWrite rowToWrite_;
  TDataLink* dataLink_ = nullptr;
  std::optional<size_t> parts_;
  bool listDestinationOnly_ = false;
  bool roundToDestination_ = false;
};

}  // namespace pasaje
