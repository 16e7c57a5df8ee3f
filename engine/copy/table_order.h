#pragma once

#include <string>
#include <vector>

#include "foreign_keys.h"

namespace pasaje {

// The eleven tables in the order a run copies them: each after the tables its foreign
// keys in `keys` refer to, and in the order of kTablas wherever those keys do not decide.
// Tables whose keys refer to one another in a cycle keep kTablas' order among them; keys
// of a table to itself or to tables outside the eleven do not count. Without such keys
// the order is kTablas'.
std::vector<std::string> TableOrder(const std::vector<TForeignKey>& keys);

// The order of kTablas.
std::vector<std::string> FixedTableOrder();

}  // namespace pasaje
