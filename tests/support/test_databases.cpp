/*
 * Makes and removes the Firebird databases that tests work on, driving isql-fb and the project's
 * scripts through the shell. Begin has to come first: it prepares the process-wide Firebird root
 * through RootDir and sets the folder in which the other methods put scripts and databases.
 * RunCommand hands back output and no exit status, so callers search that text for error marks and
 * throw std::runtime_error with it. End removes the databases but leaves the root for the next
 * test.
 */
#include "test_databases.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace pasaje::test {
namespace {

std::string MakeRoot() {
  char pattern[] = "/tmp/pasaje-test-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  const std::string root = dir + "/root";
  // The aliases are there from the start: the engine does not see later changes of databases.conf.
  const std::string made = RunCommand(SourceDir() + "/scripts/make-firebird-root " + root +
                                      " Distribuidora=" + dir + "/databases/Distribuidora.fdb" +
                                      " Distribuir=" + dir + "/databases/Distribuir.fdb");
  // The configuration file is the sign that the script worked; otherwise its output becomes the
  // error message. Throwing here leaves RootDir's static unset, so the next call tries again.
  if (!std::filesystem::exists(root + "/firebird.conf")) throw std::runtime_error(made);
  setenv("FIREBIRD", root.c_str(), 1);
  setenv("FIREBIRD_LOCK", (root + "/lock").c_str(), 1);
  return root;
}

std::string Quote(const std::string& text) { return "'" + text + "'"; }

// Either mark counts as a failure, as the generator's output is checked here too and not just
// isql's.
bool Failed(const std::string& isqlOutput) {
  return isqlOutput.find("Statement failed") != std::string::npos ||
         isqlOutput.find("SQLSTATE") != std::string::npos;
}

}  // namespace

std::string SourceDir() { return PASAJE_SOURCE_DIR; }

std::string RootDir() {
  // Runs the script once per process, which also keeps FIREBIRD the same for every test in it.
  static const std::string root = MakeRoot();
  return root;
}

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

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  // A file that cannot be opened adds nothing, so a missing file and an empty one both give "".
  content << in.rdbuf();
  return content.str();
}

void TTestDatabases::Begin() {
  // One folder for every test of this process, named by the aliases.
  const std::string root = RootDir();
  folder_ = (std::filesystem::path(root).parent_path() / "databases").string();
  // Clears what an earlier test left, since all tests of the process share this one folder and its
  // two file names.
  std::filesystem::remove_all(folder_);
  std::filesystem::create_directories(folder_);
}

void TTestDatabases::End() {
  // With an error code remove_all reports failure there instead of throwing, so cleaning up does
  // not fail a test.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void TTestDatabases::CreateDatabase(const std::string& alias, const std::string& sql, int dialect,
                                    const std::string& charset) {
  const std::string file = folder_ + "/" + alias + ".fdb";
  // Only these two names were entered in databases.conf by MakeRoot, and their paths there match
  // the file built above.
  if (alias != "Distribuidora" && alias != "Distribuir") throw std::runtime_error("no alias " + alias);
  const std::string script = "set sql dialect " + std::to_string(dialect) + ";\ncreate database " + Quote(alias) +
                             " user 'SYSDBA' page_size 8192 default character set " + charset + ";\n" + sql;
  // The empty alias leaves out the connect line, because the script creates its database and stays
  // attached to it. The charset is both the database's default and the one isql uses for the
  // script.
  const std::string output = IsqlOutput("", script, charset);
  if (!std::filesystem::exists(file) || Failed(output))
    throw std::runtime_error("creating " + alias + ": " + output);
}

std::string TTestDatabases::IsqlOutput(const std::string& alias, const std::string& sql, const std::string& charset) {
  const std::string path = folder_ + "/script.sql";
  {
    // Closed at the end of this block, so that isql finds the complete script.
    std::ofstream out(path, std::ios::binary);
    if (!alias.empty()) out << "connect " << Quote(alias) << " user 'SYSDBA';\n";
    out << sql << "\n";
  }
  return RunCommand("isql-fb -q -b -ch " + charset + " -i " + path);
}

void TTestDatabases::RunSql(const std::string& alias, const std::string& sql) {
  const std::string output = IsqlOutput(alias, sql);
  if (Failed(output)) throw std::runtime_error(alias + ": " + output);
}

void TTestDatabases::CreateDemoDatabases(int scale) {
  const std::string schema = ReadFile(SourceDir() + "/scripts/sql/schema.sql");
  if (schema.empty()) throw std::runtime_error("scripts/sql/schema.sql is missing");
  CreateDatabase("Distribuidora", schema);
  CreateDatabase("Distribuir", schema);
  // A scale of 0 leaves both databases with the bare schema. Otherwise only Distribuidora is
  // filled, addressed by its file path and not its alias; Distribuir stays as the schema made it.
  if (scale > 0) {
    const std::string output = RunCommand(SourceDir() + "/scripts/generate-demo-data " + folder_ +
                                          "/Distribuidora.fdb " + std::to_string(scale));
    if (Failed(output)) throw std::runtime_error(output);
  }
}

// Every caller in a process gets the same value, so settings built at different times agree.
std::string EmbeddedPassword() {
  // The embedded engine checks no password, but the program needs one: a fresh one per process.
  static const std::string password = [] {
    std::random_device random;
    return "test-" + std::to_string(random()) + std::to_string(random());
  }();
  return password;
}

TSettings TTestDatabases::EmbeddedSettings() {
  TSettings settings;
  settings.origen.password = EmbeddedPassword();
  settings.destino.password = EmbeddedPassword();
  return settings;
}

}  // namespace pasaje::test
