#pragma once

#include <string>

#include "table_comparison.h"

namespace pasaje {

// The report of pasaje --verify on standard error, one table at a time: a line that
// sums the table up ("Articulos: 100000 rows equal"), then each difference kept, in
// the form the error box shows text: values in the connection's bytes become UTF-8.
void ReportComparison(const TTableComparison& comparison);

}  // namespace pasaje
