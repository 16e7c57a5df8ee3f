#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data_link.h"
#include "db_connection.h"
#include "db_field.h"
#include "read_ahead_cursor.h"

namespace pasaje {

class TRowFetch;
struct TRowLayout;
class TBlobReader;

// The content of a streamed blob, piece by piece.
class TBlobPieces {
 public:
  explicit TBlobPieces(std::unique_ptr<TBlobReader> reader);
  ~TBlobPieces();
  TBlobPieces(TBlobPieces&&) noexcept;
  TBlobPieces& operator=(TBlobPieces&&) noexcept;
  // The next piece, viewing this object's buffer until the next call; empty at the end,
  // when the blob is closed.
  std::string_view Next();

 private:
  std::unique_ptr<TBlobReader> reader_;
};

// A read query on a connection, in a transaction. It is used by one thread; reading
// ahead, a cursor of its own has another thread read the rows.
class TQuery {
 public:
  TQuery(TConnection& connection, TTransaction& transaction);
  ~TQuery();
  TQuery(const TQuery&) = delete;
  TQuery& operator=(const TQuery&) = delete;

  // Closes the query and frees its server statement when the text changes.
  void SetSQL(std::string sql);
  // Says that the result's last columns give, in this order, the contents of these
  // blob columns as text when they are short enough, and null otherwise: such a
  // content is then taken from there instead of being read as a blob, which over a
  // network costs round trips. Set after SetSQL, before the query is prepared.
  void SetBlobContents(std::vector<std::string> blobColumns) { blobContents_ = std::move(blobColumns); }
  // Says that blobs longer than `bytes` are not read with their rows: such a value is
  // streamed (FieldData::streamed), and ReadStreamedBlob reads it in segments. Set
  // after SetSQL, before the query is prepared.
  void SetStreamedBlobs(std::uint64_t bytes) { streamAbove_ = bytes; }
  // Gives the content of a streamed blob of the current row to `segment`, piece by
  // piece, in the query's transaction. Reading ahead, the reader waits at a row with
  // such a blob until the next row is taken, so this has the connection to itself.
  void ReadStreamedBlob(const FieldData& value, const std::function<void(std::string_view)>& segment);
  // The same, taken piece by piece; under the same condition while it is read.
  TBlobPieces OpenStreamedBlob(const FieldData& value);
  // Attaches the connection, starts the transaction and prepares the query when
  // needed, so that Fields() describes its result before it opens.
  void Describe();
  // Attaches the connection and starts the transaction when needed, then
  // prepares, opens and fetches the first row. A result with array columns has their
  // shapes looked up in the catalogue, in the query's transaction, when it is prepared.
  void Open();
  // Opens like Open, but from then on a read-ahead cursor's thread reads the rows,
  // blobs included, ahead of the caller, running `rowText` on each; Open and Next take
  // them in order, raising an error of the reading when they reach its place.
  // Notifications stay on the caller's thread. Nothing else may use the connection or
  // the transaction until the reading has ended: at the end of the rows, after an
  // error, or at StopReading or Close.
  void OpenReadingAhead(TRowText rowText);
  // The text `rowText` made of the current row; std::logic_error unless the rows
  // are read ahead.
  const std::string& RowText() const;
  // Ends the reading ahead and waits for its thread; the query stays open where it
  // is, and Next finds no further row.
  void StopReading() noexcept;
  void Next();
  bool Eof() const { return eof_; }
  bool Active() const { return active_; }
  // Closes the open cursor; raises on failure.
  void Close();

  // The columns that are copied, in result order.
  const std::vector<TField>& Fields() const { return fields_; }
  int Dialect() const { return connection_.Dialect(); }
  TConnection& Connection() const { return connection_; }

  void SetDataLink(TDataLink* link) { dataLink_ = link; }
  TDataLink* DataLink() const { return dataLink_; }

 private:
  friend class TConnection;
  friend class TTransaction;
  friend class TQueryParts;
  struct TPrepared;
  // Closes the cursor and frees the server-side statement; raises on failure.
  void Unprepare();
  // Prepares the statement and describes its result: its fields, where each lies in
  // the row message, the shapes of its arrays, where its blobs' contents come.
  void Prepare();
  // `arrays`: the relation and field of each field that is an array.
  void AddArrayShapes(std::vector<TField>& fields, const std::vector<std::pair<std::string, std::string>>& arrays,
                      TRowLayout& layout);
  void PlaceBlobContents(const std::vector<TField>& fields, TRowLayout& layout) const;
  std::unique_ptr<TRowFetch> OpenCursor();
  bool FetchRow();
  void Notify() {
    if (dataLink_) dataLink_->DataChange();
  }

  TConnection& connection_;
  TTransaction& transaction_;
  std::string sql_;
  std::vector<std::string> blobContents_;
  std::uint64_t streamAbove_ = 0;
  std::unique_ptr<TPrepared> prepared_;       // once prepared
  std::unique_ptr<TRowFetch> fetch_;          // while open, read here
  std::unique_ptr<TReadAheadCursor> ahead_;   // while open, read ahead
  std::vector<TField> fields_;
  TDataLink* dataLink_ = nullptr;
  bool active_ = false;
  bool eof_ = true;
};

}  // namespace pasaje
