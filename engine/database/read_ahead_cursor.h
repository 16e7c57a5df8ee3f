#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "db_field.h"
#include "row_queue.h"

namespace pasaje {

class TRowFetch;

// Raised in place of the rows of every part, when the parts of one select meet a blob
// too long to read with its row: its reader would have to wait at that row while the
// owner needs the other parts' rows, so such a select is read again as one part.
struct TLongBlobInParts {};

// What a reading thread makes of each row, besides its values: `text` starts empty. What
// it raises is raised by TReadAheadCursor::Text at that row.
using TRowText = std::function<void(const std::vector<TField>& fields, std::string& text)>;

// A cursor whose rows a thread of its own reads ahead, blobs included, into a bounded
// queue, running a TRowText on each; or several cursors of one transaction, each a part
// of one select, which that thread reads in turns, a few rows of each at a time, so that
// over a slow link a batch of rows of each travels at once. The queue is all the two
// threads share: the thread owns the cursors and closes each when its rows end; the
// owner takes each part's rows in order and meets an error of the reading in its place.
class TReadAheadCursor {
 public:
  // `fields` are the query's fields, of which the thread keeps a copy to fetch into.
  TReadAheadCursor(std::unique_ptr<TRowFetch> fetch, std::vector<TField> fields, TRowText rowText);
  // The parts' cursors and the fields of each.
  TReadAheadCursor(std::vector<std::unique_ptr<TRowFetch>> fetches, std::vector<std::vector<TField>> fields);
  ~TReadAheadCursor();
  TReadAheadCursor(const TReadAheadCursor&) = delete;
  TReadAheadCursor& operator=(const TReadAheadCursor&) = delete;

  // The next row of `part` into the values of `fields`, which view it until the next
  // call for that part; false at the end or once stopped.
  bool Next(std::vector<TField>& fields, size_t part = 0);
  // Whether Next for `part` would not wait.
  bool Ready(size_t part) { return queue_.Ready(part); }
  // The text the TRowText made of the current row; raises what the TRowText raised
  // for it instead.
  const std::string& Text() const;
  // Ends the reading and waits for its thread, which closes the cursors quietly.
  void Stop() noexcept;

 private:
  static void Read(TRowQueue& queue, std::vector<std::unique_ptr<TRowFetch>> fetches,
                   std::vector<std::vector<TField>> fields, TRowText rowText);

  // Enough rows to cover the wait for a batch of rows or a blob, few enough bytes for
  // memory to stay flat; the bytes shared among the parts.
  static constexpr size_t kAheadRows = 256;
  static constexpr size_t kAheadBytes = 4 << 20;
  // Rows of one part read in a turn.
  static constexpr size_t kTurnRows = 64;

  TRowQueue queue_;
  std::vector<TSourceRow> current_;  // the row the owner is on, of each part
  std::thread thread_;
};

}  // namespace pasaje
