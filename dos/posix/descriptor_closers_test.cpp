// The closer threads: every descriptor handed over is closed by the time
// AwaitAll returns, a failing close counts as finished, a full queue makes
// the caller close its own, and nothing is left open when they go.
#include "dos/posix/descriptor_closers.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dos/posix/host/host_erasure_calls_for_test.h"

namespace dupereap {
namespace {

// A close, swapped into the table of system calls, that holds the closer
// threads at a gate until it opens (never the test's own thread), and
// counts.
struct Gate {
  std::thread::id test_thread = std::this_thread::get_id();
  std::mutex mutex;
  std::condition_variable opened_cv;
  bool opened = true;
  std::atomic<int> closes{0};
  std::atomic<int> waiting{0};
  std::atomic<bool> fail{false};
  std::mutex seen_mutex;
  std::multiset<int> seen;
};
Gate gate;

int GatedClose(int fd) {
  {
    const std::lock_guard<std::mutex> lock(gate.seen_mutex);
    gate.seen.insert(fd);
  }
  if (std::this_thread::get_id() != gate.test_thread) {
    ++gate.waiting;
    std::unique_lock<std::mutex> lock(gate.mutex);
    gate.opened_cv.wait(lock, [] { return gate.opened; });
    --gate.waiting;
  }
  ++gate.closes;
  if (gate.fail) {
    errno = EIO;
    return -1;
  }
  return 0;
}

void SetGate(bool opened) {
  {
    const std::lock_guard<std::mutex> lock(gate.mutex);
    gate.opened = opened;
  }
  gate.opened_cv.notify_all();
}

class DescriptorClosersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetGate(true);
    gate.closes = 0;
    gate.fail = false;
    const std::lock_guard<std::mutex> lock(gate.seen_mutex);
    gate.seen.clear();
  }
  void TearDown() override { SetGate(true); }
};

TEST_F(DescriptorClosersTest, EveryDescriptorHandedOverIsClosedOnceAwaited) {
  // Real descriptors, the system's close: none is still open after the wait.
  DescriptorClosers closers;
  std::vector<int> fds;
  for (int i = 0; i < 200; ++i) {
    const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    fds.push_back(fd);
    closers.Close(fd);
  }
  closers.AwaitAll();
  // Numbers come back in use only by opens made after the wait.
  for (int fd : fds) {
    EXPECT_EQ(fcntl(fd, F_GETFD), -1) << fd;
  }
  const DescriptorClosers::Counts made = closers.Made();
  EXPECT_EQ(made.by_closers + made.by_callers, 200u);
  EXPECT_GT(made.by_closers, 0u);
}

TEST_F(DescriptorClosersTest, AwaitWaitsForACloseUnderWayAndAFailedOneEndsIt) {
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "the close fails" : "the close succeeds");
    SetUp();
    gate.fail = fails;
    testing::ScopedHostErasureCalls swapped;
    swapped.Calls().close = GatedClose;
    DescriptorClosers closers(1, 4);
    SetGate(false);
    closers.Close(1000);
    std::atomic<bool> awaited{false};
    std::thread waiter([&] {
      closers.AwaitAll();
      awaited = true;
    });
    while (gate.waiting == 0) std::this_thread::yield();
    // The close is held at the gate: the wait cannot have ended.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(awaited);
    SetGate(true);
    waiter.join();
    EXPECT_TRUE(awaited);
    EXPECT_EQ(gate.closes, 1);
  }
}

TEST_F(DescriptorClosersTest, AFullQueueIsClosedOnTheCallersThread) {
  testing::ScopedHostErasureCalls swapped;
  swapped.Calls().close = GatedClose;
  DescriptorClosers closers(2, 3);
  SetGate(false);
  // Two held by the threads, three waiting; the sixth finds the queue full.
  closers.Close(1000);
  closers.Close(1001);
  while (gate.waiting < 2) std::this_thread::yield();
  for (int fd = 1002; fd < 1005; ++fd) closers.Close(fd);
  EXPECT_EQ(closers.Made().by_callers, 0u);
  closers.Close(1005);
  EXPECT_EQ(closers.Made().by_callers, 1u);
  SetGate(true);
  closers.AwaitAll();
  const DescriptorClosers::Counts made = closers.Made();
  EXPECT_EQ(made.by_closers, 5u);
  const std::lock_guard<std::mutex> lock(gate.seen_mutex);
  EXPECT_EQ(gate.seen, (std::multiset<int>{1000, 1001, 1002, 1003, 1004, 1005}));
}

TEST_F(DescriptorClosersTest, WhatIsStillWaitingIsClosedWhenTheyGo) {
  {
    testing::ScopedHostErasureCalls swapped;
    swapped.Calls().close = GatedClose;
    DescriptorClosers closers(1, 8);
    SetGate(false);
    for (int fd = 1000; fd < 1006; ++fd) closers.Close(fd);
    while (gate.waiting == 0) std::this_thread::yield();
    SetGate(true);
  }
  EXPECT_EQ(gate.closes, 6);
}

TEST_F(DescriptorClosersTest, NothingHandedOverStartsNoThreadAndAwaitReturns) {
  testing::ScopedHostErasureCalls swapped;
  swapped.Calls().close = GatedClose;
  DescriptorClosers closers(4, 16);
  closers.AwaitAll();
  EXPECT_EQ(closers.Made().by_closers + closers.Made().by_callers, 0u);
}

}  // namespace
}  // namespace dupereap
