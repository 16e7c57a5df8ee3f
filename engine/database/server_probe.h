#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace pasaje {

// What a TCP connection to a server's port met.
enum class TServerAnswer {
  Accepted,  // something listens there
  Refused,   // the host answered that nothing listens there
  Silent,    // no answer at all within the time given
  Unknown,   // the name did not resolve, or the network said no: the client will say why
};

// Tries the port of the server a setting names ("oficina", "192.168.1.20/3051",
// "[2001:db8::20]/gds_db"; without a port the client's default, gds_db or 3050) on each
// of its addresses, for at most `timeout` in all. The client library bounds only its
// exchange with a server by its connect timeout, not the connection itself, which to a
// host that never answers takes minutes to give up; this does it in the time given.
TServerAnswer ProbeServer(std::string_view server, std::chrono::milliseconds timeout);

// The port or service a server setting names, empty when it names none.
std::string_view ServerPort(std::string_view server);

}  // namespace pasaje
