// Databases on a server named by the settings: a private server on 127.0.0.1 reached
// through a client root that offers only the remote provider, and server values that
// are refused before anything is attached.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <vector>

#include "UModulo.h"
#include "UPasaje.h"
#include "db_connection.h"
#include "source_select.h"
#include "statement_blocks.h"
#include "table_comparison.h"
#include "tablas.h"
#include "support/child_process.h"
#include "support/copied_tables.h"
#include "support/copy_and_compare.h"
#include "support/firebird_fixture.h"
#include "support/monitoring.h"
#include "support/program_driver.h"
#include "support/raw_rows.h"
#include "support/server_fixture.h"
#include "support/test_databases.h"

namespace pasaje::test {
namespace {

// A port on 127.0.0.1 that is bound but never listened on, so nothing answers there
// (a connection is refused at once) and no other process can take it meanwhile.
class TSilentPort {
 public:
  TSilentPort() : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(socket_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      ADD_FAILURE() << "no port on 127.0.0.1";
    port_ = ntohs(address.sin_port);
  }
  ~TSilentPort() { close(socket_); }
  TSilentPort(const TSilentPort&) = delete;
  TSilentPort& operator=(const TSilentPort&) = delete;
  std::string Port() const { return std::to_string(port_); }

 private:
  int socket_;
  unsigned port_ = 0;
};

// A port on 127.0.0.1 where nothing ever answers: as from a host that is off, or behind
// a firewall that drops the packets. With `accepting`, a listener whose queue is full,
// so that the connection itself gets no answer; without, one that takes the connection
// and never says a word.
class TNoAnswerPort {
 public:
  explicit TNoAnswerPort(bool accepting) : listener_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
        listen(listener_, accepting ? 8 : 0) != 0)
      ADD_FAILURE() << "no port on 127.0.0.1";
    port_ = ntohs(address.sin_port);
    if (!accepting) {
      // The one connection the queue holds fills it: the kernel drops later attempts unanswered.
      filler_ = ::socket(AF_INET, SOCK_STREAM, 0);
      if (connect(filler_, reinterpret_cast<sockaddr*>(&address), size) != 0) ADD_FAILURE() << "queue not filled";
    }
  }
  ~TNoAnswerPort() {
    if (filler_ >= 0) close(filler_);
    close(listener_);
  }
  TNoAnswerPort(const TNoAnswerPort&) = delete;
  TNoAnswerPort& operator=(const TNoAnswerPort&) = delete;
  std::string Port() const { return std::to_string(port_); }

 private:
  int listener_;
  int filler_ = -1;
  unsigned port_ = 0;
};

// The program's run, whose start-up box is answered once the attachments this process
// then has to each database have been counted.
struct TAttachedAtTheBox {
  TProgramRun run;
  int64_t source = -1, destination = -1;
};
TAttachedAtTheBox RunCountingAttachmentsAtTheBox(const TSettings& settings) {
  TAttachedAtTheBox result;
  LeaveBoxesUp([&] {
    result.source = AttachmentsOfThisProcess(settings.origen, "Distribuidora");
    result.destination = AttachmentsOfThisProcess(settings.destino, "Distribuir");
    AnswerHeldBox();
  });
  result.run = RunProgram();
  return result;
}

class TRemoteServerTest : public TServerTest {
 protected:
  void SetUp() override {
    TServerTest::SetUp();
    if (HasFatalFailure()) return;
    setenv("FIREBIRD", (dir_ + "/remote").c_str(), 1);
    setenv("PASAJE_ORIGEN_SERVER", ("127.0.0.1/" + port_).c_str(), 1);
    setenv("PASAJE_DESTINO_SERVER", ("localhost/" + port_).c_str(), 1);
  }
  void TearDown() override {
    unsetenv("PASAJE_ORIGEN_SERVER");
    unsetenv("PASAJE_DESTINO_SERVER");
    TServerTest::TearDown();
  }

  TSettings RemoteSettings() const {
    TSettings settings = ServerSettings();
    settings.origen.server = TServerSetting{"127.0.0.1/" + port_, "PASAJE_ORIGEN_SERVER"};
    settings.destino.server = TServerSetting{"localhost/" + port_, "PASAJE_DESTINO_SERVER"};
    return settings;
  }
};

TEST_F(TRemoteServerTest, WholeRunCopiesEveryValueThroughTheNamedServers) {
  // The awkward values too: NULLs, apostrophes, the type extremes, binary pictures; and
  // between ordinary rows, pictures of 3 MB and notes longer than one literal, which go
  // alone rather than in a block of statements.
  setenv("ISC_PASSWORD", password_.c_str(), 1);
  const std::string awkward = RunCommand("isql-fb -q -b -ch UTF8 -user SYSDBA -i " + SourceDir() +
                                         "/scripts/sql/demo-rows.sql " + Remote("Distribuidora"));
  unsetenv("ISC_PASSWORD");
  ASSERT_EQ(awkward.find("SQLSTATE"), std::string::npos) << awkward;
  Isql("connect '" + Remote("Distribuidora") +
       "' user SYSDBA;\n"
       "update ARTICULOS set FOTO = rpad(cast('' as blob sub_type binary), 3000000, x'00FF10' || rpad('', 30000, 'p'))"
       " where mod(CODIGO, 37) = 5;\n"
       "update ARTICULOS set NOTAS = rpad(cast('' as blob sub_type text), 70000, 'Nota ''larga'' ')"
       " where mod(CODIGO, 11) = 3;\n"
       // Short blobs come with their rows, up to an equal share of 8192 bytes (two blob
       // columns here: 4096 each), and are read as blobs past it.
       "update ARTICULOS set NOTAS = rpad('', 4095 + mod(CODIGO, 3), 'Nota ''corta'' '),"
       " FOTO = rpad(cast(x'' as blob sub_type binary), 4095 + mod(CODIGO, 3), x'00FF27')"
       " where mod(CODIGO, 13) = 4;\n"
       "update ARTICULOS set NOTAS = '', FOTO = x'' where mod(CODIGO, 17) = 6;\ncommit;\n");
  {
    // On this link the statements travel in blocks.
    TConnection link("Distribuir");
    link.SetCredentials(RemoteSettings().destino);
    link.Open();
    EXPECT_GT(BlockLimitsFor(link.RoundTrip()).rows, 1u);
    EXPECT_TRUE(BlobsWithRowsFor(link.RoundTrip()));
  }

  // Through this root a bare name reaches nothing: the copy below can only have gone to the server.
  unsetenv("PASAJE_ORIGEN_SERVER");
  unsetenv("PASAJE_DESTINO_SERVER");
  const TProgramRun bare = RunProgram();
  ASSERT_EQ(bare.boxes.size(), 1u);
  EXPECT_NE(bare.boxes[0].text.find("unavailable database"), std::string::npos) << bare.boxes[0].text;
  setenv("PASAJE_ORIGEN_SERVER", ("127.0.0.1/" + port_).c_str(), 1);
  setenv("PASAJE_DESTINO_SERVER", ("localhost/" + port_).c_str(), 1);

  // Each database attached by this process on the server, seen there when the window opens.
  int64_t sourceAttached = -1, destinationAttached = -1;
  const TProgramRun run = RunProgram(
      [&](TPasaje& window) {
        sourceAttached = AttachmentsOfThisProcess(RemoteSettings().origen, "Distribuidora");
        destinationAttached = AttachmentsOfThisProcess(RemoteSettings().destino, "Distribuir");
        ClickButton(window);
      },
      [](TPasaje& window) {
        // Done, or stopped by a failure, which its box shows below.
        if (window.Ejecutar->isEnabled() || BoxesShown() > 0) window.close();
      });
  ASSERT_TRUE(run.boxes.empty()) << run.boxes[0].text;
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(sourceAttached, 1);
  EXPECT_EQ(destinationAttached, 1);

  ExpectTablesCopied(RemoteSettings());

  // The comparison through the server, blob contents in the rows up to widths it takes
  // from the data, longer ones read as blobs: every table equal; then a byte changed in a
  // note of 4 KB and in one of 70,000 bytes, two rows different.
  for (const char* table : kTablas) {
    const TTableComparison comparison = CompareTable(RemoteSettings(), table);
    EXPECT_TRUE(comparison.Equal()) << table << ": " << comparison.error << comparison.failure;
    EXPECT_GT(comparison.equal, 0) << table;
  }
  Isql("connect '" + Remote("Distribuir") + "' user SYSDBA;\n"
       "update ARTICULOS set NOTAS = overlay(NOTAS placing 'X' from 3000)"
       " where CODIGO in (select min(CODIGO) from ARTICULOS where mod(CODIGO, 13) = 4"
       " union select min(CODIGO) from ARTICULOS where mod(CODIGO, 11) = 3 and mod(CODIGO, 13) <> 4);\ncommit;\n");
  // Read whole, and in parts as over a slow link: the parts' cursors share each side's
  // connection, and the long notes are read as blobs between their fetches.
  for (const std::optional<size_t> parts : {std::optional<size_t>(), std::optional<size_t>(3)}) {
    SCOPED_TRACE(parts ? "in parts" : "whole");
    const TTableComparison changed = CompareTable(RemoteSettings(), "Articulos", parts);
    EXPECT_EQ(changed.changed, 2);
    EXPECT_EQ(changed.missing, 0);
    EXPECT_GT(changed.equal, 0);
  }
}

TEST_F(TRemoteServerTest, UnreachableServerAndRefusedLoginShowOneBoxNamingTheDatabase) {
  const TSilentPort refusing;
  const TNoAnswerPort dropping(false), mute(true);
  const std::string wrong = RandomPassword("wrong-");
  const std::string source = "Cannot open the source database Distribuidora on the server 127.0.0.1/" + port_ + ":\r\n";
  const std::string destination = "Cannot open the destination database Distribuir on the server ";
  const struct {
    const char* what;
    std::function<void()> arrange;
    std::string shown;
    bool sourceAttached;  // at the box; the destination never is
  } cases[] = {
      {"destination server where nothing listens",
       [&] { setenv("PASAJE_DESTINO_SERVER", ("127.0.0.1/" + refusing.Port()).c_str(), 1); },
       destination + "127.0.0.1/" + refusing.Port() + ":\r\nUnable to complete network request to host \"127.0.0.1\"" +
           ".\r\nFailed to establish a connection\r\nNothing accepts connections at port " + refusing.Port() +
           " of that server.",
       true},
      {"destination server that never answers",
       [&] { setenv("PASAJE_DESTINO_SERVER", ("127.0.0.1/" + dropping.Port()).c_str(), 1); },
       destination + "127.0.0.1/" + dropping.Port() + ":\r\nThe server did not answer within 2 s.", true},
      {"destination server that takes the connection and never answers",
       [&] { setenv("PASAJE_DESTINO_SERVER", ("127.0.0.1/" + mute.Port()).c_str(), 1); },
       destination + "127.0.0.1/" + mute.Port() + ":\r\nconnection rejected by remote interface\r\n" +
           "The server did not answer within 2 s.",
       true},
      {"source login refused", [&] { setenv("PASAJE_ORIGEN_PASSWORD", wrong.c_str(), 1); },
       source + "Your user name and password are not defined", false},
      {"destination login refused", [&] { setenv("PASAJE_DESTINO_PASSWORD", wrong.c_str(), 1); },
       destination + "localhost/" + port_ + ":\r\nYour user name and password are not defined", true},
  };
  setenv("PASAJE_ORIGEN_CONNECT_TIMEOUT", "2", 1);
  setenv("PASAJE_DESTINO_CONNECT_TIMEOUT", "2", 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    setenv("PASAJE_DESTINO_SERVER", ("localhost/" + port_).c_str(), 1);
    setenv("PASAJE_ORIGEN_PASSWORD", password_.c_str(), 1);
    setenv("PASAJE_DESTINO_PASSWORD", password_.c_str(), 1);
    c.arrange();
    const auto started = std::chrono::steady_clock::now();
    const TAttachedAtTheBox attached = RunCountingAttachmentsAtTheBox(RemoteSettings());
    const TProgramRun& run = attached.run;
    // Within the connect timeout, with room for a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_TRUE(run.boxes[0].text.starts_with(c.shown)) << run.boxes[0].text;
    EXPECT_FALSE(run.boxes[0].windowVisible);
    EXPECT_TRUE(run.windowShown);
    EXPECT_EQ(run.exitCode, 0);
    for (const std::string& secret : {password_, wrong})
      EXPECT_EQ(run.boxes[0].text.find(secret), std::string::npos) << run.boxes[0].text;
    // What the server holds of this process while the box is up.
    EXPECT_EQ(attached.source, c.sourceAttached ? 1 : 0);
    EXPECT_EQ(attached.destination, 0);
  }
  unsetenv("PASAJE_ORIGEN_CONNECT_TIMEOUT");
  unsetenv("PASAJE_DESTINO_CONNECT_TIMEOUT");
}

// A click tries again to open the database that could not be opened at start-up, and
// says that it still cannot: not a failure of the first row.
TEST_F(TRemoteServerTest, ClickAfterAFailedAttachSaysTheAttachFailed) {
  const TNoAnswerPort dropping(false);
  setenv("PASAJE_DESTINO_SERVER", ("127.0.0.1/" + dropping.Port()).c_str(), 1);
  setenv("PASAJE_DESTINO_CONNECT_TIMEOUT", "2", 1);
  bool clicked = false;
  const TProgramRun run = RunProgram(
      [&](TPasaje& window) {
        clicked = true;
        ClickButton(window);
      },
      [](TPasaje& window) {
        if (BoxesShown() > 1) window.close();
      });
  unsetenv("PASAJE_DESTINO_CONNECT_TIMEOUT");
  EXPECT_TRUE(clicked);
  ASSERT_EQ(run.boxes.size(), 2u);
  for (const auto& box : run.boxes) {
    EXPECT_TRUE(box.text.starts_with("Cannot open the destination database Distribuir on the server 127.0.0.1/" +
                                     dropping.Port() + ":\r\nThe server did not answer within 2 s"))
        << box.text;
    EXPECT_EQ(box.text.find("Table "), std::string::npos) << box.text;
  }
  EXPECT_TRUE(run.boxes[1].windowVisible);
  EXPECT_EQ(run.exitCode, 0);
  TRawReader reader(RemoteSettings());
  for (const char* table : kTablas) EXPECT_TRUE(reader.Destination(table).empty()) << table;
}

TEST_F(TRemoteServerTest, UnattendedRunStopsWithinTheConnectTimeoutNamingTheDatabase) {
  const TNoAnswerPort dropping(false);
  setenv("PASAJE_ORIGEN_SERVER", ("127.0.0.1/" + dropping.Port()).c_str(), 1);
  setenv("PASAJE_ORIGEN_CONNECT_TIMEOUT", "3", 1);
  const auto started = std::chrono::steady_clock::now();
  const TChildRun run = RunPasajeProcess({"--run"});
  const auto took = std::chrono::steady_clock::now() - started;
  unsetenv("PASAJE_ORIGEN_CONNECT_TIMEOUT");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_GE(took, std::chrono::seconds(3));
  EXPECT_LT(took, std::chrono::seconds(25));
  EXPECT_TRUE(std::regex_search(
      run.err, std::regex("^\\S+ pasaje: Cannot open the source database Distribuidora on the server 127\\.0\\.0\\.1/" +
                          dropping.Port() + ":\n\\S+ pasaje: The server did not answer within 3 s\\.\n")))
      << run.err;
  EXPECT_NE(run.err.find(" Stopped by an error: 0 of 11 tables copied ("), std::string::npos) << run.err;
}

// Refused before the attach call: no server and no database is needed.
class TServerSettingRefusalTest : public TProgramTest {};

TEST_F(TServerSettingRefusalTest, ValueOutsideTheSyntaxShowsABoxNamingTheSetting) {
  CreateDatabase("Distribuidora");
  CreateDatabase("Distribuir");
  const std::string file = Folder() + "/pasaje/pasaje.conf";
  std::filesystem::create_directories(Folder() + "/pasaje");
  setenv("XDG_CONFIG_HOME", Folder().c_str(), 1);
  const char* const refused[] = {"", "/srv/firebird/distribuidora.fdb", "a:b", "oficina central", "oficina/65536",
                                 "[::1/3050"};
  for (const std::string value : refused) {
    SCOPED_TRACE(value);
    // The source's server from the environment: refused before anything is attached.
    setenv("PASAJE_ORIGEN_SERVER", value.c_str(), 1);
    TAttachedAtTheBox attached = RunCountingAttachmentsAtTheBox(EmbeddedSettings());
    EXPECT_EQ(attached.source, 0);
    EXPECT_EQ(attached.destination, 0);
    TProgramRun run = attached.run;
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_NE(run.boxes[0].text.find("PASAJE_ORIGEN_SERVER, \"" + value + "\""), std::string::npos)
        << run.boxes[0].text;
    EXPECT_FALSE(run.boxes[0].windowVisible);
    EXPECT_TRUE(run.windowShown);
    EXPECT_EQ(run.exitCode, 0);

    // The destination's from the settings file, after the source attached by its bare name.
    unsetenv("PASAJE_ORIGEN_SERVER");
    std::ofstream(file) << "[Destino]\nserver = " << value << "\n";
    chmod(file.c_str(), 0600);
    attached = RunCountingAttachmentsAtTheBox(EmbeddedSettings());
    EXPECT_EQ(attached.source, 1);
    EXPECT_EQ(attached.destination, 0);
    run = attached.run;
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_NE(run.boxes[0].text.find("the key server in section [Destino] of " + file), std::string::npos)
        << run.boxes[0].text;
    EXPECT_TRUE(run.windowShown);
    std::filesystem::remove(file);
  }
  unsetenv("XDG_CONFIG_HOME");
}

// Through a server too, a row whose values together pass the limit on a statement copies:
// two pictures of 6 MB and a note of 9 MB.
TEST_F(TRemoteServerTest, ARowLargerThanAStatementCopiesThroughTheServer) {
  const std::string table =
      "create table GRANDE (ID integer not null primary key, A blob sub_type binary not null,"
      " B blob sub_type binary, NOTA blob sub_type text);\ncommit;\n";
  Isql("connect '" + Remote("Distribuidora") + "' user SYSDBA;\n" + table +
       "insert into GRANDE values (1, rpad(cast('' as blob sub_type binary), 6291456, x'00FF27'),"
       " rpad(cast('' as blob sub_type binary), 6291456, x'0D0A5C'),"
       " rpad(cast('' as blob sub_type text), 9437184, 'Nota larga ')); commit;\n");
  Isql("connect '" + Remote("Distribuir") + "' user SYSDBA;\n" + table);
  TModulo modulo(RemoteSettings());
  modulo.DataModuleCreate();
  modulo.PasarTabla("GRANDE");
  modulo.DataModuleDestroy();
  const std::string digest =
      "select ID, octet_length(A), hash(A), octet_length(B), hash(B), octet_length(NOTA), hash(NOTA) from GRANDE";
  const auto source = QueryRows(RemoteSettings().origen, "Distribuidora", digest);
  ASSERT_EQ(source.size(), 1u);
  EXPECT_EQ(QueryRows(RemoteSettings().destino, "Distribuir", digest), source);
}

}  // namespace
}  // namespace pasaje::test
