/*
 * Keeps the process's latest events in a bounded queue. One mutex guards it together with a total
 * that only grows. A caller takes RecordedCallCount as a mark and later passes it to
 * RecordedCallsSince, which turns the difference of totals into a number of entries from the
 * queue's end.
 */
#include "db_call_record.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <stdexcept>

namespace pasaje {
namespace {

constexpr std::size_t kKept = 1000;

struct TRecord {
  std::mutex mutex;
  std::deque<std::string> calls;
  std::size_t count = 0;  // ever recorded
};

TRecord& Record() {
  static TRecord record;
  return record;
}

}  // namespace

void RecordCall(std::string event) {
  TRecord& record = Record();
  const std::lock_guard lock(record.mutex);
  if (record.calls.size() == kKept) record.calls.pop_front();
  record.calls.push_back(std::move(event));
  ++record.count;
}

std::vector<std::string> RecordedCalls() {
  TRecord& record = Record();
  const std::lock_guard lock(record.mutex);
  return {record.calls.begin(), record.calls.end()};
}

std::size_t RecordedCallCount() {
  TRecord& record = Record();
  const std::lock_guard lock(record.mutex);
  return record.count;
}

std::vector<std::string> RecordedCallsSince(std::size_t mark) {
  TRecord& record = Record();
  const std::lock_guard lock(record.mutex);
  // A mark beyond the total yields nothing. With 1500 recorded, mark 1400 returns the last 100,
  // while mark 400 asks for 1100 of the 1000 kept and raises.
  const std::size_t since = record.count - std::min(mark, record.count);
  if (since > record.calls.size()) throw std::out_of_range("the call record no longer keeps every call since the mark");
  return {record.calls.end() - static_cast<std::ptrdiff_t>(since), record.calls.end()};
}

}  // namespace pasaje
