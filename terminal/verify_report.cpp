/*
 * Turns the result of one table's comparison into translated log lines. A table with an error or a
 * failure gets a single error line and no counts; otherwise a summary comes first, then the
 * differences kept, then how many were left out.
 */
#include "verify_report.h"

#include <cstdio>

#include "display_text.h"
#include "log_lines.h"
#include "run_progress.h"
#include "texts.h"

namespace pasaje {
namespace {

void Line(const std::string& text, TPriority priority) { WriteLines(DisplayText(text) + "\n", priority); }

// A count of rows with what they are: `one` when there is one row, `many` otherwise.
std::string Rows(int64_t count, const std::string& one, const std::string& many) {
  return Arg(count == 1 ? one : many, {std::to_string(count)});
}

}  // namespace

void ReportComparison(const TTableComparison& c) {
  if (!c.error.empty()) {
    ReportError(Arg(Tr("Verify", "%1: cannot be compared: %2"), {c.tabla, c.error}));
    return;
  }
  // VerifyTables also puts a caught exception here, in a fresh comparison whose counts say nothing
  // about the table.
  if (!c.failure.empty()) {
    ReportError(Arg(Tr("Verify", "%1: the comparison stopped: %2"), {c.tabla, DisplayText(ErrorBoxText(c.failure))}));
    return;
  }
  std::string summary =
      c.tabla + ": " + Rows(c.equal, Tr("Verify", "%1 row equal"), Tr("Verify", "%1 rows equal"));
  // Zero counts are left out, except that of equal rows: 98 equal and 2 missing give "98 rows
  // equal, 2 rows missing in the destination".
  if (c.missing)
    summary += ", " + Rows(c.missing, Tr("Verify", "%1 row missing in the destination"),
                           Tr("Verify", "%1 rows missing in the destination"));
  if (c.changed) summary += ", " + Rows(c.changed, Tr("Verify", "%1 row different"), Tr("Verify", "%1 rows different"));
  if (c.destinationOnly)
    summary += ", " + Rows(c.destinationOnly, Tr("Verify", "%1 row only in the destination"),
                           Tr("Verify", "%1 rows only in the destination"));
  // The detail lines share the summary's priority, so a table's report is logged at one level.
  const TPriority priority = c.Equal() ? TPriority::Info : TPriority::Error;
  Line(summary, priority);
  for (const TDifference& d : c.differences) {
    // An empty column marks a whole row missing, so there are no values to show.
    if (d.column.empty())
      Line("  " + Arg(Tr("Verify", "%1 %2: missing in the destination"), {c.tabla, d.key}), priority);
    else
      Line("  " + Arg(Tr("Verify", "%1 %2, %3: source %4, destination %5"),
                      {c.tabla, d.key, d.column, d.source, d.destination}),
           priority);
  }
  // With 250 differences counted and 100 kept, this reports 150 more.
  if (const int64_t more = c.differenceCount - static_cast<int64_t>(c.differences.size()); more > 0)
    Line("  " + c.tabla + ": " +
             Rows(more, Tr("Verify", "%1 more difference not shown"), Tr("Verify", "%1 more differences not shown")),
         priority);
}

}  // namespace pasaje
