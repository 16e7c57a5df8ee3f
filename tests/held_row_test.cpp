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

#include "db_connection.h"
#include "db_statement.h"
#include "support/child_process.h"
#include "support/firebird_fixture.h"
#include "support/raw_rows.h"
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

// Someone has changed a destination row of Nivel2 and not committed it.
class THolder {
 public:
  THolder() : connection_("Distribuir"), transaction_(connection_, kReadCommittedNoWait), statement_(connection_, transaction_) {
    connection_.SetCredentials(Embedded());
    connection_.Open();
    transaction_.StartTransaction();
    statement_.SetSQL("update NIVEL2 set NOMBRE = 'Retenida' where NIVEL1 = (select min(NIVEL1) from NIVEL2)");
    statement_.ExecQuery();
  }
  void Release() { transaction_.Commit(); }

 private:
  TConnection connection_;
  TTransaction transaction_;
  TStatement statement_;
};

TEST_F(THeldRowTest, HeldRowIsWaitedForUpToTheLockTimeoutThenNamesWhoHoldsIt) {
  const struct {
    const char* what;
    const char* lockTimeout;
    std::optional<std::chrono::seconds> releaseAfter;
  } cases[] = {
      {"released within the lock timeout", "60", 2s},
      {"not released", "2", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    End();
    Begin();
    CreateDemoDatabases(20);
    // The destination has every row already: the copy updates the held one.
    ASSERT_EQ(RunPasajeProcess({"--run"}).exitCode, 0);
    setenv("PASAJE_DESTINO_LOCK_TIMEOUT", c.lockTimeout, 1);
    THolder holder;
    std::future<void> release;
    if (c.releaseAfter)
      release = std::async(std::launch::async, [&holder, after = *c.releaseAfter] {
        std::this_thread::sleep_for(after);
        holder.Release();
      });
    const auto started = TClock::now();
    const TChildRun run = RunPasajeProcess({"--run"});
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
    // Waited for the lock timeout, once.
    EXPECT_GE(took, 2s);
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
// copies over them, or says that another copy holds them; never a duplicate key alone.
TEST_F(THeldRowTest, SecondCopyAtOnceWaitsForTheFirstOrSaysItIsRunning) {
  CreateDemoDatabases(100);
  RunSql("Distribuidora", kLongNivel3);
  std::future<TChildRun> second;
  const TChildRun first = RunPasajeProcess({"--run"}, [&](pid_t, const std::string& line) {
    if (!second.valid() && line.find("Nivel2: ") != std::string::npos)
      second = std::async(std::launch::async, [] { return RunPasajeProcess({"--run"}); });
  });
  ASSERT_TRUE(second.valid()) << first.err;
  const TChildRun other = second.get();
  EXPECT_EQ(first.exitCode, 0) << first.err;
  if (other.exitCode != 0) {
    EXPECT_EQ(other.exitCode, 1) << other.err;
    EXPECT_NE(other.err.find("\npasaje: Another copy of the same tables is running ("), std::string::npos)
        << other.err;
  }
  ExpectAllCopied();
}

}  // namespace
}  // namespace pasaje::test
