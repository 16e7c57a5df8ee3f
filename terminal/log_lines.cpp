/*
 * Writes text to standard error in the form its reader needs: plain on a terminal, with a priority
 * for the journal, with a time in a log. Both writers build the whole text first and hand it over
 * in one fwrite. WriteLines settles the kind of stream at its first use and keeps the answer, so
 * standard error must be redirected before then.
 */
#include "log_lines.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace pasaje {
namespace {

bool ToJournal() {
  const char* stream = std::getenv("JOURNAL_STREAM");
  unsigned long device = 0, inode = 0;
  // Expects "device:inode" in decimal; without both numbers the stream does not count as the
  // journal's.
  if (!stream || std::sscanf(stream, "%lu:%lu", &device, &inode) != 2) return false;
  // Inherited by a program whose standard error went elsewhere, it does not apply.
  struct stat error;
  return fstat(STDERR_FILENO, &error) == 0 && error.st_dev == device && error.st_ino == inode;
}

std::string Now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[40];
  const size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
  std::string stamp(text, length);
  // ISO 8601's extended form has a colon in the offset too: +01:00.
  if (stamp.size() >= 5) stamp.insert(stamp.size() - 2, ":");
  return stamp;
}

// `text` with `head` before each of its lines.
std::string EachLineAfter(const std::string& head, std::string_view text) {
  std::string shown;
  for (size_t start = 0; start < text.size();) {
    // The line break stays with its line, and a last line without one still gets head: "a\nb" with
    // "<6>" gives "<6>a\n<6>b".
    size_t end = text.find('\n', start);
    end = end == std::string_view::npos ? text.size() : end + 1;
    shown += head;
    shown += text.substr(start, end - start);
    start = end;
  }
  return shown;
}

}  // namespace

bool ErrorsOnTerminal() {
  static const bool terminal = isatty(STDERR_FILENO) == 1;
  return terminal;
}

void WriteUndatedLines(std::string_view text, TPriority priority) {
  const std::string shown = !ErrorsOnTerminal() && ToJournal()
                                ? EachLineAfter("<" + std::to_string(static_cast<int>(priority)) + ">", text)
                                : std::string(text);
  std::fwrite(shown.data(), 1, shown.size(), stderr);
}

void WriteLines(std::string_view text, TPriority priority) {
  std::string shown;
  if (ErrorsOnTerminal()) {
    shown = text;
  } else {
    static const bool journal = ToJournal();
    // Now() runs once per call, so the lines of one text share a time.
    shown = EachLineAfter((journal ? "<" + std::to_string(static_cast<int>(priority)) + ">" : "") + Now() + " ", text);
  }
  std::fwrite(shown.data(), 1, shown.size(), stderr);
}

}  // namespace pasaje
