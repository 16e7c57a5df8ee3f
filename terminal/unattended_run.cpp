#include "unattended_run.h"

#include <libintl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstddef>
#include <csignal>
#include <cstdio>
#include <exception>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UModulo.h"
#include "command_line.h"
#include "db_error.h"
#include "display_text.h"
#include "log_lines.h"
#include "run_progress.h"
#include "server_setting.h"
#include "settings.h"
#include "tablas.h"
#include "table_comparison.h"
#include "table_order.h"
#include "texts.h"
#include "transfer_run.h"
#include "translations.h"
#include "verify_report.h"

namespace pasaje {
namespace {

// Set by a signal handler, which may run on any of the process's threads.
std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

void OnStopSignal(int signal) {
  if (stopSignal.load() != 0) {
    // Asked twice: end now, as the signal's default action does.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigaction(signal, &fallback, nullptr);
    raise(signal);
    return;
  }
  stopSignal.store(signal);
}

// The first request lets the table being copied finish and commit. Installed
// after the databases are attached: the embedded engine installs its own
// handlers then, which would shut the connections down under the run.
void StopBetweenTables() {
  struct sigaction action {};
  action.sa_handler = &OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

// Reports an error as the error box would show it.
void ReportFailure(const std::string& message) {
  ReportError(DisplayText(ErrorBoxText(message)));
}

// Settings that could not work (no password, an unsafe settings file, a server
// outside its syntax) are reported before any database is opened; true when
// there was one.
bool ReportRefusedSettings(const TSettings& settings) {
  std::vector<std::string> refusals;
  for (const TCredentials* credentials : {&settings.origen, &settings.destino}) {
    if (!credentials->refusal.empty()) refusals.push_back(credentials->refusal);
    try {
      AttachName({}, credentials->server);
    } catch (const EDatabaseError& error) {
      refusals.push_back(error.what());
    }
  }
  for (size_t i = 0; i < refusals.size(); ++i)
    if (std::find(refusals.begin(), refusals.begin() + static_cast<std::ptrdiff_t>(i), refusals[i]) ==
        refusals.begin() + static_cast<std::ptrdiff_t>(i))
      ReportFailure(refusals[i]);
  return !refusals.empty();
}

std::string SignalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return Tr("Run", "a signal");
  }
}

// The name of the stop signal that has arrived, empty while none has.
std::string StopSignalName() {
  const int signal = stopSignal.load();
  return signal != 0 ? SignalName(signal) : std::string();
}

// Detaches the destination, then the source, committing what is active, as the
// window's shutdown does; false when that raised. The error is reported unless the run
// failed already: its failure is said, and what it left (a connection lost) fails the
// close again for the same reason, after the run's last line.
bool CloseDatabases(TModulo& modulo, bool failed) {
  try {
    modulo.DataModuleDestroy();
    return true;
  } catch (const std::exception& error) {
    if (!failed) ReportFailure(error.what());
    return false;
  }
}


// Seconds with one decimal, in the form of the language of the texts.
std::string Seconds(std::chrono::steady_clock::duration duration) {
  return TextLocale().toString(std::chrono::duration<double>(duration).count(), 'f', 1).toStdString();
}

std::string Listed(const std::vector<std::string>& tables) {
  std::string list;
  for (const std::string& tabla : tables) list += (list.empty() ? "" : ", ") + tabla;
  return list;
}

constexpr size_t kAll = std::size(kTablas);

// `rounded`: whether the destination was let round values, whose count the line then gives.
void ReportCopy(const TRunOutcome& outcome, bool failed, std::chrono::steady_clock::duration duration,
                bool changedOnly, bool rounded = false);

// The copy of the eleven tables, with its lines; false unless all were copied (and their
// rows only in the destination deleted, when asked).
bool CopyTables(TModulo& modulo, bool changedOnly, bool& failed) {
  const auto started = std::chrono::steady_clock::now();
  TRunProgress progress(isatty(STDERR_FILENO) == 1, &StopSignalName);
  modulo.qOrigen.SetDataLink(&progress);
  TWaitWatcher* const waits = modulo.Destino.WaitWatcher();
  modulo.Origen.SetWaitWatcher(&progress);
  modulo.Destino.SetWaitWatcher(&progress);
  TTransferRun run(modulo, progress);
  // A comparison after the copy reads the source in the copy's snapshot; RunUnattended ends it.
  run.KeepSnapshot();
  const TRunOutcome outcome = run.Run([&progress] {
    progress.NoteStop();
    return stopSignal.load() != 0;
  });
  modulo.qOrigen.SetDataLink(nullptr);
  modulo.Origen.SetWaitWatcher(waits);
  modulo.Destino.SetWaitWatcher(waits);
  if (outcome.failed) failed = true;
  ReportCopy(outcome, failed, std::chrono::steady_clock::now() - started, changedOnly, modulo.RoundToDestination());
  return outcome.copied == kAll && (!outcome.deleting || outcome.deletedFrom == kAll);
}

// The line that sums up a copy.
void ReportCopy(const TRunOutcome& outcome, bool failed, std::chrono::steady_clock::duration duration,
                bool changedOnly, bool rounded) {
  const size_t copied = outcome.copied;
  const std::vector<std::string>& order = outcome.order;
  std::string time = Arg(Tr("Run", "%1 rows in %2 s"), {std::to_string(outcome.rows), Seconds(duration)});
  if (changedOnly)
    time += Arg(Tr("Run", "; %1 written, %2 equal already"),
                {std::to_string(outcome.written), std::to_string(outcome.equal)});
  if (rounded) time += Arg(Tr("Run", "; values rounded by the destination: %1"), {std::to_string(outcome.rounded)});
  if (outcome.deleting) time += Arg(Tr("Run", "; %1 deleted"), {std::to_string(outcome.deleted)});
  const bool complete = copied == kAll && (!outcome.deleting || outcome.deletedFrom == kAll);
  std::string summary;
  if (complete) {
    summary = Arg(Tr("Run", "All %1 tables copied: %2"), {std::to_string(kAll), time});
  } else if (copied == kAll) {
    // Stopped among the deletions, which go from the last table of the order to the first.
    std::vector<std::string> deletedFrom(order.rbegin(), order.rbegin() + static_cast<std::ptrdiff_t>(outcome.deletedFrom));
    std::vector<std::string> notDeleted(order.rbegin() + static_cast<std::ptrdiff_t>(outcome.deletedFrom), order.rend());
    summary = Arg(failed ? Tr("Run", "Stopped by an error: all %2 tables copied (%3); rows only in the destination "
                                     "deleted from: %4; not from: %5")
                         : Tr("Run", "Stopped by %1: all %2 tables copied (%3); rows only in the destination "
                                     "deleted from: %4; not from: %5"),
                  {SignalName(stopSignal.load()), std::to_string(kAll), time,
                   deletedFrom.empty() ? Tr("Run", "none") : Listed(deletedFrom), Listed(notDeleted)});
  } else {
    std::string notCopied;
    for (size_t i = copied; i < order.size(); ++i) notCopied += std::string(i == copied ? "" : ", ") + order[i];
    summary = Arg(failed ? Tr("Run", "Stopped by an error: %2 of %3 tables copied (%4); not copied: %5")
                         : Tr("Run", "Stopped by %1: %2 of %3 tables copied (%4); not copied: %5"),
                  {SignalName(stopSignal.load()), std::to_string(copied), std::to_string(kAll), time, notCopied});
  }
  WriteLines(summary + "\n", complete ? TPriority::Info : failed ? TPriority::Error : TPriority::Notice);
}

// The comparison of the eleven tables, with its report; false unless all were
// compared and found equal.
// `sourceSnapshot`: the copy's own source transaction, after a copy.
bool VerifyTables(TModulo& modulo, size_t maxDifferences, bool& failed, TTransaction* sourceSnapshot) {
  const auto started = std::chrono::steady_clock::now();
  std::vector<std::string> different, notCompared;
  int64_t rows = 0;
  size_t compared = 0;
  TTableComparer comparer(modulo.Origen, modulo.Destino, sourceSnapshot);
  comparer.SetRoundToDestination(modulo.RoundToDestination());
  for (const char* tabla : kTablas) {
    if (stopSignal.load() != 0) break;
    TTableComparison comparison;
    try {
      comparison = comparer.Compare(tabla, maxDifferences);
    } catch (const std::exception& error) {
      comparison = TTableComparison{};
      comparison.tabla = tabla;
      comparison.failure = error.what();
    }
    ReportComparison(comparison);
    ++compared;
    if (!comparison.error.empty() || !comparison.failure.empty())
      notCompared.push_back(tabla);
    else if (!comparison.Equal())
      different.push_back(tabla);
    // Only the rows of tables compared to the end count.
    if (comparison.error.empty() && comparison.failure.empty())
      rows += comparison.equal + comparison.missing + comparison.changed;
  }
  comparer.End();

  const std::string time = Arg(rows == 1 ? Tr("Verify", "%1 source row in %2 s") : Tr("Verify", "%1 source rows in %2 s"),
                               {std::to_string(rows), Seconds(std::chrono::steady_clock::now() - started)});
  std::string summary;
  if (compared < kAll) {
    summary = Arg(Tr("Verify", "Stopped by %1: %2 of %3 tables compared (%4)"),
                  {SignalName(stopSignal.load()), std::to_string(compared), std::to_string(kAll), time});
  } else if (different.empty() && notCompared.empty()) {
    summary = Arg(Tr("Verify", "All %1 tables equal: %2"), {std::to_string(kAll), time});
  } else {
    // A table that could not be compared is not said to differ.
    summary = different.empty() ? Arg(Tr("Verify", "Not all compared: %1"), {time})
                                : Arg(Tr("Verify", "Not equal: %1"), {time});
    if (!different.empty()) summary += Arg(Tr("Verify", "; differences in %1"), {Listed(different)});
    if (!notCompared.empty()) summary += Arg(Tr("Verify", "; not compared: %1"), {Listed(notCompared)});
  }
  const bool equal = different.empty() && notCompared.empty();
  WriteLines(summary + "\n", !equal ? TPriority::Error : compared < kAll ? TPriority::Notice : TPriority::Info);
  if (!different.empty() || !notCompared.empty()) failed = true;
  return compared == kAll && !failed;
}

}  // namespace

int RunUnattended(const TCommandLine& line) {
  // A reader that goes away (a closed pipe) must not end the copy half-way.
  std::signal(SIGPIPE, SIG_IGN);
  // The system's own messages (why the client library cannot be loaded) in the language
  // of the locale, as the window has them; nothing else of the locale is taken.
  std::setlocale(LC_MESSAGES, "");
  bind_textdomain_codeset("libc", "UTF-8");

  TSettings settings = LoadSettings();
  if (ReportRefusedSettings(settings)) return 2;
  // Unattended, a row someone holds for a moment is waited for rather than failing the night's copy.
  if (!settings.destino.lockTimeout) settings.destino.lockTimeout = kUnattendedLockTimeout;

  std::unique_ptr<TModulo> modulo;
  try {
    modulo = std::make_unique<TModulo>(settings);
    if (line.changedOnly) modulo->SetChangedOnly(true);
    if (line.deleteMissing) modulo->SetDeleteMissing(true);
    if (line.maxDelete) modulo->SetMaxDelete(*line.maxDelete);
  } catch (const EClientLibraryError& error) {
    ReportFailure(error.what());
    return 1;
  }
  // The waits of opening the databases, before any table.
  TRunProgress opening(ErrorsOnTerminal());
  modulo->Origen.SetWaitWatcher(&opening);
  modulo->Destino.SetWaitWatcher(&opening);

  bool failed = false;
  bool complete = false;
  const auto started = std::chrono::steady_clock::now();
  try {
    modulo->DataModuleCreate();
  } catch (const std::exception& error) {
    ReportFailure(error.what());
    failed = true;
    if (line.copy) {
      TRunOutcome none;
      none.order = FixedTableOrder();
      ReportCopy(none, true, std::chrono::steady_clock::now() - started, false);
    }
  }
  if (!failed) {
    StopBetweenTables();
    complete = !line.copy || CopyTables(*modulo, line.changedOnly || settings.changedOnly, failed);
    // A copy that did not finish has nothing to be proven equal. One that did is proven
    // against the source as it read it, whatever was written there since.
    if (complete && line.verify)
      complete = VerifyTables(*modulo, line.maxDifferences, failed, line.copy ? &modulo->tOrigen : nullptr);
    modulo->TerminarLectura();
  }
  if (!CloseDatabases(*modulo, failed)) failed = true;
  modulo.reset();

  if (failed) return 1;
  if (!complete) return 128 + stopSignal.load();
  return 0;
}

}  // namespace pasaje
