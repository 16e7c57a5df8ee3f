#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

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

// A thread that runs calls handed to it, one at a time, while the thread that hands
// them on goes on ticking: the hand-off between a watcher and its waits.
class TAsideThread {
 public:
  TAsideThread() = default;
  ~TAsideThread();
  TAsideThread(const TAsideThread&) = delete;
  TAsideThread& operator=(const TAsideThread&) = delete;

  // Runs `call` on the thread and `tick` here every `interval` until the call has
  // returned; raises here what the call raised. The call's objects go to that thread and
  // back whole: nothing here may touch them meanwhile.
  void Run(const std::function<void()>& call, const std::function<void()>& tick, std::chrono::milliseconds interval);

 private:
  void Serve();

  std::mutex mutex_;
  std::condition_variable changed_;
  const std::function<void()>* call_ = nullptr;  // the call handed over, until it returns
  bool done_ = false;
  bool ending_ = false;
  std::exception_ptr error_;
  std::thread thread_;
};

}  // namespace pasaje
