#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace pasaje::test {

// A port on 127.0.0.1 that passes each connection on to a server's port, until one of
// them has carried `bytes` in the watched direction: that connection is then cut, both
// of its sockets shut at once, as by a network that fails in the middle of a transfer.
// The other connections pass as they are. Its sockets are not inherited by the programs
// a test starts.
class TCuttingProxy {
 public:
  enum class TWatched { kToServer, kFromServer };

  TCuttingProxy(const std::string& serverPort, TWatched watched, std::uint64_t bytes)
      : serverPort_(static_cast<unsigned short>(std::stoul(serverPort))), watched_(watched), bytes_(bytes) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    socklen_t size = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0 || listen(listener_, 16) != 0 ||
        pipe2(wake_, O_CLOEXEC) != 0)
      ADD_FAILURE() << "no port on 127.0.0.1";
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { Accept(); });
  }
  ~TCuttingProxy() {
    const char stop = 0;
    (void)!write(wake_[1], &stop, 1);
    acceptor_.join();
    for (const auto& link : links_) {
      shutdown(link->client, SHUT_RDWR);
      shutdown(link->server, SHUT_RDWR);
      for (std::thread& thread : link->threads)
        if (thread.joinable()) thread.join();
      close(link->client);
      close(link->server);
    }
    close(listener_);
    close(wake_[0]);
    close(wake_[1]);
  }
  TCuttingProxy(const TCuttingProxy&) = delete;
  TCuttingProxy& operator=(const TCuttingProxy&) = delete;

  std::string Port() const { return std::to_string(port_); }
  // Whether a connection has been cut.
  bool Cut() const { return cut_; }

 private:
  struct TLink {
    int client = -1, server = -1;
    std::atomic<std::uint64_t> watchedBytes{0};
    std::thread threads[2];
  };

  static sockaddr_in Loopback(unsigned short port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
  }

  void Accept() {
    for (;;) {
      pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents) return;
      const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      auto link = std::make_unique<TLink>();
      link->client = client;
      link->server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const sockaddr_in server = Loopback(serverPort_);
      if (connect(link->server, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0) {
        shutdown(client, SHUT_RDWR);
      } else {
        const int on = 1;
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        setsockopt(link->server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        TLink* l = link.get();
        l->threads[0] = std::thread([this, l] { Forward(*l, l->client, l->server, watched_ == TWatched::kToServer); });
        l->threads[1] = std::thread([this, l] { Forward(*l, l->server, l->client, watched_ == TWatched::kFromServer); });
      }
      links_.push_back(std::move(link));
    }
  }

  void Forward(TLink& link, int from, int to, bool watched) {
    std::vector<char> buffer(64 * 1024);
    for (;;) {
      const ssize_t got = read(from, buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        shutdown(to, SHUT_WR);
        return;
      }
      if (watched && (link.watchedBytes += static_cast<std::uint64_t>(got)) >= bytes_) {
        cut_ = true;
        shutdown(link.client, SHUT_RDWR);
        shutdown(link.server, SHUT_RDWR);
        return;
      }
      for (ssize_t sent = 0; sent < got;) {
        const ssize_t n = send(to, buffer.data() + sent, static_cast<size_t>(got - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          shutdown(from, SHUT_RD);
          return;
        }
        sent += n;
      }
    }
  }

  unsigned short serverPort_;
  TWatched watched_;
  std::uint64_t bytes_;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  unsigned port_ = 0;
  std::atomic<bool> cut_{false};
  // Only the acceptor's thread adds to them, and the destructor reads them once it has ended.
  std::vector<std::unique_ptr<TLink>> links_;
  std::thread acceptor_;
};

}  // namespace pasaje::test
