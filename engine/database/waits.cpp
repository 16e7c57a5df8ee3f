#include "waits.h"

#include <utility>

namespace pasaje {

TAsideThread::~TAsideThread() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void TAsideThread::Serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return ending_ || call_; });
    if (!call_) return;
    const std::function<void()>& call = *call_;
    lock.unlock();
    std::exception_ptr error;
    try {
      call();
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    call_ = nullptr;
    error_ = error;
    done_ = true;
    changed_.notify_all();
  }
}

void TAsideThread::Run(const std::function<void()>& call, const std::function<void()>& tick,
                       std::chrono::milliseconds interval) {
  std::unique_lock lock(mutex_);
  // Started with the first call: one thread for every call after it, since the client
  // library sets up each new thread that calls it, which costs more than a short call.
  if (!thread_.joinable()) thread_ = std::thread([this] { Serve(); });
  call_ = &call;
  done_ = false;
  changed_.notify_all();
  while (!changed_.wait_for(lock, interval, [this] { return done_; })) {
    lock.unlock();
    tick();
    lock.lock();
  }
  if (std::exception_ptr error = std::exchange(error_, nullptr)) std::rethrow_exception(error);
}

}  // namespace pasaje
