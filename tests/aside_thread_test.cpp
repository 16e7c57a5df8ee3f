// The hand-off that runs a watcher's waits on a thread of their own: the call runs
// there while the caller ticks, what it raises comes back, and the thread serves call
// after call.

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "waits.h"

namespace pasaje {
namespace {

using namespace std::chrono_literals;

TEST(TAsideThread, RunsEachCallAsideWhileTheCallerTicksAndReturnsWhatItRaised) {
  TAsideThread aside;
  const std::thread::id caller = std::this_thread::get_id();
  std::thread::id ran;
  int ticks = 0;
  int results = 0;
  const struct {
    std::chrono::milliseconds lasts;
    bool raises;
  } cases[] = {{0ms, false}, {120ms, false}, {60ms, true}, {0ms, true}, {30ms, false}};
  for (const auto& c : cases) {
    const int before = ticks;
    const auto call = [&] {
      ran = std::this_thread::get_id();
      std::this_thread::sleep_for(c.lasts);
      if (c.raises) throw std::runtime_error("lost");
      ++results;  // handed back whole: read by the caller after Run
    };
    bool raised = false;
    try {
      aside.Run(call, [&] { ++ticks; }, 10ms);
    } catch (const std::runtime_error& error) {
      raised = std::string(error.what()) == "lost";
    }
    EXPECT_EQ(raised, c.raises);
    EXPECT_NE(ran, caller);
    // A call of 120 ms is ticked through; one that returns at once need not be.
    if (c.lasts >= 100ms) {
      EXPECT_GE(ticks - before, 5);
    }
  }
  EXPECT_EQ(results, 3);
}

}  // namespace
}  // namespace pasaje
