#pragma once

#include <gtest/gtest.h>

#include <string>

#include "settings.h"

namespace pasaje::test {

// A Firebird root of this test process (created on first use, before the
// client library is loaded) and a folder of throw-away databases for each
// test. Database names are aliases in the root's databases.conf, so the data
// module's bare names "Distribuidora" and "Distribuir" resolve to this
// test's own files.
class TFirebirdTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates a WIN1252 dialect-3 database under `alias`, then runs `sql` on it.
  void CreateDatabase(const std::string& alias, const std::string& sql = "", int dialect = 3);
  // Runs an SQL script on a database with isql-fb; fails the test on error.
  void RunSql(const std::string& alias, const std::string& sql);
  // What isql-fb prints for a script, errors included.
  std::string IsqlOutput(const std::string& alias, const std::string& sql);
  // Both databases of the data module, with the schema in scripts/sql/schema.sql.
  void CreateDemoDatabases();

  // Credentials that the embedded engine accepts.
  static TSettings EmbeddedSettings();

  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
};

std::string SourceDir();
std::string RootDir();

}  // namespace pasaje::test
