#pragma once

#include <string_view>

namespace pasaje {

// How much a line of an unattended run matters, as syslog ranks it.
enum class TPriority { Error = 3, Notice = 5, Info = 6 };

// Writes `text`, whole lines each ended by "\n", to standard error. On a terminal
// as it is. In a log, each line begins with the local date and time in ISO 8601
// ("2026-03-14T02:30:07+01:00 "), so that one night's lines can be told from
// another's; when standard error is the journal's stream (JOURNAL_STREAM names
// it, as systemd sets it for a service), each line begins with its priority
// first ("<3>" for an error), which the journal takes from there.
void WriteLines(std::string_view text, TPriority priority);

// Writes `text`, whole lines, to standard error undated, as a usage error is, but under
// the journal each line still begins with its priority.
void WriteUndatedLines(std::string_view text, TPriority priority);

// Whether standard error is a terminal.
bool ErrorsOnTerminal();

}  // namespace pasaje
