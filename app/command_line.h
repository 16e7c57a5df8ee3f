#pragma once

#include <string>

namespace pasaje {

// What the command line asks for. Without --run, every argument goes to the
// window as before (the toolkit takes its own options, such as -platform).
struct TCommandLine {
  enum class TAction { Window, Run, Help, Version, UsageError };
  TAction action = TAction::Window;
  std::string error;  // what is wrong, for UsageError
};

TCommandLine ReadCommandLine(int argc, const char* const* argv);

std::string HelpText();
std::string VersionText();

}  // namespace pasaje
