// The hand-off between the thread that reads rows ahead and the one that takes them.
// Each case drives a reader thread to a known point (waiting for room, say) before it
// checks; nothing here depends on how long anything takes.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "row_queue.h"

namespace pasaje::test {
namespace {

TSourceRow Row(size_t bytes, char fill = 'r') {
  TSourceRow row;
  row.bytes.assign(bytes, fill);
  return row;
}

// Waits for `condition`, which the other thread makes true; fails after a long while.
void WaitUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the other thread never got there";
    std::this_thread::yield();
  }
}

TEST(RowQueue, ReaderThatFindsItFullWakesOnlyOnceItIsHalfEmpty) {
  TRowQueue queue(4, 1 << 20);
  std::atomic<int> put{0};
  std::thread reader([&] {
    for (int i = 0; i < 5; ++i) {
      ASSERT_TRUE(queue.Put(Row(10)));
      ++put;
    }
    queue.Finish(nullptr);
  });
  WaitUntil([&] { return queue.ReaderWaiting(); });
  EXPECT_EQ(put.load(), 4);
  TSourceRow row;
  ASSERT_TRUE(queue.Take(row));  // three left: more than half
  EXPECT_TRUE(queue.ReaderWaiting());
  EXPECT_EQ(put.load(), 4);
  ASSERT_TRUE(queue.Take(row));  // two left: half
  WaitUntil([&] { return put.load() == 5; });
  int taken = 2;
  while (queue.Take(row)) ++taken;
  EXPECT_EQ(taken, 5);
  reader.join();
}

TEST(RowQueue, RowLargerThanTheByteBoundGoesInAloneAndTheNextWaits) {
  TRowQueue queue(100, 64);
  std::atomic<int> put{0};
  std::thread reader([&] {
    ASSERT_TRUE(queue.Put(Row(1000, 'a')));  // alone in an empty queue: taken at once
    ++put;
    ASSERT_TRUE(queue.Put(Row(1, 'b')));
    ++put;
    queue.Finish(nullptr);
  });
  WaitUntil([&] { return queue.ReaderWaiting(); });
  EXPECT_EQ(put.load(), 1);
  EXPECT_EQ(queue.Rows(), 1u);
  TSourceRow row;
  ASSERT_TRUE(queue.Take(row));
  EXPECT_EQ(row.bytes, std::string(1000, 'a'));
  ASSERT_TRUE(queue.Take(row));
  EXPECT_EQ(row.bytes, "b");
  EXPECT_FALSE(queue.Take(row));
  reader.join();
}

TEST(RowQueue, StopWhileTheReaderWaitsEndsItsPutAndEveryLaterOne) {
  TRowQueue queue(2, 1 << 20);
  std::atomic<bool> refused{false};
  std::thread reader([&] {
    ASSERT_TRUE(queue.Put(Row(1)));
    ASSERT_TRUE(queue.Put(Row(1)));
    refused = !queue.Put(Row(1));  // full: waits until the stop
    EXPECT_FALSE(queue.Put(Row(1)));
  });
  WaitUntil([&] { return queue.ReaderWaiting(); });
  queue.Stop();
  reader.join();
  EXPECT_TRUE(refused.load());
  TSourceRow row;
  EXPECT_FALSE(queue.Take(row));
}

TEST(RowQueue, ErrorComesAfterEveryRowReadBeforeIt) {
  TRowQueue queue(8, 1 << 20);
  std::thread reader([&] {
    for (char c : {'x', 'y', 'z'}) ASSERT_TRUE(queue.Put(Row(1, c)));
    queue.Finish(std::make_exception_ptr(std::runtime_error("row 4 cannot be read")));
  });
  reader.join();
  TSourceRow row;
  std::string taken;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(queue.Take(row));
    taken += row.bytes;
  }
  EXPECT_EQ(taken, "xyz");
  EXPECT_THROW(queue.Take(row), std::runtime_error);
}

}  // namespace
}  // namespace pasaje::test
