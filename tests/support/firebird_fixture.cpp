/*
 * Gives each test its own folder of Firebird databases, made and filled by running isql-fb on
 * script files. RootDir prepares one Firebird root per process and points the environment at it;
 * SetUp makes the folder beside that root, and CreateDatabase enters an alias in the root's
 * databases.conf before isql uses it. RunCommand returns text and no exit status, so success is
 * judged by searching that text and looking for the expected file.
 */
#include "firebird_fixture.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace pasaje::test {
namespace {

std::string RunCommand(const std::string& command) {
  std::string output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return "cannot run " + command;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  pclose(pipe);
  return output;
}

std::string MakeRoot() {
  // mkdtemp writes the generated name over the X's, so this has to be a writable array.
  char pattern[] = "/tmp/pasaje-test-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  const std::string root = dir + "/root";
  const std::string made = RunCommand(SourceDir() + "/scripts/make-firebird-root " + root);
  if (!std::filesystem::exists(root + "/firebird.conf")) {
    ADD_FAILURE() << made;
  }
  // Has to be set before the Firebird client library loads, since the library reads its root once.
  setenv("FIREBIRD", root.c_str(), 1);
  setenv("FIREBIRD_LOCK", (root + "/lock").c_str(), 1);
  return root;
}

std::string Quote(const std::string& text) { return "'" + text + "'"; }

}  // namespace

std::string SourceDir() { return PASAJE_SOURCE_DIR; }

std::string RootDir() {
  // The static makes the script run on the first call only; later calls return the same path.
  static const std::string root = MakeRoot();
  return root;
}

void TFirebirdTest::SetUp() {
  const std::string root = RootDir();
  // With seed 7, a test named Copies works in "case-7-Copies". Leftovers under that name are
  // removed first.
  folder_ = std::filesystem::path(root).parent_path() / ("case-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(folder_);
  std::filesystem::create_directories(folder_);
}

void TFirebirdTest::TearDown() {
  // Under ctest every test is its own process; the whole temporary folder goes with the last test.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void TFirebirdTest::CreateDatabase(const std::string& alias, const std::string& sql, int dialect) {
  const std::string file = folder_ + "/" + alias + ".fdb";
  {
    // Aliases of earlier tests in this process are replaced.
    std::ifstream in(RootDir() + "/databases.conf");
    // The lines to keep are collected before the file is opened for writing, which empties it.
    // rfind at position 0 is a prefix test, and the " =" in it keeps a longer alias with the same
    // beginning from matching.
    std::stringstream kept;
    std::string line;
    while (std::getline(in, line))
      if (line.rfind(alias + " =", 0) != 0) kept << line << "\n";
    std::ofstream out(RootDir() + "/databases.conf");
    out << kept.str() << alias << " = " << file << "\n";
  }
  const std::string script = "set sql dialect " + std::to_string(dialect) + ";\ncreate database " + Quote(alias) +
                             " user 'SYSDBA' page_size 8192 default character set WIN1252;\n" + sql;
  // No alias means no connect line: create database itself leaves isql attached to the new
  // database for the rest of the script.
  const std::string output = IsqlOutput("", script);
  ASSERT_TRUE(std::filesystem::exists(file)) << output;
  ASSERT_EQ(output.find("Statement failed"), std::string::npos) << output;
}

std::string TFirebirdTest::IsqlOutput(const std::string& alias, const std::string& sql) {
  const std::string path = folder_ + "/script.sql";
  {
    // The enclosing block closes the stream, so the whole script is written out before isql opens
    // it. Each call overwrites the last one's script.
    std::ofstream out(path, std::ios::binary);
    if (!alias.empty()) out << "connect " << Quote(alias) << " user 'SYSDBA';\n";
    out << sql << "\n";
  }
  return RunCommand("isql-fb -q -b -ch WIN1252 -i " + path);
}

void TFirebirdTest::RunSql(const std::string& alias, const std::string& sql) {
  const std::string output = IsqlOutput(alias, sql);
  // EXPECT lets the calling function go on after a failed statement.
  EXPECT_EQ(output.find("Statement failed"), std::string::npos) << output;
}

void TFirebirdTest::CreateDemoDatabases() {
  std::ifstream in(SourceDir() + "/scripts/sql/schema.sql", std::ios::binary);
  std::stringstream schema;
  schema << in.rdbuf();
  ASSERT_FALSE(schema.str().empty());
  CreateDatabase("Distribuidora", schema.str());
  CreateDatabase("Distribuir", schema.str());
}

TSettings TFirebirdTest::EmbeddedSettings() {
  TSettings settings;
  settings.origen.password = "embedded";
  settings.destino.password = "embedded";
  return settings;
}

}  // namespace pasaje::test
