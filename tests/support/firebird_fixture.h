#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "test_databases.h"

namespace pasaje::test {

// Each test gets its own folder of throw-away databases.
class TFirebirdTest : public ::testing::Test, public TTestDatabases {
 protected:
  void SetUp() override { Begin(); }
  void TearDown() override { End(); }
};

// For tests that run the whole program: its settings come from the environment, and
// it speaks English whatever the locale of the tests.
class TProgramTest : public TFirebirdTest {
 protected:
  void SetUp() override {
    TFirebirdTest::SetUp();
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) unsetenv(variable);
    setenv("LANG", "C.UTF-8", 1);
    setenv("PASAJE_ORIGEN_PASSWORD", EmbeddedPassword().c_str(), 1);
    setenv("PASAJE_DESTINO_PASSWORD", EmbeddedPassword().c_str(), 1);
  }
};

}  // namespace pasaje::test
