#include <cstdio>

#include "command_line.h"
#include "shell.h"
#include "unattended_run.h"

int main(int argc, char** argv) {
  using pasaje::TCommandLine;
  const TCommandLine line = pasaje::ReadCommandLine(argc, argv);
  switch (line.action) {
    case TCommandLine::TAction::Window:
      return pasaje::RunPasaje(argc, argv);
    case TCommandLine::TAction::Run:
      return pasaje::RunUnattended(line);
    case TCommandLine::TAction::Help:
      std::fputs(pasaje::HelpText().c_str(), stdout);
      return 0;
    case TCommandLine::TAction::Version:
      std::fputs(pasaje::VersionText().c_str(), stdout);
      return 0;
    case TCommandLine::TAction::UsageError:
      std::fprintf(stderr, "pasaje: %s\nTry 'pasaje --help' for more information.\n", line.error.c_str());
      return 2;
  }
  return 2;
}
