#include <gtest/gtest.h>

#include <algorithm>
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

// Words that Firebird 4 reserves and Firebird 3 does not.
const std::vector<std::string> kReservedByFirebird4 = {
    "BINARY", "DECFLOAT", "INT128", "LATERAL", "LOCAL", "PUBLICATION", "RDB$ERROR", "RDB$GET_TRANSACTION_CN",
    "RDB$ROLE_IN_USE", "RDB$SYSTEM_PRIVILEGE", "RESETTING", "TIMEZONE_HOUR", "TIMEZONE_MINUTE", "UNBOUNDED",
    "VARBINARY", "WINDOW", "WITHOUT"};

// Every listed word breaks a column list unquoted on Firebird 3, or is one that only
// Firebird 4 reserves (tests/firebird4_test.cpp holds it to that), and works delimited,
// in the statement the copy writes.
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
  for (const std::string& word : acceptedUnquoted)
    EXPECT_NE(std::find(kReservedByFirebird4.begin(), kReservedByFirebird4.end(), word), kReservedByFirebird4.end())
        << word << " is reserved by neither";
  EXPECT_EQ(rejectedDelimited, std::vector<std::string>{});
  transaction.Commit();
  connection.Close();
}

}  // namespace
}  // namespace pasaje::test
