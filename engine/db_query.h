#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data_link.h"
#include "db_array.h"
#include "db_connection.h"
#include "field_data.h"

namespace pasaje {

// One column of a query's result that is copied, with the value of the current row.
struct TField {
  std::string name;  // as the server reports it for the result column
  FieldData value;
  // Text kinds: the column's character set as the server numbers it; 0 (NONE) for
  // binary blobs.
  unsigned charsetId = 0;
  std::shared_ptr<const TArrayColumn> array;  // the column's shape, for arrays only
};

// A read query on a connection, in a transaction.
class TQuery {
 public:
  TQuery(TConnection& connection, TTransaction& transaction);
  ~TQuery();
  TQuery(const TQuery&) = delete;
  TQuery& operator=(const TQuery&) = delete;

  // Closes the query and frees its server statement when the text changes.
  void SetSQL(std::string sql);
  // Attaches the connection and starts the transaction when needed, then
  // prepares, opens and fetches the first row. A result with array columns has their
  // shapes looked up in the catalogue, in the query's transaction, when it is prepared.
  void Open();
  // What a reading thread makes of each row, besides its values: `text` starts empty.
  using TRowText = std::function<void(const std::vector<TField>& fields, std::string& text)>;
  // Opens like Open, but from then on a thread of the query's own reads the rows,
  // blobs included, into a bounded queue ahead of the caller, running `rowText` on
  // each; Open and Next take them from there in order, raising an error of the reading
  // when they reach its place. Notifications stay on the caller's thread. Nothing
  // else may use the connection or the transaction until the reading has ended: at
  // the end of the rows, after an error, or at StopReading or Close.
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
  // Case-insensitive; null when there is no such column.
  const TField* FindField(std::string_view name) const;
  int Dialect() const { return connection_.Dialect(); }

  void SetDataLink(TDataLink* link) { dataLink_ = link; }

 private:
  friend class TConnection;
  friend class TTransaction;
  struct TState;
  // Closes the cursor and frees the server-side statement; raises on failure.
  void Unprepare();
  void Prepare();
  void OpenCursor();
  bool FetchRow(std::vector<TField>& fields);
  bool TakeRow();
  void ReadAhead(std::vector<TField> fields, TRowText rowText);
  void Notify() {
    if (dataLink_) dataLink_->DataChange();
  }

  TConnection& connection_;
  TTransaction& transaction_;
  std::string sql_;
  std::unique_ptr<TState> state_;
  std::vector<TField> fields_;
  TDataLink* dataLink_ = nullptr;
  bool active_ = false;
  bool eof_ = true;
};

}  // namespace pasaje
