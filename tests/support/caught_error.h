#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "db_error.h"

namespace pasaje::test {

// The database error `action` raises. When it raises none, the test fails, and what
// comes back is an error whose message is "no error".
inline EDatabaseError Caught(const std::function<void()>& action) {
  try {
    action();
  } catch (const EDatabaseError& error) {
    return error;
  }
  ADD_FAILURE() << "no error was raised";
  return EDatabaseError("no error");
}

inline std::string ErrorOf(const std::function<void()>& action) { return Caught(action).what(); }

}  // namespace pasaje::test
