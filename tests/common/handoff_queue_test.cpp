#include "common/handoff_queue.h"

#include <gtest/gtest.h>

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
