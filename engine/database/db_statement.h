#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "blob_parameter.h"
#include "db_array.h"
#include "db_connection.h"
#include "field_data.h"

namespace pasaje {

class TStatus;
struct TArrayParameters;

// The longest statement text the server takes, its final line break included.
constexpr std::size_t kMaxStatementBytes = 10 * 1024 * 1024;

// A statement on a connection that returns no rows. It never starts its
// transaction by itself.
class TStatement {
 public:
  TStatement(TConnection& connection, TTransaction& transaction);
  ~TStatement();
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;

  void SetSQL(std::string_view sql);
  TConnection& Connection() const { return connection_; }
  // The text as sent: the statement followed by CR LF.
  const std::string& SentText() const { return text_; }
  // Prepares and executes the statement in one call with the connection's
  // dialect, whatever its length. Needs an attached connection and an active
  // transaction.
  void ExecQuery();
  // The statement's parameters, in order: each an array of one column of the
  // connection's database. None (the default) for a statement without parameters.
  void SetArrayColumns(const std::vector<TArrayColumn>& columns);
  // Executes like ExecQuery, with one value per parameter: each array is first written
  // as a new array in the statement's transaction, and its parameter is that array; a
  // NULL value makes the parameter NULL.
  void ExecQuery(const std::vector<FieldData>& arrays);
  // Executes like ExecQuery a statement whose parameters are blobs: each written, from the
  // pieces its content gives, into a new blob of the statement's transaction as they
  // come; the server converts each from the type its parameter declares.
  void ExecQuery(const std::vector<TBlobParameter>& blobs);
  // Nothing stays open on the server between executions.
  void Close() {}

 private:
  TConnection& connection_;
  TTransaction& transaction_;
  std::string text_;
  std::unique_ptr<TStatus> status_;  // reused by every execution
  std::unique_ptr<TArrayParameters> arrays_;
};

}  // namespace pasaje
