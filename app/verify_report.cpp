/*
 * Writes the outcome of comparing one table: a summary line, then a line per listed difference.
 * All these lines share one priority, taken from the comparison's own verdict. A table that could
 * not be compared gets an error instead, with no counts.
 */
#include "verify_report.h"

#include <cstdio>

#include "log_lines.h"
#include "run_progress.h"
#include "windowing.h"

namespace pasaje {
namespace {

void Line(const std::string& text, TPriority priority) { WriteLines(DisplayText(text) + "\n", priority); }

std::string Rows(int64_t count, const char* what) {
  return std::to_string(count) + (count == 1 ? " row " : " rows ") + what;
}

}  // namespace

void ReportComparison(const TTableComparison& c) {
  if (!c.error.empty()) {
    ReportError(c.tabla + ": cannot be compared: " + c.error);
    return;
  }
  // The equal count is written even when zero, the others only when not: "Articulos: 3 rows equal,
  // 1 row missing in the destination".
  std::string summary = c.tabla + ": " + Rows(c.equal, "equal");
  if (c.missing) summary += ", " + Rows(c.missing, "missing in the destination");
  if (c.changed) summary += ", " + Rows(c.changed, "different");
  if (c.destinationOnly) summary += ", " + Rows(c.destinationOnly, "only in the destination");
  const TPriority priority = c.Equal() ? TPriority::Info : TPriority::Error;
  Line(summary, priority);
  for (const TDifference& d : c.differences) {
    // An empty column name marks a whole row as missing, so there are no values to show.
    if (d.column.empty())
      Line("  " + c.tabla + " " + d.key + ": missing in the destination", priority);
    else
      Line("  " + c.tabla + " " + d.key + ", " + d.column + ": source " + d.source + ", destination " + d.destination,
           priority);
  }
  // The list may be shorter than the count: 25 differences with 20 listed give "5 more differences
  // not shown". The cast keeps the subtraction signed.
  if (const int64_t more = c.differenceCount - static_cast<int64_t>(c.differences.size()); more > 0)
    Line("  " + c.tabla + ": " + std::to_string(more) + " more difference" + (more == 1 ? "" : "s") + " not shown",
         priority);
}

}  // namespace pasaje
