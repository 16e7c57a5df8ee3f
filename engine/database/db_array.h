#pragma once

#include <map>
#include <string>

#include "array_shape.h"

namespace pasaje {

class TConnection;
class TTransaction;

// The array columns of a table, by column name, as the catalogue of `connection`
// declares them; read in `transaction`, which is started when it is not active.
// `relation` is the name as the catalogue holds it (upper case for unquoted names).
std::map<std::string, TArrayColumn> ArrayColumns(TConnection& connection, TTransaction& transaction,
                                                 const std::string& relation);

}  // namespace pasaje
