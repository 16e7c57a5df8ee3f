// A connection lost while a blob of tens of MB travels in segments, through a real
// server on 127.0.0.1: pasaje --run stops with an error naming the table and the row,
// the destination keeps the table as it was, and the next run copies it.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tablas.h"
#include "support/blob_rows.h"
#include "support/child_process.h"
#include "support/cutting_proxy.h"
#include "support/raw_rows.h"
#include "support/server_fixture.h"

namespace pasaje::test {
namespace {

constexpr std::uint64_t kPictureBytes = 24ull << 20;
// Far past every byte the run sends or reads before the picture, far before its end.
constexpr std::uint64_t kCutAfter = 8ull << 20;

class TLostConnectionTest : public TServerTest {
 protected:
  void SetUp() override {
    TServerTest::SetUp();
    if (HasFatalFailure()) return;
    // The program and this process reach the databases through the remote provider alone,
    // at the addresses the settings name.
    setenv("FIREBIRD", (dir_ + "/remote").c_str(), 1);
    setenv("LANG", "C.UTF-8", 1);
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) unsetenv(variable);
    Reach("127.0.0.1/" + port_, "127.0.0.1/" + port_);
  }
  void TearDown() override {
    unsetenv("PASAJE_ORIGEN_SERVER");
    unsetenv("PASAJE_DESTINO_SERVER");
    TServerTest::TearDown();
  }

  static void Reach(const std::string& origen, const std::string& destino) {
    setenv("PASAJE_ORIGEN_SERVER", origen.c_str(), 1);
    setenv("PASAJE_DESTINO_SERVER", destino.c_str(), 1);
  }

  TSettings Direct() const {
    TSettings settings = ServerSettings();
    settings.origen.server = TServerSetting{"127.0.0.1/" + port_, "PASAJE_ORIGEN_SERVER"};
    settings.destino.server = TServerSetting{"127.0.0.1/" + port_, "PASAJE_DESTINO_SERVER"};
    return settings;
  }

  // Every table of the destination, as raw values.
  std::map<std::string, std::vector<TRawRow>> Destination() const {
    TRawReader reader(Direct());
    std::map<std::string, std::vector<TRawRow>> tables;
    for (const char* table : kTablas) tables[table] = reader.Destination(table);
    return tables;
  }

  // Waits until no attachment but this one's is left on `database`: the server has
  // ended those of the run, the lost one too, and rolled back what they left.
  void WaitForNoOtherAttachment(const TCredentials& credentials, const std::string& database) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (;;) {
      if (QueryRows(credentials, database,
                    "select MON$ATTACHMENT_ID from MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0"
                    " and MON$ATTACHMENT_ID <> current_connection")
              .empty())
        return;
      if (std::chrono::steady_clock::now() > until) {
        ADD_FAILURE() << "the server still holds the run's attachments to " << database;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
};

// kPictureBytes of pseudo-random bytes from `seed`, written piece by piece; gives their digest.
TDigest WritePicture(std::uint64_t seed, const std::function<void(std::string_view)>& write) {
  TDigest digest;
  std::uint64_t state = seed;
  std::string piece(64 * 1024, '\0');
  for (std::uint64_t done = 0; done < kPictureBytes; done += piece.size()) {
    for (size_t i = 0; i < piece.size(); i += 8) {
      state ^= state << 13, state ^= state >> 7, state ^= state << 17;
      std::memcpy(piece.data() + i, &state, 8);
    }
    digest.Add(piece);
    write(piece);
  }
  return digest;
}

TEST_F(TLostConnectionTest, ConnectionLostInTheMiddleOfABlobLeavesTheTableAsItWas) {
  struct TCase {
    const char* what;
    TCuttingProxy::TWatched watched;
    bool destination;  // which side the proxy stands before
    std::uint64_t seed;
  };
  const TCase cases[] = {
      {"destination lost while the blob is written", TCuttingProxy::TWatched::kToServer, true, 0x2545F4914F6CDD1Dull},
      {"source lost while the blob is read", TCuttingProxy::TWatched::kFromServer, false, 0x9E3779B97F4A7C15ull},
  };
  const TChildRun first = RunPasajeProcess({"--run"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Every row of Articulos changes, and one in the middle gets a picture of its own.
    Isql("connect '" + Remote("Distribuidora") +
         "' user SYSDBA;\nupdate ARTICULOS set PRECIO = PRECIO + 1;\ncommit;\n");
    TDigest written;
    InsertBlob(Direct().origen, "Distribuidora", "update ARTICULOS set FOTO = ? where CODIGO = 60",
               [&](const auto& write) { written = WritePicture(c.seed, write); });
    const auto before = Destination();
    ASSERT_NE(TRawReader(Direct()).Source("Articulos"), before.at("Articulos"));

    TChildRun lost;
    {
      TCuttingProxy proxy(port_, c.watched, kCutAfter);
      const std::string server = "127.0.0.1/" + port_, cut = "127.0.0.1/" + proxy.Port();
      Reach(c.destination ? server : cut, c.destination ? cut : server);
      lost = RunPasajeProcess({"--run"});
      EXPECT_TRUE(proxy.Cut());
    }
    Reach("127.0.0.1/" + port_, "127.0.0.1/" + port_);
    EXPECT_EQ(lost.exitCode, 1) << lost.err;
    // The client's word on the lost connection, then the row and the column the copy stopped at.
    const std::regex named("\n\\S+ pasaje: Articulos: Error (reading data from|writing data to) the connection\n"
                           "\\S+ pasaje: Table Articulos, row with CODIGO = '60', column FOTO\\.\n");
    EXPECT_TRUE(std::regex_search(lost.err, named)) << lost.err;
    // The run's summary is its last word: closing the lost connection says nothing more.
    EXPECT_TRUE(std::regex_search(lost.err, std::regex(" Stopped by an error: 4 of 11 tables copied \\([^\n]*\n$")))
        << lost.err;

    WaitForNoOtherAttachment(Direct().destino, "Distribuir");
    WaitForNoOtherAttachment(Direct().origen, "Distribuidora");
    const auto after = Destination();
    for (const char* table : kTablas) EXPECT_EQ(FirstDifference(before.at(table), after.at(table)), "") << table;

    const TChildRun again = RunPasajeProcess({"--run", "--verify"});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(BlobDigest(Direct().destino, "Distribuir", "select FOTO from ARTICULOS where CODIGO = 60"), written);
  }
}

}  // namespace
}  // namespace pasaje::test
