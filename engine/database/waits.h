#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace pasaje {

// A call that may block for long on something outside the program: a server that does
// not answer an attach, a row another transaction holds while a write waits for it.
struct TWait {
  enum class TCause { Server, HeldRow };
  TCause cause = TCause::Server;
  // The database waited for, and its server when one is named ("Distribuir en 10.0.0.5").
  std::string database;
  std::string server;
  // The longest the call waits before it gives up.
  std::chrono::seconds limit{0};
  // For a held row: who holds rows in the database, asked on the waiting side while the
  // call goes on; empty when that cannot be told.
  std::function<std::string()> holder;
};

// Shows a wait to the person at the program while it lasts.
class TWaitWatcher {
 public:
  // Runs `call`, and shows `wait` while it lasts; raises what the call raised.
  virtual void Await(const TWait& wait, const std::function<void()>& call) = 0;

 protected:
  ~TWaitWatcher() = default;
};

// Runs `call` on a thread of its own and `tick` on the calling thread every `interval`
// until the call has returned; raises here what the call raised. The call's objects are
// handed to that thread and back whole: the calling thread must not touch them meanwhile.
void RunAside(const std::function<void()>& call, const std::function<void()>& tick,
              std::chrono::milliseconds interval);

}  // namespace pasaje
