#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "db_connection.h"

namespace pasaje {

// The longest connect or lock timeout a setting may give, in seconds.
constexpr int kLongestTimeout = 3600;
// How long an unattended copy waits for a destination row another transaction holds,
// unless set; the window does not wait unless set.
constexpr int kUnattendedLockTimeout = 30;

// The most rows of a table that deleting the rows the source lacks may remove: a count,
// or a percentage of the table's rows in the destination.
struct TMaxDelete {
  int64_t value = 50;
  bool percent = true;
  // Whether deleting `rows` of a table's `destinationRows` stays within it.
  bool Allows(int64_t rows, int64_t destinationRows) const {
    return percent ? rows * 100 <= value * destinationRows : rows <= value;
  }
  // As it is set: "50%", "200".
  std::string Text() const { return std::to_string(value) + (percent ? "%" : ""); }
};
// "N" or "N%" (at most 100%); none for anything else.
std::optional<TMaxDelete> ParseMaxDelete(std::string_view text);

struct TSettings {
  TCredentials origen;
  TCredentials destino;
  // A copy writes only the rows missing in the destination or differing there.
  bool changedOnly = false;
  // A run deletes, after the copy, the destination rows whose key the source lacks.
  bool deleteMissing = false;
  TMaxDelete maxDelete;
  // The destination may round values its columns hold only rounded; otherwise such a
  // value stops its table.
  bool roundToDestination = false;
};

// Reads the credentials of both connections. For each of user and password:
// PASAJE_ORIGEN_* / PASAJE_DESTINO_*, else ISC_USER / ISC_PASSWORD, else the
// key in section [Origen] / [Destino] of $XDG_CONFIG_HOME/pasaje/pasaje.conf
// (~/.config/pasaje/pasaje.conf), else "SYSDBA" for the user. The server of
// each connection: PASAJE_ORIGEN_SERVER / PASAJE_DESTINO_SERVER, else the key
// server in the file's section, else none (the bare name). A connection
// left without a password, or one that would need a settings file readable
// by group or others, carries a refusal naming what to fix. The connect
// timeout of each: PASAJE_ORIGEN_CONNECT_TIMEOUT / PASAJE_DESTINO_CONNECT_TIMEOUT,
// else the key connect_timeout, else 15 s; the destination's lock timeout:
// PASAJE_DESTINO_LOCK_TIMEOUT, else the key lock_timeout in [Destino], else
// unset. A timeout that is not a whole number of seconds is a refusal too. Whether a
// copy writes only the rows that changed: PASAJE_CHANGED_ONLY, else the key
// changed_only in [Destino] (yes/no, true/false, 1/0), else no; another value is a
// refusal of the destination. The same for deleting the rows the source lacks
// (PASAJE_DELETE_MISSING, delete_missing), and its limit PASAJE_MAX_DELETE, else the
// key max_delete, else 50%. Whether the destination may round values:
// PASAJE_ROUND_TO_DESTINATION, else the key round_to_destination in [Destino], else no.
using TEnvironment = std::function<std::optional<std::string>(const char* name)>;
TSettings LoadSettings(const TEnvironment& environment);
TSettings LoadSettings();

}  // namespace pasaje
