// Copies to, from and between Firebird 4 databases on a real Firebird 4 server (Debian
// 13's, run by scripts/firebird4-server), through this program's Firebird 3 client.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "UModulo.h"
#include "db_connection.h"
#include "db_statement.h"
#include "tablas.h"
#include "table_comparison.h"
#include "support/copied_tables.h"
#include "support/server_fixture.h"
#include "support/test_databases.h"

namespace pasaje::test {
namespace {

// A Firebird 4 server on 127.0.0.1 with the two databases of the program, empty.
class TFirebird4Server {
 public:
  TFirebird4Server() {
    char pattern[] = "/tmp/pasaje-fb4-XXXXXX";
    dir_ = mkdtemp(pattern);
    password_ = RandomPassword("fb4-");
    setenv("FIREBIRD_SERVER_PASSWORD", password_.c_str(), 1);
    const std::string output = RunCommand(Script() + " start " + dir_ + " 0 Distribuidora=" + dir_ +
                                          "/Distribuidora.fdb Distribuir=" + dir_ + "/Distribuir.fdb");
    unsetenv("FIREBIRD_SERVER_PASSWORD");
    port_ = ReadFile(dir_ + "/server.port");
    while (!port_.empty() && port_.back() == '\n') port_.pop_back();
    started_ = std::system((Script() + " status " + dir_).c_str()) == 0;
    if (!started_) ADD_FAILURE() << "the Firebird 4 server did not start:\n" << output;
  }
  ~TFirebird4Server() {
    RunCommand(Script() + " stop " + dir_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  TFirebird4Server(const TFirebird4Server&) = delete;
  TFirebird4Server& operator=(const TFirebird4Server&) = delete;

  bool Started() const { return started_; }
  const std::string& Password() const { return password_; }
  std::string Server() const { return "127.0.0.1/" + port_; }
  std::string Remote(const std::string& alias) const { return Server() + ":" + alias; }
  // A client root with only the remote provider, which reaches a database only by a name
  // with its server.
  std::string RemoteRoot() const { return dir_ + "/remote"; }

  // What the server's own client, isql of Firebird 4, prints for a script on a database
  // (none for a script that names its own).
  std::string Isql(const std::string& alias, const std::string& script) {
    const std::string path = dir_ + "/script.sql";
    std::ofstream(path, std::ios::binary) << script;
    setenv("ISC_PASSWORD", password_.c_str(), 1);
    const std::string output =
        RunCommand(Script() + " isql -q -b -ch WIN1252 -user SYSDBA -i " + path + (alias.empty() ? "" : " " + Remote(alias)));
    unsetenv("ISC_PASSWORD");
    return output;
  }
  void Run(const std::string& alias, const std::string& script) {
    const std::string output = Isql(alias, script);
    ASSERT_EQ(output.find("SQLSTATE"), std::string::npos) << output;
  }
  void Create(const std::string& alias, const std::string& sql) {
    Run("", "create database '" + Remote(alias) +
                "' user SYSDBA page_size 8192 default character set WIN1252;\n" + sql);
  }

 private:
  static std::string Script() { return SourceDir() + "/scripts/firebird4-server"; }

  std::string dir_, password_, port_;
  bool started_ = false;
};

TCredentials OnServer(const std::string& password, const std::string& server, const char* setting) {
  TCredentials credentials;
  credentials.password = password;
  credentials.server = TServerSetting{server, setting};
  return credentials;
}

// Every kind Firebird 4 added, at its extremes, and the binary strings and booleans of
// Firebird 3 and 4. Two rows hold the same local time in New York an hour apart: the hour
// repeated when daylight saving ends; two more do in Madrid.
const char* const kKindsTable = R"(
create table TIPOS4 (
  ID integer not null primary key,
  I128 int128, N38 numeric(38), N38_4 numeric(38, 4), N38_19 numeric(38, 19), D38_38 decimal(38, 38),
  N19 numeric(19), D19_19 decimal(19, 19),
  DF16 decfloat(16), DF34 decfloat(34),
  T_TZ time with time zone, TS_TZ timestamp with time zone,
  B binary(4), VB varbinary(8), BO boolean);
commit;
)";

const char* const kKindsRows = R"(
insert into TIPOS4 (ID, I128, N38, N38_4, N38_19, D38_38, N19, D19_19, DF16, DF34, T_TZ, TS_TZ)
  values (1, -170141183460469231731687303715884105728, -99999999999999999999999999999999999999,
  -9999999999999999999999999999999999.9999, -9999999999999999999.9999999999999999999,
  -0.99999999999999999999999999999999999999, -9999999999999999999, -0.9999999999999999999,
  '-0E+300', '-sNaN', '23:59:59.9999 America/Argentina/Buenos_Aires',
  '2024-11-03 01:30:00.1234 America/New_York');
insert into TIPOS4 (ID, I128, N38, N38_4, N38_19, D38_38, N19, D19_19, DF16, DF34, T_TZ, TS_TZ)
  values (2, 170141183460469231731687303715884105727, 99999999999999999999999999999999999999,
  9999999999999999999999999999999999.9999, 0.0000000000000000001, 0.00000000000000000000000000000000000001,
  9999999999999999999, 0.0000000000000000001,
  '1.000', 'NaN123', '00:00:00.0001 -03:00', '0001-01-01 00:00:00.0001 -03:00');
insert into TIPOS4 (ID, I128, N38, N38_4, N38_19, D38_38, N19, D19_19, DF16, DF34, T_TZ, TS_TZ)
  values (3, 0, 0, 0, 0, 0, 0, 0, '1E-398', '1E-6176', '12:00:00 +14:00',
  cast('2024-11-03 06:30:00.1234 UTC' as timestamp with time zone) at time zone 'America/New_York');
insert into TIPOS4 (ID, I128, N38, N38_4, N38_19, D38_38, N19, D19_19, DF16, DF34, T_TZ, TS_TZ)
  values (4, -1, 1, 1.5, -1.25, -0.5, -1, 0.5,
  '-9.999999999999999E+384', '-9.999999999999999999999999999999999E+6144', '00:00:00 -14:00',
  '9999-12-31 23:59:59.9999 +14:00');
insert into TIPOS4 (ID, I128, N38, N38_4, N38_19, D38_38, N19, D19_19, DF16, DF34, T_TZ, TS_TZ)
  values (5, null, null, null, null, null, null, null, 'Infinity', '-Infinity',
  '10:15:00 America/Argentina/ComodRivadavia', '2024-03-10 03:00:00 America/New_York');
insert into TIPOS4 (ID, I128, N38, N38_4, N38_19, D38_38, N19, D19_19, DF16, DF34, T_TZ, TS_TZ)
  values (6, 1, 1, 0.0001, 0.0000000000000000001, 0.1, 1, 0.1,
  '-sNaN999999999999999', 'sNaN999999999999999999999999999999999', null, '2024-11-03 01:59:59.9999 America/New_York');
insert into TIPOS4 (ID, I128, N38, N38_4, N38_19, D38_38, N19, D19_19, DF16, DF34, T_TZ, TS_TZ)
  values (7, 2, 2, 1, 1, 0.1, 2, 0.1, '0E-398', '-0E+6111', '01:30:00 UTC', '2024-06-30 12:00:00 UTC');
insert into TIPOS4 (ID, I128, N38, N38_4, N38_19, D38_38, N19, D19_19, DF16, DF34, T_TZ, TS_TZ)
  values (8, 3, 3, 1.0, 1, 0.1, 3, 0.1, '-NaN', 'NaN', '01:30:00 Europe/Madrid',
  '2024-10-27 02:30:00 Europe/Madrid');
insert into TIPOS4 (ID, I128, N38, N38_4, N38_19, D38_38, N19, D19_19, DF16, DF34, T_TZ, TS_TZ)
  values (9, 4, 4, 1, 1, 0.1, 4, 0.1, '1E+369', '1.000000000000000000000000000000000E-6143',
  '01:30:00 Europe/Madrid', cast('2024-10-27 01:30:00 UTC' as timestamp with time zone) at time zone 'Europe/Madrid');
insert into TIPOS4 (ID) values (10);
insert into TIPOS4 (ID, B, VB, BO) values (11, x'00270D0A', x'FF2700', true);
insert into TIPOS4 (ID, B, VB, BO) values (12, x'00000000', x'', false);
commit;
)";

// Each value as a text that tells every value apart: numbers and DECFLOATs as the
// server writes them (exponent, trailing zeros, sign of zero and NaN payloads kept),
// times with their zone and their instant in UTC.
const char* const kKindsReading = R"(
set list on;
select ID,
  cast(I128 as varchar(60)) I128, cast(N38 as varchar(60)) N38, cast(N38_4 as varchar(60)) N38_4,
  cast(N38_19 as varchar(60)) N38_19, cast(D38_38 as varchar(60)) D38_38, cast(N19 as varchar(60)) N19,
  cast(D19_19 as varchar(60)) D19_19, cast(DF16 as varchar(60)) DF16, cast(DF34 as varchar(60)) DF34,
  cast(T_TZ as varchar(60)) || ' = ' || cast(T_TZ at time zone 'UTC' as varchar(60)) T_TZ,
  cast(TS_TZ as varchar(60)) || ' = ' || cast(TS_TZ at time zone 'UTC' as varchar(60)) TS_TZ,
  B, VB, octet_length(VB) VB_LENGTH, BO
from TIPOS4 order by ID;
)";

// Copies the tables as a run does, one module from attach to detach.
void Copy(const TSettings& settings, const std::vector<std::string>& tables) {
  TModulo modulo(settings);
  modulo.DataModuleCreate();
  for (const std::string& table : tables) {
    modulo.ContarRegistros(table);
    modulo.PasarTabla(table);
  }
  modulo.DataModuleDestroy();
}

class TFirebird4Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server4_.Started());
    setenv("FIREBIRD", server4_.RemoteRoot().c_str(), 1);
    unsetenv("ISC_USER");
    unsetenv("ISC_PASSWORD");
  }

  TFirebird4Server server4_;
};

TEST_F(TFirebird4Test, EveryKindOfFirebird4CopiesExactly) {
  server4_.Create("Distribuidora", std::string(kKindsTable) + kKindsRows);
  // A destination row with the source's key and other values is overwritten.
  server4_.Create("Distribuir", std::string(kKindsTable) +
                                    "insert into TIPOS4 values (1, 5, 5, 5, 5, 0.5, 5, 0.5, 5, 5, '05:00:00 UTC',"
                                    " '2000-01-01 05:00:00 UTC', x'01020304', x'05', false);\ncommit;\n");
  if (HasFatalFailure()) return;

  const std::string source = server4_.Isql("Distribuidora", kKindsReading);
  // The fixture holds what it should: both instants of the repeated hour, the extremes as written.
  for (const char* expected :
       {"2024-11-03 01:30:00.1234 America/New_York = 2024-11-03 05:30:00.1234 UTC",
        "2024-11-03 01:30:00.1234 America/New_York = 2024-11-03 06:30:00.1234 UTC",
        "-170141183460469231731687303715884105728", "-0E+300", "-sNaN", "NaN123", "1.000", "1E-6176",
        "-0.99999999999999999999999999999999999999", "sNaN999999999999999999999999999999999",
        "23:59:59.9999 America/Argentina/Buenos_Aires", "0001-01-01 00:00:00.0001 -03:00"})
    EXPECT_NE(source.find(expected), std::string::npos) << expected << " missing from\n" << source;

  TSettings settings;
  settings.origen = OnServer(server4_.Password(), server4_.Server(), "PASAJE_ORIGEN_SERVER");
  settings.destino = OnServer(server4_.Password(), server4_.Server(), "PASAJE_DESTINO_SERVER");
  Copy(settings, {"TIPOS4"});
  EXPECT_EQ(server4_.Isql("Distribuir", kKindsReading), source);

  // A second copy changes nothing.
  Copy(settings, {"TIPOS4"});
  EXPECT_EQ(server4_.Isql("Distribuir", kKindsReading), source);
}

// The error of copying tables as a run does; "" when they copy.
std::string CopyError(const TSettings& settings, const std::vector<std::string>& tables) {
  try {
    Copy(settings, tables);
  } catch (const std::exception& error) {
    return error.what();
  }
  return {};
}

// A time with its zone never loses it: into a column without one the table stops before
// its first row, naming the column and both types.
TEST_F(TFirebird4Test, ZonedIntoUnzonedStopsTheTableAndExactNumbersGetTheirNearestDouble) {
  const std::string source =
      "create table Z (ID integer not null primary key, TS timestamp with time zone);\n"
      "insert into Z values (1, '2021-06-01 10:00:00 Europe/Berlin');\n"
      "create table N (ID integer not null primary key, I128 int128, DF34 decfloat(34), N38 numeric(38, 2));\n"
      "insert into N values (1, 170141183460469231731687303715884105727, 1.234567890123456789012345678901234E+300,"
      " 999999999999999999.99);\n"
      "insert into N values (2, -999999999999999999, '1E-400', -0.01);\ncommit;\n";
  server4_.Create("Distribuidora", source);
  server4_.Create("Distribuir",
                  "create table Z (ID integer not null primary key, TS timestamp);\n"
                  "create table N (ID integer not null primary key, I128 double precision, DF34 double precision,"
                  " N38 double precision);\ncommit;\n");
  if (HasFatalFailure()) return;
  TSettings settings;
  settings.origen = OnServer(server4_.Password(), server4_.Server(), "PASAJE_ORIGEN_SERVER");
  settings.destino = OnServer(server4_.Password(), server4_.Server(), "PASAJE_DESTINO_SERVER");
  EXPECT_EQ(CopyError(settings, {"Z"}),
            "Table Z cannot be copied: column TS holds values of TIMESTAMP WITH TIME ZONE, and the destination column"
            " is TIMESTAMP, which would lose their time zone.");
  const std::string rows = server4_.Isql("Distribuir", "set list on; select count(*) ROWS_IN_Z from Z;");
  EXPECT_NE(rows.find("ROWS_IN_Z                       0"), std::string::npos) << rows;

  ASSERT_EQ(CopyError(settings, {"N"}), "");
  // The nearest doubles of the exact values, as the server's own conversion of each
  // number (not of its digits) gives them.
  const std::string copied = server4_.Isql(
      "Distribuir",
      "set list on; select"
      " I128 = cast(cast('170141183460469231731687303715884105727' as int128) as double precision) I_NEAREST,"
      " DF34 = cast(cast('1.234567890123456789012345678901234E+300' as decfloat(34)) as double precision) D_NEAREST,"
      " N38 = cast(cast('999999999999999999.99' as numeric(38, 2)) as double precision) N_NEAREST"
      " from N where ID = 1;");
  EXPECT_NE(copied.find("I_NEAREST                       <true>"), std::string::npos) << copied;
  EXPECT_NE(copied.find("D_NEAREST                       <true>"), std::string::npos) << copied;
  EXPECT_NE(copied.find("N_NEAREST                       <true>"), std::string::npos) << copied;
}

// DECFLOAT(16) and DECFLOAT(34) values of their largest and smallest exponents, of both
// signs, and those whose text is longest (all digits after "-0.00000"), are read, copied and
// compared; more digits than a DECFLOAT(16) column holds stop the table unless the
// destination may round them.
TEST_F(TFirebird4Test, DecFloatsOfEveryExponentAndSignCopyAndCompare) {
  const char* const values[][2] = {
      {"-1.234567890123456E-6", "-1.234567890123456789012345678901234E-6"},
      {"9.999999999999999E+384", "9.999999999999999999999999999999999E+6144"},
      {"-9.999999999999999E+384", "-9.999999999999999999999999999999999E+6144"},
      {"1E-398", "1E-6176"},
      {"-1E-398", "-1E-6176"},
      {"1.234567890123456E-383", "1.234567890123456789012345678901234E-6143"},
      {"-1.234567890123456E-383", "-1.234567890123456789012345678901234E-6143"},
      {"-1234567890123456E+369", "-1234567890123456789012345678901234E+6111"},
      {"0.000001234567890123456", "-0.000001234567890123456789012345678901234"},
  };
  std::string rows = "create table D (ID integer not null primary key, DF16 decfloat(16), DF34 decfloat(34));\n";
  for (size_t r = 0; r < std::size(values); ++r)
    rows += "insert into D values (" + std::to_string(r + 1) + ", '" + values[r][0] + "', '" + values[r][1] + "');\n";
  server4_.Create("Distribuidora", rows + "commit;\n");
  server4_.Create("Distribuir",
                  "create table D (ID integer not null primary key, DF16 decfloat(16), DF34 decfloat(34));\n"
                  "create table R (ID integer not null primary key, V decfloat(16));\ncommit;\n");
  if (HasFatalFailure()) return;
  TSettings settings;
  settings.origen = OnServer(server4_.Password(), server4_.Server(), "PASAJE_ORIGEN_SERVER");
  settings.destino = OnServer(server4_.Password(), server4_.Server(), "PASAJE_DESTINO_SERVER");
  const char* const reading = "set list on; select ID, cast(DF16 as varchar(60)) A, cast(DF34 as varchar(60)) B"
                              " from D order by ID;";
  ASSERT_EQ(CopyError(settings, {"D"}), "");
  EXPECT_EQ(server4_.Isql("Distribuir", reading), server4_.Isql("Distribuidora", reading));

  TModulo modulo(settings);
  modulo.SetChangedOnly(true);
  modulo.DataModuleCreate();
  modulo.PasarTabla("D");
  EXPECT_EQ(modulo.WrittenRows(), 0);
  EXPECT_EQ(modulo.EqualRows(), static_cast<int64_t>(std::size(values)));
  TTableComparer comparer(modulo.Origen, modulo.Destino);
  const TTableComparison comparison = comparer.Compare("D", 20);
  comparer.End();
  EXPECT_TRUE(comparison.Equal()) << comparison.error << comparison.failure << comparison.differenceCount;
  modulo.DataModuleDestroy();

  // Seventeen digits into DECFLOAT(16).
  server4_.Run("Distribuidora", "create table R (ID integer not null primary key, V decfloat(34));\n"
                                "insert into R values (1, 12345678901234565);\ncommit;\n");
  if (HasFatalFailure()) return;
  const std::string error = CopyError(settings, {"R"});
  EXPECT_NE(error.find("The value '12345678901234565' (DECFLOAT(34)) would arrive as 1.234567890123457E16 in the "
                       "destination column (DECFLOAT(16))"),
            std::string::npos)
      << error;
  settings.roundToDestination = true;
  EXPECT_EQ(CopyError(settings, {"R"}), "");
  const std::string rounded = server4_.Isql("Distribuir", "set list on; select cast(V as varchar(60)) V from R;");
  EXPECT_NE(rounded.find("1.234567890123457E+16"), std::string::npos) << rounded;
}

// Columns named by the words Firebird 4 reserves copy: each is quoted, which the server
// rejects unquoted.
TEST_F(TFirebird4Test, ColumnsNamedByItsReservedWordsCopy) {
  const std::vector<std::string> words = {"BINARY", "DECFLOAT", "INT128", "LATERAL", "LOCAL", "PUBLICATION",
                                          "RESETTING", "TIMEZONE_HOUR", "TIMEZONE_MINUTE", "UNBOUNDED",
                                          "VARBINARY", "WINDOW", "WITHOUT"};
  std::string schema = "create table R (ID integer not null primary key", values = "1";
  for (const std::string& word : words) {
    schema += ", \"" + word + "\" integer";
    values += ", " + std::to_string(values.size());
  }
  schema += ");\n";
  server4_.Create("Distribuidora", schema + "insert into R values (" + values + ");\ncommit;\n");
  server4_.Create("Distribuir", schema + "commit;\n");
  if (HasFatalFailure()) return;
  for (const std::string& word : words) {
    const std::string output = server4_.Isql("Distribuir", "select " + word + " from R;");
    EXPECT_NE(output.find("SQLSTATE"), std::string::npos) << word << " is not reserved:\n" << output;
  }
  TSettings settings;
  settings.origen = OnServer(server4_.Password(), server4_.Server(), "PASAJE_ORIGEN_SERVER");
  settings.destino = OnServer(server4_.Password(), server4_.Server(), "PASAJE_DESTINO_SERVER");
  ASSERT_EQ(CopyError(settings, {"R"}), "");
  const std::string all = "set list on; select * from R;";
  EXPECT_EQ(server4_.Isql("Distribuir", all), server4_.Isql("Distribuidora", all));
}

// A Firebird 4 server reads a row another transaction holds as last committed (its
// default ReadConsistency): a copy of the changed rows alone still ends as the full copy
// does, waiting for the holder and then writing the source's value over the holder's.
TEST_F(TFirebird4Test, HeldRowWhoseCommittedVersionIsEqualIsWaitedForWithChangedRowsOnly) {
  const std::string table =
      "create table H (ID integer not null primary key, V varchar(10));\n"
      "insert into H values (1, 'origen');\ninsert into H values (2, 'otra');\ncommit;\n";
  server4_.Create("Distribuidora", table);
  server4_.Create("Distribuir", table);
  if (HasFatalFailure()) return;
  TSettings settings;
  settings.origen = OnServer(server4_.Password(), server4_.Server(), "PASAJE_ORIGEN_SERVER");
  settings.destino = OnServer(server4_.Password(), server4_.Server(), "PASAJE_DESTINO_SERVER");
  settings.destino.lockTimeout = 60;

  TConnection holder("Distribuir");
  holder.SetCredentials(settings.destino);
  holder.Open();
  TTransaction holding(holder, kReadCommittedNoWait);
  TStatement change(holder, holding);
  holding.StartTransaction();
  change.SetSQL("update H set V = 'usuario' where ID = 1");
  change.ExecQuery();
  std::future<void> release = std::async(std::launch::async, [&holding] {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    holding.Commit();
  });

  TModulo modulo(settings);
  modulo.SetChangedOnly(true);
  modulo.DataModuleCreate();
  modulo.ContarRegistros("H");
  modulo.PasarTabla("H");
  modulo.DataModuleDestroy();
  release.get();
  holder.Close();
  const std::string reading = "set list on; select ID, V from H order by ID;";
  EXPECT_EQ(server4_.Isql("Distribuir", reading), server4_.Isql("Distribuidora", reading));
}

// The demo tables between a Firebird 3 server and a Firebird 4 one, both ways: the
// awkward values of the demo rows and the generated ones, compared value for value.
class TFirebird3And4Test : public TServerTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server4_.Started());
    TServerTest::SetUp();
    // Only the remote provider: every database is named with its server.
    setenv("FIREBIRD", server4_.RemoteRoot().c_str(), 1);
  }

  // Fills a Firebird 4 database of the program's tables as the Firebird 3 source is.
  void CreateFirebird4Demo(const std::string& alias, bool withRows) {
    server4_.Create(alias, ReadFile(SourceDir() + "/scripts/sql/schema.sql"));
    if (!withRows) return;
    setenv("ISC_PASSWORD", server4_.Password().c_str(), 1);
    const std::string generated =
        RunCommand(SourceDir() + "/scripts/generate-demo-data " + server4_.Remote(alias) + " 120");
    const std::string awkward = RunCommand("isql-fb -q -b -ch UTF8 -user SYSDBA -i " + SourceDir() +
                                           "/scripts/sql/demo-rows.sql " + server4_.Remote(alias));
    unsetenv("ISC_PASSWORD");
    ASSERT_EQ(generated.find("SQLSTATE"), std::string::npos) << generated;
    ASSERT_EQ(awkward.find("SQLSTATE"), std::string::npos) << awkward;
  }

  TFirebird4Server server4_;
};

TEST_F(TFirebird3And4Test, DemoTablesCopyExactlyBothWays) {
  setenv("ISC_PASSWORD", password_.c_str(), 1);
  const std::string awkward = RunCommand("isql-fb -q -b -ch UTF8 -user SYSDBA -i " + SourceDir() +
                                         "/scripts/sql/demo-rows.sql " + Remote("Distribuidora"));
  unsetenv("ISC_PASSWORD");
  ASSERT_EQ(awkward.find("SQLSTATE"), std::string::npos) << awkward;
  CreateFirebird4Demo("Distribuidora", true);
  CreateFirebird4Demo("Distribuir", false);
  if (HasFatalFailure()) return;
  const std::string server3 = "127.0.0.1/" + port_;

  // Firebird 3 to 4.
  TSettings settings;
  settings.origen = OnServer(password_, server3, "PASAJE_ORIGEN_SERVER");
  settings.destino = OnServer(server4_.Password(), server4_.Server(), "PASAJE_DESTINO_SERVER");
  Copy(settings, {std::begin(kTablas), std::end(kTablas)});
  ExpectTablesCopied(settings);

  // Firebird 4 to 3.
  settings.origen = OnServer(server4_.Password(), server4_.Server(), "PASAJE_ORIGEN_SERVER");
  settings.destino = OnServer(password_, server3, "PASAJE_DESTINO_SERVER");
  Copy(settings, {std::begin(kTablas), std::end(kTablas)});
  ExpectTablesCopied(settings);
}

}  // namespace
}  // namespace pasaje::test
