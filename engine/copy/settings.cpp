/*
 * Gathers the settings of a run from environment variables and an INI file, the environment
 * winning wherever both give a value. The file is found, checked and parsed once, and both
 * connections are then filled from that one parsed copy. A bad value is not thrown: it becomes a
 * refusal text in the credentials it belongs to, and the first refusal recorded there stays. The
 * destination's credentials must be loaded before its further settings, since those add their
 * refusals to them.
 */
#include "settings.h"
#include "texts.h"

#include <sys/stat.h>

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <map>

namespace pasaje {
namespace {

using TIniFile = std::map<std::string, std::map<std::string, std::string>>;

// The carriage return is in the set because std::getline cuts only at the line feed, so a file
// with CRLF line ends would otherwise keep one at the end of every value.
std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Section and key names are matched as written, case included. A section that appears twice is
// merged, a key given twice keeps its last value, and keys before the first header go under the
// empty section name.
TIniFile ReadIni(std::ifstream& in) {
  TIniFile ini;
  std::string section, line;
  for (bool first = true; std::getline(in, line); first = false) {
    // Some editors begin a UTF-8 file with a byte-order mark.
    if (first && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
    // Trimmed before the tests below, so that an indented comment or header is still recognised.
    line = Trim(line);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    // A line that passes both tests has at least two characters, so the subtraction cannot wrap:
    // "[]" gives an empty name, and a lone "[" fails the second test.
    if (line.front() == '[' && line.back() == ']') {
      section = Trim(line.substr(1, line.size() - 2));
      continue;
    }
    // Split at the first equals sign, so a value may contain more of them: "password = a=b" gives
    // "a=b". A "#" after the value is part of it, as comments are whole lines.
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    ini[section][Trim(line.substr(0, equals))] = Trim(line.substr(equals + 1));
  }
  return ini;
}

// An empty path means that no place for the file could be worked out. A path with an empty ini and
// no refusal is what a missing file gives, which is not an error.
struct TSettingsFile {
  std::string path;
  std::string refusal;  // why the file cannot be used, empty when it can
  TIniFile ini;
};

TSettingsFile OpenSettingsFile(const TEnvironment& environment) {
  TSettingsFile file;
  if (auto config = environment("XDG_CONFIG_HOME"); config && !config->empty())
    file.path = *config + "/pasaje/pasaje.conf";
  else if (auto home = environment("HOME"); home && !home->empty())
    file.path = *home + "/.config/pasaje/pasaje.conf";
  else
    return file;
  // Taken before opening, to tell a file that does not exist (no refusal) from one that exists but
  // cannot be opened (a refusal).
  struct stat info;
  if (stat(file.path.c_str(), &info) != 0) return file;
  std::ifstream in(file.path);
  if (!in) {
    file.refusal = Arg(Tr("Settings", "The settings file %1 cannot be read"), {file.path});
    return file;
  }
  file.ini = ReadIni(in);
  // A password others can read is no secret any more, wherever the passwords of this run
  // come from: the whole file is refused, so that its owner hears of it. Without a
  // password the file holds nothing secret.
  bool password = false;
  for (const auto& [section, keys] : file.ini)
    if (auto k = keys.find("password"); k != keys.end() && !k->second.empty()) password = true;
  // Any permission bit of group or others is enough: 0640 leaves 0040 and is refused, 0600 leaves
  // nothing and passes.
  if (password && (info.st_mode & (S_IRWXG | S_IRWXO))) {
    file.refusal = Arg(Tr("Settings", "The settings file %1 can be read by other users and holds a password, so it "
                                      "is not used; make it private with: chmod 600 %1"),
                       {file.path});
    // The later lookups go to the ini without asking for the refusal, so emptying it is what keeps
    // them from using the refused file.
    file.ini.clear();
  }
  return file;
}

// The value of a setting from the environment variable `variable`, else the key `key` of
// the file's section; none when neither gives one. `setting` then names where it was set.
std::optional<std::string> SettingValue(const TEnvironment& environment, const TSettingsFile& file,
                                        const std::string& variable, const std::string& section, const char* key,
                                        std::string& setting) {
  // A variable set to the empty string counts as unset here, and the file is asked next.
  if (std::optional<std::string> value = environment(variable.c_str()); value && !value->empty()) {
    setting = variable;
    return value;
  }
  if (auto s = file.ini.find(section); s != file.ini.end())
    if (auto k = s->second.find(key); k != s->second.end() && !k->second.empty()) {
      setting = Arg(Tr("Settings", "the key %1 in section [%2] of %3"), {key, section, file.path});
      return k->second;
    }
  return std::nullopt;
}

// A timeout's seconds, from the environment variable `variable` or the key `key` of the
// file's section; unset when neither gives one. A value that is not a whole number from
// `least` to kLongestTimeout leaves the connection a refusal naming where it was set.
std::optional<int> LoadSeconds(const TEnvironment& environment, const TSettingsFile& file, const std::string& variable,
                               const std::string& section, const char* key, int least, const char* what,
                               TCredentials& credentials) {
  std::string setting;
  const std::optional<std::string> value = SettingValue(environment, file, variable, section, key, setting);
  if (!value) return std::nullopt;
  int seconds = 0;
  const char* end = value->data() + value->size();
  const auto [stop, failure] = std::from_chars(value->data(), end, seconds);
  // std::from_chars skips no spaces and stops at the first character that is no digit, so "15s"
  // and "1.5" fail on the end test, and a number too large for an int fails on the error code.
  if (failure == std::errc() && stop == end && seconds >= least && seconds <= kLongestTimeout) return seconds;
  // An earlier refusal, such as a missing password, is kept. The caller gets no value either way.
  if (credentials.refusal.empty())
    credentials.refusal =
        Arg(std::string_view(what) == "lock timeout"
                ? Tr("Settings", "The lock timeout set by %1, \"%2\", is not a whole number of seconds from %3 to %4")
                : Tr("Settings", "The connect timeout set by %1, \"%2\", is not a whole number of seconds from %3 to %4"),
            {setting, *value, std::to_string(least), std::to_string(kLongestTimeout)});
  return std::nullopt;
}

// A yes or no from the environment variable `variable` or the key `key` of the file's
// section; no when neither gives one. Another value leaves the connection a refusal.
bool LoadSwitch(const TEnvironment& environment, const TSettingsFile& file, const std::string& variable,
                const std::string& section, const char* key, TCredentials& credentials) {
  std::string setting;
  const std::optional<std::string> value = SettingValue(environment, file, variable, section, key, setting);
  if (!value) return false;
  std::string word;
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char may hold for bytes beyond ASCII.
  for (const char c : *value) word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (word == "yes" || word == "true" || word == "1") return true;
  if (word == "no" || word == "false" || word == "0") return false;
  if (credentials.refusal.empty())
    credentials.refusal = Arg(Tr("Settings", "The setting %1, \"%2\", is neither yes nor no"), {setting, *value});
  return false;
}

TCredentials LoadConnection(const TEnvironment& environment, const TSettingsFile& file, const std::string& role,
                            const std::string& section, const std::string& noPassword) {
  const std::string userVariable = "PASAJE_" + role + "_USER";
  const std::string passwordVariable = "PASAJE_" + role + "_PASSWORD";
  // The connection's own variable comes before the ISC one that both connections share, so one
  // side can differ from the other.
  auto fromEnvironment = [&](const std::string& own, const char* firebird) -> std::optional<std::string> {
    if (auto value = environment(own.c_str()); value && !value->empty()) return value;
    if (auto value = environment(firebird); value && !value->empty()) return value;
    return std::nullopt;
  };
  auto fromFile = [&](const char* key) -> std::optional<std::string> {
    auto s = file.ini.find(section);
    if (s == file.ini.end()) return std::nullopt;
    auto k = s->second.find(key);
    if (k == s->second.end() || k->second.empty()) return std::nullopt;
    return k->second;
  };

  TCredentials credentials;
  // A server set but empty is kept, so that opening refuses it instead of going to the bare name.
  const std::string serverVariable = "PASAJE_" + role + "_SERVER";
  // Unlike the other settings, a variable that is set decides even when empty, and the file's
  // server is then not looked at.
  if (auto server = environment(serverVariable.c_str()))
    credentials.server = TServerSetting{*server, serverVariable};
  else if (auto s = file.ini.find(section); s != file.ini.end())
    if (auto k = s->second.find("server"); k != s->second.end())
      credentials.server =
          TServerSetting{k->second, Arg(Tr("Settings", "the key server in section [%1] of %2"), {section, file.path})};

  auto password = fromEnvironment(passwordVariable, "ISC_PASSWORD");
  auto user = fromEnvironment(userVariable, "ISC_USER");
  // Holds even when the environment gives both user and password. The server is already filled in
  // by now, while user, password and connect timeout keep their defaults.
  if (!file.refusal.empty()) {
    credentials.refusal = file.refusal;
    return credentials;
  }
  if (file.refusal.empty()) {
    if (!password) password = fromFile("password");
    if (!user) user = fromFile("user");
  }
  // With no user found, the default that TCredentials starts with stays.
  if (user) credentials.user = *user;
  if (password)
    credentials.password = *password;
  else
    credentials.refusal = Arg(noPassword, {passwordVariable, section,
                                     file.path.empty() ? std::string("~/.config/pasaje/pasaje.conf") : file.path});
  // Read after the password, so a missing password is the refusal reported when the timeout is
  // wrong too.
  if (auto seconds = LoadSeconds(environment, file, "PASAJE_" + role + "_CONNECT_TIMEOUT", section, "connect_timeout",
                                 1, "connect timeout", credentials))
    credentials.connectTimeout = *seconds;
  return credentials;
}

}  // namespace

// "200" gives a count of 200 and "50%" a percentage of 50. The sign is removed before parsing so
// that the number must fill the rest: "%", "50 %", "-1" and "101%" all give none, as does a number
// beyond 64 bits.
std::optional<TMaxDelete> ParseMaxDelete(std::string_view text) {
  TMaxDelete maxDelete{0, text.ends_with('%')};
  if (maxDelete.percent) text.remove_suffix(1);
  const auto [stop, failure] = std::from_chars(text.data(), text.data() + text.size(), maxDelete.value);
  if (text.empty() || failure != std::errc() || stop != text.data() + text.size() || maxDelete.value < 0 ||
      (maxDelete.percent && maxDelete.value > 100))
    return std::nullopt;
  return maxDelete;
}

TSettings LoadSettings(const TEnvironment& environment) {
  const TSettingsFile file = OpenSettingsFile(environment);
  TSettings settings;
  settings.origen = LoadConnection(environment, file, "ORIGEN", "Origen",
                                   Tr("Settings", "No password is set for the source database: set %1 (or "
                                                  "ISC_PASSWORD), or the key password in section [%2] of %3"));
  // Replaces the destination's credentials whole, so it has to run before the calls below that may
  // put a refusal in them.
  settings.destino = LoadConnection(environment, file, "DESTINO", "Destino",
                                    Tr("Settings", "No password is set for the destination database: set %1 (or "
                                                   "ISC_PASSWORD), or the key password in section [%2] of %3"));
  // Only the destination is written, so only its rows can be held by another transaction.
  settings.destino.lockTimeout = LoadSeconds(environment, file, "PASAJE_DESTINO_LOCK_TIMEOUT", "Destino",
                                             "lock_timeout", 0, "lock timeout", settings.destino);
  settings.changedOnly = LoadSwitch(environment, file, "PASAJE_CHANGED_ONLY", "Destino", "changed_only", settings.destino);
  settings.deleteMissing =
      LoadSwitch(environment, file, "PASAJE_DELETE_MISSING", "Destino", "delete_missing", settings.destino);
  std::string maxDeleteSetting;
  if (const std::optional<std::string> value =
          SettingValue(environment, file, "PASAJE_MAX_DELETE", "Destino", "max_delete", maxDeleteSetting)) {
    // A value that does not parse leaves the default limit in place, together with the refusal.
    if (const std::optional<TMaxDelete> maxDelete = ParseMaxDelete(*value))
      settings.maxDelete = *maxDelete;
    else if (settings.destino.refusal.empty())
      settings.destino.refusal = Arg(Tr("Settings", "The setting %1, \"%2\", is neither a number of rows nor a "
                                                    "percentage up to 100%"),
                                     {maxDeleteSetting, *value});
  }
  settings.roundToDestination = LoadSwitch(environment, file, "PASAJE_ROUND_TO_DESTINATION", "Destino",
                                           "round_to_destination", settings.destino);
  return settings;
}

// Null from getenv becomes no value, while an empty variable stays an empty string: the server
// setting depends on that difference.
TSettings LoadSettings() {
  return LoadSettings([](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
  });
}

}  // namespace pasaje
