#pragma once

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_databases.h"

namespace pasaje::test {

// The embedded engine's own record of the attaches and detaches of every database, in
// the order they happen: its audit trace, into a log. The engine reads that it should
// keep one when a process first loads the client library: this must come before. Gives
// the log's path.
inline std::string TraceAttachments() {
  const std::string root = RootDir(), config = root + "/fbtrace.conf", log = root + "/attachments.log";
  std::ofstream(config) << "database\n{\n  enabled = true\n  log_filename = " << log
                        << "\n  log_connections = true\n}\n";
  const std::string line = "AuditTraceConfigFile = " + config + "\n";
  if (ReadFile(root + "/firebird.conf").find(line) == std::string::npos)
    std::ofstream(root + "/firebird.conf", std::ios::app) << line;
  return log;
}

// The attaches and detaches of this process in that log, oldest first: "attach
// Distribuidora", "detach Distribuir".
inline std::vector<std::string> TracedAttachments(const std::string& log) {
  std::istringstream lines(ReadFile(log));
  const std::string self = " (" + std::to_string(getpid()) + ":";
  std::vector<std::string> events;
  for (std::string line, database; std::getline(lines, line);) {
    // "2026-03-14T02:30:01.5180 (29436:0x7fadc17e0040) ATTACH_DATABASE", then the database
    // on the next line: "\tDistribuidora (ATT_3, SYSDBA:NONE, NONE, <internal>)".
    const bool attach = line.ends_with(") ATTACH_DATABASE"), detach = line.ends_with(") DETACH_DATABASE");
    if ((!attach && !detach) || line.find(self) == std::string::npos || !std::getline(lines, database)) continue;
    database = database.substr(0, database.find(" (ATT_"));
    database = database.substr(database.find_last_of("\t/") + 1);
    if (database.ends_with(".fdb")) database.resize(database.size() - 4);
    events.push_back((attach ? "attach " : "detach ") + database);
  }
  return events;
}

}  // namespace pasaje::test
