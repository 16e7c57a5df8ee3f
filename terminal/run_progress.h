#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "transfer_run.h"
#include "waits.h"

namespace pasaje {

// The progress of an unattended run, on standard error. On a terminal the table
// being copied has one line, redrawn in place at most ten times a second (rows
// done of the total, a bar, rows per second); otherwise one line is written
// when a table ends. A table that fails has its error written after "Nivel2: ".
// Bound to the source query, which ticks once when it opens and once per row.
//
// Also shows the run's long waits (a server that does not answer, a row another
// transaction holds): on a terminal a line counting down, in a log one line once a wait
// has lasted a few seconds. And the moment a stop signal arrives, what the run finishes
// before it stops.
class TRunProgress : public TRunObserver, public TWaitWatcher {
 public:
  // `stopSignal`: the name of the stop signal that has arrived, empty while none has.
  explicit TRunProgress(bool terminal, std::function<std::string()> stopSignal = {})
      : terminal_(terminal), stopSignal_(std::move(stopSignal)) {}

  void TableBegun(const std::string& tabla, int rows) override;
  // Its last line, "Articulos: 100000 rows in 29.3 s".
  void TableDone(const std::string& tabla) override;
  // A terminal line is left as it stands.
  void TableFailed(const std::string& tabla, const std::exception& error) override;
  // A line with the order, where the destination's foreign keys changed it.
  void TablesOrdered(const std::vector<std::string>& order) override;
  // As a table's copy, its line ending "Articulos: 12 rows deleted in 0.1 s".
  void DeletionsBegun(const std::string& tabla, int64_t rows) override;
  void DeletionsDone(const std::string& tabla, int64_t rows) override;
  void DataChange() override;
  void Await(const TWait& wait, const std::function<void()>& call) override;
  // Says once, when a stop signal has arrived, what the run finishes before it stops;
  // true when it did so now.
  bool NoteStop();

 private:
  using TClock = std::chrono::steady_clock;

  int64_t RowsDone() const { return ticks_ > 0 ? ticks_ - 1 : 0; }
  double Seconds() const { return std::chrono::duration<double>(TClock::now() - started_).count(); }
  void Draw();

  bool terminal_;
  std::function<std::string()> stopSignal_;
  TAsideThread aside_;  // where the waits run while their line is shown
  bool stopNoted_ = false;
  bool inTable_ = false;
  int columns_ = 80;
  std::string tabla_;
  int total_ = 0;
  int64_t ticks_ = 0;
  TClock::time_point started_, drawn_;
};

// Writes `message` to standard error as an error, each of its lines after "pasaje: ".
void ReportError(const std::string& message);

}  // namespace pasaje
