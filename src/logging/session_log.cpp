/*
 * file_log_output wraps a POSIX descriptor opened for appending, and session_log drives it through
 * the log_output interface. start stores the options and the cleaned name, then open_file builds
 * the path from the folder, the name and the day. It creates the folder, opens the file and writes
 * the HTML head into an empty file. write moves to a new file once the day changes, formats the
 * line into the reused buffer, writes it, and checks that the file still has a name. Any error
 * goes through fail, which records the message, closes the file and marks the log inactive.
 */
#include "logging/session_log.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

// ---- the file

int file_log_output::open(const std::string& path, bool& fresh) {
  // Opening again never leaves the previous descriptor behind.
  close();
  // Only the player reads what was said to the character.
  fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd_ < 0) return errno;
  struct stat st {};
  // A pipe or a device under the name is no log of ours.
  const int error = ::fstat(fd_, &st) != 0 ? errno : !S_ISREG(st.st_mode) ? EINVAL : 0;
  if (error) {
    close();
    return error;
  }
  // A file that already has content gets no second head.
  fresh = st.st_size == 0;
  return 0;
}

int file_log_output::write(std::string_view bytes) {
  if (fd_ < 0) return EBADF;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      // An interrupted write is retried, and a partial write loops on the bytes that are left.
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(size_t(n));
  }
  return 0;
}

int file_log_output::check() {
  struct stat st {};
  if (fd_ < 0) return EBADF;
  if (::fstat(fd_, &st) != 0) return errno;
  // A link count of zero means the file was removed, so writes would succeed but vanish.
  return st.st_nlink == 0 ? ENOENT : 0;
}

void file_log_output::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// ---- the log

bool session_log::fail(int error, const char* what) {
  // Builds a message such as "could not open '…': Permission denied".
  failure_ = std::string(what) + " '" + path_ + "': " + std::strerror(error);
  out_.close();
  active_ = false;
  return false;
}

bool session_log::open_file(std::time_t now) {
  out_.close();
  path_ = options_.folder + "/" + log_file_name(character_, local_day(now), options_.style.format);
  next_day_ = next_local_day(now);
  std::error_code ignored;
  // Errors are ignored here; a folder that could not be made shows up as the open failing.
  std::filesystem::create_directories(options_.folder, ignored);
  bool fresh = false;
  if (const int error = out_.open(path_, fresh)) return fail(error, "could not open");
  if (fresh) {
    if (const int error = out_.write(log_file_head(options_.style.format))) return fail(error, "could not write");
  }
  active_ = true;
  return true;
}

bool session_log::start(const options& o, std::string_view character, std::time_t now) {
  options_ = o;
  character_ = file_safe_name(character);
  failure_.clear();
  return open_file(now);
}

void session_log::stop() {
  out_.close();
  active_ = false;
}

bool session_log::set_character(std::string_view character, std::time_t now) {
  std::string name = file_safe_name(character);
  // When the cleaned name is unchanged, the current file stays, and the result is whether the log
  // is running.
  if (name == character_) return active_;
  character_ = std::move(name);
  return active_ ? open_file(now) : false;
}

bool session_log::write(const styled_line& line, size_t from, std::time_t now) {
  // A stopped log reports true, since this write did not stop it.
  if (!active_) return true;
  // A session past midnight goes on in the new day's file.
  if (now >= next_day_ && !open_file(now)) return false;
  std::tm stamp{};
  if (options_.style.timestamps) localtime_r(&now, &stamp);
  buffer_.clear();
  append_log_line(buffer_, line, from, options_.style, options_.style.timestamps ? &stamp : nullptr);
  if (const int error = out_.write(buffer_)) return fail(error, "could not write");
  if (const int error = out_.check()) return fail(error, "could not write");
  return true;
}
