#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db_field.h"
#include "fb_client.h"
#include "fb_owner.h"
#include "fb_slice.h"
#include "fb_status.h"

namespace pasaje {

// Where each field of a prepared query lies in its row message; the same for every
// cursor the statement opens.
struct TRowLayout {
  struct TColumn {
    unsigned offset;
    unsigned nullOffset;
    unsigned length;  // of the value; for VARCHAR the most bytes after the length word
  };
  unsigned messageLength = 0;
  std::vector<TColumn> columns;  // of each field
  std::vector<TSlice> slices;    // of each field that is an array
  // Of each blob field, the field that gives its content as text when the blob is
  // short enough (null otherwise); -1 when there is none.
  std::vector<int> inlineContent;
  // Blobs longer than this are left unread, for their reader to take in segments
  // (FieldData::streamed); 0: every blob is read whole.
  std::uint64_t streamAbove = 0;
};

// The rows of one open cursor, fetched one at a time into fields' values, blobs and
// arrays read whole. It is used by one thread at a time.
class TRowFetch {
 public:
  TRowFetch(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
            std::shared_ptr<const TRowLayout> layout, TOwned<Firebird::IResultSet> cursor);
  TRowFetch(const TRowFetch&) = delete;
  TRowFetch& operator=(const TRowFetch&) = delete;

  // Fetches the next row into the values of `fields` (of the layout's fields), which
  // then view this object's buffers until the next call; false at the end.
  bool Next(std::vector<TField>& fields);
  // Closes the cursor; raises on failure, after which the cursor is ended quietly.
  void Close();

 private:
  Firebird::IAttachment* attachment_;
  Firebird::ITransaction* transaction_;
  std::shared_ptr<const TRowLayout> layout_;
  TOwned<Firebird::IResultSet> cursor_;
  std::vector<std::max_align_t> row_;  // the row message: values and null indicators
  std::vector<std::string> blobs_;     // content of each field's blob or array in the current row
  std::vector<char> chunk_;            // scratch space for reading blobs
  TStatus status_;                     // reused by every call of every row
};

}  // namespace pasaje
