#pragma once

#include <string>
#include <vector>

namespace pasaje {

// The connection and transaction events of this process (attach, detach,
// start, commit, rollback with the database name), oldest first. Row-level
// calls are not recorded, so the list stays short.
void RecordCall(std::string event);
std::vector<std::string> RecordedCalls();

}  // namespace pasaje
