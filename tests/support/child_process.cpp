/*
 * Runs a program as a child whose standard output comes back on a pipe, then scans that output by
 * line prefix and reaps the child, with every wait bounded. The constructor forks and execs.
 * line_starting drains the pipe into buffer_, which keeps partial lines between calls. wait_exit
 * and terminate cache the status in exit_status_, so the destructor kills only a child not yet
 * reaped.
 */
#include "support/child_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

child_process::child_process(const std::vector<std::string>& argv) {
  // An empty argv or a failed pipe leaves pid_ and out_fd_ at -1, so later calls return empty or
  // nothing.
  if (argv.empty()) return;
  int out[2];
  if (pipe(out) != 0) return;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execv(args[0], args.data());
    // Reached only if execv failed: _exit skips the destructors copied into the child, and 127
    // reports the failure.
    _exit(127);
  }
  // The parent closes its write end, so a read sees end of output once the child's side closes.
  close(out[1]);
  out_fd_ = out[0];
}

child_process::~child_process() {
  if (pid_ > 0 && !exit_status_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_fd_ >= 0) close(out_fd_);
}

std::string child_process::line_starting(std::string_view prefix, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    for (size_t end; (end = buffer_.find('\n')) != std::string::npos;) {
      std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      if (line.compare(0, prefix.size(), prefix) == 0) return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (out_fd_ < 0 || left.count() <= 0) return {};
    pollfd p{out_fd_, POLLIN, 0};
    // A poll timeout or error goes round again, and the deadline check above then returns empty.
    if (poll(&p, 1, int(left.count())) <= 0) continue;
    char buf[256];
    const ssize_t n = read(out_fd_, buf, sizeof buf);
    if (n <= 0) return {};
    buffer_.append(buf, size_t(n));
  }
}

std::optional<int> child_process::wait_exit(int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!exit_status_ && pid_ > 0) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // A child ended by SIGTERM (15) reports 128 + 15 = 143.
      exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return exit_status_;
}

std::optional<int> child_process::terminate(int timeout_ms) {
  // The signal goes only to a child not yet reaped, so a pid reused after reaping is never
  // signalled.
  if (pid_ > 0 && !exit_status_) kill(pid_, SIGTERM);
  return wait_exit(timeout_ms);
}
