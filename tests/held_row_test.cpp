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
#include "support/firebird_fixture.h"
#include "support/raw_rows.h"
#include "support/held_row_holder.h"
#include "tablas.h"

namespace pasaje::test {
namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

class THeldRowTest : public TProgramTest {
 protected:
  void ExpectAllCopied() {
    TRawReader reader(EmbeddedSettings());
    for (const char* table : kTablas) {
      const auto source = reader.Source(table);
      EXPECT_FALSE(source.empty()) << table;
      EXPECT_EQ(FirstDifference(source, reader.Destination(table)), "") << table;
    }
  }
};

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
      ExpectAllCopied();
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
// yet: the second finds the first one's rows not yet committed. It waits for them and
// copies over them once they are committed, or says that another copy holds them; never
// a duplicate key alone.
TEST_F(THeldRowTest, SecondCopyAtOnceWaitsForTheFirstOrSaysItIsRunning) {
  CreateDemoDatabases(100);
  RunSql("Distribuidora", kLongNivel3);
  // The first copy stops at the last row of Nivel3, which this transaction has inserted
  // and not committed, with the table's other rows written and not committed either,
  // until this transaction ends; the second starts meanwhile.
  TConnection connection("Distribuir");
  connection.SetCredentials(Embedded());
  connection.Open();
  TTransaction transaction(connection, kReadCommittedNoWait);
  TStatement last(connection, transaction);
  transaction.StartTransaction();
  last.SetSQL("insert into NIVEL3 (NIVEL1, NIVEL2, CODIGO, NOMBRE) values (2003, 10, 100, 'Retenida')");
  last.ExecQuery();
  std::future<TChildRun> second;
  std::future<void> release;
  const TChildRun first = RunPasajeProcess({"--run"}, [&](pid_t, const std::string& line) {
    if (second.valid() || line.find("Nivel2: ") == std::string::npos) return;
    second = std::async(std::launch::async, [] { return RunPasajeProcess({"--run"}); });
    release = std::async(std::launch::async, [&transaction] {
      std::this_thread::sleep_for(5s);
      transaction.Rollback();
    });
  });
  ASSERT_TRUE(second.valid()) << first.err;
  release.get();
  const TChildRun other = second.get();
  EXPECT_EQ(first.exitCode, 0) << first.err;
  if (other.exitCode != 0) {
    EXPECT_EQ(other.exitCode, 1) << other.err;
    EXPECT_NE(other.err.find(" pasaje: Another copy of the same tables is running ("), std::string::npos)
        << other.err;
  }
  ExpectAllCopied();
}

}  // namespace
}  // namespace pasaje::test
