// Work handed from another thread (the mixer's callback, a download) to the
// GUI thread. Any thread may post; only the GUI thread runs what was posted,
// on its next tick, so no worker ever touches a panel.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

class handoff_queue {
 public:
  using task = std::function<void()>;

  // Any thread. Tasks from one thread run in the order they were posted.
  void post(task t) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pending_.push_back(std::move(t));
    }
    // Called under its own lock, so once set_wake has replaced it no thread
    // is still inside the old one (it may point into a window being
    // destroyed). The wake must not post.
    std::lock_guard<std::mutex> lock(wake_mutex_);
    if (wake_) wake_();
  }

  // Told (on the posting thread) after every post, so a GUI thread that
  // sleeps between ticks can wake up; it must be safe to call from any thread.
  // Returns only when no call of the previous wake is running.
  void set_wake(std::function<void()> wake) {
    std::lock_guard<std::mutex> lock(wake_mutex_);
    wake_ = std::move(wake);
  }

  // The GUI thread: runs everything posted so far, outside the lock, so a
  // task may post again (that one runs on the next call). The number run.
  size_t run_pending() {
    std::vector<task> batch;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      batch.swap(pending_);
    }
    for (task& t : batch) t();
    return batch.size();
  }

  bool empty() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_.empty();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<task> pending_;
  std::mutex wake_mutex_;
  std::function<void()> wake_;
};
