#include "config/file_replace.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

constexpr mode_t default_mode = 0666;  // narrowed by the umask, as for any new file
constexpr int name_attempts = 100;

std::string parent_directory(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file a save should replace: the target of a link, else the path itself.
std::string resolve_target(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(path, ec)) return path;
  const std::filesystem::path target = std::filesystem::canonical(path, ec);
  if (ec) return path;  // a dangling link is replaced by the file itself
  return target.string();
}

bool write_all(file_system& fs, int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = fs.write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

}  // namespace

int file_system::create_new(const std::string& path, mode_t mode) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
}

ssize_t file_system::write(int fd, const void* data, size_t size) { return ::write(fd, data, size); }

int file_system::sync(int fd) { return ::fsync(fd); }

int file_system::close(int fd) { return ::close(fd); }

int file_system::rename(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()); }

int file_system::remove(const std::string& path) { return ::unlink(path.c_str()); }

void file_system::sync_directory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

file_system& system_file_system() {
  static file_system fs;
  return fs;
}

bool replace_file_contents(const std::string& path, std::string_view bytes, file_system& fs) {
  const std::string target = resolve_target(path);

  mode_t mode = default_mode;
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0) {
    // Only a file is replaced: a rename over a pipe or a device node (a
    // link may name one) would put our file in its place.
    if (!S_ISREG(old.st_mode)) {
      errno = EEXIST;
      return false;
    }
    mode = old.st_mode & 07777;
  }

  // A name of our own beside the target, so the rename stays within one file
  // system; a leftover from another process is never overwritten.
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < name_attempts && fd < 0; ++attempt) {
    temp = target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    fd = fs.create_new(temp, mode);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;

  const bool written = write_all(fs, fd, bytes) && fs.sync(fd) == 0;
  const bool closed = fs.close(fd) == 0;
  if (!written || !closed || fs.rename(temp, target) != 0) {
    fs.remove(temp);
    return false;
  }
  fs.sync_directory(parent_directory(target));
  return true;
}
