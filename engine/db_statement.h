#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "db_connection.h"

namespace pasaje {

class TStatus;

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
  // The text as sent: the statement followed by CR LF.
  const std::string& SentText() const { return text_; }
  // Prepares and executes the statement in one call with the connection's
  // dialect, whatever its length. Needs an attached connection and an active
  // transaction.
  void ExecQuery();
  // Nothing stays open on the server between executions.
  void Close() {}

 private:
  TConnection& connection_;
  TTransaction& transaction_;
  std::string text_;
  std::unique_ptr<TStatus> status_;  // reused by every execution
};

}  // namespace pasaje
