#pragma once

#include "fb_client.h"

namespace pasaje {

// The one way a failed client call becomes an error: the message is every
// line the client library gives for the status vector, joined by CR LF, with
// one final "." removed; the error keeps the vector's error codes.
[[noreturn]] void RaiseStatus(const ISC_STATUS* status);

// A status object for the client's object interface. One status serves many
// calls: every call clears it first.
class TStatus {
 public:
  TStatus();
  ~TStatus();
  TStatus(const TStatus&) = delete;
  TStatus& operator=(const TStatus&) = delete;

  Firebird::CheckStatusWrapper* operator&() { return &wrapper_; }
  bool Failed() const { return (wrapper_.getState() & Firebird::IStatus::STATE_ERRORS) != 0; }
  void Check() {
    if (Failed()) RaiseStatus(wrapper_.getErrors());
  }

 private:
  Firebird::IStatus* status_;
  Firebird::CheckStatusWrapper wrapper_;
};

}  // namespace pasaje
