#pragma once

#include <gtest/gtest.h>

#include <string>

#include "test_databases.h"

namespace pasaje::test {

// Each test gets its own folder of throw-away databases.
class TFirebirdTest : public ::testing::Test, public TTestDatabases {
 protected:
  void SetUp() override { Begin(); }
  void TearDown() override { End(); }
};

}  // namespace pasaje::test
