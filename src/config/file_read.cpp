#include "config/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

file_read_result read_settings_file(const std::string& path, std::string& out, size_t limit) {
  out.clear();
  // Non-blocking so that opening a pipe does not wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return file_read_result::missing;
    // A socket cannot be opened at all; anything else that is not a file
    // is told apart from a file we may not read.
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return file_read_result::not_a_file;
    return file_read_result::unreadable;
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return file_read_result::unreadable;
  }
  if (!S_ISREG(st.st_mode) || size_t(st.st_size) > limit) {
    ::close(fd);
    return S_ISREG(st.st_mode) ? file_read_result::too_large : file_read_result::not_a_file;
  }
  out.reserve(size_t(st.st_size));
  char buf[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      out.clear();
      return file_read_result::unreadable;
    }
    if (n == 0) break;
    // A file that grows while it is read is held to the same limit.
    if (out.size() + size_t(n) > limit) {
      ::close(fd);
      out.clear();
      return file_read_result::too_large;
    }
    out.append(buf, size_t(n));
  }
  ::close(fd);
  return file_read_result::ok;
}

std::string set_aside(const std::string& path) {
  for (int n = 1; n <= 9; ++n) {
    const std::string to = path + ".bad" + (n == 1 ? std::string() : "." + std::to_string(n));
    struct stat st{};
    if (::lstat(to.c_str(), &st) == 0) continue;  // never over something else
    if (::rename(path.c_str(), to.c_str()) == 0) return to;
    return {};
  }
  return {};
}

file_read_result read_or_set_aside(const std::string& path, std::string& out, bool& set_aside_done,
                                   std::vector<std::string>& notices, size_t limit) {
  set_aside_done = false;
  const file_read_result result = read_settings_file(path, out, limit);
  if (result == file_read_result::not_a_file) {
    notices.push_back("'" + path + "' is not a file; it is left as it is and not written over.");
  } else if (result == file_read_result::too_large) {
    const std::string moved = set_aside(path);
    set_aside_done = !moved.empty();
    notices.push_back(set_aside_done ? "'" + path + "' was too large to read; it was moved to '" +
                                                           moved + "' and a new one is written."
                                                     : "'" + path + "' is too large to read; it is left as it is.");
  }
  return result;
}
