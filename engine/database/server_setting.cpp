/*
 * Checks the server part of a connection setting and joins it to the database name. The text is
 * split into host and optional port, each is held to a narrow syntax, and only a value that passes
 * is put before the colon of the attach string. Any other raises an error that names the setting
 * it came from.
 */
#include "server_setting.h"

#include <arpa/inet.h>

#include <algorithm>

#include "db_error.h"
#include "texts.h"

namespace pasaje {
namespace {

// Plain ASCII ranges, independent of the locale: an accented letter is refused in any name.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsNameCharacter(char c) { return IsLetter(c) || IsDigit(c) || c == '-' || c == '_'; }
bool AllDigits(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit); }

bool IsAddress(int family, std::string_view text) {
  // Sixteen bytes hold an IPv6 address, the larger of the two families asked for.
  unsigned char address[16];
  return inet_pton(family, std::string(text).c_str(), address) == 1;
}

bool IsLabel(std::string_view label) {
  return !label.empty() && label.size() <= 63 && label.front() != '-' && label.back() != '-' &&
         std::all_of(label.begin(), label.end(), IsNameCharacter);
}

// Labels of letters, digits, '-' and '_' joined by dots. A name whose last
// label is a number is an IPv4 address and must be a valid one.
bool IsHost(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  std::string_view label;
  // For "oficina.local" the labels start at 0 and 8, and 8 + 5 reaches the size, 13, which ends
  // the loop. After a final dot the next label is empty and the name is refused.
  for (size_t start = 0;; start += label.size() + 1) {
    label = host.substr(start, host.find('.', start) - start);
    if (!IsLabel(label)) return false;
    if (start + label.size() == host.size()) break;
  }
  return !AllDigits(label) || IsAddress(AF_INET, host);
}

bool IsPortOrService(std::string_view text) {
  if (AllDigits(text)) {
    // Five digits at most keep std::stoi within range; "99999" gets through here and fails the
    // limit below.
    if (text.size() > 5) return false;
    const int port = std::stoi(std::string(text));
    return port >= 1 && port <= 65535;
  }
  return !text.empty() && text.size() <= 63 && IsLetter(text.front()) &&
         std::all_of(text.begin(), text.end(), IsNameCharacter);
}

}  // namespace

bool IsServerAddress(std::string_view value) {
  std::string_view host = value, port;
  // Tells "oficina", which is valid, from "oficina/", whose port is there but empty and is
  // refused.
  bool hasPort = false;
  if (!value.empty() && value.front() == '[') {
    const auto close = value.find(']');
    // The brackets must hold a valid IPv6 address, and only a slash may follow them. An IPv6
    // address without brackets fails in IsHost, as a colon is no name character.
    if (close == std::string_view::npos || !IsAddress(AF_INET6, value.substr(1, close - 1))) return false;
    host = {};
    port = value.substr(close + 1);
    if (!port.empty()) {
      if (port.front() != '/') return false;
      port.remove_prefix(1);
      hasPort = true;
    }
  } else {
    const auto slash = value.find('/');
    if (slash != std::string_view::npos) {
      host = value.substr(0, slash);
      port = value.substr(slash + 1);
      hasPort = true;
    }
    if (!IsHost(host)) return false;
  }
  return !hasPort || IsPortOrService(port);
}

// Server "oficina/3051" and database "ventas" give "oficina/3051:ventas". A setting that is
// present but empty is refused, not taken as no server.
std::string AttachName(const std::string& database, const std::optional<TServerSetting>& server) {
  if (!server) return database;
  if (!IsServerAddress(server->value))
    throw EDatabaseError(Arg(Tr("Settings", "The server set by %1, \"%2\", is not a host name, an IPv4 address or an "
                                            "IPv6 address in brackets, optionally followed by / and a port or service "
                                            "name (as in oficina, 192.168.1.20/3051 or [2001:db8::20]/gds_db)"),
                             {server->setting, server->value}));
  return server->value + ":" + database;
}

}  // namespace pasaje
