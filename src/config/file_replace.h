// Replacing a file's whole contents so that a crash, a full disk or a failed
// write never leaves it half written: the new bytes go to a temporary file in
// the same directory, which is flushed to disk and then renamed over the old
// one. Until the rename the old file is untouched; after it the new one is
// complete.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

// The system calls a replacement makes. The defaults are the POSIX calls;
// tests override one of them to fail at that step.
class file_system {
 public:
  virtual ~file_system() = default;

  // A new file that must not exist yet; a descriptor, or -1 with errno set.
  virtual int create_new(const std::string& path, mode_t mode);
  virtual ssize_t write(int fd, const void* data, size_t size);
  virtual int sync(int fd);
  virtual int close(int fd);
  virtual int rename(const std::string& from, const std::string& to);
  virtual int remove(const std::string& path);
  // Makes the rename itself durable; failure only weakens that guarantee.
  virtual void sync_directory(const std::string& dir);
};

file_system& system_file_system();

// True when `path` now holds exactly `bytes`. On false the previous file (if
// any) is unchanged and no temporary file is left behind. A symbolic link is
// followed, so the file it names is replaced and the link kept; what is not
// a regular file (a folder, a pipe, a device) is never replaced. The new file
// is created with the permission bits of the one it replaces (narrowed by the
// umask, like any new file).
bool replace_file_contents(const std::string& path, std::string_view bytes, file_system& fs = system_file_system());
