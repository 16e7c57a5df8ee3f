/*
 * Turns a Firebird status vector into message text and an exception, and ties a client status
 * object's life to TStatus.
 */
#include "fb_status.h"

#include "db_error.h"

namespace pasaje {

std::string StatusMessage(const ISC_STATUS* status) {
  std::string message;
  char line[1024];
  const ISC_STATUS* cursor = status;
  // Each call moves the cursor to the next message; 0 ends the vector.
  while (FbClient().fb_interpret(line, sizeof line, &cursor) > 0) {
    if (!message.empty()) message += "\r\n";
    message += line;
  }
  if (!message.empty() && message.back() == '.') message.pop_back();
  return message;
}

void RaiseStatus(const ISC_STATUS* status) { throw EDatabaseError(StatusMessage(status)); }

TStatus::TStatus() : status_(FbClient().master->getStatus()), wrapper_(status_) {}

TStatus::~TStatus() { status_->dispose(); }

}  // namespace pasaje
