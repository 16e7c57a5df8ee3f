#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <filesystem>

#include "UPasaje.h"
#include "display_text.h"
#include "windowing.h"
#include "support/connection_trace.h"
#include "support/copied_tables.h"
#include "support/firebird_fixture.h"
#include "support/monitoring.h"
#include "support/program_driver.h"

namespace pasaje::test {
namespace {

// The title is what lies between the last slash and the first point after it, so "Pasaje.v2.bin"
// gives "Pasaje" and ".hidden" gives nothing. A backslash is no separator. The first character
// keeps its case and the rest become lower case: "ABCdef" turns into "Abcdef", but "aBC" into
// "abc".
TEST(ProgramTitle, FromTheExecutableName) {
  const struct {
    const char* path;
    const char* title;
  } cases[] = {
      {"/usr/bin/pasaje", "pasaje"},         {"ABCdef.exe", "Abcdef"},   {"./build/PASAJE", "Pasaje"},
      {"/opt/x.y/Pasaje.v2.bin", "Pasaje"},  {"C:\\dir\\x.exe", "C:\\dir\\x"}, {"aBC", "abc"},
      {"/dir/", ""},                         {".hidden", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ProgramTitle(c.path), c.title) << c.path;
}

// The last character decides. '/', ':' and '?' have codes above the point (0x2E) and get a period;
// ')', '!', ',' and '-' lie below it and do not. The byte 0xE9 counts as a letter, which a
// comparison of signed characters would miss, as it is negative there.
TEST(ErrorBoxText, PeriodAfterLettersDigitsAndPunctuationAboveThePoint) {
  const struct {
    const char* message;
    const char* text;
  } cases[] = {
      {"Table unknown", "Table unknown."},
      {"code 204", "code 204."},
      {"Continue?", "Continue?."},
      {"Value:", "Value:."},
      {"/", "/."},
      {"Done.", "Done."},
      {"(see log)", "(see log)"},
      {"Stop!", "Stop!"},
      {"a,", "a,"},
      {"ends with blank ", "ends with blank "},
      {"line\r\n", "line\r\n"},
      {"-", "-"},
      {"", ""},
      {"caf\xe9", "caf\xe9."},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorBoxText(c.message), c.text) << c.message;
}

// A server's text quotes values in the set of their column: UTF-8 reads as UTF-8, any
// byte outside a well-formed sequence as Windows-1252.
TEST(DisplayText, Utf8WhereItIsAndWindows1252Elsewhere) {
  // Bytes that form no valid sequence are converted one at a time: in "\xe2\x82", E2 becomes
  // U+00E2 and 82 becomes U+201A, five bytes in all. Some literals are split in two because a hex
  // escape would otherwise swallow a following letter such as 'a'.
  const struct {
    const char* message;
    const char* shown;
  } cases[] = {
      {"Table unknown", "Table unknown"},
      {"(\"NOMBRE\" = '\xd0\x9f\xd1\x80\xd0\xb8')", "(\"NOMBRE\" = '\xd0\x9f\xd1\x80\xd0\xb8')"},
      {"'Pe\xf1" "a'", "'Pe\xc3\xb1" "a'"},
      {"\x80 \x9f \xa0 \xff", "\xe2\x82\xac \xc5\xb8 \xc2\xa0 \xc3\xbf"},
      // The codes Windows-1252 leaves undefined stay the C1 controls.
      {"\x81\x8d\x8f\x90\x9d", "\xc2\x81\xc2\x8d\xc2\x8f\xc2\x90\xc2\x9d"},
      // A name in UTF-8 beside a value in Windows-1252.
      {"(\"A\xc3\x91O\" = 'A\xf1o')", "(\"A\xc3\x91O\" = 'A\xc3\xb1o')"},
      // Not UTF-8: cut short, overlong, a surrogate, past U+10FFFF.
      {"\xe2\x82", "\xc3\xa2\xe2\x80\x9a"},
      {"\xc0\xaf", "\xc3\x80\xc2\xaf"},
      {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xe2\x82\xac"},
      {"\xf4\x90\x80\x80", "\xc3\xb4\xc2\x90\xe2\x82\xac\xe2\x82\xac"},
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(DisplayText(c.message), c.shown) << c.message;
}

using TStartupTest = TProgramTest;

// A failed connection does not end the program: the box comes before the window is visible, then
// the window opens with its button enabled.
TEST_F(TStartupTest, SourceUnreachableShowsOneBoxThenTheWindow) {
  CreateDatabase("Distribuir");  // "Distribuidora" resolves to no file at all
  const TProgramRun run = RunProgram();
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0].caption, "pasaje");
  EXPECT_TRUE(run.boxes[0].stopIcon);
  EXPECT_FALSE(run.boxes[0].windowVisible);
  EXPECT_NE(run.boxes[0].text.find("Distribuidora"), std::string::npos) << run.boxes[0].text;
  EXPECT_TRUE(run.windowShown);
  EXPECT_TRUE(run.buttonEnabledAtShow);
  EXPECT_EQ(run.exitCode, 0);
}

TEST_F(TStartupTest, OnlyDestinationUnreachableShowsOneBoxThenTheWindow) {
  CreateDatabase("Distribuidora");
  const TProgramRun run = RunProgram();
  ASSERT_EQ(run.boxes.size(), 1u);
  // The two database names part at their tenth letter, so this text cannot match a message that
  // names only Distribuidora.
  EXPECT_NE(run.boxes[0].text.find("Distribuir"), std::string::npos) << run.boxes[0].text;
  EXPECT_FALSE(run.boxes[0].windowVisible);
  EXPECT_TRUE(run.windowShown);
  EXPECT_EQ(run.exitCode, 0);
}

// A stop signal while the start-up box is up closes it and ends the program: the
// window never opens.
TEST_F(TStartupTest, StopSignalWhileTheStartupBoxIsUpEndsTheProgram) {
  CreateDatabase("Distribuidora");
  int64_t attachedAtTheBox = -1;
  LeaveBoxesUp([&] {
    attachedAtTheBox = AttachmentsOfThisProcess(Embedded(), "Distribuidora");
    ::kill(::getpid(), SIGTERM);
  });
  const TProgramRun run = RunProgram();
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_TRUE(run.boxes[0].text.starts_with("Cannot open the destination database Distribuir:\r\n"))
      << run.boxes[0].text;
  EXPECT_FALSE(run.windowShown);
  EXPECT_EQ(run.exitCode, 0);
  // Shut down as a close does: the source, attached while the box was up, detached.
  EXPECT_EQ(attachedAtTheBox, 1);
  EXPECT_EQ(AttachmentsOfThisProcess(Embedded(), "Distribuidora"), 0);
}

TEST_F(TStartupTest, ClosingWhileIdleDetachesDestinationBeforeSource) {
  CreateDatabase("Distribuidora");
  CreateDatabase("Distribuir");
  const std::string log = TraceAttachments();
  const TProgramRun run = RunProgram();
  EXPECT_TRUE(run.boxes.empty());
  EXPECT_TRUE(run.windowShown);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(TracedAttachments(log), (std::vector<std::string>{"attach Distribuidora", "attach Distribuir",
                                                              "detach Distribuir", "detach Distribuidora"}));
}

TEST_F(TStartupTest, MissingPasswordIsReportedByItsSettingName) {
  CreateDatabase("Distribuidora");
  CreateDatabase("Distribuir");
  unsetenv("PASAJE_ORIGEN_PASSWORD");
  unsetenv("ISC_PASSWORD");
  // The test's own folder is used for settings, so a file of the user running the tests cannot
  // supply the password that was just removed.
  setenv("XDG_CONFIG_HOME", Folder().c_str(), 1);
  const TProgramRun run = RunProgram();
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_NE(run.boxes[0].text.find("PASAJE_ORIGEN_PASSWORD"), std::string::npos) << run.boxes[0].text;
  EXPECT_TRUE(run.windowShown);
}

// Counts through isql, apart from the program's own reading. Headings are off so that the number
// comes first: `stoi` skips blanks before it and throws if the output starts with anything else,
// such as an error message.
int Rows(TTestDatabases& databases, const std::string& alias, const std::string& table) {
  return std::stoi(databases.IsqlOutput(alias, "set heading off; select count(*) from " + table + ";"));
}

// A close request during the third table, by the close box or by a signal such as Ctrl-C.
class TCloseDuringRunTest : public TStartupTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TCloseDuringRunTest, FinishesTheRunThenEnds) {
  const bool bySignal = GetParam();
  CreateDemoDatabases(40);
  bool closed = false;
  bool clickedAgain = false;
  TTransactionCount destination(Embedded(), "Distribuir");
  const TProgramRun run = RunProgram([](TPasaje& window) { ClickButton(window); },
                                     [&](TPasaje& window) {
                                       if (closed || !window.Tabla->text().endsWith("de Nivel3")) return;
                                       closed = true;
                                       if (bySignal)
                                         ::kill(::getpid(), SIGTERM);
                                       else
                                         window.close();
                                       // A click while the run goes on is ignored.
                                       ClickButton(window);
                                       clickedAgain = true;
                                     });
  EXPECT_TRUE(closed);
  EXPECT_TRUE(clickedAgain);
  EXPECT_TRUE(run.boxes.empty()) << run.boxes[0].text;
  EXPECT_EQ(run.exitCode, 0);
  // One run only: the ignored click started no second one. Its transactions on the
  // destination: the one that read the destination's foreign keys, then each table's
  // lookup in the destination's catalogue, and its rows.
  EXPECT_EQ(destination.Started(), 23);
  ExpectTablesCopied(EmbeddedSettings());
}

// `Bool()` gives false for the close box and true for the signal. It covers each test of this
// suite, including the one defined below.
INSTANTIATE_TEST_SUITE_P(CloseBoxAndSignal, TCloseDuringRunTest, ::testing::Bool());

// A close request (box or signal) during the second table, then a table that fails: its
// error box is still shown, then the program ends; the failed table is left as it was.
TEST_P(TCloseDuringRunTest, ErrorAfterTheCloseIsShownThenTheProgramEnds) {
  const bool bySignal = GetParam();
  CreateDemoDatabases(40);
  // Makes the row with CODIGO 3 fail in the sixth table, well after the close asked for during the
  // second.
  RunSql("Distribuir", "alter table CUENTAS add constraint SIN_TRES check (CODIGO <> 3); commit;");
  bool closed = false;
  const TProgramRun run = RunProgram([](TPasaje& window) { ClickButton(window); },
                                     [&](TPasaje& window) {
                                       if (closed || !window.Tabla->text().endsWith("de Nivel2")) return;
                                       closed = true;
                                       if (bySignal)
                                         ::kill(::getpid(), SIGTERM);
                                       else
                                         window.close();
                                     });
  EXPECT_TRUE(closed);
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_NE(run.boxes[0].text.find("SIN_TRES"), std::string::npos) << run.boxes[0].text;
  // The box names the row by its key, so the user can find it in the source.
  EXPECT_NE(run.boxes[0].text.find("Table Cuentas, row with CODIGO = '3'"), std::string::npos) << run.boxes[0].text;
  // The window must still be there behind the box, although its closing was requested four tables
  // earlier.
  EXPECT_TRUE(run.boxes[0].windowVisible);
  EXPECT_EQ(run.exitCode, 0);
  for (const char* table : {"Nivel1", "Nivel2", "Nivel3", "Nivel4", "Articulos"})
    EXPECT_EQ(Rows(*this, "Distribuir", table), Rows(*this, "Distribuidora", table)) << table;
  // Cuentas keeps none of the rows written before the failing one, and the tables after it are not
  // started.
  for (const char* table : {"Cuentas", "Direcciones", "Coeficientes"}) EXPECT_EQ(Rows(*this, "Distribuir", table), 0);
}

// A real server on 127.0.0.1 with its own root and security database, stopped when the test ends.
class TServerLoginTest : public ::testing::Test {
 protected:
  // Starts the server, creates both databases through it, and only then points the client at the
  // folder where the bare names lead to this server.
  void SetUp() override {
    char pattern[] = "/tmp/pasaje-server-XXXXXX";
    dir_ = mkdtemp(pattern);
    password_ = "srv-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand());
    // The script gets the password through the environment, so it does not appear in the command;
    // it is removed once the script has returned.
    setenv("FIREBIRD_SERVER_PASSWORD", password_.c_str(), 1);
    const std::string output = RunCommand(SourceDir() + "/scripts/firebird-server start " + dir_ + " 0 Distribuidora=" +
                                          dir_ + "/Distribuidora.fdb Distribuir=" + dir_ + "/Distribuir.fdb");
    unsetenv("FIREBIRD_SERVER_PASSWORD");
    // The port is known only after the start, from this file. Its line end has to go, because the
    // port is put into a shell command and a connection string.
    port_ = ReadFile(dir_ + "/server.port");
    ASSERT_FALSE(port_.empty()) << output;
    while (!port_.empty() && port_.back() == '\n') port_.pop_back();
    for (const char* name : {"Distribuidora", "Distribuir"}) {
      // isql takes the password from this variable. The program also falls back on it, so it must
      // be gone before a run, or it could stand in for a missing password.
      setenv("ISC_PASSWORD", password_.c_str(), 1);
      const std::string created = RunCommand("echo \"create database '127.0.0.1/" + port_ + ":" + name +
                                             "' user SYSDBA default character set WIN1252;\" | isql-fb -q");
      unsetenv("ISC_PASSWORD");
      // isql prints SQLSTATE with its errors, so finding it means the database was not created.
      ASSERT_EQ(created.find("SQLSTATE"), std::string::npos) << created;
    }
    // Bare names now reach the server; the client library is not loaded yet in this process.
    setenv("FIREBIRD", (dir_ + "/client").c_str(), 1);
  }
  void TearDown() override {
    // Googletest calls this even when an assertion in `SetUp` has failed. The server is stopped
    // before its files are removed.
    RunCommand(SourceDir() + "/scripts/firebird-server stop " + dir_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string dir_, password_, port_;
};

TEST_F(TServerLoginTest, RefusedLoginShowsTheServersMessageAndNoPassword) {
  setenv("PASAJE_ORIGEN_PASSWORD", password_.c_str(), 1);
  setenv("PASAJE_DESTINO_PASSWORD", password_.c_str(), 1);
  // The accepted run shows that the server and the password work, so the refusal that follows can
  // only come from the changed password.
  const TProgramRun accepted = RunProgram();
  EXPECT_TRUE(accepted.boxes.empty()) << accepted.boxes[0].text;

  // Only the source's password is wrong, and one box is expected.
  setenv("PASAJE_ORIGEN_PASSWORD", "not-the-password", 1);
  const TProgramRun refused = RunProgram();
  ASSERT_EQ(refused.boxes.size(), 1u);
  EXPECT_NE(refused.boxes[0].text.find("Your user name and password are not defined"), std::string::npos)
      << refused.boxes[0].text;
  EXPECT_EQ(refused.boxes[0].text.find("not-the-password"), std::string::npos);
  EXPECT_TRUE(refused.windowShown);
}

// The box says what cannot be loaded, in words: no name of the program's insides.
TEST(ClientLibrary, MissingEndsWithApplicationErrorAndExitCodeOne) {
  // Its own process: the client library is loaded once per process.
  EXPECT_EXIT(
      {
        setenv("PASAJE_FBCLIENT", "/nonexistent/libfbclient.so.2", 1);
        const TProgramRun run = RunProgram();
        const bool ok = run.exitCode == 1 && run.boxes.size() == 1 && run.boxes[0].caption == "Application Error" &&
                        run.boxes[0].stopIcon && !run.windowShown &&
                        run.boxes[0].text.starts_with("Cannot load the Firebird client library "
                                                      "/nonexistent/libfbclient.so.2: ") &&
                        run.boxes[0].text.find("Error:") == std::string::npos;
        std::fprintf(stderr, "%s\n", run.boxes.empty() ? "no box" : run.boxes[0].text.c_str());
        std::exit(ok ? run.exitCode : 99);
      },
      ::testing::ExitedWithCode(1), "\nCannot load the Firebird client library");
}

}  // namespace
}  // namespace pasaje::test
