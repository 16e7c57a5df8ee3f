/*
 * Turns the program's arguments into a TCommandLine and builds the help, version and usage error
 * texts. ReadCommandLine goes through the arguments once, setting the options it knows and putting
 * the rest aside unjudged; afterwards it checks which options need which others. With --run or
 * --verify nothing may be left over, while for the window NotTheToolkits first drops what the
 * toolkit takes. Mistakes come back as a UsageError with its text; nothing is printed here.
 */
#include "command_line.h"

#include <charconv>
#include <string_view>
#include <vector>

#include "texts.h"

namespace pasaje {
namespace {

// The toolkit's own options, which the window passes on to it (with one or two dashes,
// and "-style=fusion" as well as "-style fusion"); the first list takes a value.
constexpr std::string_view kToolkitWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon", "qwindowtitle",
    "session",  "display",            "geometry",      "name",   "title",           "visual",      "style",
    "stylesheet", "qmljsdebugger"};
// These take no value, so the argument after one is looked at by itself; written with an '=' they
// count as unknown.
constexpr std::string_view kToolkitFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// Compares whole names, case included, so the dashes and the "=value" part must be off before the
// call.
template <size_t N>
bool Listed(const std::string_view (&list)[N], std::string_view name) {
  for (std::string_view known : list)
    if (known == name) return true;
  return false;
}

// The arguments that are neither the program's nor the toolkit's, with the toolkit's values skipped.
std::vector<std::string_view> NotTheToolkits(const std::vector<std::string_view>& arguments) {
  std::vector<std::string_view> unknown;
  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string_view name = arguments[i];
    if (!name.starts_with('-') || name == "-" || name == "--") {
      unknown.push_back(arguments[i]);
      continue;
    }
    name.remove_prefix(name.starts_with("--") ? 2 : 1);
    if (const auto equals = name.find('='); equals != std::string_view::npos) {
      // "-style=fusion" is looked up as "style" and carries its value, so the next argument is not
      // skipped. The list gets the argument as typed, for the error to quote.
      if (!Listed(kToolkitWithValue, name.substr(0, equals))) unknown.push_back(arguments[i]);
    } else if (Listed(kToolkitWithValue, name)) {
      // Skips the value: of "-platform offscreen" neither word is reported. With no value after
      // it, i just passes the end and the loop stops.
      ++i;
    } else if (!Listed(kToolkitFlags, name)) {
      unknown.push_back(arguments[i]);
    }
  }
  return unknown;
}

// A leading dash picks the wording, so "-x" is called an option and "file" an argument.
TCommandLine Unknown(std::string_view first) {
  return {TCommandLine::TAction::UsageError,
          Arg(first.starts_with('-') ? Tr("CommandLine", "unknown option '%1'")
                                     : Tr("CommandLine", "unexpected argument '%1'"),
              {first})};
}

TCommandLine MaxWithoutVerify() {
  return {TCommandLine::TAction::UsageError, Tr("CommandLine", "--max-differences needs --verify")};
}

}  // namespace

TCommandLine ReadCommandLine(int argc, const char* const* argv) {
  TCommandLine line;
  // maxDifferences starts at 20, so its value cannot tell whether the option was given;
  // "--max-differences 20" without --verify must still be refused.
  bool maxGiven = false;
  // Views into argv, judged after the loop: by then it is known whether a window will open to take
  // toolkit options.
  std::vector<std::string_view> others;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // Ends the reading at once, so "--unknown --help" shows the help; a bad value before it is
    // still reported first.
    if (argument == "--help" || argument == "-h") return {TCommandLine::TAction::Help, {}};
    if (argument == "--version") return {TCommandLine::TAction::Version, {}};
    if (argument == "--run") {
      line.copy = true;
    } else if (argument == "--verify") {
      line.verify = true;
    } else if (argument == "--changed-only") {
      line.changedOnly = true;
    } else if (argument == "--delete-missing") {
      line.deleteMissing = true;
    } else if (argument == "--max-delete" || argument.starts_with("--max-delete=")) {
      std::string_view value;
      // A longer argument can only be the "=" form here: "--max-delete=5%" gives "5%" and
      // "--max-delete=" an empty value. Otherwise the next argument is taken, even one that begins
      // with dashes; with none left, value stays empty.
      if (argument.size() > std::string_view("--max-delete").size())
        value = argument.substr(std::string_view("--max-delete=").size());
      else if (i + 1 < argc)
        value = argv[++i];
      line.maxDelete = ParseMaxDelete(value);
      if (!line.maxDelete)
        return {TCommandLine::TAction::UsageError,
                Arg(Tr("CommandLine", "--max-delete takes a number of rows or a percentage up to 100%, not '%1'"),
                    {value})};
    } else if (argument == "--max-differences" || argument.starts_with("--max-differences=")) {
      std::string_view value;
      if (argument.size() > std::string_view("--max-differences").size())
        value = argument.substr(std::string_view("--max-differences=").size());
      else if (i + 1 < argc)
        value = argv[++i];
      size_t number = 0;
      // from_chars takes digits without sign or blanks, and end must reach the value's end: "0"
      // passes, while "-1", "20x" and a number too large for size_t are refused.
      const auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), number);
      if (value.empty() || failure != std::errc() || end != value.data() + value.size())
        return {TCommandLine::TAction::UsageError,
                Arg(Tr("CommandLine", "--max-differences takes a number, not '%1'"), {value})};
      line.maxDifferences = number;
      maxGiven = true;
    } else {
      others.push_back(argument);
    }
  }
  // These checks come before the one for leftovers, so "--changed-only file" reports the missing
  // --run and not the file.
  if (line.changedOnly && !line.copy)
    return {TCommandLine::TAction::UsageError, Tr("CommandLine", "--changed-only needs --run")};
  if (line.deleteMissing && !line.copy)
    return {TCommandLine::TAction::UsageError, Tr("CommandLine", "--delete-missing needs --run")};
  // Tests that a limit was given, whatever its size.
  if (line.maxDelete && !line.copy)
    return {TCommandLine::TAction::UsageError, Tr("CommandLine", "--max-delete needs --run")};
  if (line.copy || line.verify) {
    // No window opens here, so toolkit options are refused as well: "--run -platform offscreen"
    // stops at '-platform'.
    if (!others.empty()) return Unknown(others.front());
    if (maxGiven && !line.verify) return MaxWithoutVerify();
    line.action = TCommandLine::TAction::Run;
    return line;
  }
  if (maxGiven) return MaxWithoutVerify();
  if (const auto unknown = NotTheToolkits(others); !unknown.empty()) return Unknown(unknown.front());
  // The action is still Window, its default; the toolkit's options were let through but are not
  // kept in line.
  return line;
}

// The joined literals are one message, looked up by its full text, so a change to one word here
// needs the same change in the translations' source text. The 20 in it repeats the default of
// TCommandLine::maxDifferences and must follow it.
std::string HelpText() {
  return Tr("CommandLine",
         "Usage: pasaje [--run [--changed-only]] [--verify [--max-differences N]]\n"
         "       pasaje --run [--changed-only] --delete-missing [--max-delete N|N%] [--verify]\n"
         "Copies the eleven tables of the Firebird database Distribuidora to Distribuir, each\n"
         "after the tables its foreign keys in Distribuir refer to (else in the fixed order).\n"
         "\n"
         "Without options it opens its window, where one click on \"Pasar datos\" makes the copy.\n"
         "\n"
         "  --run                make the copy without a window, report on standard error, and exit\n"
         "  --changed-only       with --run: write only the source rows missing in the destination\n"
         "                       or differing there, found as --verify finds them (also the key\n"
         "                       changed_only in section [Destino] of the settings file)\n"
         "  --delete-missing     with --run: after the copy, delete the destination rows whose key\n"
         "                       the source lacks, matched as --verify matches them, the tables in\n"
         "                       the reverse order, each in one transaction (also the key\n"
         "                       delete_missing in section [Destino]); destination triggers fire\n"
         "  --max-delete N|N%    refuse a table's deletions, before any row, when they would remove\n"
         "                       more than N rows or N% of its rows (50% unless given, or the key\n"
         "                       max_delete in section [Destino])\n"
         "  --verify             compare the eleven tables of both databases by the destination's\n"
         "                       primary key and report the source rows missing in the destination\n"
         "                       and the copied values that differ; after --run, once the copy is done\n"
         "  --max-differences N  show at most N differences per table (20 unless given)\n"
         "  -h, --help           show this text and exit\n"
         "  --version            show the version and exit\n"
         "\n"
         "Passwords come from the environment (PASAJE_ORIGEN_PASSWORD, PASAJE_DESTINO_PASSWORD)\n"
         "or from the settings file ~/.config/pasaje/pasaje.conf, never from the command line.\n"
         "\n"
         "Each table is committed as a whole: a table that fails is rolled back, and the error\n"
         "names the row it stopped at.\n"
         "\n"
         "A value that its destination column would round (fewer decimals, an integer from a\n"
         "fraction or a text, FLOAT from DOUBLE PRECISION) stops its table, unless the key\n"
         "round_to_destination=true in section [Destino] of the settings file (or\n"
         "PASAJE_ROUND_TO_DESTINATION=yes) lets the destination round it.\n"
         "\n"
         "Exit status of --run and --verify: 0 all tables copied (and equal); 1 stopped by an\n"
         "error, or differences found; 2 usage or settings error; 130, 143, 129 stopped by SIGINT,\n"
         "SIGTERM, SIGHUP once the table being copied was committed.\n"
         "\n"
         "See pasaje(1) for the settings and for scheduled runs.\n");
}

// `error` comes without a line break at its end; the result is whole lines, as WriteUndatedLines
// expects.
std::string UsageErrorText(const std::string& error) {
  return "pasaje: " + error + "\n" + Tr("CommandLine", "Try 'pasaje --help' for more information.") + "\n";
}

// PASAJE_VERSION must be a string literal, since it is joined to its neighbours at compile time.
std::string VersionText() { return "pasaje " PASAJE_VERSION "\n"; }

}  // namespace pasaje
