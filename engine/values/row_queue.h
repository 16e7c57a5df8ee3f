#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

namespace pasaje {

// One source row read ahead: the bytes of its values, and the text made of them on
// the reading thread.
struct TSourceRow {
  struct TValue {
    size_t offset = 0;
    size_t size = 0;
    bool isNull = false;
  };
  std::string bytes;
  std::vector<TValue> values;
  std::string text;
  // Why no text could be made of the row (a value its destination column cannot take),
  // raised where the row is taken, so that the error can name it.
  std::exception_ptr refusal;

  size_t Size() const { return bytes.size() + text.size() + values.size() * sizeof(TValue); }
};

// The one hand-off between a thread that reads a query's rows ahead and the thread
// that takes them, in order. It takes a row while it is empty or holds fewer than
// `maxRows` rows and fewer than `maxBytes` bytes, so it holds at most `maxRows` rows
// and less than `maxBytes` plus one row's bytes; a reader that finds it full waits
// until it is half empty, so that the two threads do not wake each other at every row. The reader ends it with
// Finish, with or without an error; the taker meets that error in its place, after
// every row read before it.
class TRowQueue {
 public:
  TRowQueue(size_t maxRows, size_t maxBytes) : maxRows_(maxRows), maxBytes_(maxBytes) {}
  TRowQueue(const TRowQueue&) = delete;
  TRowQueue& operator=(const TRowQueue&) = delete;

  // Reader: waits for room, then adds the row; false (the row dropped) once the taker
  // has stopped.
  bool Put(TSourceRow&& row);
  // Reader: no row follows; `error`, when given, is raised by the Take after the last row.
  void Finish(std::exception_ptr error);

  // Taker: waits for the next row and moves it into `row`; false at the end. Raises
  // the reader's error when that is next.
  bool Take(TSourceRow& row);
  // Taker: no more rows are wanted; a waiting or later Put returns false, a later
  // Take finds the end.
  void Stop();

  // Whether the reader waits for room now.
  bool ReaderWaiting();
  // The rows it holds now.
  size_t Rows();

 private:
  bool Full() const { return !rows_.empty() && (rows_.size() >= maxRows_ || bytes_ >= maxBytes_); }
  bool HalfEmpty() const { return rows_.size() <= maxRows_ / 2 && bytes_ <= maxBytes_ / 2; }

  const size_t maxRows_;
  const size_t maxBytes_;
  std::mutex mutex_;
  std::condition_variable roomForReader_;
  std::condition_variable rowForTaker_;
  std::deque<TSourceRow> rows_;
  size_t bytes_ = 0;
  bool readerWaiting_ = false;
  bool takerWaiting_ = false;
  bool finished_ = false;
  bool stopped_ = false;
  std::exception_ptr error_;
};

}  // namespace pasaje
