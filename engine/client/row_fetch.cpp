/*
 * Turns each row message of an open cursor into field values. Next fetches into one reused buffer,
 * then walks the fields by the shared layout: fixed-size and VARCHAR values become views into that
 * buffer, while blobs and arrays are read through the attachment and transaction into a string
 * kept per field. Both must therefore outlive the reading, and a caller that keeps a value past
 * the following Next must copy it.
 */
#include "row_fetch.h"

#include <cstring>

#include "db_error.h"
#include "fb_blob_stream.h"
#include "fb_handles.h"
#include "texts.h"

namespace pasaje {

// The sizes come from the member layout_, since the parameter is already moved from; layout_ must
// stay declared before row_ and blobs_. Counting in max_align_t units plus one rounds the message
// length up and keeps the buffer aligned.
TRowFetch::TRowFetch(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                     std::shared_ptr<const TRowLayout> layout, TOwned<Firebird::IResultSet> cursor)
    : attachment_(attachment),
      transaction_(transaction),
      layout_(std::move(layout)),
      cursor_(std::move(cursor)),
      row_(layout_->messageLength / sizeof(std::max_align_t) + 1),
      blobs_(layout_->columns.size()) {}

bool TRowFetch::Next(std::vector<TField>& fields) {
  if (!cursor_) return false;
  if (cursor_->fetchNext(&status_, row_.data()) == Firebird::IStatus::RESULT_NO_DATA) return false;
  status_.Check();
  const char* row = reinterpret_cast<const char*>(row_.data());
  const auto isNull = [&](const TRowLayout::TColumn& column) {
    // Copied out with memcpy, as an offset in the message need not suit a direct typed read.
    short null;
    std::memcpy(&null, row + column.nullOffset, sizeof null);
    return null != 0;
  };
  // A VARCHAR's bytes after its length word.
  const auto varying = [&](const TRowLayout::TColumn& column, const TField& field) {
    const char* data = row + column.offset;
    unsigned short length;
    std::memcpy(&length, data, sizeof length);
    if (length > column.length) {
      EDatabaseError error(Arg(Tr("Database", "Size Mismatch - Field %1 size is too small for data"), {field.name}));
      error.SetColumn(field.name);
      throw error;
    }
    return std::string_view(data + sizeof length, length);
  };
  for (size_t f = 0; f < fields.size(); ++f) {
    const TRowLayout::TColumn& column = layout_->columns[f];
    const char* data = row + column.offset;
    FieldData& value = fields[f].value;
    value.isNull = isNull(column);
    // Fields are reused from row to row, so a length left by an earlier streamed blob is cleared.
    value.streamed = 0;
    if (value.isNull) {
      value.bytes = {};
      continue;
    }
    switch (value.kind) {
      case FieldKind::Char:
      case FieldKind::VarChar:
        value.bytes = varying(column, fields[f]);
        break;
      case FieldKind::Blob: {
        // A null content field does not mean a null blob, which was handled above: the blob is
        // then read by its id.
        if (const int content = layout_->inlineContent[f];
            content >= 0 && !isNull(layout_->columns[content])) {
          value.bytes = varying(layout_->columns[content], fields[content]);
          break;
        }
        ISC_QUAD id;
        std::memcpy(&id, data, sizeof id);
        try {
          const std::uint64_t most = layout_->streamAbove ? layout_->streamAbove : kWholeBlob;
          if (const std::optional<std::uint64_t> length =
                  ReadBlobUpTo(attachment_, transaction_, id, most, blobs_[f], chunk_, status_)) {
            // A blob over the limit leaves its id as the bytes: with streamAbove 1000 and a blob
            // of 5000, bytes views the 8-byte id and streamed is 5000.
            blobs_[f].assign(reinterpret_cast<const char*>(&id), sizeof id);
            value.streamed = *length;
          }
        } catch (EDatabaseError& error) {
          error.SetColumn(fields[f].name);
          throw;
        }
        value.bytes = blobs_[f];
        break;
      }
      case FieldKind::Array: {
        ISC_QUAD id;
        std::memcpy(&id, data, sizeof id);
        ReadSlice(attachment_, transaction_, id, layout_->slices[f], blobs_[f], status_);
        value.bytes = blobs_[f];
        break;
      }
      default:
        value.bytes = {data, column.length};
        break;
    }
  }
  return true;
}

void TRowFetch::Close() {
  // Once the cursor is moved out below, a second Close does nothing and Next returns false, even
  // if the close raised.
  if (!cursor_) return;
  // Closed or not, the cursor is done with: when the close fails, its owner here ends it quietly.
  TOwned<Firebird::IResultSet> cursor = std::move(cursor_);
  End(cursor, status_, [](auto* object, Firebird::CheckStatusWrapper* status) { object->close(status); });
}

}  // namespace pasaje
