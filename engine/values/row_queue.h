#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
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
    std::uint64_t streamed = 0;  // FieldData::streamed
  };
  std::string bytes;
  std::vector<TValue> values;
  std::string text;
  // Why no text could be made of the row (a value its destination column cannot take),
  // raised where the row is taken, so that the error can name it.
  std::exception_ptr refusal;
  // The row has a blob its taker reads from the source itself: the reader does not go
  // on until the taker has done with the row.
  bool holdsReader = false;

  size_t Size() const { return bytes.size() + text.size() + values.size() * sizeof(TValue); }
};

// The one hand-off between a thread that reads rows ahead and the thread that takes
// them. It has one or more parts, each with its rows in order: one for a single query,
// one for each query of a select split into parts, which the reader reads in turns so
// that their fetches travel together over a slow link. A part takes a row while it is
// empty or holds fewer than `maxRows` rows and fewer than `maxBytes` bytes, so it holds
// at most `maxRows` rows and less than `maxBytes` plus one row's bytes; a part found full
// has room again only once it is half empty, so that the two threads do not wake each
// other at every row. The reader ends each part with Finish, with or without an error;
// the taker meets that error in its place, after every row read before it.
class TRowQueue {
 public:
  TRowQueue(size_t maxRows, size_t maxBytes, size_t parts = 1);
  TRowQueue(const TRowQueue&) = delete;
  TRowQueue& operator=(const TRowQueue&) = delete;

  // Reader: waits for room in `part`, then adds the row; false (the row dropped) once
  // the taker has stopped. A row that holds the reader is waited for further, until
  // the taker takes the next row or stops.
  bool Put(TSourceRow&& row, size_t part = 0);
  // Reader: waits until an unfinished part has room and gives it, the first from `from`
  // on in turn; nothing once the taker has stopped or every part is finished.
  std::optional<size_t> PartWithRoom(size_t from);
  // Reader: whether `part` takes a row now, so that Put would not wait.
  bool HasRoom(size_t part);
  // Reader: no row follows in `part`; `error`, when given, is raised by the Take after
  // its last row.
  void Finish(std::exception_ptr error, size_t part = 0);
  // Reader: Finish for every part not finished yet.
  void FinishAll(std::exception_ptr error);

  // Taker: waits for the next row of `part` and moves it into `row`; false at its end.
  // Raises the reader's error when that is next.
  bool Take(TSourceRow& row, size_t part = 0);
  // Taker: whether Take would find a row of `part`, or its end, without waiting.
  bool Ready(size_t part);
  // Taker: no more rows are wanted; a waiting or later Put returns false, a later
  // Take finds the end.
  void Stop();

  // Whether the reader waits for room now.
  bool ReaderWaiting();
  // The rows `part` holds now.
  size_t Rows(size_t part = 0);

 private:
  struct TPart {
    std::deque<TSourceRow> rows;
    size_t bytes = 0;
    bool full = false;  // found full, and not half empty since
    bool finished = false;
    std::exception_ptr error;
  };
  bool Full(const TPart& part) const {
    return !part.rows.empty() && (part.rows.size() >= maxRows_ || part.bytes >= maxBytes_);
  }
  bool HalfEmpty(const TPart& part) const { return part.rows.size() <= maxRows_ / 2 && part.bytes <= maxBytes_ / 2; }
  bool Room(TPart& part);

  const size_t maxRows_;
  const size_t maxBytes_;
  std::mutex mutex_;
  std::condition_variable roomForReader_;
  std::condition_variable rowForTaker_;
  std::vector<TPart> parts_;
  bool readerWaiting_ = false;
  bool takerWaiting_ = false;
  bool stopped_ = false;
  bool readerHeld_ = false;     // by a row put that holds the reader
  bool releaseAtTake_ = false;  // that row has been taken

};

}  // namespace pasaje
