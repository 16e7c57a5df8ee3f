/*
 * Fetches the rows of one or more cursors on a thread of its own, which copies each row into a
 * bounded queue. Read fills the queue in turns of at most kTurnRows per part; Next takes a row out
 * and points the owner's fields into it. An error of the reading ends every part, while one raised
 * by the TRowText stays with its row.
 */
#include "read_ahead_cursor.h"

#include <algorithm>
#include <exception>

#include "row_fetch.h"

namespace pasaje {
namespace {

std::vector<std::unique_ptr<TRowFetch>> One(std::unique_ptr<TRowFetch> fetch) {
  std::vector<std::unique_ptr<TRowFetch>> fetches;
  fetches.push_back(std::move(fetch));
  return fetches;
}

// Copies the values end to end into one string, placed by offset because a view could dangle once
// the row is moved. Values "ab", "" and "cde" give "abcde" with offsets 0, 2 and 2.
TSourceRow RowOf(const std::vector<TField>& fields) {
  TSourceRow row;
  size_t total = 0;
  for (const TField& field : fields) total += field.value.bytes.size();
  row.bytes.reserve(total);
  row.values.reserve(fields.size());
  for (const TField& field : fields) {
    row.values.push_back({row.bytes.size(), field.value.bytes.size(), field.value.isNull, field.value.streamed});
    if (field.value.streamed) row.holdsReader = true;
    row.bytes += field.value.bytes;
  }
  return row;
}

}  // namespace

TReadAheadCursor::TReadAheadCursor(std::unique_ptr<TRowFetch> fetch, std::vector<TField> fields,
                                   TRowText rowText)
    : queue_(kAheadRows, kAheadBytes),
      current_(1),
      thread_(&TReadAheadCursor::Read, std::ref(queue_), One(std::move(fetch)),
              std::vector<std::vector<TField>>{std::move(fields)}, std::move(rowText)) {}

// Four parts get 1 MiB each; the max keeps an empty list from dividing by zero. thread_ is
// declared last, so the sizes are read before `fetches` is moved.
TReadAheadCursor::TReadAheadCursor(std::vector<std::unique_ptr<TRowFetch>> fetches,
                                   std::vector<std::vector<TField>> fields)
    : queue_(kAheadRows, kAheadBytes / std::max<size_t>(1, fetches.size()), fetches.size()),
      current_(fetches.size()),
      thread_(&TReadAheadCursor::Read, std::ref(queue_), std::move(fetches), std::move(fields), TRowText{}) {}

TReadAheadCursor::~TReadAheadCursor() { Stop(); }

void TReadAheadCursor::Stop() noexcept {
  // Must precede the join: Read may be waiting for room that nobody will make.
  queue_.Stop();
  if (thread_.joinable()) thread_.join();
}

const std::string& TReadAheadCursor::Text() const {
  if (current_[0].refusal) std::rethrow_exception(current_[0].refusal);
  return current_[0].text;
}

bool TReadAheadCursor::Next(std::vector<TField>& fields, size_t part) {
  TSourceRow& current = current_.at(part);
  if (!queue_.Take(current, part)) return false;
  for (size_t f = 0; f < fields.size(); ++f) {
    const TSourceRow::TValue& stored = current.values[f];
    fields[f].value.isNull = stored.isNull;
    fields[f].value.streamed = stored.streamed;
    fields[f].value.bytes = std::string_view(current.bytes).substr(stored.offset, stored.size);
  }
  return true;
}

// On the reading thread, which has the cursors, their buffers and `fields` to itself.
void TReadAheadCursor::Read(TRowQueue& queue, std::vector<std::unique_ptr<TRowFetch>> fetches,
                            std::vector<std::vector<TField>> fields, TRowText rowText) {
  try {
    size_t next = 0;
    while (const std::optional<size_t> part = queue.PartWithRoom(next)) {
      TRowFetch& fetch = *fetches[*part];
      std::vector<TField>& into = fields[*part];
      for (size_t n = 0; n < kTurnRows && queue.HasRoom(*part); ++n) {
        if (!fetch.Next(into)) {
          fetch.Close();
          queue.Finish(nullptr, *part);
          break;
        }
        TSourceRow row = RowOf(into);
        if (row.holdsReader && fetches.size() > 1) throw TLongBlobInParts{};
        if (rowText) {
          try {
            rowText(into, row.text);
          } catch (...) {
            // Kept with the row, which is still queued, so its values remain readable and the
            // reading goes on.
            row.refusal = std::current_exception();
          }
        }
        if (!queue.Put(std::move(row), *part)) return;
      }
      next = *part + 1;
    }
  } catch (...) {
    // An exception leaving the thread's function would terminate the program.
    queue.FinishAll(std::current_exception());
  }
}

}  // namespace pasaje
