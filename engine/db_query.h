#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data_link.h"
#include "db_connection.h"
#include "field_data.h"

namespace pasaje {

// One column of a query's result that has a text form, with the value of
// the current row.
struct TField {
  std::string name;  // as the server reports it for the result column
  FieldData value;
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
  // prepares, opens and fetches the first row.
  void Open();
  void Next();
  bool Eof() const { return eof_; }
  bool Active() const { return active_; }
  // Closes the open cursor; raises on failure.
  void Close();

  // The columns with a text form, in result order.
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
  bool FetchRow();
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
