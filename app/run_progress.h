#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "data_link.h"

namespace pasaje {

// The progress of an unattended run, on standard error. On a terminal the table
// being copied has one line, redrawn in place at most ten times a second (rows
// done of the total, a bar, rows per second); otherwise one line is written
// when a table ends. Bound to the source query, which ticks once when it opens
// and once per row.
class TRunProgress : public TDataLink {
 public:
  explicit TRunProgress(bool terminal) : terminal_(terminal) {}

  void Begin(const std::string& tabla, int total);
  // The table is copied: its last line, "Articulos: 100000 rows in 29.3 s".
  // Returns the rows copied.
  int64_t End();
  // The table failed: a terminal line is left as it stands.
  void Abandon();

  void DataChange() override;

 private:
  using TClock = std::chrono::steady_clock;

  int64_t RowsDone() const { return ticks_ > 0 ? ticks_ - 1 : 0; }
  double Seconds() const { return std::chrono::duration<double>(TClock::now() - started_).count(); }
  void Draw();

  bool terminal_;
  int columns_ = 80;
  std::string tabla_;
  int total_ = 0;
  int64_t ticks_ = 0;
  TClock::time_point started_, drawn_;
};

// Writes `message` to standard error as an error, each of its lines after "pasaje: ".
void ReportError(const std::string& message);

}  // namespace pasaje
