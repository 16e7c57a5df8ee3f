// The whole program against a real Firebird server on 127.0.0.1: a server lost
// in the middle of a run, and logins that fail, never showing a password.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>

#include "UPasaje.h"
#include "tablas.h"
#include "support/child_process.h"
#include "support/copied_tables.h"
#include "support/program_driver.h"
#include "support/raw_rows.h"
#include "support/server_fixture.h"
#include "support/test_databases.h"

namespace pasaje::test {
namespace {

TEST_F(TServerTest, ServerLostDuringTheFifthTableThenARerunCompletesTheCopy) {
  bool killed = false, closed = false;
  size_t boxesAtClose = 0;
  std::string labelAtClose;
  bool buttonAtClose = true;
  const TProgramRun lost = RunProgram([](TPasaje& window) { ClickButton(window); },
                                      [&](TPasaje& window) {
                                        // Some rows of the table are written, none committed.
                                        if (!killed && window.Tabla->text().endsWith(" de Articulos") &&
                                            window.Progreso->value() >= 20) {
                                          KillServer();
                                          killed = true;
                                        } else if (killed && !closed && BoxesShown() > 0) {
                                          closed = true;
                                          boxesAtClose = BoxesShown();
                                          labelAtClose = window.Tabla->text().toStdString();
                                          buttonAtClose = window.Ejecutar->isEnabled();
                                          window.close();
                                        }
                                      });
  ASSERT_TRUE(killed);
  ASSERT_TRUE(closed);
  EXPECT_EQ(boxesAtClose, 1u);
  ASSERT_FALSE(lost.boxes.empty());
  // Reading the answer or, with statements in blocks, sending the next block: either way
  // the client's word on the lost connection, and the row the table stopped at.
  EXPECT_TRUE(lost.boxes[0].text.find("Error reading data from the connection") != std::string::npos ||
              lost.boxes[0].text.find("Error writing data to the connection") != std::string::npos)
      << lost.boxes[0].text;
  EXPECT_NE(lost.boxes[0].text.find("\r\nTable Articulos, row "), std::string::npos) << lost.boxes[0].text;
  // The window says where the run stopped and that the program must be started again.
  EXPECT_TRUE(labelAtClose.starts_with("Stopped at Articulos by an error<br>")) << labelAtClose;
  EXPECT_FALSE(buttonAtClose);
  // Closing detaches a connection whose server is gone: whatever that shows is the client's word on
  // the lost connection, and the program still ends normally.
  for (const auto& box : lost.boxes) {
    EXPECT_NE(box.text.find("connection"), std::string::npos) << box.text;
    EXPECT_EQ(box.text.find(password_), std::string::npos);
  }
  EXPECT_EQ(lost.exitCode, 0);

  StartServer(port_);
  {
    // What was committed before the loss is there; the table being copied went with the server.
    ExpectTablesCopied(ServerSettings(), {"Nivel1", "Nivel2", "Nivel3", "Nivel4"});
    TRawReader reader(ServerSettings());
    for (const char* table : {"Articulos", "Cuentas", "Direcciones", "Comunicaciones", "Vendedores", "Listas",
                              "Coeficientes"})
      EXPECT_TRUE(reader.Destination(table).empty()) << table;
  }

  const TProgramRun rerun = RunProgram([](TPasaje& window) { ClickButton(window); },
                                       [](TPasaje& window) {
                                         if (window.Ejecutar->isEnabled() || BoxesShown() > 0) window.close();
                                       });
  EXPECT_TRUE(rerun.boxes.empty()) << rerun.boxes[0].text;
  EXPECT_EQ(rerun.exitCode, 0);
  ExpectTablesCopied(ServerSettings());
}

// Everything the process writes to its standard output and error while `body` runs.
template <typename TBody>
std::string CapturedOutput(TBody&& body) {
  // Text still buffered from before belongs to the old output. Without this flush it would come
  // out after the switch and land in the capture.
  std::fflush(stdout);
  std::fflush(stderr);
  char pattern[] = "/tmp/pasaje-output-XXXXXX";
  // `mkstemp` writes the chosen name over the X's, so `pattern` has to be a writable array, and it
  // holds the real path afterwards.
  const int capture = mkstemp(pattern);
  const int savedOut = dup(1), savedErr = dup(2);
  // Switching the descriptors themselves also catches what libraries or child processes write
  // straight to 1 and 2. Both are copies of one open file and share its offset, so neither stream
  // overwrites the other.
  dup2(capture, 1);
  dup2(capture, 2);
  body();
  // What `body` left in the buffers must be written before descriptors 1 and 2 go back to the old
  // output.
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(savedOut, 1);
  dup2(savedErr, 2);
  close(savedOut);
  close(savedErr);
  close(capture);
  const std::string output = ReadFile(pattern);
  unlink(pattern);
  return output;
}

TEST_F(TServerTest, NoPasswordInAnyBoxOrOutput) {
  const std::string wrong = RandomPassword("wrong-");
  const std::string tooLongTail = RandomPassword("");
  // More than 300 bytes, so past the limit of 255. The random tail is what gets searched for,
  // since a row of p's would say little about where it came from.
  const std::string tooLong = std::string(300, 'p') + tooLongTail;
  const std::string config = dir_ + "/config";
  std::filesystem::create_directories(config + "/pasaje");
  const std::string file = config + "/pasaje/pasaje.conf";
  // The stream is a temporary that closes at the end of its statement, so the content is on disk
  // before `chmod` sets the exact mode, whatever the umask.
  const auto writeSettings = [&](const std::string& password, mode_t mode) {
    std::ofstream(file) << "[Origen]\nuser=SYSDBA\npassword=" << password << "\n[Destino]\npassword=" << password
                        << "\n";
    chmod(file.c_str(), mode);
  };
  // Variables win over the file, so both are removed to make the file's password count.
  const auto fromFile = [&] {
    unsetenv("PASAJE_ORIGEN_PASSWORD");
    unsetenv("PASAJE_DESTINO_PASSWORD");
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  };
  const struct {
    const char* what;
    std::function<void()> arrange;
    const char* shown;
  } cases[] = {
      {"wrong password from the environment",
       [&] {
         setenv("PASAJE_ORIGEN_PASSWORD", wrong.c_str(), 1);
         setenv("PASAJE_DESTINO_PASSWORD", password_.c_str(), 1);
       },
       "Your user name and password are not defined"},
      {"wrong password from the settings file",
       [&] {
         writeSettings(wrong, 0600);
         fromFile();
       },
       "Your user name and password are not defined"},
      {"settings file that others can read",
       [&] {
         // The password is the right one here, so only the file's mode can cause the refusal.
         writeSettings(password_, 0644);
         fromFile();
       },
       "can be read by other users"},
      {"settings file that the group can read",
       [&] {
         writeSettings(password_, 0640);
         fromFile();
       },
       "can be read by other users"},
      {"password too long for the attach parameters",
       [&] {
         setenv("PASAJE_ORIGEN_PASSWORD", tooLong.c_str(), 1);
         setenv("PASAJE_DESTINO_PASSWORD", tooLong.c_str(), 1);
       },
       "The password is longer than 255 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    TProgramRun run;
    const std::string output = CapturedOutput([&] { run = RunProgram(); });
    ASSERT_FALSE(run.boxes.empty());
    EXPECT_NE(run.boxes[0].text.find(c.shown), std::string::npos) << run.boxes[0].text;
    // All three are searched for in each case, including the cases that did not use them.
    for (const std::string& secret : {password_, wrong, tooLongTail}) {
      for (const auto& box : run.boxes) EXPECT_EQ(box.text.find(secret), std::string::npos) << box.text;
      EXPECT_EQ(output.find(secret), std::string::npos) << output;
    }
    // Otherwise the next case would still find this settings file.
    unsetenv("XDG_CONFIG_HOME");
  }
}

TEST_F(TServerTest, UnattendedRunRefusedLoginStopsAtOnceNamingTheSideWithoutThePassword) {
  const std::string wrong = RandomPassword("wrong-");
  const struct {
    const char* variable;
    const char* named;
  } cases[] = {
      {"PASAJE_ORIGEN_PASSWORD", "pasaje: Cannot open the source database Distribuidora:\n"},
      {"PASAJE_DESTINO_PASSWORD", "pasaje: Cannot open the destination database Distribuir:\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable);
    // Both sides first get the right password, then the case spoils one of them. The wrong value
    // has to be set last, or it would be overwritten and neither side refused.
    setenv("PASAJE_ORIGEN_PASSWORD", password_.c_str(), 1);
    setenv("PASAJE_DESTINO_PASSWORD", password_.c_str(), 1);
    setenv(c.variable, wrong.c_str(), 1);
    const TChildRun run = RunPasajeProcess({"--run"});
    EXPECT_EQ(run.exitCode, 1);
    // Each line of the log after its date and time.
    const size_t named = run.err.find(std::string(" ") + c.named);
    EXPECT_NE(named, std::string::npos) << run.err;
    // The next line, past its date and time: the server's word.
    const size_t next = run.err.find('\n', named) + 1;
    // Both searches start at the beginning of the next line. Equal positions mean the message
    // begins at that line's first space, directly after the date and time, and not somewhere
    // further down.
    EXPECT_EQ(run.err.find(" pasaje: Your user name and password are not defined", next),
              run.err.find(' ', next))
        << run.err;
    EXPECT_NE(run.err.find(" Stopped by an error: 0 of 11 tables copied ("), std::string::npos) << run.err;
    for (const std::string& secret : {password_, wrong}) {
      EXPECT_EQ(run.err.find(secret), std::string::npos);
      EXPECT_EQ(run.out.find(secret), std::string::npos);
    }
  }
  TRawReader reader(ServerSettings());
  // A refusal on either side must leave the destination without a single row.
  for (const char* table : kTablas) EXPECT_TRUE(reader.Destination(table).empty()) << table;
}

}  // namespace
}  // namespace pasaje::test
