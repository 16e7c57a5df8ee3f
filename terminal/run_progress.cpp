/*
 * Shows a run's progress on standard error from the calls it receives: a table or its deletions
 * begin, DataChange ticks, and an ending writes the closing line. On a terminal Draw rewrites one
 * line in place; a log gets whole lines and no bar. Await shows a long wait in the same place and
 * then puts the table's line back. NoteStop is reached from both DataChange and Await, and
 * stopNoted_ keeps its message to one.
 */
#include "run_progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <optional>
#include <string_view>

#include "display_text.h"
#include "log_lines.h"
#include "tablas.h"
#include "texts.h"
#include "translations.h"

namespace pasaje {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr int kLongestBar = 40;
// Worked out at compile time from kTablas, so a longer name there widens the column by itself.
constexpr size_t kLongestName = [] {
  size_t longest = 0;
  for (const std::string_view tabla : kTablas) longest = std::max(longest, tabla.size());
  return longest;
}();

void Write(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stderr); }

int TerminalColumns() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  // Used when the size cannot be read or is given as zero columns.
  return 80;
}

// Counts take this many columns at least, so that the bar and the rate stand in the same
// place from table to table.
constexpr size_t kCountDigits = 7;

// Text already as wide as width comes back whole: a longer value shifts the line but is not cut.
std::string Padded(const std::string& text, size_t width, bool right) {
  const std::string blanks(text.size() < width ? width - text.size() : 0, ' ');
  return right ? blanks + text : text + blanks;
}

// A wait shorter than this goes by without a word; a log hears of one only once it has
// lasted kWaitLogged, and not when it is about to end: a wait whose limit comes then is
// followed at once by the line that says it ran out.
constexpr auto kWaitShownAfter = std::chrono::seconds(1);
constexpr auto kWaitLogged = std::chrono::seconds(3);
constexpr auto kWaitTick = std::chrono::milliseconds(100);

// An empty server or holder picks the sentence that leaves it out.
std::string WaitLine(const TWait& wait, long long secondsLeft, const std::string& holder) {
  const std::string left = std::to_string(secondsLeft);
  if (wait.cause == TWait::TCause::Server)
    return wait.server.empty()
               ? Arg(Tr("Run", "%1 does not answer: waiting up to %2 s more"), {wait.database, left})
               : Arg(Tr("Run", "%1 on the server %2 does not answer: waiting up to %3 s more"),
                     {wait.database, wait.server, left});
  return holder.empty()
             ? Arg(Tr("Run", "A row of %1 is held by another transaction: waiting up to %2 s more"), {wait.database, left})
             : Arg(Tr("Run", "A row of %1 is held by %2: waiting up to %3 s more"), {wait.database, holder, left});
}

}  // namespace

void TRunProgress::Await(const TWait& wait, const std::function<void()>& call) {
  const auto started = TClock::now();
  // Unset until asked; an empty name is an answer too, so wait.holder is not called again on later
  // ticks.
  std::optional<std::string> holder;
  std::string shown;
  bool logged = false;
  const auto tick = [&] {
    // The stop message took the line over, so clearing shown makes the wait's line be written
    // again.
    if (NoteStop()) shown.clear();
    const auto waited = TClock::now() - started;
    const double left = std::chrono::duration<double>(wait.limit - waited).count();
    // With a limit of 10 s a terminal shows the wait from 1 s on, and a log gets one line at about
    // 3 s, saying up to 7 s more. With a limit of 3.5 s the log gets none, as less than 1 s is
    // left by then.
    if (waited < kWaitShownAfter || (!terminal_ && (logged || waited < kWaitLogged || left < 1.0))) return;
    if (!holder) holder = wait.holder ? wait.holder() : std::string();
    std::string line = WaitLine(wait, std::max(0LL, static_cast<long long>(std::ceil(left))), *holder);
    if (terminal_) {
      columns_ = TerminalColumns();
      // Kept one short of the last column: a wrapped line could not be rewritten, as "\r" goes
      // back only to the start of the lower row.
      if (static_cast<int>(line.size()) >= columns_) line.resize(std::max(columns_ - 1, 0));
      // The text changes about once a second, though ticks come more often; "\x1b[K" wipes what a
      // longer line left.
      if (line != shown) Write("\r" + line + "\x1b[K");
      shown = line;
    } else {
      WriteLines(line + "\n", TPriority::Notice);
      logged = true;
    }
  };
  // The table's line again, where the wait's stood.
  const auto restore = [&] {
    // In a log shown stays empty, so nothing is written there.
    if (!shown.empty()) inTable_ ? Draw() : Write("\r\x1b[K");
  };
  // The line is restored on failure too, before the exception goes on to the caller, so that a
  // later message does not land on the wait's text.
  try {
    aside_.Run(call, tick, kWaitTick);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// Asks for the signal until one has come; after that it returns false at once, so true is returned
// a single time.
bool TRunProgress::NoteStop() {
  if (stopNoted_ || !stopSignal_) return false;
  const std::string signal = stopSignal_();
  if (signal.empty()) return false;
  stopNoted_ = true;
  const std::string line =
      inTable_ ? Arg(Tr("Run", "%1 arrived: finishing %2 (%3 of %4 rows), which is committed, then stopping"),
                     {signal, tabla_, std::to_string(RowsDone()), std::to_string(total_)})
               : Arg(Tr("Run", "%1 arrived: stopping before the next table"), {signal});
  if (terminal_) {
    // Overwrites the table's line and ends it; Draw then goes on with the table on the line below.
    Write("\r" + line + "\x1b[K\n");
    if (inTable_) Draw();
  } else {
    WriteLines(line + "\n", TPriority::Notice);
  }
  return true;
}

void TRunProgress::TableBegun(const std::string& tabla, int rows) {
  tabla_ = tabla;
  total_ = rows;
  // The first tick is the query opening, not a row, so 101 ticks make 100 rows in RowsDone.
  ticks_ = 0;
  inTable_ = true;
  started_ = TClock::now();
  if (terminal_) {
    columns_ = TerminalColumns();
    Draw();
  }
}

void TRunProgress::DataChange() {
  ++ticks_;
  if (!stopNoted_ && stopSignal_) NoteStop();
  // Called for each row, so without this limit a fast table would flood the terminal.
  if (terminal_ && TClock::now() - drawn_ >= kRedrawInterval) Draw();
}

void TRunProgress::Draw() {
  drawn_ = TClock::now();
  const int64_t done = RowsDone();
  const double seconds = Seconds();
  // Names and counts padded, so that the columns stay put from row to row and table to table.
  const std::string count = std::to_string(done);
  const std::string totalText = std::to_string(total_);
  const size_t digits = std::max(kCountDigits, totalText.size());
  std::string head = Padded(tabla_, kLongestName + 1, false) + Padded(count, digits, true) + "/" +
                     Padded(totalText, digits, false);
  const std::string rate = std::to_string(seconds > 0 ? static_cast<int64_t>(done / seconds) : 0);
  const std::string tail = " " + Arg(Tr("Run", "%1 rows/s"), {Padded(rate, kCountDigits, true)});
  // The line never reaches the last column, where a terminal would wrap it.
  const int room = columns_ - 1 - static_cast<int>(head.size() + tail.size()) - 3;
  // With 80 columns and 46 taken by head and tail, room is 80 - 1 - 46 - 3 = 30, the 3 being " ["
  // and "]". Then 2500 of 10000 rows fill 2500 * 30 / 10000 = 7 places. Under 5 places the bar is
  // left out.
  const int width = std::min(room, kLongestBar);
  if (width >= 5) {
    // done is capped at total_, or the blanks after the filled part could get a negative length; a
    // total of zero must not divide. The product is 64-bit, as rows times width may not fit an
    // int.
    const int filled = total_ > 0 ? static_cast<int>(std::min<int64_t>(done, total_) * width / total_) : 0;
    head += " [" + std::string(filled, '#') + std::string(width - filled, '-') + "]";
  }
  std::string line = head + tail;
  if (static_cast<int>(line.size()) >= columns_) line.resize(std::max(columns_ - 1, 0));
  Write("\r" + line + "\x1b[K");
}

void TRunProgress::TableDone(const std::string&) {
  // Cleared so that a wait or a stop signal between tables does not draw the finished table again.
  inTable_ = false;
  const int64_t rows = RowsDone();
  const std::string line = Arg(Tr("Run", "%1: %2 rows in %3 s"),
                              {tabla_, std::to_string(rows), TextLocale().toString(Seconds(), 'f', 1).toStdString()});
  if (terminal_)
    Write("\r" + line + "\x1b[K\n");
  else
    WriteLines(line + "\n", TPriority::Info);
}

void TRunProgress::TableFailed(const std::string& tabla, const std::exception& error) {
  inTable_ = false;
  if (terminal_) Write("\n");
  // As the error box would show it.
  ReportError(tabla + ": " + DisplayText(ErrorBoxText(error.what())));
}

// TableBegun resets the count, so the first tick is put in after it. total_ is an int, so a larger
// row count is capped.
void TRunProgress::DeletionsBegun(const std::string& tabla, int64_t rows) {
  TableBegun(tabla, static_cast<int>(std::min<int64_t>(rows, std::numeric_limits<int>::max())));
  // No open before the first row, as a copy's source has.
  ticks_ = 1;
}

void TRunProgress::DeletionsDone(const std::string&, int64_t rows) {
  const std::string line = Arg(Tr("Run", "%1: %2 rows deleted in %3 s"),
                               {tabla_, std::to_string(rows), TextLocale().toString(Seconds(), 'f', 1).toStdString()});
  if (terminal_)
    Write("\r" + line + "\x1b[K\n");
  else
    WriteLines(line + "\n", TPriority::Info);
}

void TRunProgress::TablesOrdered(const std::vector<std::string>& order) {
  // The form with four iterators compares lengths too, so a shorter list counts as another order.
  if (std::equal(order.begin(), order.end(), std::begin(kTablas), std::end(kTablas))) return;
  std::string list;
  for (const std::string& tabla : order) list += (list.empty() ? "" : ", ") + tabla;
  WriteLines(Arg(Tr("Run", "Order of the destination's foreign keys: %1"), {list}) + "\n", TPriority::Info);
}

void ReportError(const std::string& message) {
  std::string text = "pasaje: ";
  for (size_t i = 0; i < message.size(); ++i) {
    if (message[i] == '\r' || message[i] == '\n') {
      // "a\r\nb" becomes two lines, not three: the pair counts as one break, and a lone "\r"
      // breaks the line as well.
      if (message[i] == '\r' && i + 1 < message.size() && message[i + 1] == '\n') ++i;
      text += "\npasaje: ";
    } else {
      text += message[i];
    }
  }
  WriteLines(text + "\n", TPriority::Error);
}

}  // namespace pasaje
