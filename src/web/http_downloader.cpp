#include "web/http_downloader.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <filesystem>
#include <system_error>

#include "web/relative_path.h"

namespace {

struct write_state {
  int fd;
  size_t written = 0;
  size_t limit;
  bool too_big = false;
  bool write_error = false;
};

size_t write_body(char* data, size_t size, size_t count, void* user) {
  auto* w = static_cast<write_state*>(user);
  const size_t n = size * count;
  // A body without a declared length is cut here; a short count ends the
  // transfer with an error.
  if (w->written + n > w->limit) {
    w->too_big = true;
    return 0;
  }
  size_t done = 0;
  while (done < n) {
    const ssize_t r = ::write(w->fd, data + done, n - done);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      w->write_error = true;
      return 0;
    }
    done += size_t(r);
  }
  w->written += n;
  return n;
}

// A parent step anywhere in the path, as a second line behind the
// relative-path check.
bool has_parent_step(const std::string& path) {
  for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
    if (slash >= 2 && path.compare(slash - 2, 2, "..") == 0) return true;
  return false;
}

// Creates the folders of `path` below `directory`.
bool make_folders(const std::string& directory, const std::string& path) {
  for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string folder = directory + "/" + path.substr(0, slash);
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  return true;
}

constexpr std::string_view temporary_prefix = ".download-";

// Earlier versions wrote "<target>.XXXXXX" beside the target.
bool is_old_temporary(const std::string& name) {
  constexpr std::string_view extension = ".ogg.";
  if (name.size() < extension.size() + 7) return false;
  const size_t tail = name.size() - 6;
  if (name.compare(tail - extension.size(), extension.size(), extension) != 0) return false;
  for (size_t i = tail; i < name.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

// Removes a temporary file unless a running transfer holds its lock.
void remove_if_unheld(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(file.c_str());
  ::close(fd);
}

// libcurl is loaded on the first transfer, on the worker thread, not with
// the program: it brings a score of libraries of its own (TLS, Kerberos,
// LDAP, SSH) that a session without downloads would load at every start and
// keep resident. Its global set-up is safe on any thread since 7.84.
struct curl_library {
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  bool loaded = false;
};

template <typename F>
bool resolve(void* handle, const char* name, F& out) {
  out = reinterpret_cast<F>(dlsym(handle, name));
  return out != nullptr;
}

// The library, or one with `loaded` false when it cannot be had (every
// transfer then fails).
const curl_library& curl_functions() {
  static const curl_library library = [] {
    curl_library l;
    void* handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return l;
    const bool all = resolve(handle, "curl_global_init", l.global_init) &&
                     resolve(handle, "curl_easy_init", l.easy_init) &&
                     resolve(handle, "curl_easy_setopt", l.easy_setopt) &&
                     resolve(handle, "curl_easy_perform", l.easy_perform) &&
                     resolve(handle, "curl_easy_getinfo", l.easy_getinfo) &&
                     resolve(handle, "curl_easy_cleanup", l.easy_cleanup);
    l.loaded = all && l.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return l;
  }();
  return library;
}

}  // namespace

http_downloader::http_downloader(download_options options) : options_(std::move(options)) {
  worker_ = std::thread([this] { http_thread(); });
}

http_downloader::~http_downloader() {
  {
    std::lock_guard lock(request_mutex_);
    stopping_ = true;
  }
  abort_.store(true);
  wake_.notify_all();
  worker_.join();
}

bool http_downloader::request_download(const std::string& path, completion done) {
  {
    std::lock_guard lock(request_mutex_);
    if (stopping_ || failed_.count(path)) return false;
    for (const request& r : pending_)
      if (r.path == path) return false;
    pending_.push_back({path, std::move(done)});
  }
  wake_.notify_all();
  return true;
}

bool http_downloader::has_failed(const std::string& path) {
  std::lock_guard lock(request_mutex_);
  return failed_.count(path) != 0;
}

void http_downloader::remove_stale_temporaries() {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(options_.directory) / options_.temporary_folder;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    if (abort_.load()) return;
    if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    const std::string name = it->path().filename().string();
    const bool ours = it.depth() == 0 && name.starts_with(temporary_prefix);
    if (ours || is_old_temporary(name)) remove_if_unheld(it->path());
  }
}

void http_downloader::http_thread() {
  remove_stale_temporaries();
  std::unique_lock lock(request_mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
    if (stopping_) return;
    const std::string path = pending_.front().path;
    lock.unlock();
    const bool ok = transfer(path);
    lock.lock();
    if (stopping_) return;  // aborted: no callback, the caller may be gone
    completion done = std::move(pending_.front().done);
    pending_.pop_front();
    if (!ok) failed_.insert(path);
    lock.unlock();
    if (done) done(!ok);
    lock.lock();
  }
}

int http_downloader::progress(void* self, long long, long long, long long, long long) {
  return static_cast<http_downloader*>(self)->abort_.load() ? 1 : 0;
}

http_downloader::transfer_result http_downloader::attempt(const std::string& url, int fd) {
  const curl_library& lib = curl_functions();
  CURL* curl = lib.loaded ? lib.easy_init() : nullptr;
  if (!curl) return transfer_result::failed;
  write_state w{fd, 0, options_.max_bytes};
  lib.easy_setopt(curl, CURLOPT_URL, url.c_str());
  lib.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  lib.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  lib.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  lib.easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  lib.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  lib.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, options_.connect_timeout_seconds);
  lib.easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, std::max(1L, options_.min_bytes_per_second));
  lib.easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, options_.stall_seconds);
  lib.easy_setopt(curl, CURLOPT_TIMEOUT, options_.deadline_seconds);
  lib.easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options_.max_bytes));
  lib.easy_setopt(curl, CURLOPT_WRITEFUNCTION, write_body);
  lib.easy_setopt(curl, CURLOPT_WRITEDATA, &w);
  lib.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  lib.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
  lib.easy_setopt(curl, CURLOPT_XFERINFODATA, this);
  const CURLcode rc = lib.easy_perform(curl);
  long status = 0;
  lib.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  long connects = 0;
  lib.easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &connects);
  long redirects = 0;
  lib.easy_getinfo(curl, CURLINFO_REDIRECT_COUNT, &redirects);
  lib.easy_cleanup(curl);

  if (rc == CURLE_ABORTED_BY_CALLBACK && abort_.load()) return transfer_result::aborted;
  // Only the site itself is waited for: a redirect's target that cannot be
  // reached fails this one file.
  if (redirects == 0) {
    if (rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_COULDNT_CONNECT) return transfer_result::unreachable;
    // A timeout before any connection is an unreachable host; after one it
    // is a stalled or too slow transfer, which fails.
    if (rc == CURLE_OPERATION_TIMEDOUT && connects == 0) return transfer_result::unreachable;
  }
  // CURLE_OK also means the body matched its declared length; a cut body
  // ends with CURLE_PARTIAL_FILE.
  if (rc != CURLE_OK || status != 200 || w.too_big || w.write_error) return transfer_result::failed;
  return transfer_result::ok;
}

bool http_downloader::transfer(const std::string& path) {
  if (!is_safe_relative_path(path) || has_parent_step(path)) return false;
  const std::string local = options_.directory + "/" + path;
  const std::string url = options_.base_url + "/" + url_encode_path(path);
  const std::string temporary_folder =
      options_.temporary_folder.empty() ? options_.directory : options_.directory + "/" + options_.temporary_folder;
  if (::mkdir(temporary_folder.c_str(), 0777) != 0 && errno != EEXIST) return false;

  while (true) {
    std::string temp = temporary_folder + "/" + std::string(temporary_prefix) + "XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // Held until the file is closed: a start-up sweep of another run leaves
    // it alone.
    ::flock(fd, LOCK_EX | LOCK_NB);
    ::fchmod(fd, 0644);
    const transfer_result r = attempt(url, fd);
    const bool synced = r == transfer_result::ok && ::fsync(fd) == 0;
    bool placed = false;
    if (r == transfer_result::ok && synced && make_folders(options_.directory, path))
      placed = std::rename(temp.c_str(), local.c_str()) == 0;
    if (!placed) ::unlink(temp.c_str());
    ::close(fd);
    if (placed) return true;
    if (r != transfer_result::unreachable) return false;

    if (options_.on_retry) options_.on_retry(path);
    std::unique_lock lock(request_mutex_);
    if (wake_.wait_for(lock, options_.retry_interval, [this] { return stopping_; })) return false;
  }
}
