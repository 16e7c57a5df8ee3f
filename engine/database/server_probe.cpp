/*
 * Finds out whether a server's port answers, without waiting longer for a connection than the
 * caller allows. The setting is split into host and port, the name is resolved, and each address
 * is tried with a non-blocking connect against one shared deadline. The first acceptance or
 * silence settles the answer, while a refusal is kept in case no other address does better.
 */
#include "server_probe.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

namespace pasaje {
namespace {

using TClock = std::chrono::steady_clock;

struct TAddresses {
  addrinfo* list = nullptr;
  ~TAddresses() {
    if (list) freeaddrinfo(list);
  }
};

struct TSocket {
  int fd;
  ~TSocket() {
    if (fd >= 0) close(fd);
  }
};

// For "[2001:db8::20]/gds_db" the bracket closes at 13, so 12 characters from 1 give
// "2001:db8::20". Without brackets the host ends at the slash, or at the end if there is none.
std::string_view ServerHost(std::string_view server) {
  if (server.starts_with('[')) return server.substr(1, server.find(']') - 1);
  return server.substr(0, server.find('/'));
}

TServerAnswer Connect(const addrinfo& address, TClock::time_point deadline) {
  TSocket socket{::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol)};
  if (socket.fd < 0) return TServerAnswer::Unknown;
  if (connect(socket.fd, address.ai_addr, address.ai_addrlen) == 0) return TServerAnswer::Accepted;
  if (errno == ECONNREFUSED) return TServerAnswer::Refused;
  if (errno != EINPROGRESS) return TServerAnswer::Unknown;
  for (;;) {
    // Rounded up, so that a remaining 0.3 ms waits 1 ms instead of turning poll into a call that
    // returns at once.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now());
    if (left.count() <= 0) return TServerAnswer::Silent;
    pollfd wanted{socket.fd, POLLOUT, 0};
    const int ready = poll(&wanted, 1, static_cast<int>(left.count()));
    // A signal interrupted the wait: the time left is worked out again, so signals do not extend
    // it.
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return ready == 0 ? TServerAnswer::Silent : TServerAnswer::Unknown;
    int error = 0;
    socklen_t size = sizeof error;
    // poll reports a socket as ready when the connect failed as well as when it succeeded; only
    // SO_ERROR tells which.
    if (getsockopt(socket.fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return TServerAnswer::Unknown;
    if (error == 0) return TServerAnswer::Accepted;
    return error == ECONNREFUSED ? TServerAnswer::Refused : TServerAnswer::Unknown;
  }
}

}  // namespace

std::string_view ServerPort(std::string_view server) {
  // The search starts at the closing bracket, if there is one. The result views `server` and lives
  // no longer than its text.
  const size_t close = server.starts_with('[') ? server.find(']') : 0;
  const size_t slash = server.find('/', close == std::string_view::npos ? 0 : close);
  return slash == std::string_view::npos ? std::string_view() : server.substr(slash + 1);
}

TServerAnswer ProbeServer(std::string_view server, std::chrono::milliseconds timeout) {
  // Taken before the name is resolved, so the time that takes is deducted from what the addresses
  // get.
  const auto deadline = TClock::now() + timeout;
  const std::string host(ServerHost(server));
  std::string port(ServerPort(server));
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  TAddresses addresses;
  int resolved = getaddrinfo(host.c_str(), port.empty() ? "gds_db" : port.c_str(), &hints, &addresses.list);
  // Without gds_db in the services list the client takes 3050.
  if (resolved == EAI_SERVICE && port.empty()) resolved = getaddrinfo(host.c_str(), "3050", &hints, &addresses.list);
  if (resolved != 0) return TServerAnswer::Unknown;
  TServerAnswer answer = TServerAnswer::Unknown;
  for (const addrinfo* address = addresses.list; address; address = address->ai_next) {
    switch (Connect(*address, deadline)) {
      case TServerAnswer::Accepted:
        return TServerAnswer::Accepted;
      case TServerAnswer::Silent:
        // Silence means the shared deadline has passed, so further addresses would have no time
        // left.
        return TServerAnswer::Silent;
      case TServerAnswer::Refused:
        // Keeps trying: a name may refuse on its IPv6 address and accept on its IPv4 one. A later
        // Unknown does not replace the refusal.
        answer = TServerAnswer::Refused;
        break;
      case TServerAnswer::Unknown:
        break;
    }
  }
  return answer;
}

}  // namespace pasaje
