// pasaje --run while it waits, in English and in Spanish: for a server that takes the
// connection and never answers, for a destination row another transaction holds. On a
// terminal the wait counts down in place; in a log (and the journal, at notice) one line
// says what it waits for once it has lasted a few seconds.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <string>

#include "db_connection.h"
#include "db_statement.h"
#include "support/child_process.h"
#include "support/firebird_fixture.h"
#include "support/held_row_holder.h"
#include "support/mute_port.h"

namespace pasaje::test {
namespace {

class TRunWaitsTest : public TProgramTest {
 protected:
  void SetUp() override {
    TProgramTest::SetUp();
    AlsoReachServers();
    CreateDemoDatabases(20);
  }

  static size_t Count(const std::string& text, const std::regex& pattern) {
    return static_cast<size_t>(std::distance(std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator()));
  }
};

TEST_F(TRunWaitsTest, ServerThatNeverAnswers) {
  const TMutePort mute;
  const std::string server = "127\\.0\\.0\\.1/" + mute.Port();
  setenv("PASAJE_DESTINO_SERVER", ("127.0.0.1/" + mute.Port()).c_str(), 1);
  setenv("PASAJE_DESTINO_CONNECT_TIMEOUT", "5", 1);
  const struct {
    const char* lang;
    std::string waiting;  // the line of the wait, up to its seconds
  } cases[] = {
      {"C.UTF-8", "Distribuir on the server " + server + " does not answer: waiting up to (\\d) s more"},
      {"es_AR.UTF-8", "Distribuir en el servidor " + server + " no responde: se espera hasta (\\d) s m\xc3\xa1s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    setenv("LANG", c.lang, 1);
    // In the journal: one line at notice, then the failure at err.
    const TChildRun logged = RunPasajeUnderJournal({"--run"});
    EXPECT_EQ(logged.exitCode, 1) << logged.err;
    const std::regex line("(^|\n)<5>\\S+ " + c.waiting + "\n");
    EXPECT_EQ(Count(logged.err, line), 1u) << logged.err;
    EXPECT_TRUE(std::regex_search(logged.err, std::regex("\n<3>\\S+ pasaje: "))) << logged.err;
  }
  setenv("LANG", "C.UTF-8", 1);
  // On a terminal the wait counts down in place, and its line is cleared when it ends.
  const TChildRun shown = RunPasajeOnTerminal({"--run"}, 120);
  EXPECT_EQ(shown.exitCode, 1) << shown.err;
  for (const char* left : {"4", "3", "2"})
    EXPECT_NE(shown.err.find("\rDistribuir on the server 127.0.0.1/" + mute.Port() + " does not answer: waiting up to " +
                             left + " s more\x1b[K"),
              std::string::npos)
        << left << "\n" << shown.err;
  EXPECT_NE(shown.err.find("\r\x1b[Kpasaje: Cannot open the destination database Distribuir"), std::string::npos)
      << shown.err;
  unsetenv("PASAJE_DESTINO_SERVER");
  unsetenv("PASAJE_DESTINO_CONNECT_TIMEOUT");
}

TEST_F(TRunWaitsTest, HeldRowNamesItsHolderWhileWaitingAndAfter) {
  // The destination has every row already: the copy updates the held one.
  ASSERT_EQ(RunPasajeProcess({"--run"}).exitCode, 0);
  const THeldRowHolder holder;
  setenv("PASAJE_DESTINO_LOCK_TIMEOUT", "5", 1);
  const std::string self = std::to_string(getpid());
  const struct {
    const char* lang;
    std::string waiting;  // the wait's line
    std::string note;     // who held the row, after the server's message
  } cases[] = {
      {"C.UTF-8",
       "A row of Distribuir is held by run_waits_test, process " + self + ", user SYSDBA: waiting up to \\d s more",
       "Another transaction holds this row in the destination: it has changed the row and not committed yet "
       "\\(transaction \\d+: \\S+/run_waits_test, process " + self + ", user SYSDBA\\); the copy waited 5 s for it"},
      {"es_AR.UTF-8",
       "Un registro de Distribuir est\xc3\xa1 tomado por run_waits_test, proceso " + self +
           ", usuario SYSDBA: se espera hasta \\d s m\xc3\xa1s",
       "Otra transacci\xc3\xb3n tiene tomado este registro en el destino: lo modific\xc3\xb3 y todav\xc3\xad" "a no lo "
       "confirm\xc3\xb3 \\(transacci\xc3\xb3n \\d+: \\S+/run_waits_test, proceso " + self +
           ", usuario SYSDBA\\); la copia lo esper\xc3\xb3 5 s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    setenv("LANG", c.lang, 1);
    const TChildRun run = RunPasajeUndated({"--run"});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(Count(run.err, std::regex("(^|\n)" + c.waiting + "\n")), 1u) << run.err;
    EXPECT_TRUE(std::regex_search(run.err, std::regex("\npasaje: " + c.note + "\n"))) << run.err;
  }
  unsetenv("PASAJE_DESTINO_LOCK_TIMEOUT");
}

}  // namespace
}  // namespace pasaje::test
