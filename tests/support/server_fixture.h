#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "settings.h"
#include "test_databases.h"

namespace pasaje::test {

inline std::string RandomPassword(const char* prefix) {
  std::random_device random;
  return prefix + std::to_string(random()) + std::to_string(random());
}

// A private server on 127.0.0.1 with both databases of the program, made from the
// program's schema and filled by the demo data generator. The client library of this
// process reaches it through the bare names (FIREBIRD=DIR/client, the loopback root); a
// test may point FIREBIRD at DIR/remote instead before anything loads the library. The
// library reads its root once, when loaded, so each test needs a process of its own (as
// ctest runs them).
class TServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pasaje-server-XXXXXX";
    dir_ = mkdtemp(pattern);
    password_ = RandomPassword("srv-");
    unsetenv("ISC_PASSWORD");
    unsetenv("ISC_USER");
    StartServer("0");
    port_ = ReadFile(dir_ + "/server.port");
    while (!port_.empty() && port_.back() == '\n') port_.pop_back();
    ASSERT_FALSE(port_.empty()) << ReadFile(dir_ + "/server.log");
    const std::string schema = ReadFile(SourceDir() + "/scripts/sql/schema.sql");
    for (const char* name : {"Distribuidora", "Distribuir"})
      Isql("create database '" + Remote(name) + "' user SYSDBA page_size 8192 default character set WIN1252;\n" +
           schema);
    setenv("ISC_PASSWORD", password_.c_str(), 1);
    const std::string generated =
        RunCommand(SourceDir() + "/scripts/generate-demo-data " + Remote("Distribuidora") + " 120");
    unsetenv("ISC_PASSWORD");
    ASSERT_EQ(generated.find("SQLSTATE"), std::string::npos) << generated;
    setenv("FIREBIRD", (dir_ + "/client").c_str(), 1);
    setenv("PASAJE_ORIGEN_PASSWORD", password_.c_str(), 1);
    setenv("PASAJE_DESTINO_PASSWORD", password_.c_str(), 1);
  }
  void TearDown() override {
    RunCommand(SourceDir() + "/scripts/firebird-server stop " + dir_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  void StartServer(const std::string& port) {
    setenv("FIREBIRD_SERVER_PASSWORD", password_.c_str(), 1);
    const std::string output = RunCommand(SourceDir() + "/scripts/firebird-server start " + dir_ + " " + port +
                                          " Distribuidora=" + dir_ + "/Distribuidora.fdb Distribuir=" + dir_ +
                                          "/Distribuir.fdb");
    unsetenv("FIREBIRD_SERVER_PASSWORD");
    ASSERT_EQ(std::system((SourceDir() + "/scripts/firebird-server status " + dir_).c_str()), 0) << output;
  }

  // The server dies at once, as by a power cut of its machine: no shutdown, no goodbye to clients.
  void KillServer() {
    const pid_t pid = std::stoi(ReadFile(dir_ + "/server.pid"));
    ASSERT_EQ(kill(-pid, SIGKILL), 0);
    const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
    for (int i = 0; i < 500 && std::filesystem::exists(exe); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  std::string Remote(const std::string& alias) const { return "127.0.0.1/" + port_ + ":" + alias; }

  void Isql(const std::string& script) {
    const std::string path = dir_ + "/script.sql";
    std::ofstream(path, std::ios::binary) << script;
    setenv("ISC_PASSWORD", password_.c_str(), 1);
    const std::string output = RunCommand("isql-fb -q -b -ch WIN1252 -user SYSDBA -i " + path);
    unsetenv("ISC_PASSWORD");
    ASSERT_EQ(output.find("SQLSTATE"), std::string::npos) << output;
  }

  TSettings ServerSettings() const {
    TSettings settings;
    settings.origen.password = settings.destino.password = password_;
    return settings;
  }

  std::string dir_, password_, port_;
};

}  // namespace pasaje::test
