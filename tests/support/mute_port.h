#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace pasaje::test {

// A port on 127.0.0.1 that takes every connection and never says a word.
class TMutePort {
 public:
  TMutePort() : listener_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The kernel completes the connections in the queue; nobody ever reads them.
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0 || listen(listener_, 8) != 0)
      ADD_FAILURE() << "no port on 127.0.0.1";
    port_ = ntohs(address.sin_port);
  }
  ~TMutePort() { close(listener_); }
  TMutePort(const TMutePort&) = delete;
  TMutePort& operator=(const TMutePort&) = delete;
  std::string Port() const { return std::to_string(port_); }

 private:
  int listener_;
  unsigned port_ = 0;
};

}  // namespace pasaje::test
