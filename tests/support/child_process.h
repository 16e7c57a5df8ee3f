#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace pasaje::test {

// How a program run in a process of its own ended, and what it wrote.
struct TChildRun {
  int exitCode = -1;  // 128 + the signal when a signal ended it
  std::string out;
  std::string err;
};

// The built program's path.
std::string PasajeProgram();

// Variables set for one run of the program, over this process's environment.
using TEnvironment = std::vector<std::pair<std::string, std::string>>;

// Runs the built program with `arguments` in this process's environment, `environment`
// set over it. `onErrorLine` sees each line of its standard error as it arrives, with
// the child's pid (to signal it at a given point of its run).
TChildRun RunPasajeProcess(const std::vector<std::string>& arguments,
                           const std::function<void(pid_t, const std::string&)>& onErrorLine = {},
                           const TEnvironment& environment = {});

// The same, with the date and time that begins each line of a log taken off `err`.
TChildRun RunPasajeUndated(const std::vector<std::string>& arguments);

// The same with its standard error as systemd gives a service's: JOURNAL_STREAM names it.
TChildRun RunPasajeUnderJournal(const std::vector<std::string>& arguments,
                                const std::function<void(pid_t, const std::string&)>& onErrorLine = {});

// The same on a terminal `columns` wide; `err` holds everything the terminal
// showed, and `onOutput` sees it after each read, with the child's pid.
TChildRun RunPasajeOnTerminal(const std::vector<std::string>& arguments, int columns,
                              const std::function<void(pid_t, const std::string&)>& onOutput = {});

}  // namespace pasaje::test
