/*
 * Loads the translations, reads the command line and hands control to the window, the unattended
 * run or a text on standard output. The chosen branch gives the process its exit status.
 */
#include <cstdio>

#include "command_line.h"
#include "log_lines.h"
#include "shell.h"
#include "translations.h"
#include "unattended_run.h"

int main(int argc, char** argv) {
  using pasaje::TCommandLine;
  pasaje::LoadTranslations();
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
      pasaje::WriteUndatedLines(pasaje::UsageErrorText(line.error), pasaje::TPriority::Error);
      return 2;
  }
  // Reached only if the action is none of the enumerators, since each case above returns.
  return 2;
}
