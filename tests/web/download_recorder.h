// Collects download completions from the worker thread and lets a test wait
// for them (a marker, never a quiet period).
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct download_recorder {
  struct done {
    std::string path;
    bool failed;
  };

  std::function<void(bool)> callback(const std::string& path) {
    return [this, path](bool failed) {
      std::lock_guard lock(mutex);
      results.push_back({path, failed});
      cv.notify_all();
    };
  }

  // False when `n` completions have not arrived within a generous bound; the
  // bound only keeps a broken build from hanging.
  bool wait_for(size_t n) {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, std::chrono::seconds(20), [&] { return results.size() >= n; });
  }

  std::vector<done> snapshot() {
    std::lock_guard lock(mutex);
    return results;
  }

  std::mutex mutex;
  std::condition_variable cv;
  std::vector<done> results;
};
