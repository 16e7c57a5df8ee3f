#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "data_link.h"

namespace pasaje {

class TModulo;

// Hears a run, on the thread that runs it. Its rows are the source query's
// notifications (DataChange: once when a table's rows open, once for every move to
// the next row): it hears them once whoever drives the run binds it to the module's
// qOrigen.
class TRunObserver : public TDataLink {
 public:
  // The table's rows were counted in the run's snapshot of the source; its copy begins.
  virtual void TableBegun(const std::string& tabla, int rows) = 0;
  // The table was copied and committed.
  virtual void TableDone(const std::string& tabla) = 0;
  // The table failed and nothing of it was committed; the run stops there.
  virtual void TableFailed(const std::string& tabla, const std::exception& error) = 0;
  // The order the run copies the tables in, told before the first table.
  virtual void TablesOrdered(const std::vector<std::string>& order) { (void)order; }
  // After the copy, the table's rows only in the destination are being deleted: one
  // DataChange for each row; then they were deleted and committed.
  virtual void DeletionsBegun(const std::string& tabla, int64_t rows) { (void)tabla, (void)rows; }
  virtual void DeletionsDone(const std::string& tabla, int64_t rows) { (void)tabla, (void)rows; }

 protected:
  ~TRunObserver() = default;
};

// How a run ended.
struct TRunOutcome {
  // The tables in the order the run copied them, the destination's foreign keys decide
  // it; kTablas' order when the run stopped before reading them.
  std::vector<std::string> order;
  size_t copied = 0;  // tables copied and committed: the first ones of `order`
  int64_t rows = 0;   // their rows
  // Of those rows, the ones written and the ones a copy of changed rows only found
  // equal already.
  int64_t written = 0;
  int64_t equal = 0;
  // With deletions of the rows only in the destination: whether they were made, for how
  // many tables (the last ones of `order`, from the last), and how many rows they deleted.
  bool deleting = false;
  size_t deletedFrom = 0;
  int64_t deleted = 0;
  // Values of those rows that the destination was let round.
  int64_t rounded = 0;
  bool failed = false;
  std::string error;  // why it failed
};

// One run of the eleven tables, in the order the destination's foreign keys accept, driven by the window's button and by
// --run alike: each table counted, copied and committed, its observer told.
class TTransferRun {
 public:
  TTransferRun(TModulo& modulo, TRunObserver& observer) : modulo_(modulo), observer_(observer) {}

  // Opens what the module could not open before, then copies the tables, then, when the
  // module says so, deletes the destination's rows the source lacks, table by table in
  // the reverse order; the first table that fails stops the run, and so does `stopRequested` when it says so before a
  // table. The run reads the source in one snapshot, which ends with it however it
  // ends, unless KeepSnapshot was called. Raises nothing: the outcome says how it ended.
  TRunOutcome Run(const std::function<bool()>& stopRequested = {});
  // The run's snapshot of the source outlives it, for a comparison of what it read; the
  // caller ends it (TModulo::TerminarLectura).
  void KeepSnapshot() { keepSnapshot_ = true; }
  // One table: counted, copied and committed. Returns its rows; raises what stopped it.
  int CopyTable(const std::string& tabla);

 private:
  TModulo& modulo_;
  TRunObserver& observer_;
  bool keepSnapshot_ = false;
};

}  // namespace pasaje
