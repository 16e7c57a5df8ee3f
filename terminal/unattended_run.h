#pragma once

namespace pasaje {

struct TCommandLine;

// pasaje --run: the copy that one click on "Pasar datos" makes (the same
// module, tables, statements and commits) without a window or a display, with
// its progress and errors on standard error; with --verify, then (or only) the
// comparison of both databases. Returns the exit code: 0 when all tables were
// copied (and found equal), 1 when an error stopped the run or differences were
// found, 2 for a settings error, 128 + the signal when SIGINT, SIGTERM or SIGHUP
// stopped it between tables.
int RunUnattended(const TCommandLine& line);

}  // namespace pasaje
