#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db_error.h"
#include "foreign_keys.h"

namespace pasaje {

class TModulo;
class TRunObserver;

// Deletes from the destination the rows whose key the source lacks, one table at a
// time, in the table's own transaction on the destination, committed whole or rolled
// back whole. Rows are matched as --verify matches them; the source is read in the run's
// snapshot. The destination is a shop's database: a table whose deletions would change
// rows of a table outside the eleven (a foreign key that cascades, sets null or sets a
// default) or remove more of its rows than the module's limit is refused before any row.
class TMissingRows {
 public:
  // `keys`: every foreign key of the destination.
  TMissingRows(TModulo& modulo, std::vector<TForeignKey> keys) : modulo_(modulo), keys_(std::move(keys)) {}

  // Deletes the table's rows the source lacks, ticking `observer` once a row. Returns
  // how many; raises, naming the row where one is the cause, with the table as it was.
  int64_t Delete(const std::string& tabla, TRunObserver& observer);

 private:
  // Raises when deleting rows of `relation` would change rows outside the eleven tables,
  // directly or through tables of the eleven its deletions cascade to.
  void CheckReach(const std::string& tabla, const std::string& relation, std::vector<std::string>& seen) const;
  // The table whose foreign key the error names; empty when none of those read.
  std::string ReferringTable(const EDatabaseError& error) const;

  TModulo& modulo_;
  std::vector<TForeignKey> keys_;
};

}  // namespace pasaje
