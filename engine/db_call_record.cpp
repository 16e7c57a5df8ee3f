/*
 * Keeps the latest 1000 events in one process-wide queue, dropping the oldest to make room, and
 * hands out copies of the list.
 */
#include "db_call_record.h"

#include <deque>

namespace pasaje {
namespace {

constexpr size_t kKept = 1000;

std::deque<std::string>& Calls() {
  static std::deque<std::string> calls;
  return calls;
}

}  // namespace

void RecordCall(std::string event) {
  auto& calls = Calls();
  if (calls.size() == kKept) calls.pop_front();
  calls.push_back(std::move(event));
}

std::vector<std::string> RecordedCalls() { return {Calls().begin(), Calls().end()}; }

}  // namespace pasaje
