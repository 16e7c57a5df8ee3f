// pasaje --run as a process of its own, on the embedded engine: the whole copy,
// its progress on a terminal and in a log, a table that stops it, a stop
// request between tables, and the command-line and settings errors.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/copied_tables.h"
#include "support/firebird_fixture.h"
#include "support/raw_rows.h"
#include "tablas.h"

namespace pasaje::test {
namespace {

// Returns one part more than there are separators and keeps empty parts, so the result is never
// empty and its back() can be read at once. Text that ends in the separator yields a last empty
// part: "a\nb\n" split at "\n" gives "a", "b" and "". The line counts in the tests below include
// that part. The separator must not be empty, or the search would find the same place for ever.
std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + separator.size())
    parts.push_back(text.substr(start, end - start));
  // What follows the last separator, or the whole text when there is none.
  parts.push_back(text.substr(start));
  return parts;
}

// A log line's date and time: ISO 8601, local time with its offset.
const std::regex kStamp("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d ");

// The lines of a log without their dates, each of which must be there, and without the
// priority `priority` ("<3>") when given, which every line must then carry.
std::string Undated(const std::string& log, const std::string& priorities = {}) {
  std::string text;
  std::vector<std::string> lines = Split(log, "\n");
  // The newline that ends a log leaves an empty last part, which is not a line and has no date to
  // check. An empty log thus gives an empty result without a failure.
  if (lines.back().empty()) lines.pop_back();
  for (std::string line : lines) {
    // Each character of `priorities` is one accepted digit, so "6" accepts "<6>" alone and "63"
    // would accept both. The length check comes first because the three positions are read by
    // index.
    if (!priorities.empty()) {
      const bool prioritised = line.size() > 3 && line[0] == '<' && line[2] == '>' &&
                               priorities.find(line[1]) != std::string::npos;
      EXPECT_TRUE(prioritised) << line;
      // Removed before the date is looked for, as kStamp matches at the start of the line only. A
      // line without an accepted priority keeps its beginning and fails the date check too if
      // something else stands there.
      if (prioritised) line.erase(0, 3);
    }
    // The match refers to the characters of `line`, so the line must not change between the search
    // and the use of its length. Without a match the length is 0 and the whole line goes into the
    // result, where the caller's own comparison shows it.
    std::smatch stamp;
    EXPECT_TRUE(std::regex_search(line, stamp, kStamp)) << line;
    text += line.substr(stamp.length()) + "\n";
  }
  return text;
}

// Adds to the program fixture a source that has both generated rows and the rows of demo-rows.sql.
// Tests that need no awkward values call CreateDemoDatabases themselves.
class TUnattendedRunTest : public TProgramTest {
 protected:
  // The demo source: generated rows and the hand-made awkward ones.
  void CreateDemoSource(int scale) {
    // Comes first because the script that follows inserts into tables which this call creates.
    CreateDemoDatabases(scale);
    const std::string output = RunCommand("isql-fb -q -b -ch UTF8 -user SYSDBA -i " + SourceDir() +
                                          "/scripts/sql/demo-rows.sql " + Folder() + "/Distribuidora.fdb");
    // RunCommand hands back the output alone, so a failed statement is recognised by the SQLSTATE
    // that isql-fb prints with it. The assertion leaves this helper but not the test that called
    // it, which goes on with whatever rows are there.
    ASSERT_EQ(output.find("SQLSTATE"), std::string::npos) << output;
  }
};

TEST_F(TUnattendedRunTest, CopiesEveryDemoValueWithOneRedrawnLinePerTableOnATerminal) {
  CreateDemoSource(400);
  // Narrow enough that the width of a progress line matters; the terminal is given this width and
  // each redraw is measured against it.
  constexpr int kColumns = 60;
  const TChildRun run = RunPasajeOnTerminal({"--run"}, kColumns);
  ASSERT_EQ(run.exitCode, 0) << run.err;

  ExpectTablesCopied(EmbeddedSettings());
  TRawReader reader(EmbeddedSettings());
  // The terminal ends each line with CR LF; within a line, each redraw starts with CR.
  const std::vector<std::string> lines = Split(run.err, "\r\n");
  // One line for each table, the summary, and the empty part after the last line end.
  ASSERT_EQ(lines.size(), std::size(kTablas) + 2) << run.err;
  int64_t total = 0;
  // Declared outside the loop so that the first redraw of the first table sets the positions which
  // the redraws of every later table must share.
  std::vector<size_t> drawColumns;
  for (size_t i = 0; i < std::size(kTablas); ++i) {
    const std::string table = kTablas[i];
    SCOPED_TRACE(table);
    const size_t rows = reader.Source(table).size();
    total += static_cast<int64_t>(rows);
    std::vector<std::string> draws = Split(lines[i], "\r");
    // The least a table can show: the empty part before the first CR, the first draw at 0 rows,
    // and the final line with the count and time.
    ASSERT_GE(draws.size(), 3u) << lines[i];
    EXPECT_EQ(draws[0], "");
    for (std::string& draw : draws) {
      EXPECT_LT(draw.size(), static_cast<size_t>(kColumns) + 3) << draw;  // 3: the clear-to-end sequence
      // The sequence is cut off so that the patterns below can match the visible text to its end.
      // With it, a redraw may have at most 62 characters, which leaves 59 visible ones on a
      // terminal of 60 columns.
      if (draw.ends_with("\x1b[K")) draw.resize(draw.size() - 3);
    }
    // Refers to the characters of draws.back(), so it has to follow the loop that shortens the
    // draws.
    std::smatch last;
    ASSERT_TRUE(std::regex_match(draws.back(), last, std::regex(table + ": (\\d+) rows in (\\d+\\.\\d) s")))
        << draws.back();
    EXPECT_EQ(last[1].str(), std::to_string(rows));
    // The first draw comes before any row is copied: count 0, a bar of dashes alone and a rate of
    // 0, but already with the full number of rows after the slash.
    EXPECT_TRUE(std::regex_match(draws[1], std::regex(table + " +0/" + std::to_string(rows) +
                                                      " +\\[-+\\] +0 rows/s")))
        << draws[1];
    // Leaves out the empty part at index 0 and the final line, which has another form.
    for (size_t d = 1; d + 1 < draws.size(); ++d) {
      EXPECT_TRUE(std::regex_match(draws[d], std::regex(table + " +\\d+/" + std::to_string(rows) +
                                                        " +\\[#*-*\\] +\\d+ rows/s")))
          << draws[d];
      // The columns stand still from table to table: the count's slash, the bar, the rate.
      const std::vector<size_t> columns{draws[d].find('/'), draws[d].find('['), draws[d].find(']'),
                                        draws[d].find(" rows/s")};
      if (drawColumns.empty()) drawColumns = columns;
      EXPECT_EQ(columns, drawColumns) << draws[d];
    }
    // At most ten redraws a second, besides the first and the last.
    const double seconds = std::stod(last[2].str()) + 0.1;
    // The 3 parts taken off are the empty one, the first draw and the last. For a table shown as
    // taking 0.3 s the limit is 0.4 * 10 + 1, so 5 redraws in between.
    EXPECT_LE(draws.size() - 3, static_cast<size_t>(seconds * 10) + 1) << lines[i];
  }
  // The total is summed from the rows read directly from the source, not from the counts the
  // program printed. The 11 is written out here and in other tests, so it has to change together
  // with kTablas.
  EXPECT_TRUE(std::regex_match(lines[std::size(kTablas)],
                               std::regex("All 11 tables copied: " + std::to_string(total) + " rows in \\d+\\.\\d s")))
      << lines[std::size(kTablas)];
  EXPECT_EQ(lines.back(), "");
}

// In a log every line has its date and time, and every line of an error its "pasaje: ";
// in the journal, every line its priority too: errors at err (3), progress at info (6).
TEST_F(TUnattendedRunTest, BrokenDestinationTableStopsTheRunWithTheServersMessage) {
  const std::string schema = ReadFile(SourceDir() + "/scripts/sql/schema.sql");
  // Everything from the creation of CUENTAS to the end of the schema, so that the search for ");"
  // below starts inside that table's statement.
  const std::string cuentas = schema.substr(schema.find("create table CUENTAS"));
  CreateDatabase("Distribuidora", schema);
  RunCommand(SourceDir() + "/scripts/generate-demo-data " + Folder() + "/Distribuidora.fdb 40");
  // The destination gets the schema without the one statement that creates CUENTAS: erased from
  // its first word through the first ");" after it. A ");" inside the column list would cut the
  // statement too early. The source keeps the full schema, so the table can be read there but not
  // written here.
  CreateDatabase("Distribuir", std::string(schema).erase(schema.find(cuentas), cuentas.find(");") + 2));

  // The three runs go one after the other against the same two databases. Each is a function, not
  // a result, so that it starts inside the loop under its own SCOPED_TRACE.
  const struct {
    const char* what;
    std::function<TChildRun()> run;
    std::string priorities;  // of the table lines, then of the error's
  } cases[] = {
      {"in a log", [] { return RunPasajeProcess({"--run"}); }, ""},
      {"in the journal", [] { return RunPasajeUnderJournal({"--run"}); }, "63"},
      {"in a log of a program that the journal started",
       [] {
         // This variable holds the device and inode of the stream that leads to the journal. A
         // child whose error stream is another one inherits the variable without writing to the
         // journal, so its lines must come without priorities.
         setenv("JOURNAL_STREAM", "8:12345", 1);
         TChildRun run = RunPasajeProcess({"--run"});
         // Removed at once, since every later child process would inherit it.
         unsetenv("JOURNAL_STREAM");
         return run;
       },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TChildRun run = c.run();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.find('\r'), std::string::npos);
    EXPECT_EQ(run.out, "");
    std::string err;
    if (c.priorities.empty()) {
      err = Undated(run.err);
    } else {
      // The table lines at info, the error and the summary at err.
      const size_t error = run.err.find(" pasaje: ");
      ASSERT_NE(error, std::string::npos) << run.err;
      // Moves back to the start of that line, so that its priority and date fall into the second
      // half. If the error is on the first line, rfind gives npos, the sum wraps to 0 and the
      // first half is empty.
      const size_t split = run.err.rfind('\n', error) + 1;
      // Checking the halves separately ties each priority to its kind of line; a check of the
      // whole log against both digits would let a table line pass as an error.
      err = Undated(run.err.substr(0, split), "6") + Undated(run.err.substr(split), "3");
    }
    const std::vector<std::string> lines = Split(err, "\n");
    // Has to stop the case when it fails, because the loop below reads the first five lines by
    // index.
    ASSERT_GE(lines.size(), 8u) << err;
    for (size_t i = 0; i < 5; ++i)
      EXPECT_TRUE(std::regex_match(lines[i], std::regex(std::string(kTablas[i]) + ": \\d+ rows in \\d+\\.\\d s")))
          << lines[i];
    // The table's name stands on the first line of the server's message only, while the prefix is
    // repeated on each.
    EXPECT_NE(err.find("\npasaje: Cuentas: Dynamic SQL Error\npasaje: SQL error code = -204\npasaje: Table unknown\n"
                       "pasaje: CUENTAS\n"),
              std::string::npos)
        << err;
    EXPECT_TRUE(
        err.ends_with(" s); not copied: Cuentas, Direcciones, Comunicaciones, Vendedores, Listas, Coeficientes\n"))
        << err;
    EXPECT_NE(err.find("\nStopped by an error: 5 of 11 tables copied ("), std::string::npos) << err;
  }

  // The five tables that come before Cuentas keep their rows although the run failed: each
  // finished table stays committed.
  ExpectTablesCopied(EmbeddedSettings(), {"Nivel1", "Nivel2", "Nivel3", "Nivel4", "Articulos"});
  TRawReader reader(EmbeddedSettings());
  // Cuentas is left out of this list because the destination has no such table to read.
  for (const char* table : {"Direcciones", "Comunicaciones", "Vendedores", "Listas", "Coeficientes"})
    EXPECT_TRUE(reader.Destination(table).empty()) << table;
}

// A verify's differences are errors in the journal; the equal tables are news.
TEST_F(TUnattendedRunTest, DifferencesFoundByVerifyAreErrorsInTheJournal) {
  CreateDemoDatabases(20);
  // The databases must be equal before one row is changed, otherwise the counts of differences
  // below would not hold.
  ASSERT_EQ(RunPasajeProcess({"--run"}).exitCode, 0);
  // Changes the name in the one row with the lowest code, so that Nivel1 has 1 different row.
  RunSql("Distribuir", "update NIVEL1 set NOMBRE = 'Otra' where CODIGO = (select min(CODIGO) from NIVEL1); commit;");
  const TChildRun run = RunPasajeUnderJournal({"--verify"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  const std::vector<std::string> lines = Split(run.err, "\n");
  // One line for each table, one more for the row that differs, the summary, and the empty part
  // after the last newline.
  ASSERT_EQ(lines.size(), std::size(kTablas) + 3) << run.err;
  EXPECT_TRUE(std::regex_match(lines[0], std::regex("<3>\\S+ Nivel1: \\d+ rows equal, 1 row different"))) << lines[0];
  EXPECT_TRUE(std::regex_match(lines[1], std::regex("<3>\\S+   Nivel1 CODIGO = '\\d+', NOMBRE: source '.*', "
                                                    "destination 'Otra'")))
      << lines[1];
  // The line for the differing row shifts the tables by one: lines[2] belongs to kTablas[1], and
  // the last of the eleven tables is on lines[11].
  for (size_t i = 2; i < std::size(kTablas) + 1; ++i)
    EXPECT_TRUE(std::regex_match(lines[i], std::regex("<6>\\S+ " + std::string(kTablas[i - 1]) + ": \\d+ rows equal")))
        << lines[i];
  EXPECT_TRUE(std::regex_match(lines[std::size(kTablas) + 1],
                               std::regex("<3>\\S+ Not equal: \\d+ source rows in \\d+\\.\\d s; differences in Nivel1")))
      << lines[std::size(kTablas) + 1];
  EXPECT_EQ(lines.back(), "");
}

// The server quotes a key value in its column's character set: each reads as itself.
TEST_F(TUnattendedRunTest, KeyValuesInTheServersMessageShowInTheirOwnLetters) {
  const struct {
    const char* column;
    // The literal is split after \xf1 because a hexadecimal escape takes in every hexadecimal
    // digit that follows, and the next letter is an "a". The same holds for the expected text.
    const char* value;  // a literal
    const char* shown;  // in UTF-8
  } cases[] = {
      {"NOMBRE varchar(40)", "'Pe\xf1" "a'", "Pe\xc3\xb1" "a"},
      {"NOMBRE varchar(40) character set UTF8", "_utf8 x'D09FD180D0B8D0B2D0B5D182'",
       "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82"},
      {"NOMBRE varchar(40) character set UTF8", "_utf8 x'CE8FCF81CEB120E282AC'", "\xce\x8f\xcf\x81\xce\xb1 \xe2\x82\xac"},
      {"NOMBRE varchar(40) character set WIN1252", "_win1252 x'80E9'", "\xe2\x82\xac\xc3\xa9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    // Every case creates both databases anew under the same two aliases, so it needs a folder of
    // its own.
    End();
    Begin();
    // Left without its closing parenthesis: the source closes it as it stands, the destination
    // adds a constraint first. NIVEL1 is the only table created, as the run is expected to stop
    // there.
    const std::string table = std::string("create table NIVEL1 (CODIGO smallint not null primary key, ") + c.column;
    // Two rows with different codes and the same name. The source accepts both, and the second
    // breaks UQ_NOMBRE when it reaches the destination.
    CreateDatabase("Distribuidora", table + ");\ninsert into NIVEL1 values (1, " + c.value +
                                            ");\ninsert into NIVEL1 values (2, " + c.value + ");\ncommit;\n");
    CreateDatabase("Distribuir", table + ", constraint UQ_NOMBRE unique (NOMBRE));\n");
    const TChildRun run = RunPasajeProcess({"--run"});
    EXPECT_EQ(run.exitCode, 1);
    const std::string err = Undated(run.err);
    EXPECT_TRUE(err.starts_with("pasaje: Nivel1: violation of PRIMARY or UNIQUE KEY constraint \"UQ_NOMBRE\""))
        << err;
    EXPECT_NE(err.find(std::string("\npasaje: Problematic key value is (\"NOMBRE\" = '") + c.shown + "')\n"),
              std::string::npos)
        << err;
  }
}

// A third table long enough to be in the middle of when the signal comes.
const char* const kLongNivel3 =
    "set term ^;\n"
    "execute block as declare a integer = 2000; declare b integer; declare c integer;\n"
    "begin while (a < 2006) do begin b = 1; while (b <= 10) do begin c = 1; while (c <= 100) do begin\n"
    "  insert into NIVEL3 (NIVEL1, NIVEL2, CODIGO, NOMBRE) values (:a, :b, :c, 'Rubro ' || :a || '.' || :b);\n"
    "  c = c + 1; end b = b + 1; end a = a + 1; end end^\n"
    "set term ;^\ncommit;\n";

// SIGTERM once the third table is under way, on a terminal, where its line appears once it
// is past the check between tables.
TChildRun TermDuringTheThirdTable() {
  // The callback may be called again with text that still contains the same progress line; the
  // flag makes sure that one signal is sent.
  bool signalled = false;
  const TChildRun run = RunPasajeOnTerminal({"--run"}, 80, [&](pid_t pid, const std::string& shown) {
    // The space after the name picks out a progress draw. The finished line has a colon there, and
    // by then it would be too late to interrupt the table.
    if (!signalled && shown.find("\rNivel3 ") != std::string::npos) {
      kill(pid, SIGTERM);
      signalled = true;
    }
  });
  // Does not end the test, so the caller's own checks still run and show what the program did
  // instead.
  EXPECT_TRUE(signalled) << run.err;
  return run;
}

TEST_F(TUnattendedRunTest, TermDuringTheThirdTableCommitsItThenStops) {
  CreateDemoSource(100);
  RunSql("Distribuidora", kLongNivel3);
  const TChildRun run = TermDuringTheThirdTable();
  // 128 plus 15, the number of SIGTERM, as a shell reports a process ended by that signal.
  EXPECT_EQ(run.exitCode, 143) << run.err;
  // Said when the signal arrives, then the table's line goes on to its end.
  EXPECT_TRUE(std::regex_search(
      run.err, std::regex("\rSIGTERM arrived: finishing Nivel3 \\(\\d+ of \\d+ rows\\), which is committed, then "
                          "stopping\x1b\\[K\r\n(\rNivel3 [^\r]*)*\rNivel3: \\d+ rows in \\d+\\.\\d s\x1b\\[K\r\n")))
      << run.err;
  EXPECT_TRUE(std::regex_search(run.err, std::regex("\rNivel3: \\d+ rows in \\d+\\.\\d s\x1b\\[K\r\n"))) << run.err;
  EXPECT_NE(run.err.find("\nStopped by SIGTERM: 3 of 11 tables copied ("), std::string::npos) << run.err;
  EXPECT_TRUE(run.err.ends_with("; not copied: Nivel4, Articulos, Cuentas, Direcciones, Comunicaciones, "
                                "Vendedores, Listas, Coeficientes\r\n"))
      << run.err;

  ExpectTablesCopied(EmbeddedSettings(), {"Nivel1", "Nivel2", "Nivel3"});
  TRawReader reader(EmbeddedSettings());
  // The script alone adds 6 * 10 * 100 = 6000 rows, so a table committed halfway would fall short
  // of this.
  EXPECT_GE(reader.Destination("Nivel3").size(), 6000u);
  for (size_t i = 3; i < std::size(kTablas); ++i) {
    // Without rows in the source, an empty destination would not show that the table was left out.
    EXPECT_FALSE(reader.Source(kTablas[i]).empty()) << kTablas[i];
    EXPECT_TRUE(reader.Destination(kTablas[i]).empty()) << kTablas[i];
  }
}

// Under the journal: the signal's arrival at notice, before the stop line; a usage error at err.
TEST_F(TUnattendedRunTest, JournalHearsOfTheSignalWhenItArrivesAndOfUsageErrors) {
  CreateDemoSource(100);
  RunSql("Distribuidora", kLongNivel3);
  bool signalled = false;
  const TChildRun run = RunPasajeUnderJournal({"--run"}, [&](pid_t pid, const std::string& line) {
    // The journal gets no progress draws, so the signal is sent on the finished line of the second
    // table. The program may by then be in Nivel3 or still before it, which is why the pattern
    // below accepts both messages and makes the Nivel3 line optional.
    if (!signalled && line.find(" Nivel2: ") != std::string::npos) {
      kill(pid, SIGTERM);
      signalled = true;
    }
  });
  ASSERT_TRUE(signalled) << run.err;
  EXPECT_EQ(run.exitCode, 143) << run.err;
  // Within Nivel3 or just before it, as the signal found the run.
  EXPECT_TRUE(std::regex_search(
      run.err, std::regex("\n<5>\\S+ SIGTERM arrived: (finishing Nivel3 \\(\\d+ of \\d+ rows\\), which is committed, then "
                          "stopping|stopping before the next table)\n(<6>\\S+ Nivel3: \\d+ rows in [^\n]*\n)?"
                          "<5>\\S+ Stopped by SIGTERM: ")))
      << run.err;

  // A usage error is found before any run starts, so its lines have a priority but no date, and
  // the whole output can be compared exactly.
  const TChildRun usage = RunPasajeUnderJournal({"--run", "--bogus"});
  EXPECT_EQ(usage.exitCode, 2);
  EXPECT_EQ(usage.err, "<3>pasaje: unknown option '--bogus'\n<3>Try 'pasaje --help' for more information.\n");
}

// The third table fails near its end, after the signal came: the error is reported, the
// exit code is the error's, and the table is left as it was.
TEST_F(TUnattendedRunTest, TableThatFailsAfterATermIsReportedAndLeftAsItWas) {
  CreateDemoSource(100);
  RunSql("Distribuidora", kLongNivel3);
  // Refuses code 90 of NIVEL1 2005. In key order, 5 * 1000 + 89 = 5089 of the rows added by the
  // script come before the first one refused, which leaves time for the signal to arrive first.
  RunSql("Distribuir", "alter table NIVEL3 add constraint NO_ULTIMO check (NIVEL1 <> 2005 or CODIGO <> 90); commit;");
  const TChildRun run = TermDuringTheThirdTable();
  // Not 143: the error decides the code even though the signal had been taken in before.
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find("pasaje: Nivel3: Operation violates CHECK constraint NO_ULTIMO"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("\r\npasaje: Table Nivel3, row with NIVEL1 = '2005' and NIVEL2 = '1' and CODIGO = '90'\r\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("\nStopped by an error: 2 of 11 tables copied ("), std::string::npos) << run.err;

  ExpectTablesCopied(EmbeddedSettings(), {"Nivel1", "Nivel2"});
  TRawReader reader(EmbeddedSettings());
  // Starts at Nivel3 itself, whose rows written before the failure must be gone as well.
  for (size_t i = 2; i < std::size(kTablas); ++i) EXPECT_TRUE(reader.Destination(kTablas[i]).empty()) << kTablas[i];
}

// The cron line of the manual page and the README: the log keeps every run, and the line
// prints something, which cron mails, only when a run fails.
TEST_F(TUnattendedRunTest, CronLineMailsOnlyAFailedRun) {
  // Returns the line that starts with `indent` and the schedule, without the indent, or an empty
  // string if the text has none. The newline in the search makes sure that the match is at the
  // start of a line.
  const auto cronLine = [](const std::string& text, const std::string& indent) {
    const size_t at = text.find("\n" + indent + "30 2 * * * ");
    if (at == std::string::npos) return std::string();
    const size_t begin = at + 1 + indent.size();
    return text.substr(begin, text.find('\n', begin) - begin);
  };
  const std::string readme = cronLine(ReadFile(SourceDir() + "/README.md"), "    ");
  std::string manual = cronLine(ReadFile(SourceDir() + "/docs/pasaje.1"), "");
  // The manual page writes a hyphen as \- and a tilde as \(ti. Both are turned back into plain
  // characters so that the two lines can be compared letter by letter.
  manual = std::regex_replace(manual, std::regex("\\\\-"), "-");
  manual = std::regex_replace(manual, std::regex("\\\\\\(ti"), "~");
  ASSERT_FALSE(readme.empty());
  EXPECT_EQ(manual, readme);

  CreateDemoDatabases(20);
  // The five fields of the schedule are for cron; the shell gets the rest. The path of the
  // installed program is then replaced by the one under test, so the line must contain
  // /usr/bin/pasaje.
  std::string command = readme.substr(std::string("30 2 * * * ").size());
  command.replace(command.find("/usr/bin/pasaje"), std::string("/usr/bin/pasaje").size(), PasajeProgram());
  const std::string home = Folder() + "/home";
  std::filesystem::create_directories(home);
  // Copied into a string, since the pointer from getenv may not outlast the setenv below.
  const std::string saved = std::getenv("HOME") ? std::getenv("HOME") : "";
  // The command writes to ~/pasaje.log, which now lies in the folder of this test.
  setenv("HOME", home.c_str(), 1);
  // What cron would mail: everything the command writes.
  const auto cron = [&] { return RunCommand("/bin/sh -c '" + std::regex_replace(command, std::regex("'"), "'\\''") + "' 2>&1"); };

  // Makes the first run fail on its settings, before any table is copied.
  unsetenv("PASAJE_DESTINO_PASSWORD");
  const std::string failed = cron();
  EXPECT_EQ(failed, "pasaje --run --verify failed (exit code 2), see ~/pasaje.log\n");
  setenv("PASAJE_DESTINO_PASSWORD", EmbeddedPassword().c_str(), 1);
  const std::string copied = cron();
  EXPECT_EQ(copied, "");
  setenv("HOME", saved.c_str(), 1);

  // One file with the output of both runs: it must begin with the error of the first and go on
  // with the copy and the verify of the second, which shows that the second run appended to it.
  const std::string log = Undated(ReadFile(home + "/pasaje.log"));
  EXPECT_TRUE(log.starts_with("pasaje: No password is set for the destination database")) << log;
  EXPECT_NE(log.find("\nAll 11 tables copied: "), std::string::npos) << log;
  EXPECT_NE(log.find("\nAll 11 tables equal: "), std::string::npos) << log;
}

TEST_F(TUnattendedRunTest, CommandLineAndSettingsErrorsHaveTheirCodesAndShowNoPassword) {
  // With no rows generated, the one case that gets as far as copying is quick and its first line
  // reads "Nivel1: 0 rows in ".
  CreateDemoDatabases();
  const std::string config = Folder() + "/config";
  std::filesystem::create_directories(config + "/pasaje");
  const std::string file = config + "/pasaje/pasaje.conf";
  const std::string password = EmbeddedPassword();
  // Leaves the file as the only source of the passwords: both variables are removed, and the
  // configuration folder is set to the one in this test's folder.
  const auto settingsFile = [&](mode_t mode) {
    // The stream is a temporary object, so the file is written and closed at the end of this
    // statement, before its mode is set and the program reads it.
    std::ofstream(file) << "[Origen]\npassword=" << password << "\n[Destino]\npassword=" << password << "\n";
    chmod(file.c_str(), mode);
    unsetenv("PASAJE_ORIGEN_PASSWORD");
    unsetenv("PASAJE_DESTINO_PASSWORD");
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  };
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    std::function<void()> arrange;
    int exitCode;
    std::string out, err;  // what each begins with
  } cases[] = {
      {"unknown option", {"--run", "--fast"}, [] {}, 2, "",
       "pasaje: unknown option '--fast'\nTry 'pasaje --help' for more information.\n"},
      {"argument", {"--run", "Articulos"}, [] {}, 2, "", "pasaje: unexpected argument 'Articulos'\n"},
      {"help", {"--run", "--help"}, [] {}, 0, "Usage: pasaje [--run [--changed-only]] [--verify [--max-differences N]]\n", ""},
      {"version", {"--version"}, [] {}, 0, "pasaje " PASAJE_VERSION "\n", ""},
      {"settings file others can read", {"--run"}, [&] { settingsFile(0644); }, 2, "",
       "pasaje: The settings file " + file + " can be read by other users"},
      {"no password", {"--run"}, [&] { unsetenv("PASAJE_DESTINO_PASSWORD"); }, 2, "",
       "pasaje: No password is set for the destination database: set PASAJE_DESTINO_PASSWORD"},
      {"server outside its syntax", {"--run"}, [] { setenv("PASAJE_ORIGEN_SERVER", "oficina:/srv/x.fdb", 1); }, 2, "",
       "pasaje: The server set by PASAJE_ORIGEN_SERVER, \"oficina:/srv/x.fdb\", is not a host name"},
      {"no client library", {"--run"}, [] { setenv("PASAJE_FBCLIENT", "/nonexistent/libfbclient.so", 1); }, 1, "",
       "pasaje: Cannot load the Firebird client library /nonexistent/libfbclient.so: "},
      {"settings file of its owner only", {"--run"}, [&] { settingsFile(0600); }, 0, "", "Nivel1: 0 rows in "},
      {"window without a display", {}, [] { unsetenv("DISPLAY"); }, 2, "",
       "pasaje: no window can be opened: there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
       "pasaje --run copies without a window.\n"},
      {"window on a display that does not answer", {}, [] { setenv("DISPLAY", ":97", 1); }, 2, "",
       "qt.qpa.xcb: could not connect to display"},
      {"unknown option without a display", {"--no-such-option"}, [] { unsetenv("DISPLAY"); }, 2, "",
       "pasaje: unknown option '--no-such-option'\nTry 'pasaje --help' for more information.\n"},
      {"unknown option with a display", {"--no-such-option"}, [] { setenv("QT_QPA_PLATFORM", "offscreen", 1); }, 2,
       "", "pasaje: unknown option '--no-such-option'\nTry 'pasaje --help' for more information.\n"},
      {"argument to the window", {"-platform", "offscreen", "Articulos"}, [] {}, 2, "",
       "pasaje: unexpected argument 'Articulos'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from the same environment, whatever the one before it changed, and
    // `arrange` then makes the one change under test. A new case that sets another variable needs
    // it reset here as well.
    setenv("PASAJE_ORIGEN_PASSWORD", password.c_str(), 1);
    setenv("PASAJE_DESTINO_PASSWORD", password.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("PASAJE_FBCLIENT");
    unsetenv("PASAJE_ORIGEN_SERVER");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    c.arrange();
    const TChildRun run = RunPasajeProcess(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_TRUE(run.out.starts_with(c.out)) << run.out;
    // A run's lines have their dates (the usage errors are no run's).
    const std::string err = std::regex_search(run.err, kStamp) ? Undated(run.err) : run.err;
    EXPECT_TRUE(err.starts_with(c.err)) << run.err;
    // Every text begins with an empty string, so starts_with checks nothing when none is expected;
    // emptiness is checked separately, here and for the errors.
    if (c.out.empty()) {
      EXPECT_EQ(run.out, "");
    }
    if (c.err.empty()) {
      EXPECT_EQ(run.err, "");
    }
    // Checked in every case, above all those where the password comes from the settings file or
    // the program complains about the settings.
    EXPECT_EQ(run.out.find(password), std::string::npos);
    EXPECT_EQ(run.err.find(password), std::string::npos);
  }
  // Other tests of this process would pass these on to their children; this holds whichever case
  // stands last in the table.
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("PASAJE_FBCLIENT");
  unsetenv("PASAJE_ORIGEN_SERVER");
}

}  // namespace
}  // namespace pasaje::test
