#include "waits.h"

#include <future>
#include <thread>

namespace pasaje {

void RunAside(const std::function<void()>& call, const std::function<void()>& tick,
              std::chrono::milliseconds interval) {
  std::packaged_task<void()> task(call);
  std::future<void> done = task.get_future();
  std::thread aside(std::move(task));
  while (done.wait_for(interval) != std::future_status::ready) tick();
  aside.join();
  done.get();
}

}  // namespace pasaje
