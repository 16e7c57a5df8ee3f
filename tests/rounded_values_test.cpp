// A value its destination column would hold only rounded (fewer decimals, an integer
// from a fraction or a text, FLOAT from DOUBLE PRECISION) stops its table naming the
// row, the column, the value and both types, and the table is left as it was; with
// round_to_destination the server rounds it, the copy counts it, and the comparison
// holds the destination to the rounded value. Values the column holds exactly go as
// they always did.

#include <gtest/gtest.h>

#include <string>

#include "UModulo.h"
#include "support/child_process.h"
#include "support/copy_and_compare.h"
#include "support/firebird_fixture.h"
#include "support/raw_rows.h"
#include "table_comparison.h"

namespace pasaje::test {
namespace {

class TRoundedValuesTest : public TCopyAndCompareTest {
 protected:
  // Copies T; the error it raised, "" when it copied. `rounded` gets the values the
  // destination was let round.
  std::string Copy(bool round, int64_t& rounded) {
    TSettings settings = EmbeddedSettings();
    settings.roundToDestination = round;
    TModulo modulo(settings);
    modulo.DataModuleCreate();
    std::string error;
    try {
      modulo.PasarTabla("T");
    } catch (const std::exception& e) {
      error = e.what();
    }
    rounded = modulo.RoundedValues();
    modulo.DataModuleDestroy();
    return error;
  }
  TTableComparison CompareRounded(bool round) {
    TConnection origen("Distribuidora"), destino("Distribuir");
    origen.SetCredentials(EmbeddedSettings().origen);
    destino.SetCredentials(EmbeddedSettings().destino);
    origen.Open();
    destino.Open();
    TTableComparison result;
    {
      TTableComparer comparer(origen, destino);
      comparer.SetRoundToDestination(round);
      result = comparer.Compare("T", 20);
    }
    destino.Close();
    origen.Close();
    return result;
  }
};

TEST_F(TRoundedValuesTest, AValueTheDestinationWouldRoundStopsTheTableUnlessAllowed) {
  const struct {
    const char* source;
    const char* destination;
    const char* value;
    const char* held;  // what the destination would hold; null when it holds the value exactly
  } cases[] = {
      {"numeric(18,4)", "numeric(18,3)", "1.2345", "1.235"},
      {"numeric(18,4)", "numeric(18,3)", "-1.2345", "-1.235"},
      {"numeric(18,4)", "numeric(18,3)", "1.2340", nullptr},
      {"numeric(18,4)", "numeric(18,3)", "0.0004", "0.000"},
      {"numeric(9,1)", "integer", "1.5", "2"},
      {"numeric(9,1)", "integer", "2.0", nullptr},
      {"numeric(9,2)", "smallint", "-7.49", "-7"},
      {"varchar(10)", "integer", "'2.7'", "3"},
      {"varchar(10)", "integer", "'12'", nullptr},
      {"double precision", "integer", "1.5", "2"},
      {"double precision", "numeric(18,2)", "0.1", nullptr},
      {"double precision", "numeric(18,2)", "0.125", "0.13"},
      {"double precision", "float", "0.1", "0.10000000149011612"},
      {"double precision", "float", "0.5", nullptr},
      {"numeric(18,2)", "numeric(18,2)", "1.25", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " " + c.value + " into " + c.destination);
    End();
    Begin();
    CreateDatabase("Distribuidora", std::string("create table T (ID integer not null primary key, V ") + c.source +
                                        ");\ninsert into T values (1, " + c.value + ");\ncommit;\n");
    CreateDatabase("Distribuir", std::string("create table T (ID integer not null primary key, V ") + c.destination +
                                     ", W integer);\ninsert into T (ID, W) values (1, 5);\ncommit;\n");
    int64_t rounded = 0;
    const std::string error = Copy(false, rounded);
    if (!c.held) {
      EXPECT_EQ(error, "");
      EXPECT_TRUE(CompareRounded(false).Equal());
      continue;
    }
    std::string sourceType = c.source, destinationType = c.destination;
    for (char& ch : sourceType) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    for (char& ch : destinationType) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_NE(error.find(" would arrive as " + std::string(c.held) + " in the destination column (" +
                         destinationType.substr(0, destinationType.find(' ')) ),
              std::string::npos)
        << error;
    EXPECT_NE(error.find("Table T, row with ID = '1', column V"), std::string::npos) << error;
    // Left as it was.
    EXPECT_EQ(QueryRows(EmbeddedSettings().destino, "Distribuir", "select V, W from T").at(0).at(0).second, "");
    EXPECT_FALSE(CompareRounded(true).Equal());

    // Allowed: the server rounds it as the message said, and the comparison takes the
    // rounded value for the copy's.
    EXPECT_EQ(Copy(true, rounded), "");
    EXPECT_EQ(rounded, 1);
    EXPECT_TRUE(CompareRounded(true).Equal());
    EXPECT_FALSE(CompareRounded(false).Equal());
  }
}

class TRoundToDestinationTest : public TProgramTest {};

// The setting, as --run and --verify take it: unset, the run stops at the table; set, the
// run copies, its summary counts the values rounded, and --verify finds the copy equal.
TEST_F(TRoundToDestinationTest, TheSettingLetsTheRunRoundAndCountsTheValues) {
  CreateDemoDatabases(20);
  RunSql("Distribuidora", "alter table NIVEL1 add R numeric(18,4); commit;"
                          "update NIVEL1 set R = 1.2345 where CODIGO = (select min(CODIGO) from NIVEL1);"
                          "update NIVEL1 set R = 2.5 where CODIGO = (select max(CODIGO) from NIVEL1); commit;");
  RunSql("Distribuir", "alter table NIVEL1 add R numeric(18,3); commit;");
  const TChildRun stopped = RunPasajeUndated({"--run"});
  EXPECT_EQ(stopped.exitCode, 1) << stopped.err;
  EXPECT_NE(stopped.err.find("pasaje: Nivel1: The value 1.2345 (NUMERIC(18,4)) would arrive as 1.235 in the destination "
                             "column (NUMERIC(18,3))."),
            std::string::npos)
      << stopped.err;

  setenv("PASAJE_ROUND_TO_DESTINATION", "yes", 1);
  const TChildRun run = RunPasajeUndated({"--run", "--verify"});
  unsetenv("PASAJE_ROUND_TO_DESTINATION");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("; values rounded by the destination: 1\n"), std::string::npos) << run.err;
  // Without the setting the proof reports the rounded value.
  EXPECT_EQ(RunPasajeUndated({"--verify"}).exitCode, 1);
}

}  // namespace
}  // namespace pasaje::test
