/*
 * Passes rows from one reading thread to one taking thread, through parts guarded by one mutex.
 * Put waits for room and Take for a row, each on its own condition variable, and the waiting flags
 * spare notifications that nobody waits for. A row with holdsReader keeps Put from returning until
 * the Take after the one that delivered it, or until Stop. Finish ends a part but leaves its rows
 * to be taken, while Stop drops them.
 */
#include "row_queue.h"

#include <utility>

namespace pasaje {

TRowQueue::TRowQueue(size_t maxRows, size_t maxBytes, size_t parts)
    : maxRows_(maxRows), maxBytes_(maxBytes), parts_(parts) {}

// Changes part.full, so it is called with mutex_ held. With maxRows 100 and few bytes, a part
// fills at 100 rows, refuses from 99 down to 51 and takes rows again at 50.
bool TRowQueue::Room(TPart& part) {
  if (part.full && (part.rows.empty() || HalfEmpty(part))) part.full = false;
  if (!part.full && Full(part)) part.full = true;
  return !part.full;
}

bool TRowQueue::Put(TSourceRow&& row, size_t part) {
  std::unique_lock lock(mutex_);
  TPart& into = parts_.at(part);
  if (!Room(into)) {
    readerWaiting_ = true;
    roomForReader_.wait(lock, [&] { return stopped_ || Room(into); });
    readerWaiting_ = false;
  }
  if (stopped_) return false;
  // Read before the row is moved away, as its Size() is.
  const bool holds = row.holdsReader;
  into.bytes += row.Size();
  into.rows.push_back(std::move(row));
  if (takerWaiting_) rowForTaker_.notify_one();
  if (holds) {
    readerHeld_ = readerWaiting_ = true;
    roomForReader_.wait(lock, [&] { return stopped_ || !readerHeld_; });
    readerWaiting_ = false;
    if (stopped_) return false;
  }
  return true;
}

std::optional<size_t> TRowQueue::PartWithRoom(size_t from) {
  std::unique_lock lock(mutex_);
  std::optional<size_t> found;
  // Serves as the wait's predicate too, searching again at each wake-up. With every part finished
  // it ends the wait and leaves `found` empty.
  const auto find = [&] {
    bool unfinished = false;
    for (size_t i = 0; i < parts_.size() && !found; ++i) {
      const size_t p = (from + i) % parts_.size();
      if (parts_[p].finished) continue;
      unfinished = true;
      if (Room(parts_[p])) found = p;
    }
    return stopped_ || found || !unfinished;
  };
  if (!find()) {
    readerWaiting_ = true;
    roomForReader_.wait(lock, find);
    readerWaiting_ = false;
  }
  if (stopped_) return std::nullopt;
  return found;
}

bool TRowQueue::HasRoom(size_t part) {
  std::lock_guard lock(mutex_);
  return Room(parts_.at(part));
}

void TRowQueue::Finish(std::exception_ptr error, size_t part) {
  std::lock_guard lock(mutex_);
  parts_.at(part).finished = true;
  parts_.at(part).error = std::move(error);
  rowForTaker_.notify_one();
}

void TRowQueue::FinishAll(std::exception_ptr error) {
  std::lock_guard lock(mutex_);
  for (TPart& part : parts_) {
    if (part.finished) continue;
    part.finished = true;
    part.error = error;
  }
  rowForTaker_.notify_one();
}

bool TRowQueue::Take(TSourceRow& row, size_t part) {
  std::unique_lock lock(mutex_);
  if (stopped_) return false;
  // Coming for another row shows that the taker is done with the one holding the reader. The
  // release precedes the wait below, since a held reader could never bring the row waited for.
  if (releaseAtTake_) {
    releaseAtTake_ = readerHeld_ = false;
    roomForReader_.notify_one();
  }
  TPart& from = parts_.at(part);
  if (from.rows.empty() && !from.finished) {
    takerWaiting_ = true;
    rowForTaker_.wait(lock, [&] { return !from.rows.empty() || from.finished; });
    takerWaiting_ = false;
  }
  // The error stays in the part, so a further Take raises it again.
  if (from.rows.empty()) {
    if (from.error) std::rethrow_exception(from.error);
    return false;
  }
  from.bytes -= from.rows.front().Size();
  row = std::move(from.rows.front());
  from.rows.pop_front();
  if (row.holdsReader) releaseAtTake_ = true;
  if (readerWaiting_ && HalfEmpty(from)) roomForReader_.notify_one();
  return true;
}

bool TRowQueue::Ready(size_t part) {
  std::lock_guard lock(mutex_);
  return stopped_ || !parts_.at(part).rows.empty() || parts_.at(part).finished;
}

void TRowQueue::Stop() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
  for (TPart& part : parts_) {
    part.rows.clear();
    part.bytes = 0;
  }
  roomForReader_.notify_one();
}

bool TRowQueue::ReaderWaiting() {
  std::lock_guard lock(mutex_);
  return readerWaiting_;
}

size_t TRowQueue::Rows(size_t part) {
  std::lock_guard lock(mutex_);
  return parts_.at(part).rows.size();
}

}  // namespace pasaje
