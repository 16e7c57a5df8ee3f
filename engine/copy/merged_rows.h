#pragma once

#include <cstdint>
#include <string>

#include "db_connection.h"
#include "db_query.h"
#include "table_catalogue.h"
#include "table_plan.h"

namespace pasaje {

// Raises, naming two source rows where it finds them, when the `written` rows the
// table's transaction wrote landed on fewer destination rows: the destination's key took
// two of them for one. `equal`: the rows a copy of changed rows alone found equal
// already, which a full copy would have written too. `written` reads the destination
// in the table's transaction; `source`, the source table in the run's snapshot.
void CheckEveryRowKept(const std::string& tabla, const TCatalogo& catalogo, const TTablePlan& plan, int64_t rows,
                       int64_t equal, TQuery& written, TQuery& source);

}  // namespace pasaje
