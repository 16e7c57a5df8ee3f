// pasaje --verify and --run --verify as processes of their own, on the embedded engine:
// after a copy the databases are equal; each kind of difference is reported exactly;
// a table that cannot be compared is named and the others are still compared.

#include <gtest/gtest.h>

#include <signal.h>

#include <regex>
#include <string>
#include <vector>

#include "support/array_rows.h"
#include "support/child_process.h"
#include "support/firebird_fixture.h"

namespace pasaje::test {
namespace {

// Drives the program against two databases, the source Distribuidora and the destination
// Distribuir, and judges it by its exit code and the text on its standard error. Most tests first
// bring the two into agreement with a copy, then change one side by SQL, so whatever a later
// --verify reports comes from that change alone. The databases persist between the runs of a test,
// which makes the order of copy, change and verify matter. Expected exit codes are 0 for a clean
// result, 1 for differences, tables left out or failed rows, and 2 for a bad command line.
class TVerifyTest : public TProgramTest {
 protected:
  // The rows a report's table lines count as compared: equal, missing and different.
  static int64_t ComparedRows(const std::string& report) {
    // Sums over the whole report. A line "Cuentas: 4 rows equal, 6 rows different" gives 4 + 6 =
    // 10.
    int64_t rows = 0;
    // Rows "only in the destination" match none of the alternatives: they have no source row, so
    // they must stay out of a count of source rows. The "s" is optional because a count of one is
    // written "1 row".
    const std::regex count("(\\d+) rows? (equal|missing in the destination|different)");
    for (std::sregex_iterator at(report.begin(), report.end(), count), end; at != end; ++at)
      rows += std::stoll((*at)[1]);
    return rows;
  }

  // The demo tables with one article of known values, copied.
  void CopyDemo() {
    // The 20 articles generated here and the one inserted next make the 21 rows expected below.
    CreateDemoDatabases(20);
    // Key 990001 is the row the tests alter later. Its values are fixed so that the report's text
    // can be matched to the character; 1.25 is exact in binary, so a neighbouring double can be
    // told from it.
    RunSql("Distribuidora",
           "insert into ARTICULOS (CODIGO, DESCRIPCION, PRECIO, STOCK, FOTO)"
           " values (990001, 'Caja', 10.00, 1.25, x'00FF0102'); commit;");
    const TChildRun run = RunPasajeUndated({"--run", "--verify"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_NE(run.err.find("\nArticulos: 21 rows equal\n"), std::string::npos) << run.err;
    ASSERT_NE(run.err.find("\nAll 11 tables equal: "), std::string::npos) << run.err;
  }
};

// The cases share one pair of databases and run in turn, each starting from equal tables. The last
// one expects exit code 0: a row the source lacks is counted on the table's line but is not a
// difference.
TEST_F(TVerifyTest, EachDifferenceIsReportedExactlyAndADestinationOnlyRowIsNone) {
  CopyDemo();
  const struct {
    const char* what;
    std::string change;  // made in the destination
    int exitCode;
    std::string line;  // the one line that reports it
  } cases[] = {
      {"a decimal one unit off", "update ARTICULOS set PRECIO = 10.01 where CODIGO = 990001", 1,
       "  Articulos CODIGO = '990001', PRECIO: source 10, destination 10.01\n"},
      {"a double one ULP off", "update ARTICULOS set STOCK = 1.2500000000000002 where CODIGO = 990001", 1,
       "  Articulos CODIGO = '990001', STOCK: source 1.25, destination 1.2500000000000002\n"},
      {"a blob one byte longer", "update ARTICULOS set FOTO = x'00FF010203' where CODIGO = 990001", 1,
       "  Articulos CODIGO = '990001', FOTO: source x'00FF0102', destination x'00FF010203'\n"},
      {"a text with trailing blanks", "update ARTICULOS set DESCRIPCION = 'Caja  ' where CODIGO = 990001", 1,
       "  Articulos CODIGO = '990001', DESCRIPCION: source 'Caja', destination 'Caja  '\n"},
      {"a row deleted", "delete from ARTICULOS where CODIGO = 990001", 1,
       "  Articulos CODIGO = '990001': missing in the destination\n"},
      {"a row only in the destination",
       "insert into ARTICULOS (CODIGO, DESCRIPCION) values (990002, 'Solo aqui')", 0,
       "\nArticulos: 21 rows equal, 1 row only in the destination\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunSql("Distribuir", c.change + "; commit;");
    const TChildRun run = RunPasajeUndated({"--verify"});
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.err.find(c.line), std::string::npos) << run.err;
    // Exactly that difference: every other table equal, and no other line of differences.
    size_t differenceLines = 0;
    // A difference is a line indented by two blanks, while table lines and the summary start at
    // the margin. Counting the indented lines catches an extra difference that the search for the
    // expected line would let through.
    for (size_t at = run.err.find("\n  "); at != std::string::npos; at = run.err.find("\n  ", at + 1))
      ++differenceLines;
    EXPECT_EQ(differenceLines, c.exitCode == 0 ? 0u : 1u) << run.err;
    // The closing summary must agree with the exit code: all tables equal for 0, or Articulos as
    // the one table named at the end of the line for 1.
    EXPECT_NE(run.err.find(c.exitCode == 0 ? "\nAll 11 tables equal: " : "; differences in Articulos\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("\nCuentas: 10 rows equal\n"), std::string::npos) << run.err;
    // Set right again for the next case.
    RunSql("Distribuir", "delete from ARTICULOS where CODIGO = 990002; commit;");
    // Copying again restores article 990001 whether it was changed or deleted. This is an ASSERT
    // because the next case counts differences and needs an equal start.
    ASSERT_EQ(RunPasajeUndated({"--run"}).exitCode, 0);
  }
}

// The array column is added to both databases before the copy, since the demo schema has none. The
// first run proves that the copy carries the array, the second that a single changed element is
// found.
TEST_F(TVerifyTest, AnArrayIsCopiedByTheRunAndAnElementOffIsReported) {
  CreateDemoDatabases(20);
  for (const char* database : {"Distribuidora", "Distribuir"})
    RunSql(database, "alter table LISTAS add CUOTAS integer[0:2]; commit;");
  TCredentials credentials;
  credentials.password = EmbeddedPassword();
  // The array goes in as a bound slice beside the plain values. Bounds 0:2 make three elements, so
  // the slice needs exactly three integers.
  InsertRow(credentials, "Distribuidora", "LISTAS", "CODIGO, NOMBRE", "30000, 'Cuotas'", {"CUOTAS"},
            {Slice<int32_t>({1, 2, 3})});
  const TChildRun copied = RunPasajeUndated({"--run", "--verify"});
  ASSERT_EQ(copied.exitCode, 0) << copied.err;
  ASSERT_NE(copied.err.find("\nAll 11 tables equal: "), std::string::npos) << copied.err;

  ExecuteWithArrays(credentials, "Distribuir", "LISTAS", "update LISTAS set CUOTAS = ? where CODIGO = 30000",
                    {"CUOTAS"}, {Slice<int32_t>({1, 2, 4})});
  const TChildRun run = RunPasajeUndated({"--verify"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  // The array is shown as the bytes of its slice, four per integer with the lowest first. The last
  // element changes from 3 to 4, so only 03000000 turns into 04000000.
  EXPECT_NE(run.err.find("  Listas CODIGO = '30000', CUOTAS: source x'010000000200000003000000', destination "
                         "x'010000000200000004000000'\n"),
            std::string::npos)
      << run.err;
}

// Of the 10 accounts, row 1 gets a new name and rows 2 to 6 a new balance: 6 different, 4 equal.
// With a cap of 2, two differences are printed and 6 - 2 = 4 are only counted; the table's line
// still gives the full 6.
TEST_F(TVerifyTest, DifferencesPastTheCapAreCountedAndValuesShowSafely) {
  CopyDemo();
  RunSql("Distribuir",
         "update CUENTAS set RAZON_SOCIAL = 'Ren' || ascii_char(13) || ascii_char(10) || 'glon' || ascii_char(1)"
         " where CODIGO = 1;"
         "update CUENTAS set SALDO = SALDO + 1 where CODIGO between 2 and 6; commit;");
  const TChildRun run = RunPasajeUndated({"--verify", "--max-differences", "2"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find("\nCuentas: 4 rows equal, 6 rows different\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(", RAZON_SOCIAL: source '"), std::string::npos) << run.err;
  // The doubled backslashes stand for visible text: carriage return, line feed and byte 1 must
  // arrive as \r, \n and \x01, leaving the difference on one line.
  EXPECT_NE(run.err.find("', destination 'Ren\\r\\nglon\\x01'\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("\n  Cuentas: 4 more differences not shown\n"), std::string::npos) << run.err;
}

// Two different obstacles are set up in the destination only: Listas loses its primary key and
// Vendedores a column that the source still has. Either one keeps the exit code at 1 even though
// no compared row differs.
TEST_F(TVerifyTest, TableThatCannotBeComparedIsNamedAndTheOthersAreCompared) {
  CopyDemo();
  RunSql("Distribuir",
         "alter table LISTAS drop constraint PK_LISTAS;"
         "alter table VENDEDORES drop EMAIL; commit;");
  const TChildRun run = RunPasajeUndated({"--verify"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find("\npasaje: Listas: cannot be compared: the destination table has no primary key"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("\npasaje: Vendedores: cannot be compared: the destination table has no column EMAIL\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("\nCoeficientes: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("; not compared: Vendedores, Listas\n"), std::string::npos) << run.err;
  // Nothing differs in what was compared, and the rows of tables not compared do not count.
  EXPECT_NE(run.err.find("\nNot all compared: " + std::to_string(ComparedRows(run.err)) + " source rows in "),
            std::string::npos)
      << run.err;
}

// A nightly `--run --verify` on a source in use: what is written there after the copy's
// snapshot was taken is no difference of the copy; `--verify` alone sees it.
TEST_F(TVerifyTest, RunVerifyProvesTheCopyAgainstTheSnapshotItRead) {
  CreateDemoDatabases(20);
  // The terminator is switched to ^ so that the semicolons inside the block do not end the
  // statement early. The loops add 6 x 10 x 100 = 6000 rows to NIVEL3, for a from 2000 to 2005.
  RunSql("Distribuidora",
         "set term ^;\n"
         "execute block as declare a integer = 2000; declare b integer; declare c integer;\n"
         "begin while (a < 2006) do begin b = 1; while (b <= 10) do begin c = 1; while (c <= 100) do begin\n"
         "  insert into NIVEL3 (NIVEL1, NIVEL2, CODIGO, NOMBRE) values (:a, :b, :c, 'Rubro ' || :a || '.' || :b);\n"
         "  c = c + 1; end b = b + 1; end a = a + 1; end end^\n"
         "set term ;^\ncommit;\n");
  bool written = false;
  // The callback receives what the program has shown so far, which lets the test write to the
  // source while the copy is under way.
  const TChildRun run = RunPasajeOnTerminal({"--run", "--verify"}, 80, [&](pid_t, const std::string& shown) {
    // Waits for the progress line of Nivel3, redrawn after a carriage return, which shows that the
    // run is already reading. The flag keeps the update to a single one.
    if (written || shown.find("\rNivel3 ") == std::string::npos) return;
    RunSql("Distribuidora", "update NIVEL1 set NOMBRE = 'Cambiado' where CODIGO = (select min(CODIGO) from NIVEL1);"
                            "commit;");
    written = true;
  });
  // Without this check the test could pass with nothing written during the run, and equal tables
  // would then prove nothing about the snapshot.
  ASSERT_TRUE(written) << run.err;
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("\nAll 11 tables equal: "), std::string::npos) << run.err;

  // A new process reads the source as it is now, so the same update that the first run rightly
  // ignored must appear as a difference.
  const TChildRun fresh = RunPasajeUndated({"--verify"});
  EXPECT_EQ(fresh.exitCode, 1) << fresh.err;
  EXPECT_NE(fresh.err.find(", NOMBRE: source 'Cambiado', destination '"), std::string::npos) << fresh.err;
}

// Keys and values that would break a line, move the terminal's cursor or run on for
// pages are shown escaped, decoded from their own set and cut, in --verify's report and
// in the row an error names.
TEST_F(TVerifyTest, HostileKeysAndValuesShowSafelyInEveryReport) {
  // The closing parenthesis is left off so that the destination can append a constraint to the
  // same columns.
  const std::string table =
      "create table NIVEL1 (CODIGO varchar(300) character set WIN1251 not null primary key,"
      " NOMBRE varchar(40) character set WIN1251";
  // Both strings are pieces of SQL to be set between quotes: the inner quotes close the literal,
  // join a control character and open it again. This one puts a line feed before text that looks
  // like a table line of the report; the next one holds an escape sequence that clears a
  // terminal's screen, then a carriage return.
  const std::string forged = "a' || ascii_char(10) || 'Nivel2: 5 rows equal";
  const std::string escape = "b' || ascii_char(27) || '[2J' || ascii_char(13) || 'x";
  CreateDatabase("Distribuidora", table + ");\n"
                                  "insert into NIVEL1 values ('" + forged + "', 'uno');\n"
                                  "insert into NIVEL1 values ('" + escape + "', 'dos');\n"
                                  "insert into NIVEL1 values (lpad('', 292, 'z'), 'tres');\n"
                                  "insert into NIVEL1 values ('c', _win1251 x'CFF0E8E2E5F220ECE8F0');\n"
                                  "commit;\n");
  // The check refuses any key containing a line feed, so the later --run fails on the forged key
  // and has to name that row in its error. Key 'c' exists on both sides with different names,
  // which gives one difference of values beside three missing rows.
  CreateDatabase("Distribuir", table + ", constraint SIN_SALTO check (position(ascii_char(10) in CODIGO) = 0));\n"
                                       "insert into NIVEL1 values ('c', 'Hola');\ncommit;\n");
  const TChildRun verify = RunPasajeUndated({"--verify"});
  EXPECT_EQ(verify.exitCode, 1) << verify.err;
  // The key of 292 letters is cut after 60 and its full length given in bytes. The WIN1251 name
  // must come out as UTF-8, where its first byte CF becomes D0 9F.
  for (const std::string& line : std::vector<std::string>{
           "  Nivel1 CODIGO = 'a\\nNivel2: 5 rows equal': missing in the destination\n",
           "  Nivel1 CODIGO = 'b\\x1B[2J\\rx': missing in the destination\n",
           "  Nivel1 CODIGO = '" + std::string(60, 'z') + "'... (292 bytes): missing in the destination\n",
           "  Nivel1 CODIGO = 'c', NOMBRE: source '\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 "
           "\xd0\xbc\xd0\xb8\xd1\x80', destination 'Hola'\n",
       })
    EXPECT_NE(verify.err.find(line), std::string::npos) << line << "\n" << verify.err;
  // The forged text may appear after an escaped \n but not at the start of a line, where it would
  // pass for a real result.
  EXPECT_EQ(verify.err.find("\nNivel2: 5 rows equal"), std::string::npos) << verify.err;
  EXPECT_EQ(verify.err.find('\x1b'), std::string::npos) << verify.err;

  const TChildRun run = RunPasajeUndated({"--run"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find("Table Nivel1, row with CODIGO = 'a\\nNivel2: 5 rows equal'"), std::string::npos)
      << run.err;
}

// A UTF8 source copied into a WIN1252 destination: the same characters in other bytes
// are equal, another character is a difference.
TEST_F(TVerifyTest, DatabasesOfOtherCharacterSetsCompareCharacters) {
  const std::string schema = ReadFile(SourceDir() + "/scripts/sql/schema.sql");
  CreateDatabase("Distribuidora", schema, 3, "UTF8");
  CreateDatabase("Distribuir", schema);
  RunCommand(SourceDir() + "/scripts/generate-demo-data " + Folder() + "/Distribuidora.fdb 20");
  // The name is written as raw bytes, so it does not depend on the character set of the script.
  // Its 9 bytes in UTF8 take 6 in WIN1252: C3B1 becomes F1 and E282AC becomes 80.
  RunSql("Distribuidora", "update CUENTAS set RAZON_SOCIAL = _utf8 x'5065C3B16120E282AC' where CODIGO = 1; commit;");
  const TChildRun copied = RunPasajeUndated({"--run", "--verify"});
  EXPECT_EQ(copied.exitCode, 0) << copied.err;
  EXPECT_NE(copied.err.find("\nAll 11 tables equal: "), std::string::npos) << copied.err;

  // The same characters in the destination's own bytes plus one 'x', so the extra letter is the
  // only thing that can differ.
  RunSql("Distribuir", "update CUENTAS set RAZON_SOCIAL = _win1252 x'5065F1612080' || 'x' where CODIGO = 1; commit;");
  const TChildRun run = RunPasajeUndated({"--verify"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  // The literal is split after \xb1 because a hex escape takes in every hex digit that follows,
  // and the letter a is one.
  EXPECT_NE(run.err.find("  Cuentas CODIGO = '1', RAZON_SOCIAL: source 'Pe\xc3\xb1" "a \xe2\x82\xac', destination 'Pe\xc3\xb1" "a \xe2\x82\xacx'\n"),
            std::string::npos)
      << run.err;
}

// The tables are created without a row count and are empty, as "0 rows equal" shows. Bad arguments
// end with 2, whether a value follows its option or is joined by "=". Zero is a valid cap for
// --max-differences, and options that belong to the other mode are refused by name.
TEST_F(TVerifyTest, CommandLine) {
  CreateDemoDatabases();
  const struct {
    std::vector<std::string> arguments;
    int exitCode;
    std::string err;  // what it begins with
  } cases[] = {
      {{"--verify", "--max-differences", "x"}, 2, "pasaje: --max-differences takes a number, not 'x'\n"},
      {{"--run", "--max-differences=3"}, 2, "pasaje: --max-differences needs --verify\n"},
      {{"--verify", "--max-differences=0"}, 0, "Nivel1: 0 rows equal\n"},
      {{"--verify", "Articulos"}, 2, "pasaje: unexpected argument 'Articulos'\n"},
      {{"--verify", "--delete-missing"}, 2, "pasaje: --delete-missing needs --run\n"},
      {{"--verify", "--max-delete=10%"}, 2, "pasaje: --max-delete needs --run\n"},
      {{"--run", "--delete-missing", "--max-delete", "half"}, 2,
       "pasaje: --max-delete takes a number of rows or a percentage up to 100%, not 'half'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    const TChildRun run = RunPasajeUndated(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    // Only the beginning is compared, because the accepted case goes on to report the remaining
    // tables.
    EXPECT_TRUE(run.err.starts_with(c.err)) << run.err;
  }
}

}  // namespace
}  // namespace pasaje::test
