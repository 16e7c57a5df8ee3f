#pragma once

#include <string>

#include "fb_client.h"

namespace pasaje {

// The message of a status vector: every line the client library gives for
// it, joined by CR LF, with one final "." removed.
std::string StatusMessage(const ISC_STATUS* status);

// The one way a failed client call becomes an error.
[[noreturn]] void RaiseStatus(const ISC_STATUS* status);

inline bool Failed(const ISC_STATUS* status) { return status[0] == 1 && status[1] != 0; }

inline void Check(const ISC_STATUS* status) {
  if (Failed(status)) RaiseStatus(status);
}

// A status object for the client's object interface, raising like Check.
class TStatus {
 public:
  TStatus();
  ~TStatus();
  TStatus(const TStatus&) = delete;
  TStatus& operator=(const TStatus&) = delete;

  Firebird::CheckStatusWrapper* operator&() { return &wrapper_; }
  // Clears the outcome of an earlier call, so that one status serves many.
  void Reset() { wrapper_.init(); }
  bool Failed() const { return (wrapper_.getState() & Firebird::IStatus::STATE_ERRORS) != 0; }
  void Check() {
    if (Failed()) RaiseStatus(wrapper_.getErrors());
  }

 private:
  Firebird::IStatus* status_;
  Firebird::CheckStatusWrapper wrapper_;
};

}  // namespace pasaje
