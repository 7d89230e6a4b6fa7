#include "common/handoff_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

TEST(handoff_queue, TasksFromManyThreadsRunOnTheCallingThreadInPostOrder) {
  handoff_queue queue;
  constexpr int threads = 4, per_thread = 2000;
  std::vector<std::vector<int>> seen(threads);
  const std::thread::id gui = std::this_thread::get_id();
  bool all_on_gui = true;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      for (int i = 0; i < per_thread; ++i)
        queue.post([&, t, i] {
          all_on_gui = all_on_gui && std::this_thread::get_id() == gui;
          seen[size_t(t)].push_back(i);
        });
    });
  // The GUI thread drains while the workers are still posting.
  size_t ran = 0;
  while (ran < size_t(threads * per_thread)) ran += queue.run_pending();
  for (std::thread& w : workers) w.join();
  EXPECT_TRUE(all_on_gui);
  for (int t = 0; t < threads; ++t) {
    ASSERT_EQ(seen[size_t(t)].size(), size_t(per_thread));
    for (int i = 0; i < per_thread; ++i) ASSERT_EQ(seen[size_t(t)][size_t(i)], i) << "thread " << t;
  }
  EXPECT_TRUE(queue.empty());
}

TEST(handoff_queue, ATaskThatPostsRunsOnTheNextDrain) {
  handoff_queue queue;
  int runs = 0;
  queue.post([&] {
    ++runs;
    queue.post([&] { ++runs; });
  });
  EXPECT_EQ(queue.run_pending(), 1u);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(queue.run_pending(), 1u);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(queue.run_pending(), 0u);
}

// The frame clears its wake as it is destroyed: a worker still inside the old
// wake would reach a destroyed window, so clearing waits for it.
TEST(handoff_queue, ClearingTheWakeWaitsForAWakeInProgress) {
  handoff_queue queue;
  std::mutex order_mutex;
  std::vector<std::string> order;
  auto note = [&](const char* what) {
    std::lock_guard<std::mutex> lock(order_mutex);
    order.emplace_back(what);
  };
  std::atomic<bool> inside{false};
  std::atomic<bool> release{false};
  queue.set_wake([&] {
    inside = true;
    while (!release) std::this_thread::yield();
    note("wake returned");
  });
  std::thread worker([&] { queue.post([] {}); });
  while (!inside) std::this_thread::yield();
  std::thread clearing([&] {
    queue.set_wake(nullptr);
    note("wake cleared");
  });
  // Give the clearing thread every chance to finish early if it could.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  release = true;
  worker.join();
  clearing.join();
  EXPECT_EQ(order, (std::vector<std::string>{"wake returned", "wake cleared"}));
  // Cleared: a later post wakes nothing.
  queue.post([] {});
  EXPECT_EQ(queue.run_pending(), 2u);
}
