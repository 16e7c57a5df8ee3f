// The hand-off between the thread that reads rows ahead and the one that takes them.
// Each case drives a reader thread to a known point (waiting for room, say) before it
// checks; nothing here depends on how long anything takes.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

// A row whose blob the taker reads from the source itself keeps the reader waiting until
// the taker takes the next row or stops: the two never use the connection at once.
TEST(RowQueue, RowThatHoldsTheReaderKeepsItWaitingUntilTheNextTakeOrAStop) {
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stopped" : "next row taken");
    TRowQueue queue(4, 1 << 20);
    std::atomic<int> put{0};
    std::thread reader([&] {
      TSourceRow held = Row(10);
      held.holdsReader = true;
      if (queue.Put(std::move(held))) ++put;
      if (queue.Put(Row(10))) ++put;
      queue.Finish(nullptr);
    });
    TSourceRow row;
    ASSERT_TRUE(queue.Take(row));
    EXPECT_TRUE(row.holdsReader);
    WaitUntil([&] { return queue.ReaderWaiting(); });
    EXPECT_EQ(put.load(), 0);
    EXPECT_EQ(queue.Rows(), 0u);
    if (stop) {
      queue.Stop();
      reader.join();
      EXPECT_EQ(put.load(), 0);
    } else {
      ASSERT_TRUE(queue.Take(row));
      EXPECT_FALSE(row.holdsReader);
      EXPECT_FALSE(queue.Take(row));
      reader.join();
      EXPECT_EQ(put.load(), 2);
    }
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

// A reader of parts as the comparison's reading thread is: a few rows of each part with
// room in turn, each part ended in its place.
void ReadParts(TRowQueue& queue, const std::vector<std::string>& parts) {
  std::vector<size_t> next(parts.size(), 0);
  size_t from = 0;
  while (const std::optional<size_t> part = queue.PartWithRoom(from)) {
    for (int n = 0; n < 2 && queue.HasRoom(*part); ++n) {
      if (next[*part] == parts[*part].size()) {
        queue.Finish(nullptr, *part);
        break;
      }
      ASSERT_TRUE(queue.Put(Row(1, parts[*part][next[*part]++]), *part));
    }
    from = *part + 1;
  }
}

TEST(RowQueue, PartsAreTakenInAnyOrderWhileTheReaderFillsThoseWithRoom) {
  // Three rows a part at most: the taker empties the last part first, then the others,
  // while the first two are full; the reader must not wait on a full part meanwhile.
  const std::vector<std::string> parts = {"abcdefghij", "klmnopq", "rstuvwxyz0123"};
  TRowQueue queue(3, 1 << 20, parts.size());
  std::thread reader([&] { ReadParts(queue, parts); });
  TSourceRow row;
  for (const size_t part : {size_t{2}, size_t{0}, size_t{1}}) {
    std::string taken;
    while (queue.Take(row, part)) taken += row.bytes;
    EXPECT_EQ(taken, parts[part]);
    EXPECT_TRUE(queue.Ready(part));
  }
  reader.join();
}

TEST(RowQueue, ReadyTellsWhetherAPartsTakeWouldWait) {
  TRowQueue queue(4, 1 << 20, 2);
  EXPECT_FALSE(queue.Ready(0));
  ASSERT_TRUE(queue.Put(Row(1), 1));
  EXPECT_FALSE(queue.Ready(0));
  EXPECT_TRUE(queue.Ready(1));
  queue.Finish(nullptr, 0);
  EXPECT_TRUE(queue.Ready(0));
  TSourceRow row;
  EXPECT_FALSE(queue.Take(row, 0));
  ASSERT_TRUE(queue.Take(row, 1));
  EXPECT_FALSE(queue.Ready(1));
}

TEST(RowQueue, AnErrorOfTheReadingEndsEveryUnfinishedPartAfterItsRows) {
  TRowQueue queue(8, 1 << 20, 2);
  std::thread reader([&] {
    for (const auto& [part, c] : {std::pair{0, 'a'}, {1, 'c'}, {0, 'b'}, {1, 'd'}, {1, 'e'}})
      ASSERT_TRUE(queue.Put(Row(1, c), part));
    queue.FinishAll(std::make_exception_ptr(std::runtime_error("lost")));
  });
  reader.join();
  TSourceRow row;
  for (size_t part : {size_t{1}, size_t{0}}) {
    std::string taken;
    try {
      while (queue.Take(row, part)) taken += row.bytes;
      ADD_FAILURE() << "part " << part << " ended without the error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "lost");
    }
    EXPECT_EQ(taken, part == 0 ? "ab" : "cde");
  }
}

}  // namespace
}  // namespace pasaje::test
