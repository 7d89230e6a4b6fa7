// A small HTTP/1.0 server on 127.0.0.1 for download tests: serves fixed
// responses by path, records every request, and can hold or stall a
// response. Each connection gets one response and is closed.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class http_test_server {
 public:
  struct response {
    int status = 200;
    std::string body;
    std::string location;          // a redirect's target
    bool send_length = true;       // false: the body ends when the connection closes
    bool stall = false;            // send the headers and part of the body, then nothing
    int hold_ms = 0;               // wait before answering (shows overlapping requests)
    bool gated = false;            // wait for release() before answering
    int trickle_ms = 0;            // send the body one byte at a time, this far apart
  };

  // Port 0: any free port.
  explicit http_test_server(int port = 0);
  ~http_test_server();

  int port() const { return port_; }
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  void set(const std::string& path, response r);
  void set_file(const std::string& path, std::string body);

  // Lets gated responses go out.
  void release();

  std::vector<std::string> requests();
  size_t request_count(const std::string& path);
  // The most requests answered at the same time.
  int max_in_flight();

 private:
  void accept_loop();
  void serve(int fd);

  int listener_ = -1;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable stop_cv_;
  bool stopping_ = false;
  bool released_ = false;
  std::map<std::string, response> routes_;
  std::vector<std::string> requests_;
  int in_flight_ = 0;
  int max_in_flight_ = 0;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};
