#include "fb_status.h"

#include <string>
#include <vector>

#include "db_error.h"

namespace pasaje {

static_assert(kTransliterationFailed == isc_transliteration_failed);
static_assert(kMalformedString == isc_malformed_string);
static_assert(kNetworkError == isc_network_error);
static_assert(kConnectRejected == isc_connect_reject);
static_assert(kDeadlock == isc_deadlock);
static_assert(kLockConflict == isc_lock_conflict);
static_assert(kUpdateConflict == isc_update_conflict);
static_assert(kLockTimeout == isc_lock_timeout);
static_assert(kUniqueKeyViolation == isc_unique_key_violation);
static_assert(kNoDuplicate == isc_no_dup);
static_assert(kForeignKey == isc_foreign_key);

void RaiseStatus(const ISC_STATUS* status) {
  // All of it is copied here, before the status is cleared for another call.
  std::string message;
  char line[1024];
  const ISC_STATUS* cursor = status;
  while (FbClient().fb_interpret(line, sizeof line, &cursor) > 0) {
    if (!message.empty()) message += "\r\n";
    message += line;
  }
  if (!message.empty() && message.back() == '.') message.pop_back();

  std::vector<long> codes;
  for (const ISC_STATUS* item = status; *item != isc_arg_end;) {
    const ISC_STATUS kind = item[0];
    if (kind == isc_arg_gds) codes.push_back(static_cast<long>(item[1]));
    // A counted string takes a length and a pointer; every other argument one value.
    item += kind == isc_arg_cstring ? 3 : 2;
  }
  throw EDatabaseError(message, std::move(codes));
}

TStatus::TStatus() : status_(FbClient().master->getStatus()), wrapper_(status_) {}

TStatus::~TStatus() { status_->dispose(); }

}  // namespace pasaje
