#pragma once

#include <string>
#include <string_view>

#include "db_connection.h"

namespace pasaje {

// A statement on a connection that returns no rows. It never starts its
// transaction by itself.
class TStatement : public TSqlObject {
 public:
  TStatement(TConnection& connection, TTransaction& transaction);
  ~TStatement();
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;

  void SetSQL(std::string_view sql);
  // The text as sent: the statement followed by CR LF.
  const std::string& SentText() const { return text_; }
  // Prepares and executes the statement in one call with the connection's
  // dialect. Needs an attached connection and an active transaction.
  void ExecQuery();
  void Close() {}

  void CloseCursor() override {}
  void Unprepare() override {}

 private:
  TConnection& connection_;
  TTransaction& transaction_;
  std::string text_;
};

}  // namespace pasaje
