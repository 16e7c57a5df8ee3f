#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace pasaje {

// The connection and transaction events of this process (attach, detach,
// start, commit, rollback with the database name), oldest first, for tests to
// check. Row-level calls are not recorded, so the list stays short; it keeps the
// latest events only. Safe to use from any thread.
void RecordCall(std::string event);
std::vector<std::string> RecordedCalls();
// How many events were recorded so far: a mark for RecordedCallsSince.
std::size_t RecordedCallCount();
// The events recorded since `mark`, oldest first; std::out_of_range when some of
// them are no longer kept.
std::vector<std::string> RecordedCallsSince(std::size_t mark);

}  // namespace pasaje
