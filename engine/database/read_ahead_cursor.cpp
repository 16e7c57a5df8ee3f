#include "read_ahead_cursor.h"

#include <exception>

#include "row_fetch.h"

namespace pasaje {

TReadAheadCursor::TReadAheadCursor(std::unique_ptr<TRowFetch> fetch, std::vector<TField> fields,
                                   TRowText rowText)
    : thread_(&TReadAheadCursor::Read, std::ref(queue_), std::move(fetch), std::move(fields),
              std::move(rowText)) {}

TReadAheadCursor::~TReadAheadCursor() { Stop(); }

void TReadAheadCursor::Stop() noexcept {
  queue_.Stop();
  if (thread_.joinable()) thread_.join();
}

const std::string& TReadAheadCursor::Text() const {
  if (current_.refusal) std::rethrow_exception(current_.refusal);
  return current_.text;
}

bool TReadAheadCursor::Next(std::vector<TField>& fields) {
  if (!queue_.Take(current_)) return false;
  for (size_t f = 0; f < fields.size(); ++f) {
    const TSourceRow::TValue& stored = current_.values[f];
    fields[f].value.isNull = stored.isNull;
    fields[f].value.bytes = std::string_view(current_.bytes).substr(stored.offset, stored.size);
  }
  return true;
}

// On the reading thread, which has the cursor, its buffers and `fields` to itself.
void TReadAheadCursor::Read(TRowQueue& queue, std::unique_ptr<TRowFetch> fetch, std::vector<TField> fields,
                            TRowText rowText) {
  try {
    while (fetch->Next(fields)) {
      TSourceRow row;
      size_t total = 0;
      for (const TField& field : fields) total += field.value.bytes.size();
      row.bytes.reserve(total);
      row.values.reserve(fields.size());
      for (const TField& field : fields) {
        row.values.push_back({row.bytes.size(), field.value.bytes.size(), field.value.isNull});
        row.bytes += field.value.bytes;
      }
      if (rowText) {
        try {
          rowText(fields, row.text);
        } catch (...) {
          row.refusal = std::current_exception();
        }
      }
      if (!queue.Put(std::move(row))) return;
    }
    fetch->Close();
    queue.Finish(nullptr);
  } catch (...) {
    queue.Finish(std::current_exception());
  }
}

}  // namespace pasaje
