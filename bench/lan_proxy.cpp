// A slow link for bench/run: forwards TCP connections on 127.0.0.1 to a server on
// 127.0.0.1, holding back everything it reads for a fixed time before passing it on,
// in order, so that every round trip through it takes twice that time longer; and, when
// given, passing on at most so many megabits a second each way, as a real link would.
//
//   pasaje_lan_proxy SERVER_PORT DELAY_MICROSECONDS [MEGABITS_PER_SECOND]
//
// Listens on a free port of 127.0.0.1, prints that port as its first line, and runs
// until it is killed. Each direction of each connection has a reader, which stamps
// every chunk it reads with the time it is due, and a writer, which sends the chunks
// in order once they are due; an end of stream travels the same way.

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "pasaje_lan_proxy: %s: %s\n", what, std::strerror(errno));
  std::exit(1);
}

sockaddr_in Loopback(unsigned short port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

void NoDelay(int socket) {
  const int on = 1;
  setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// One direction of a connection.
class TDirection {
 public:
  // `bytesPerSecond`: 0 for a link of any width.
  TDirection(int from, int to, Clock::duration delay, double bytesPerSecond)
      : from_(from), to_(to), delay_(delay), bytesPerSecond_(bytesPerSecond) {}

  void Read() {
    std::vector<char> buffer(64 * 1024);
    for (;;) {
      const ssize_t n = read(from_, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      const Clock::time_point due = Clock::now() + delay_;
      std::lock_guard lock(mutex_);
      // An empty chunk is the end of the stream (or a failed read, passed on as one).
      chunks_.push_back({due, n > 0 ? std::vector<char>(buffer.data(), buffer.data() + n) : std::vector<char>()});
      ready_.notify_one();
      if (n <= 0) return;
    }
  }

  void Write() {
    for (;;) {
      TChunk chunk;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return !chunks_.empty(); });
        chunk = std::move(chunks_.front());
        chunks_.pop_front();
      }
      // A narrow link passes a chunk only once the ones before it have gone through.
      if (bytesPerSecond_ > 0) {
        free_ = std::max(free_, chunk.due) + std::chrono::duration_cast<Clock::duration>(
                                                 std::chrono::duration<double>(chunk.bytes.size() / bytesPerSecond_));
        chunk.due = free_;
      }
      std::this_thread::sleep_until(chunk.due);
      if (chunk.bytes.empty()) {
        shutdown(to_, SHUT_WR);
        return;
      }
      for (size_t sent = 0; sent < chunk.bytes.size();) {
        const ssize_t n = write(to_, chunk.bytes.data() + sent, chunk.bytes.size() - sent);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          // The far side is gone: stop reading this direction too; the reader then
          // queues the end of the stream, which ends this loop.
          shutdown(from_, SHUT_RD);
          break;
        }
        sent += static_cast<size_t>(n);
      }
    }
  }

 private:
  struct TChunk {
    Clock::time_point due;
    std::vector<char> bytes;
  };

  int from_, to_;
  Clock::duration delay_;
  double bytesPerSecond_;
  Clock::time_point free_{};  // when the link has passed what it was given
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<TChunk> chunks_;
};

void Serve(int client, unsigned short serverPort, Clock::duration delay, double bytesPerSecond) {
  const int server = socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in address = Loopback(serverPort);
  if (server < 0 || connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    std::fprintf(stderr, "pasaje_lan_proxy: cannot reach port %u: %s\n", serverPort, std::strerror(errno));
    if (server >= 0) close(server);
    close(client);
    return;
  }
  NoDelay(client);
  NoDelay(server);
  TDirection up(client, server, delay, bytesPerSecond), down(server, client, delay, bytesPerSecond);
  std::thread threads[] = {std::thread(&TDirection::Read, &up), std::thread(&TDirection::Write, &up),
                           std::thread(&TDirection::Read, &down), std::thread(&TDirection::Write, &down)};
  for (std::thread& thread : threads) thread.join();
  close(server);
  close(client);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: pasaje_lan_proxy SERVER_PORT DELAY_MICROSECONDS [MEGABITS_PER_SECOND]\n");
    return 2;
  }
  const unsigned long serverPort = std::strtoul(argv[1], nullptr, 10);
  const long delayMicroseconds = std::strtol(argv[2], nullptr, 10);
  const double megabits = argc == 4 ? std::strtod(argv[3], nullptr) : 0;
  if (serverPort == 0 || serverPort > 65535 || delayMicroseconds < 0 || megabits < 0) {
    std::fprintf(stderr, "pasaje_lan_proxy: bad port, delay or width\n");
    return 2;
  }
  const double bytesPerSecond = megabits * 1e6 / 8;
  const Clock::duration delay = std::chrono::microseconds(delayMicroseconds);
  signal(SIGPIPE, SIG_IGN);
  // Wake up on time rather than within the default 50 µs of slack (threads inherit it).
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);

  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  if (listener < 0) Fail("socket");
  const int on = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address = Loopback(0);
  if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) Fail("bind");
  if (listen(listener, 16) != 0) Fail("listen");
  socklen_t length = sizeof address;
  if (getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) Fail("getsockname");
  std::printf("%u\n", ntohs(address.sin_port));
  std::fflush(stdout);

  for (;;) {
    const int client = accept(listener, nullptr, nullptr);
    if (client < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      Fail("accept");
    }
    std::thread(Serve, client, static_cast<unsigned short>(serverPort), delay, bytesPerSecond).detach();
  }
}
