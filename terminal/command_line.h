#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "settings.h"

namespace pasaje {

// What the command line asks for. Without --run or --verify, every argument goes
// to the window as before (the toolkit takes its own options, such as -platform).
struct TCommandLine {
  enum class TAction { Window, Run, Help, Version, UsageError };
  TAction action = TAction::Window;
  std::string error;  // what is wrong, for UsageError
  // For Run: copy (--run), then compare (--verify), or only compare.
  bool copy = false;
  bool verify = false;
  std::size_t maxDifferences = 20;  // shown per table
  // --changed-only: the copy writes only the rows missing in the destination or differing there.
  bool changedOnly = false;
  // --delete-missing: after the copy, the destination rows whose key the source lacks
  // are deleted; --max-delete: at most so many of a table's rows.
  bool deleteMissing = false;
  std::optional<TMaxDelete> maxDelete = std::nullopt;
};

TCommandLine ReadCommandLine(int argc, const char* const* argv);

std::string HelpText();
// The lines of a usage error, `error` being what is wrong.
std::string UsageErrorText(const std::string& error);
std::string VersionText();

}  // namespace pasaje
