// Background download of files from the game's web site into the
// configuration directory, under the same relative path they have on the
// site. One transfer at a time on one worker thread (`http_thread`), in the
// order requested; a path is never pending twice, and a path whose download
// failed is not requested again while this downloader lives.
//
// A file is written to a temporary file in the temporary folder and renamed
// into place only after a complete transfer answered with status 200: a
// failed, cut, refused or aborted transfer leaves no file and no folder
// behind and never replaces the one already there. The folders of a path are
// made only for a file that arrived. A temporary file is locked while it is
// written; at start the worker removes those no one holds (left by a killed
// run) before its first transfer.
//
// "Unreachable" means the web site itself: only a connection to it that
// cannot be made is tried again. A redirect to a place that cannot be
// reached fails that one file.
//
// The completion callback runs on the worker thread with no lock of the
// downloader held. A caller that must act on the GUI thread hands the result
// over there itself.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>

struct download_options {
  // Scheme, host and optional port, without a trailing "/":
  // "https://www.varnholm.net", "http://127.0.0.1:8080".
  std::string base_url;
  // Files land in this directory under their relative path.
  std::string directory;
  // While the host cannot be reached the transfer is tried again this often.
  std::chrono::milliseconds retry_interval{5000};
  // Well above the largest playable effect (just under 882000 bytes).
  size_t max_bytes = 4 * 1024 * 1024;
  // A transfer slower than `min_bytes_per_second` on average over this many
  // seconds (one that moves no byte, or trickles) fails.
  long stall_seconds = 30;
  long min_bytes_per_second = 256;
  // No file takes longer than this, connection included, so a slow body
  // cannot hold the only transfer for long.
  long deadline_seconds = 120;
  long connect_timeout_seconds = 20;
  // Relative to `directory`: where temporary files are written (made when
  // missing) and where stale ones are removed at start; below it, the
  // temporary files of earlier versions ("name.ogg.XXXXXX") are removed too.
  std::string temporary_folder;
  // Called on the worker thread before each wait for another attempt (for
  // tests and logging).
  std::function<void(const std::string& path)> on_retry;
};

class http_downloader {
 public:
  using completion = std::function<void(bool failed)>;

  explicit http_downloader(download_options options);
  // Aborts a running transfer (its temporary file is removed) and drops the
  // requests still waiting; their callbacks are not called.
  ~http_downloader();
  http_downloader(const http_downloader&) = delete;
  http_downloader& operator=(const http_downloader&) = delete;

  // Queues the path unless it is pending or has failed before; true when
  // queued, and only then will `done` be called. A path that is not a plain
  // relative path is reported failed without any request or file.
  bool request_download(const std::string& path, completion done);

  bool has_failed(const std::string& path);

 private:
  struct request {
    std::string path;
    completion done;
  };
  enum class transfer_result { ok, failed, unreachable, aborted };

  void http_thread();
  void remove_stale_temporaries();
  bool transfer(const std::string& path);
  transfer_result attempt(const std::string& url, int fd);
  static int progress(void* self, long long, long long, long long, long long);

  download_options options_;

  std::mutex request_mutex_;  // guards pending_, failed_, stopping_
  std::condition_variable wake_;
  std::deque<request> pending_;  // the front one is being transferred
  std::set<std::string> failed_;
  bool stopping_ = false;
  std::atomic<bool> abort_{false};

  std::thread worker_;
};
