#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "column_name.h"
#include "db_connection.h"
#include "db_error.h"
#include "db_statement.h"
#include "support/firebird_fixture.h"

namespace pasaje::test {
namespace {

std::string ColumnName(std::string_view name, int dialect) {
  std::string out;
  AppendColumnName(out, name, dialect);
  return out;
}

TEST(ColumnName, RegularNamesAsTheyAreOthersDelimitedOnDialectThree) {
  struct TCase {
    const char* name;
    const char* dialect3;
  };
  const TCase cases[] = {
      {"CODIGO", "CODIGO"},
      {"A", "A"},
      {"PRECIO_2$", "PRECIO_2$"},
      {"RDB$X", "RDB$X"},
      {"codigo", "\"codigo\""},
      {"Precio Unit", "\"Precio Unit\""},
      {"A\"B", "\"A\"\"B\""},
      {"\"", "\"\"\"\""},
      {"_A", "\"_A\""},
      {"$A", "\"$A\""},
      {"1A", "\"1A\""},
      {"A-B", "\"A-B\""},
      {"A\xD1O", "\"A\xD1O\""},  // an upper-case N with tilde in Windows-1252: not a regular letter
      {"SELECT", "\"SELECT\""},
      {"VALUE", "\"VALUE\""},
      {"RDB$DB_KEY", "\"RDB$DB_KEY\""},
      {"SELECTS", "SELECTS"},
      {"ACTION", "ACTION"},  // a keyword Firebird 3 does not reserve
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ColumnName(c.name, 3), c.dialect3) << c.name;
    // Dialect 1 has no delimited names: a double quote starts a string there.
    EXPECT_EQ(ColumnName(c.name, 1), c.name) << c.name;
  }
}

using TReservedWordsTest = TFirebirdTest;

// Every listed word breaks a column list unquoted and works delimited, in
// the statement the copy writes.
TEST_F(TReservedWordsTest, TheServerRejectsEachUnquotedAndAcceptsItDelimited) {
  std::string schema = "create table R (ID integer not null primary key";
  for (std::string_view word : ReservedWords()) schema += ", \"" + std::string(word) + "\" integer";
  CreateDatabase("Distribuir", schema + ");");

  TConnection connection("Distribuir");
  TCredentials credentials;
  credentials.password = EmbeddedPassword();
  connection.SetCredentials(credentials);
  connection.Open();
  TTransaction transaction(connection, kReadCommittedNoWait);
  TStatement statement(connection, transaction);
  transaction.StartTransaction();

  std::vector<std::string> acceptedUnquoted, rejectedDelimited;
  for (std::string_view word : ReservedWords()) {
    statement.SetSQL("update or insert into R (ID, " + std::string(word) + ") values ('1', '2');");
    try {
      statement.ExecQuery();
      acceptedUnquoted.emplace_back(word);
    } catch (const EDatabaseError& error) {
      EXPECT_NE(std::string(error.what()).find("Token unknown"), std::string::npos) << error.what();
    }
    std::string sql = "update or insert into R (ID, ";
    AppendColumnName(sql, word, connection.Dialect());
    statement.SetSQL(sql + ") values ('1', '2');");
    try {
      statement.ExecQuery();
    } catch (const EDatabaseError& error) {
      rejectedDelimited.push_back(std::string(word) + ": " + error.what());
    }
  }
  EXPECT_EQ(acceptedUnquoted, std::vector<std::string>{});
  EXPECT_EQ(rejectedDelimited, std::vector<std::string>{});
  transaction.Commit();
  connection.Close();
}

}  // namespace
}  // namespace pasaje::test
