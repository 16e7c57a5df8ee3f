#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pasaje {

// The Firebird server that holds a connection's database, when the database
// is not reached by its bare name.
struct TServerSetting {
  std::string value;    // as the user wrote it: "oficina", "192.168.1.20/3051", "[2001:db8::20]/gds_db"
  std::string setting;  // where it was written, for the error that refuses it
};

// A host name, an IPv4 address or an IPv6 address in brackets, optionally
// followed by "/" and a port (1 to 65535) or a service name. Nothing else may
// reach the attach string: a colon, a path or a space there would change
// which database the server opens.
bool IsServerAddress(std::string_view value);

// The name the attach call receives: the bare database name without a
// server, "SERVER:name" with one (the server resolves the name through its
// own aliases). Raises EDatabaseError, naming the setting, for a server
// outside the syntax above.
std::string AttachName(const std::string& database, const std::optional<TServerSetting>& server);

}  // namespace pasaje
