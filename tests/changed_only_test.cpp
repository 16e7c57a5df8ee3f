// pasaje --run --changed-only as a process of its own, on the embedded engine: after a
// full copy it writes nothing; after rows change on either side it writes exactly the
// rows that differ, leaving the destination as a full copy would; a table that fails is
// left as it was. And the data module's copy of the rows that differ, however it finds
// them again in the source.

#include <gtest/gtest.h>

#include <string>

#include "UModulo.h"
#include "support/child_process.h"
#include "support/copy_and_compare.h"
#include "support/firebird_fixture.h"
#include "support/monitoring.h"
#include "support/raw_rows.h"

namespace pasaje::test {
namespace {

class TChangedOnlyTest : public TProgramTest {
 protected:
  // The demo tables copied in full, and a destination trigger that counts the rows of
  // Articulos written from then on.
  void CopyDemoAndCountWrites() {
    CreateDemoDatabases(50);
    ASSERT_EQ(RunPasajeUndated({"--run"}).exitCode, 0);
    RunSql("Distribuir",
           "create table ESCRITAS (CODIGO integer);\n"
           "set term ^;\n"
           "create trigger CUENTA_ESCRITAS for ARTICULOS after insert or update as\n"
           "begin insert into ESCRITAS values (new.CODIGO); end^\n"
           "set term ;^\ncommit;\n");
  }
  int64_t Written() {
    const auto rows = QueryRows(EmbeddedSettings().destino, "Distribuir", "select cast(count(*) as varchar(20)) from ESCRITAS");
    return std::stoll(rows.at(0).at(0).second);
  }
};

TEST_F(TChangedOnlyTest, WritesExactlyTheRowsThatDiffer) {
  CopyDemoAndCountWrites();
  const TChildRun unchanged = RunPasajeUndated({"--run", "--changed-only"});
  EXPECT_EQ(unchanged.exitCode, 0) << unchanged.err;
  EXPECT_NE(unchanged.err.find("; 0 written, "), std::string::npos) << unchanged.err;
  // The progress still counts every source row.
  EXPECT_NE(unchanged.err.find("\nArticulos: 50 rows in "), std::string::npos) << unchanged.err;
  EXPECT_EQ(Written(), 0);

  // Two rows changed and one added in the source, one deleted there (a copy never
  // deletes), one changed in the destination, one blob changed in its last byte.
  RunSql("Distribuidora",
         "update ARTICULOS set PRECIO = PRECIO + 1 where CODIGO in (select first 2 CODIGO from ARTICULOS order by CODIGO);"
         "insert into ARTICULOS (CODIGO, DESCRIPCION) values (990001, 'Nuevo');"
         "delete from ARTICULOS where CODIGO = (select max(CODIGO) from ARTICULOS where CODIGO < 990000);"
         "update ARTICULOS set FOTO = x'00FF0102' where CODIGO = (select first 1 skip 10 CODIGO from ARTICULOS order by CODIGO);"
         "commit;");
  RunSql("Distribuir",
         "update ARTICULOS set DESCRIPCION = 'Otra' where CODIGO = (select first 1 skip 20 CODIGO from ARTICULOS order by CODIGO);"
         "commit;");
  RunSql("Distribuir", "delete from ESCRITAS; commit;");
  const TChildRun changed = RunPasajeUndated({"--run", "--changed-only"});
  EXPECT_EQ(changed.exitCode, 0) << changed.err;
  EXPECT_EQ(Written(), 5);
  EXPECT_NE(changed.err.find("; 5 written, "), std::string::npos) << changed.err;
  EXPECT_NE(changed.err.find("\nArticulos: 50 rows in "), std::string::npos) << changed.err;
  const TChildRun verify = RunPasajeUndated({"--verify"});
  EXPECT_EQ(verify.exitCode, 0) << verify.err;
}

TEST_F(TChangedOnlyTest, ATableThatFailsIsLeftAsItWas) {
  CopyDemoAndCountWrites();
  RunSql("Distribuidora",
         "update ARTICULOS set PRECIO = 5, DESCRIPCION = 'Cambiada' where CODIGO in "
         "(select first 3 CODIGO from ARTICULOS order by CODIGO);"
         "update ARTICULOS set PRECIO = -1 where CODIGO = (select first 1 skip 30 CODIGO from ARTICULOS order by CODIGO);"
         "commit;");
  RunSql("Distribuir", "alter table ARTICULOS add constraint SIN_NEGATIVOS check (PRECIO >= 0); commit;");
  const auto before = QueryRows(EmbeddedSettings().destino, "Distribuir", "select CODIGO, DESCRIPCION, PRECIO from ARTICULOS order by 1");
  const TChildRun run = RunPasajeUndated({"--run", "--changed-only"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find("SIN_NEGATIVOS"), std::string::npos) << run.err;
  EXPECT_EQ(QueryRows(EmbeddedSettings().destino, "Distribuir", "select CODIGO, DESCRIPCION, PRECIO from ARTICULOS order by 1"),
            before);
  EXPECT_EQ(Written(), 0);
}

TEST_F(TChangedOnlyTest, IsASettingAndNeedsRun) {
  CopyDemoAndCountWrites();
  setenv("PASAJE_CHANGED_ONLY", "yes", 1);
  const TChildRun run = RunPasajeUndated({"--run"});
  unsetenv("PASAJE_CHANGED_ONLY");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("; 0 written, "), std::string::npos) << run.err;
  EXPECT_EQ(Written(), 0);

  const TChildRun alone = RunPasajeUndated({"--changed-only"});
  EXPECT_EQ(alone.exitCode, 2);
  EXPECT_TRUE(alone.err.starts_with("pasaje: --changed-only needs --run\n")) << alone.err;
}

class TChangedRowsTest : public TCopyAndCompareTest {};

// The rows to write are read again by their key where it is one integer column, in lists
// of at most 1,500 values (3,100 rows: three lists); the whole table is read again for
// another key (a decimal one, whose stored integers are no key values; a text one). Either
// way exactly the rows that differ are written, and the destination ends as a full copy
// leaves it. Which reading ran, the source's own count of the rows the copy's attachment
// read tells: the comparison reads each row once, then the rows to write are read by
// their keys alone, or every row again.
TEST_F(TChangedRowsTest, RowsToWriteAreReadAgainByTheirKeyOrWithTheWholeTable) {
  const struct {
    const char* key;
    const char* value;  // of row :i
    int rows, differing;
    bool byKey;
  } cases[] = {
      {"integer", ":i", 3300, 3100, true},
      {"bigint", ":i * 10000000000", 60, 7, true},
      {"numeric(10,2)", ":i / 4.0", 60, 7, false},
      {"varchar(12)", "'k' || :i", 60, 7, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    End();
    Begin();
    const std::string table = std::string("create table T (ID ") + c.key + " not null primary key, V varchar(20));\n";
    CreateDatabase("Distribuidora", table + "set term ^;\nexecute block as declare i integer = 1; begin\n"
                                            "  while (i <= " + std::to_string(c.rows) + ") do begin insert into T values (" +
                                            c.value + ", 'v' || :i); i = i + 1; end end^\nset term ;^\ncommit;\n");
    CreateDatabase("Distribuir", table);
    ASSERT_EQ(CopyError("T"), "");
    // Rows changed in the destination, spread over the table.
    RunSql("Distribuir", "update T set V = 'otra' where ID in (select first " + std::to_string(c.differing) +
                             " ID from T order by V); commit;");
    ASSERT_FALSE(Compare("T").Equal());

    TModulo modulo(EmbeddedSettings());
    modulo.SetChangedOnly(true);
    modulo.DataModuleCreate();
    modulo.PasarTabla("T");
    EXPECT_EQ(modulo.WrittenRows(), c.differing);
    EXPECT_EQ(modulo.EqualRows(), c.rows - c.differing);
    EXPECT_EQ(RowsRead(modulo.Origen, "T"), c.rows + (c.byKey ? c.differing : c.rows));
    modulo.DataModuleDestroy();
    const TTableComparison comparison = Compare("T");
    EXPECT_TRUE(comparison.Equal()) << comparison.differenceCount;
    EXPECT_EQ(comparison.equal, c.rows);
  }
}

}  // namespace
}  // namespace pasaje::test

namespace pasaje::test {
namespace {

// Two source rows that the destination's key takes for one stop the table, naming both
// keys, whether the copy writes every row or only those that differ, and whatever the
// destination held of the pair before; the table is left as it was.
TEST_F(TChangedRowsTest, KeysTheDestinationTakesForOneStopTheTableWhateverItHeld) {
  const struct {
    const char* sourceKey;
    const char* destinationKey;
    const char* collation;
    const char* keys[2];   // literals, in the source
    const char* shown[2];  // as the error names them
    bool round;            // the destination may round (its key has fewer decimals)
  } cases[] = {
      {"varchar(10) character set UTF8", "varchar(10) character set UTF8", "collate UNICODE_CI", {"'abc'", "'ABC'"},
       {"CODIGO = 'abc'", "CODIGO = 'ABC'"}, false},
      {"varchar(10) character set UTF8", "varchar(10) character set UTF8", "collate UNICODE_CI_AI",
       {"'ete'", "_utf8 x'C3A974C3A9'"}, {"CODIGO = 'ete'", "CODIGO = '\xc3\xa9t\xc3\xa9'"}, false},
      {"bigint", "double precision", "", {"9007199254740992", "9007199254740993"},
       {"CODIGO = '9007199254740992'", "CODIGO = '9007199254740993'"}, false},
      {"numeric(18,4)", "numeric(18,3)", "", {"1.2340", "1.2341"}, {"CODIGO = '1.234'", "CODIGO = '1.2341'"}, true},
  };
  for (const auto& c : cases) {
    for (const int held : {-1, 0, 1}) {  // the destination holds neither, the first or the second row
      for (const bool changedOnly : {false, true}) {
        SCOPED_TRACE(std::string(c.destinationKey) + ", holding " + std::to_string(held) +
                     (changedOnly ? ", changed rows only" : ""));
        End();
        Begin();
        CreateDatabase("Distribuidora",
                       std::string("create table T (CODIGO ") + c.sourceKey + " not null primary key, N integer);\n" +
                           "insert into T values (" + c.keys[0] + ", 0);\ninsert into T values (" + c.keys[1] +
                           ", 1);\ninsert into T values (7, 7);\ncommit;\n",
                       3, "UTF8");
        std::string rows = "insert into T values (7, 7);\n";
        if (held >= 0) rows += std::string("insert into T values (") + c.keys[held] + ", " + std::to_string(held) + ");\n";
        CreateDatabase("Distribuir",
                       std::string("create table T (CODIGO ") + c.destinationKey + " not null " + c.collation +
                           ", N integer, primary key (CODIGO));\n" + rows + "commit;\n",
                       3, "UTF8");
        const auto before = QueryRows(EmbeddedSettings().destino, "Distribuir", "select CODIGO, N from T order by N");
        TSettings settings = EmbeddedSettings();
        settings.roundToDestination = c.round;
        TModulo modulo(settings);
        modulo.SetChangedOnly(changedOnly);
        modulo.DataModuleCreate();
        std::string error;
        try {
          modulo.PasarTabla("T");
        } catch (const std::exception& e) {
          error = e.what();
        }
        modulo.DataModuleDestroy();
        EXPECT_NE(error.find("Table T cannot be copied: the destination would hold 2 of its 3 source rows, since its "
                             "primary key compares CODIGO"),
                  std::string::npos)
            << error;
        EXPECT_NE(error.find(c.shown[0]), std::string::npos) << error;
        EXPECT_NE(error.find(c.shown[1]), std::string::npos) << error;
        EXPECT_NE(error.find(" are one row there."), std::string::npos) << error;
        EXPECT_EQ(QueryRows(EmbeddedSettings().destino, "Distribuir", "select CODIGO, N from T order by N"), before);
      }
    }
  }
}

}  // namespace
}  // namespace pasaje::test
