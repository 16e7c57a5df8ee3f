#include "row_queue.h"

#include <utility>

namespace pasaje {

bool TRowQueue::Put(TSourceRow&& row) {
  std::unique_lock lock(mutex_);
  if (Full()) {
    readerWaiting_ = true;
    roomForReader_.wait(lock, [this] { return stopped_ || rows_.empty() || HalfEmpty(); });
    readerWaiting_ = false;
  }
  if (stopped_) return false;
  bytes_ += row.Size();
  rows_.push_back(std::move(row));
  if (takerWaiting_) rowForTaker_.notify_one();
  return true;
}

void TRowQueue::Finish(std::exception_ptr error) {
  std::lock_guard lock(mutex_);
  finished_ = true;
  error_ = std::move(error);
  rowForTaker_.notify_one();
}

bool TRowQueue::Take(TSourceRow& row) {
  std::unique_lock lock(mutex_);
  if (stopped_) return false;
  if (rows_.empty() && !finished_) {
    takerWaiting_ = true;
    rowForTaker_.wait(lock, [this] { return !rows_.empty() || finished_; });
    takerWaiting_ = false;
  }
  if (rows_.empty()) {
    if (error_) std::rethrow_exception(error_);
    return false;
  }
  bytes_ -= rows_.front().Size();
  row = std::move(rows_.front());
  rows_.pop_front();
  if (readerWaiting_ && HalfEmpty()) roomForReader_.notify_one();
  return true;
}

void TRowQueue::Stop() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
  rows_.clear();
  bytes_ = 0;
  roomForReader_.notify_one();
}

bool TRowQueue::ReaderWaiting() {
  std::lock_guard lock(mutex_);
  return readerWaiting_;
}

size_t TRowQueue::Rows() {
  std::lock_guard lock(mutex_);
  return rows_.size();
}

}  // namespace pasaje
