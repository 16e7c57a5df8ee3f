#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "db_connection.h"

namespace pasaje {

// One way a source row is not in the destination as the copy would leave it.
struct TDifference {
  std::string key;     // "CODIGO = '17'", as the source holds it
  std::string column;  // empty when the row is missing in the destination
  std::string source;  // the two values, shown safely (text quoted and cut, bytes in hex)
  std::string destination;
};

// What comparing one table found.
struct TTableComparison {
  std::string tabla;
  std::string error;  // why the table could not be compared; empty when it was
  int64_t equal = 0;
  int64_t missing = 0;          // source rows the destination lacks
  int64_t changed = 0;          // rows with at least one copied column that differs
  int64_t destinationOnly = 0;  // no error: a copy never deletes
  int64_t differenceCount = 0;  // every difference, those past the cap included
  std::vector<TDifference> differences;  // the first ones, up to the cap

  bool Equal() const { return error.empty() && missing == 0 && changed == 0; }
};

// Compares the tables of two databases by the destination table's primary key: the
// source rows missing in the destination, and the copied columns (those of the source's
// "Select * from" that are not computed) whose values differ as stored: bit for bit for
// floating point, byte for byte for text and blobs (character for character, read as
// UTF8, for a text column whose character set differs between the sides). Each side is read once, in key
// order, in a read-only snapshot of its own that lasts until End, so every table of one
// comparison is seen as of one moment on each side. The connections must be attached
// and stay so while it is in use.
class TTableComparer {
 public:
  TTableComparer(TConnection& origen, TConnection& destino);
  ~TTableComparer();
  TTableComparer(const TTableComparer&) = delete;
  TTableComparer& operator=(const TTableComparer&) = delete;

  // Keeps at most `maxDifferences` differences, and counts the rest. A table that
  // cannot be compared (no primary key in the destination, a copied column the
  // destination lacks, a key kind that has no order) is reported in its `error`; a
  // failure of a database is raised.
  TTableComparison Compare(const std::string& tabla, size_t maxDifferences);
  // Ends both snapshots. Never raises.
  void End() noexcept;

 private:
  TConnection& origen_;
  TConnection& destino_;
  TTransaction tOrigen_;
  TTransaction tDestino_;
};

}  // namespace pasaje
