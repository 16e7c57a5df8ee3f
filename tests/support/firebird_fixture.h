#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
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
  // The embedded engine for the databases, the remote client too for a server named in
  // the settings; read when a process first loads the client library.
  static void AlsoReachServers() {
    const std::string conf = RootDir() + "/firebird.conf";
    const std::string text =
        std::regex_replace(ReadFile(conf), std::regex("Providers = Engine12"), "Providers = Remote, Engine12");
    std::ofstream(conf) << text;
  }
};

}  // namespace pasaje::test
