/*
 * Reduces the arguments to one action, with a message when they are wrong, and supplies the help
 * and version texts. Parsing prints nothing and starts nothing; the caller acts on the result.
 * Both texts end in a newline, so they can be written out as they stand.
 */
#include "command_line.h"

#include <string_view>
#include <vector>

namespace pasaje {

TCommandLine ReadCommandLine(int argc, const char* const* argv) {
  bool run = false;
  std::vector<std::string_view> others;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // The first --help or --version ends the scan, so it wins over --run and over any stray
    // argument before it.
    if (argument == "--help") return {TCommandLine::TAction::Help, {}};
    if (argument == "--version") return {TCommandLine::TAction::Version, {}};
    if (argument == "--run")
      run = true;
    else
      others.push_back(argument);
  }
  if (!run) return {TCommandLine::TAction::Window, {}};
  if (others.empty()) return {TCommandLine::TAction::Run, {}};
  const std::string_view first = others.front();
  // Only the first stray argument is named: `--run -x` gives "unknown option '-x'", and `foo --run
  // -x` gives "unexpected argument 'foo'".
  return {TCommandLine::TAction::UsageError,
          (first.starts_with('-') ? "unknown option '" : "unexpected argument '") + std::string(first) + "'"};
}

std::string HelpText() {
  return "Usage: pasaje [--run]\n"
         "Copies the eleven tables of the Firebird database Distribuidora to Distribuir.\n"
         "\n"
         "Without options it opens its window, where one click on \"Pasar datos\" makes the copy.\n"
         "\n"
         "  --run      make the copy without a window, report on standard error, and exit\n"
         "  --help     show this text and exit\n"
         "  --version  show the version and exit\n"
         "\n"
         "Passwords come from the environment (PASAJE_ORIGEN_PASSWORD, PASAJE_DESTINO_PASSWORD)\n"
         "or from the settings file ~/.config/pasaje/pasaje.conf, never from the command line.\n"
         "\n"
         "Exit status of --run: 0 all tables copied; 1 stopped by an error; 2 usage or settings\n"
         "error; 130, 143 stopped by SIGINT, SIGTERM once the table being copied was committed.\n"
         "\n"
         "See pasaje(1) for the settings and for scheduled runs.\n";
}

// PASAJE_VERSION must expand to a string literal, which the compiler joins to its neighbours.
std::string VersionText() { return "pasaje " PASAJE_VERSION "\n"; }

}  // namespace pasaje
