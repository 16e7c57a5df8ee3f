#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db_connection.h"
#include "db_field.h"
#include "db_query.h"
#include "read_ahead_cursor.h"

namespace pasaje {

// A select split into parts, one query each (over consecutive ranges of a key, say), on
// one connection and in one transaction, whose rows one thread reads ahead in turns: over
// a slow link a batch of rows of every part travels at once, where a single cursor waits
// a round trip for each batch. Each part is taken in its own order, the parts in any
// interleaving; they close together. Nothing else may use the connection or the
// transaction while they are open.
class TQueryParts {
 public:
  TQueryParts(TConnection& connection, TTransaction& transaction);
  ~TQueryParts();
  TQueryParts(const TQueryParts&) = delete;
  TQueryParts& operator=(const TQueryParts&) = delete;

  // Prepares and opens the parts' selects, whose columns are alike and whose last
  // columns give the contents of `blobContents` (as TQuery::SetBlobContents says), and
  // starts their reading; no part is on a row yet.
  // Blobs longer than `streamAbove` (unless 0) are streamed, as TQuery::SetStreamedBlobs
  // says: a single part's reader then waits at such a row as a query's does; several
  // parts meet TLongBlobInParts there instead.
  void Open(const std::vector<std::string>& sqls, const std::vector<std::string>& blobContents,
            std::uint64_t streamAbove = 0);
  // A streamed blob of the row the single part is on, piece by piece.
  TBlobPieces OpenStreamedBlob(const FieldData& value) { return queries_.at(0)->OpenStreamedBlob(value); }
  size_t Count() const { return queries_.size(); }
  // Moves `part` to its next row, waiting for it unless Ready; false at the part's end.
  bool Next(size_t part);
  // Whether Next for `part` would not wait.
  bool Ready(size_t part) { return ahead_->Ready(part); }
  // The values of the row `part` is on.
  const std::vector<TField>& Fields(size_t part) const { return fields_.at(part); }
  int Dialect() const { return connection_.Dialect(); }
  // Ends the reading, waits for its thread, which closes the cursors, and frees the
  // statements.
  void Close() noexcept;

 private:
  TConnection& connection_;
  TTransaction& transaction_;
  std::vector<std::unique_ptr<TQuery>> queries_;
  std::vector<std::vector<TField>> fields_;
  std::unique_ptr<TReadAheadCursor> ahead_;
};

}  // namespace pasaje
