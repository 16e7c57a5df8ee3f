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

// What a reading thread makes of each row, besides its values: `text` starts empty. What
// it raises is raised by TReadAheadCursor::Text at that row.
using TRowText = std::function<void(const std::vector<TField>& fields, std::string& text)>;

// A cursor whose rows a thread of its own reads ahead, blobs included, into a bounded
// queue, running a TRowText on each. The queue is all the two threads share: the
// thread owns the cursor and closes it when the rows end; the owner takes the rows in
// order and meets an error of the reading in its place.
class TReadAheadCursor {
 public:
  // `fields` are the query's fields, of which the thread keeps a copy to fetch into.
  TReadAheadCursor(std::unique_ptr<TRowFetch> fetch, std::vector<TField> fields, TRowText rowText);
  ~TReadAheadCursor();
  TReadAheadCursor(const TReadAheadCursor&) = delete;
  TReadAheadCursor& operator=(const TReadAheadCursor&) = delete;

  // The next row into the values of `fields`, which view it until the next call;
  // false at the end or once stopped.
  bool Next(std::vector<TField>& fields);
  // The text the TRowText made of the current row; raises what the TRowText raised
  // for it instead.
  const std::string& Text() const;
  // Ends the reading and waits for its thread, which closes the cursor quietly.
  void Stop() noexcept;

 private:
  static void Read(TRowQueue& queue, std::unique_ptr<TRowFetch> fetch, std::vector<TField> fields,
                   TRowText rowText);

  // Enough rows to cover the wait for a batch of rows or a blob, few enough bytes for
  // memory to stay flat.
  static constexpr size_t kAheadRows = 256;
  static constexpr size_t kAheadBytes = 4 << 20;

  TRowQueue queue_{kAheadRows, kAheadBytes};
  TSourceRow current_;  // the row the owner is on
  std::thread thread_;
};

}  // namespace pasaje
