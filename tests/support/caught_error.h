#pragma once

#include <functional>
#include <string>

#include "db_error.h"

namespace pasaje::test {

// The database error `action` raises, or one whose message is "no error" when it
// raises none, so that a test's check of the message fails with that text.
inline EDatabaseError Caught(const std::function<void()>& action) {
  try {
    action();
  } catch (const EDatabaseError& error) {
    return error;
  }
  return EDatabaseError("no error");
}

inline std::string ErrorOf(const std::function<void()>& action) { return Caught(action).what(); }

}  // namespace pasaje::test
