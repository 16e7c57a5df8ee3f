// pasaje --run against a destination row another transaction holds, and two copies at
// once, on the embedded engine shared by several processes: a held row is waited for
// up to the lock timeout, and a failure says who holds the row, never that the data
// is at fault.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include "UModulo.h"
#include "db_connection.h"
#include "db_statement.h"
#include "support/child_process.h"
#include "support/copied_tables.h"
#include "support/firebird_fixture.h"
#include "support/held_row_holder.h"

namespace pasaje::test {
namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

using THeldRowTest = TProgramTest;

TEST_F(THeldRowTest, HeldRowIsWaitedForUpToTheLockTimeoutThenNamesWhoHoldsIt) {
  const struct {
    const char* what;
    const char* lockTimeout;
    std::optional<std::chrono::seconds> releaseAfter;
    // A copy of the changed rows alone ends as the full copy does, though the row's
    // committed version equals the source.
    bool changedOnly;
  } cases[] = {
      {"released within the lock timeout", "60", 2s, false},
      {"not released", "2", std::nullopt, false},
      {"released within the lock timeout, changed rows only", "60", 2s, true},
      {"not released, changed rows only", "2", std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    End();
    Begin();
    CreateDemoDatabases(20);
    // The destination has every row already: the copy updates the held one.
    ASSERT_EQ(RunPasajeProcess({"--run"}).exitCode, 0);
    setenv("PASAJE_DESTINO_LOCK_TIMEOUT", c.lockTimeout, 1);
    THeldRowHolder holder;
    std::future<void> release;
    if (c.releaseAfter)
      release = std::async(std::launch::async, [&holder, after = *c.releaseAfter] {
        std::this_thread::sleep_for(after);
        holder.Release();
      });
    const auto started = TClock::now();
    const TChildRun run =
        c.changedOnly ? RunPasajeProcess({"--run", "--changed-only"}) : RunPasajeProcess({"--run"});
    const auto took = TClock::now() - started;
    unsetenv("PASAJE_DESTINO_LOCK_TIMEOUT");
    if (c.releaseAfter) {
      release.get();
      EXPECT_EQ(run.exitCode, 0) << run.err;
      EXPECT_GE(took, *c.releaseAfter);
      ExpectTablesCopied(EmbeddedSettings());
      continue;
    }
    EXPECT_EQ(run.exitCode, 1) << run.err;
    // Waited for the lock timeout (which the server counts in whole seconds), once.
    EXPECT_GE(took, 1s);
    EXPECT_LT(took, 30s);
    const std::string err = std::regex_replace(run.err, std::regex("(^|\n)\\S+ "), "$1");
    EXPECT_NE(err.find("\npasaje: update conflicts with concurrent update\n"), std::string::npos) << err;
    // Who holds it: this test's own process.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_TRUE(std::regex_search(
        err, std::regex("\npasaje: Another transaction holds this row in the destination: it has changed the row and "
                        "not committed yet \\(transaction \\d+: " +
                        self + ", process " + std::to_string(getpid()) +
                        ", user SYSDBA\\); the copy waited 2 s for it\n"
                        "pasaje: Table Nivel2, row with NIVEL1 = '\\d+' and CODIGO = '\\d+'\n")))
        << err;
    EXPECT_NE(err.find("\nStopped by an error: 1 of 11 tables copied"), std::string::npos) << err;
  }
}

// The window's copy does not wait for a held row unless the lock timeout is set: the
// operator is there to read who holds it.
TEST_F(THeldRowTest, WindowWaitsOnlyWhenTheLockTimeoutIsSet) {
  CreateDemoDatabases(20);
  ASSERT_EQ(RunPasajeProcess({"--run"}).exitCode, 0);
  const struct {
    std::optional<int> lockTimeout;
    std::chrono::seconds least, most;
    const char* waited;
  } cases[] = {{std::nullopt, 0s, 2s, "not committed yet ("}, {3, 2s, 30s, "; the copy waited 3 s for it\r\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lockTimeout.value_or(0));
    TSettings settings = EmbeddedSettings();
    settings.destino.lockTimeout = c.lockTimeout;
    TModulo modulo(settings);
    modulo.DataModuleCreate();
    modulo.ContarRegistros("Nivel1");
    modulo.PasarTabla("Nivel1");
    THeldRowHolder holder;
    modulo.ContarRegistros("Nivel2");
    const auto started = TClock::now();
    std::string error;
    try {
      modulo.PasarTabla("Nivel2");
    } catch (const EDatabaseError& failure) {
      error = failure.what();
    }
    const auto took = TClock::now() - started;
    EXPECT_GE(took, c.least);
    EXPECT_LT(took, c.most);
    EXPECT_NE(error.find("\r\nAnother transaction holds this row in the destination: it has changed the row and "
                         "not committed yet (transaction "),
              std::string::npos)
        << error;
    EXPECT_NE(error.find(c.waited), std::string::npos) << error;
    modulo.TerminarLectura();
    modulo.DataModuleDestroy();
  }
}

// A third table long enough for a second copy to start while the first is on it.
const char* const kLongNivel3 =
    "set term ^;\n"
    "execute block as declare a integer = 2000; declare b integer; declare c integer;\n"
    "begin while (a < 2004) do begin b = 1; while (b <= 10) do begin c = 1; while (c <= 100) do begin\n"
    "  insert into NIVEL3 (NIVEL1, NIVEL2, CODIGO, NOMBRE) values (:a, :b, :c, 'Rubro ' || :a || '.' || :b);\n"
    "  c = c + 1; end b = b + 1; end a = a + 1; end end^\n"
    "set term ;^\ncommit;\n";

// Two copies of the same tables at once, into a destination that has none of the rows
// yet. The first stops at the last row of Nivel3, which this transaction has inserted and
// holds, with the table's other rows written and not committed either; the second starts
// once the first is past Nivel2, and so meets the first one's rows in Nivel3. Within its
// lock timeout it waits for them, naming the first copy as their holder, and copies over
// them once the first has committed them (released by this transaction as soon as the
// second says it waits); past it, it stops saying that the first copy is running and holds
// them. Never a duplicate key alone.
TEST_F(THeldRowTest, SecondCopyAtOnceWaitsForTheFirstAndPastItsLockTimeoutSaysItIsRunning) {
  const struct {
    const char* what;
    const char* lockTimeout;  // the second copy's
    bool waits;
  } cases[] = {{"within its lock timeout", "120", true}, {"past its lock timeout", "2", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    End();
    Begin();
    CreateDemoDatabases(100);
    RunSql("Distribuidora", kLongNivel3);
    TConnection connection("Distribuir");
    connection.SetCredentials(Embedded());
    connection.Open();
    TTransaction transaction(connection, kReadCommittedNoWait);
    TStatement last(connection, transaction);
    transaction.StartTransaction();
    last.SetSQL("insert into NIVEL3 (NIVEL1, NIVEL2, CODIGO, NOMBRE) values (2003, 10, 100, 'Retenida')");
    last.ExecQuery();
    pid_t firstPid = 0;
    std::string waitLine;
    std::future<TChildRun> second;
    const auto release = [&transaction] {
      if (transaction.Active()) transaction.Rollback();
    };
    // The first copy waits for this transaction as long as the second needs.
    const TChildRun first = RunPasajeProcess(
        {"--run"},
        [&](pid_t pid, const std::string& line) {
          if (second.valid() || line.find(" Nivel2: ") == std::string::npos) return;
          firstPid = pid;
          second = std::async(std::launch::async, [&] {
            TChildRun run = RunPasajeProcess(
                {"--run"},
                [&](pid_t, const std::string& line) {
                  if (!waitLine.empty() || line.find(" A row of Distribuir is held by ") == std::string::npos) return;
                  waitLine = line;
                  if (c.waits) release();
                },
                {{"PASAJE_DESTINO_LOCK_TIMEOUT", c.lockTimeout}});
            release();
            return run;
          });
        },
        {{"PASAJE_DESTINO_LOCK_TIMEOUT", "300"}});
    ASSERT_TRUE(second.valid()) << first.err;
    const TChildRun other = second.get();
    EXPECT_EQ(first.exitCode, 0) << first.err;
    const std::string holder = "process " + std::to_string(firstPid) + ", user SYSDBA";
    if (c.waits) {
      EXPECT_NE(waitLine.find(holder), std::string::npos) << other.err;
      EXPECT_EQ(other.exitCode, 0) << other.err;
    } else {
      EXPECT_EQ(waitLine, "");
      EXPECT_EQ(other.exitCode, 1) << other.err;
      EXPECT_TRUE(std::regex_search(other.err,
                                    std::regex(" pasaje: Another copy of the same tables is running \\([^)]*" + holder +
                                               "\\) and (holds|has written) this row until it commits the table; run "
                                               "one copy at a time[^\n]*\n\\S+ pasaje: Table Nivel3, row ")))
          << other.err;
    }
    ExpectTablesCopied(EmbeddedSettings());
  }
}

}  // namespace
}  // namespace pasaje::test
