#pragma once

#include <string>

#include "settings.h"

namespace pasaje::test {

// A Firebird root of this test process (created on first use, before the
// client library is loaded) and a folder of throw-away databases for one
// test. Database names are aliases in the root's databases.conf, so the data
// module's bare names "Distribuidora" and "Distribuir" resolve to the test's
// own files. Failures throw std::runtime_error with isql-fb's output.
class TTestDatabases {
 public:
  void Begin();
  void End();

  // Creates a database under `alias` whose default character set is `charset`,
  // then runs `sql` on it, read by isql-fb in that character set.
  void CreateDatabase(const std::string& alias, const std::string& sql = "", int dialect = 3,
                      const std::string& charset = "WIN1252");
  // Runs an SQL script on a database with isql-fb.
  void RunSql(const std::string& alias, const std::string& sql);
  // What isql-fb prints for a script, errors included.
  std::string IsqlOutput(const std::string& alias, const std::string& sql, const std::string& charset = "WIN1252");
  // Both databases of the data module with the program's schema; the source
  // filled by the demo data generator at `scale` rows of Articulos.
  void CreateDemoDatabases(int scale = 0);

  // Credentials that the embedded engine accepts.
  static TSettings EmbeddedSettings();

  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
};

std::string SourceDir();
std::string RootDir();
std::string RunCommand(const std::string& command);
std::string ReadFile(const std::string& path);
// A password for the embedded engine, which checks none, made up once per process.
std::string EmbeddedPassword();

// The credentials of one connection to the embedded engine.
inline TCredentials Embedded() {
  TCredentials credentials;
  credentials.password = EmbeddedPassword();
  return credentials;
}

}  // namespace pasaje::test
