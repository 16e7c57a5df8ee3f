// What the window's label, bar and button say at each moment of a run that waits or
// fails, driven through real failures, in English and in Spanish: a server that takes
// the connection and never answers, a destination row another transaction holds, a
// table the destination refuses.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFontMetrics>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "UPasaje.h"
#include "db_connection.h"
#include "db_statement.h"
#include "support/child_process.h"
#include "support/firebird_fixture.h"
#include "support/program_driver.h"
#include "support/held_row_holder.h"
#include "support/mute_port.h"

namespace pasaje::test {
namespace {

// One moment of the window: the label as read (its lines apart), the button, the bar.
struct TMoment {
  std::string label;
  bool enabled = false;
  int value = 0, maximum = 0;
  bool fits = true;  // every line of the label within its width
  bool operator==(const TMoment&) const = default;
};

std::string Unescaped(std::string text) {
  for (const auto& [entity, character] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}})
    text = std::regex_replace(text, std::regex(entity), character);
  return text;
}

TMoment Now(TPasaje& window) {
  TMoment moment;
  const QString text = window.Tabla->text();
  const bool rich = window.Tabla->textFormat() == Qt::RichText;
  const QString main = rich ? text.section(QStringLiteral("<br>"), 0, 0) : text;
  moment.fits = QFontMetrics(window.Tabla->font()).horizontalAdvance(main) <= window.Tabla->width();
  moment.label = rich ? Unescaped(std::regex_replace(text.toStdString(), std::regex("<br>"), "\n")) : text.toStdString();
  if (rich) moment.label = Unescaped(std::regex_replace(moment.label, std::regex("<[^>]*>"), ""));
  moment.enabled = window.Ejecutar->isEnabled();
  moment.value = window.Progreso->value();
  moment.maximum = window.Progreso->maximum();
  return moment;
}

class TWindowStatesTest : public TProgramTest {
 protected:
  void SetUp() override {
    TProgramTest::SetUp();
    AlsoReachServers();
  }

  // Starts the program, clicks once when the window is up, and records every moment the
  // window shows from then until the click has been dealt with.
  std::vector<TMoment> ClickAndWatch(TProgramRun& run) {
    std::vector<TMoment> moments;
    const auto note = [&](TPasaje& window) {
      const TMoment moment = Now(window);
      if (moments.empty() || !(moments.back() == moment)) moments.push_back(moment);
    };
    run = RunProgram(
        [&](TPasaje& window) {
          note(window);
          ClickButton(window);
          note(window);
          window.close();
        },
        [&](TPasaje& window) { note(window); });
    return moments;
  }

  static bool Seen(const std::vector<TMoment>& moments, const std::string& label) {
    for (const TMoment& moment : moments)
      if (moment.label == label) return true;
    return false;
  }

  static std::string Shown(const std::vector<TMoment>& moments) {
    std::string text;
    for (const TMoment& m : moments)
      text += "[" + m.label + "] " + (m.enabled ? "enabled" : "disabled") + " " + std::to_string(m.value) + "/" +
              std::to_string(m.maximum) + (m.fits ? "" : " (too wide)") + "\n";
    return text;
  }

  // Before the click: the caption, an empty bar, the button enabled; after a failure: where
  // the run stopped, and the button disabled for good.
  static void ExpectBeforeAndAfter(const std::vector<TMoment>& moments, const std::string& failed) {
    ASSERT_GE(moments.size(), 2u);
    EXPECT_EQ(moments.front(), (TMoment{"Tabla", true, 0, 100, true})) << Shown(moments);
    EXPECT_EQ(moments.back().label, failed) << Shown(moments);
    EXPECT_FALSE(moments.back().enabled);
    for (const TMoment& moment : moments) EXPECT_TRUE(moment.fits) << moment.label;
  }

  // The moments of a wait of 3 s, shown from its first second: the seconds left counting
  // down from 2 (the server may end it up to a second early), the button disabled, the bar
  // filling as its time runs out.
  static void ExpectWaitShown(const std::vector<TMoment>& moments, const std::string& twoLeft,
                              const std::string& oneLeft) {
    EXPECT_TRUE(Seen(moments, twoLeft)) << Shown(moments);
    int first = -1, last = -1;
    for (const TMoment& moment : moments) {
      if (moment.label != twoLeft && moment.label != oneLeft) continue;
      EXPECT_FALSE(moment.enabled);
      EXPECT_EQ(moment.maximum, 30);  // tenths of the wait's 3 s
      EXPECT_GE(moment.value, std::max(last, 10));
      if (first < 0) first = moment.value;
      last = moment.value;
    }
    EXPECT_GT(last, first) << Shown(moments);
  }
};

const struct {
  const char* lang;
  const char* noAnswer;  // %1: seconds left, %2: the port
  const char* held;      // %1: seconds left, %2: the holder's process number
  const char* stopped;   // %1: the table
} kLanguages[] = {
    {"C.UTF-8", "Distribuir does not answer: %1 s left\nThe server 127.0.0.1/%2 has not answered yet",
     "Row held in Distribuir: %1 s left\nHeld by window_states_test, process %2, user SYSDBA",
     "Stopped at %1 by an error\nStart the program again to copy the rest."},
    {"es_AR.UTF-8", "Distribuir no responde: quedan %1 s\nEl servidor 127.0.0.1/%2 todav\xc3\xad" "a no respondi\xc3\xb3",
     "Registro tomado en Distribuir: quedan %1 s\nLo tiene window_states_test, proceso %2, usuario SYSDBA",
     "Detenida en %1 por un error\nInicie el programa de nuevo para copiar el resto."},
};

std::string Filled(const char* text, const std::string& first, const std::string& second = {}) {
  const QString filled = QString::fromUtf8(text).arg(QString::fromStdString(first));
  return (second.empty() ? filled : filled.arg(QString::fromStdString(second))).toStdString();
}

TEST_F(TWindowStatesTest, ServerThatNeverAnswersIsWaitedForInSight) {
  CreateDemoDatabases(20);
  const TMutePort mute;
  setenv("PASAJE_DESTINO_SERVER", ("127.0.0.1/" + mute.Port()).c_str(), 1);
  setenv("PASAJE_DESTINO_CONNECT_TIMEOUT", "3", 1);
  for (const auto& language : kLanguages) {
    SCOPED_TRACE(language.lang);
    setenv("LANG", language.lang, 1);
    TProgramRun run;
    const std::vector<TMoment> moments = ClickAndWatch(run);
    // At start-up, before the window is shown, then again for the click.
    EXPECT_EQ(run.boxes.size(), 2u);
    ExpectBeforeAndAfter(moments, Filled(language.stopped, "Nivel1"));
    ExpectWaitShown(moments, Filled(language.noAnswer, "2", mute.Port()), Filled(language.noAnswer, "1", mute.Port()));
  }
  unsetenv("PASAJE_DESTINO_SERVER");
  unsetenv("PASAJE_DESTINO_CONNECT_TIMEOUT");
}

TEST_F(TWindowStatesTest, HeldRowIsWaitedForNamingItsHolder) {
  CreateDemoDatabases(20);
  // The destination has every row already: the copy updates the held one.
  ASSERT_EQ(RunPasajeProcess({"--run"}).exitCode, 0);
  const THeldRowHolder holder;
  setenv("PASAJE_DESTINO_LOCK_TIMEOUT", "3", 1);
  for (const auto& language : kLanguages) {
    SCOPED_TRACE(language.lang);
    setenv("LANG", language.lang, 1);
    TProgramRun run;
    const std::vector<TMoment> moments = ClickAndWatch(run);
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_NE(run.boxes[0].text.find("update conflicts with concurrent update"), std::string::npos)
        << run.boxes[0].text;
    ExpectBeforeAndAfter(moments, Filled(language.stopped, "Nivel2"));
    const std::string self = std::to_string(getpid());
    ExpectWaitShown(moments, Filled(language.held, "2", self), Filled(language.held, "1", self));
    // The table before it was copied as always.
    EXPECT_TRUE(std::regex_search(Shown(moments), std::regex("\\[Procesando \\d+ registros de Nivel1\\] disabled")))
        << Shown(moments);
  }
  unsetenv("PASAJE_DESTINO_LOCK_TIMEOUT");
}

TEST_F(TWindowStatesTest, FailedTableIsNamedOnTheWindowOnceTheBoxIsClosed) {
  const std::string schema = ReadFile(SourceDir() + "/scripts/sql/schema.sql");
  CreateDatabase("Distribuidora", schema);
  RunCommand(SourceDir() + "/scripts/generate-demo-data " + Folder() + "/Distribuidora.fdb 20");
  std::string shorter = schema;
  const std::string column = "RAZON_SOCIAL     varchar(80)";
  CreateDatabase("Distribuir", shorter.replace(shorter.find(column), column.size(), "RAZON_SOCIAL     varchar(4)"));
  for (const auto& language : kLanguages) {
    SCOPED_TRACE(language.lang);
    setenv("LANG", language.lang, 1);
    TProgramRun run;
    const std::vector<TMoment> moments = ClickAndWatch(run);
    ASSERT_EQ(run.boxes.size(), 1u);
    ExpectBeforeAndAfter(moments, Filled(language.stopped, "Cuentas"));
    // No wait was shown: the label went from the tables straight to the failure.
    for (const TMoment& moment : moments)
      EXPECT_TRUE(moment.label == "Tabla" || moment.label.starts_with("Procesando ") ||
                  moment.label == moments.back().label)
          << moment.label;
  }
}

}  // namespace
}  // namespace pasaje::test
