// The sound pack: which effects the client holds, decoded in memory, in what
// version, and which are being fetched from the web site. Effects are played
// from memory on the mixer; a missing or outdated file is downloaded in the
// background and plays from a later request on. A file is decoded on the
// registry's own worker, one at a time, never on the GUI thread: even a short
// effect takes tens of milliseconds, more than a frame.
//
// Threads: the GUI thread runs everything except sound_download_done, which
// the download worker calls, and the decoding itself. The decode worker
// reads only the file and its own job; its result goes back through the
// poster and is stored (and played) on the GUI thread. An entry's state is
// atomic, so the download worker's write is seen by a later request without
// a data race; the version list is guarded by the registry's mutex, the job
// queue by the decode mutex. Sample buffers are written only on the GUI
// thread, before an entry becomes loaded or custom, and are never freed while
// the registry lives, since playouts started earlier may still read them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "audio/ogg_decoder.h"
#include "audio/sound_payload.h"

class audio_mixer;

enum class sound_state : int {
  fresh = 0,      // never looked at
  fetching = 1,   // no usable local file; a download runs or was refused
  fetched = 2,    // a download finished; load on the next request
  loaded = 3,     // the official file is in memory
  updating = 4,   // the loaded data plays while a newer version downloads
  custom = 5,     // the player's replacement is in memory; never updated
  decoding = 6,   // the file is being decoded on the worker
  unusable = 99,  // undecodable or unsuitable file, or a failed download
};

struct sound_entry {
  explicit sound_entry(std::string path) : name(std::move(path)) {}

  const std::string name;  // the relative path
  std::atomic<sound_state> state{sound_state::fresh};
  std::atomic<int32_t> requested_version{0};

  // GUI thread only.
  const uint8_t* data = nullptr;
  size_t length = 0;
  int channels = 0;
  std::vector<std::unique_ptr<uint8_t[]>> buffers;  // every buffer ever loaded
};

class sound_registry {
 public:
  // Starts the download of a relative path; `done(failed)` follows unless the
  // downloader refuses the path (already pending, or failed before). `done`
  // may run on any thread.
  using download_starter = std::function<void(const std::string& path, std::function<void(bool failed)> done)>;

  // Hands a task to the GUI thread, which runs it later; called on the
  // decode worker.
  using poster = std::function<void(std::function<void()> task)>;
  // Decodes the file at an absolute path; called on the decode worker.
  using decoder = std::function<decoded_sound(const std::string& path)>;

  // Reads the version file when the configuration directory is known.
  sound_registry(std::optional<std::string> config_dir, audio_mixer& mixer, download_starter start_download,
                 poster post, decoder decode = decode_sound_file);
  ~sound_registry();
  sound_registry(const sound_registry&) = delete;
  sound_registry& operator=(const sound_registry&) = delete;

  // Waits for a decode in flight and ends the worker before what it posts
  // to goes away; no decode starts afterwards and results not yet handed
  // over are dropped. GUI thread.
  void stop_decoding();

  // The "sound" tag (and "//soundtest", which passes the rest of its line):
  // fetch the named effect and play it unless "preload" was asked for. A
  // name that is not a plain relative path is ignored: no file, no request.
  void play_sound_tag(std::string_view payload);

  // The entry for a relative path with its data, decoding or downloading as
  // needed; nothing while the file is not here yet or is being decoded.
  sound_entry* fetch_sound(const std::string& path, int32_t version) { return fetch(path, version, false); }

  // Replaces the version file as a whole; false when there is no directory
  // or the write failed (the old file is then intact).
  bool save_sound_versions();

  // What opening the version file found that the player should hear of (a
  // name that is not a file, a file too large); taking them empties the list.
  std::vector<std::string> take_notices() { return std::exchange(notices_, {}); }

  // The downloader's completion, on its own thread.
  void sound_download_done(sound_entry* entry, bool failed);

  // The entry of a relative path if it was ever requested (for tests and
  // diagnostics; its data fields belong to the GUI thread).
  const sound_entry* find_entry(const std::string& path);
  // The stored version of a relative path (for tests and diagnostics).
  std::optional<int32_t> stored_version(const std::string& path);

 private:
  // One file to decode: the player's replacement first when there may be
  // one, then the official file.
  struct decode_job {
    sound_entry* entry;
    std::string custom_path;  // absolute; empty when the path has none
    std::string path;         // absolute
    int32_t version;
    bool after_download;      // the entry was fetched, not fresh
    bool play;                // the request that started it plays the result
    std::weak_ptr<void> alive;
  };
  struct decode_result {
    decoded_sound custom;
    decoded_sound official;
  };

  // `play`: the sound plays once its file is decoded, if it was not here yet.
  sound_entry* fetch(const std::string& path, int32_t version, bool play);
  // Records the requested version; true when the stored one is out of date
  // and a download of the new one is due.
  bool note_version(const std::string& path, int32_t version);
  void start_decode(sound_entry& e, int32_t version, bool after_download, bool play);
  void decode_loop();
  void decode_done(const decode_job& job, decode_result& result);
  void keep(sound_entry& e, decoded_sound& d);
  void start_download(sound_entry& e, int32_t version, sound_state next);

  std::optional<std::string> dir_;
  audio_mixer& mixer_;
  download_starter start_download_;

  std::mutex mutex_;  // guards entries_ and versions_
  std::map<std::string, std::unique_ptr<sound_entry>, std::less<>> entries_;
  std::vector<sound_version> versions_;
  std::vector<std::string> notices_;

  poster post_;
  decoder decode_;
  // Expires when the registry stops decoding: results still on their way to
  // the GUI thread are dropped then. GUI thread only.
  std::shared_ptr<void> alive_ = std::make_shared<int>(0);
  std::mutex decode_mutex_;  // guards jobs_ and stopping_
  std::condition_variable decode_wake_;
  std::deque<decode_job> jobs_;
  bool stopping_ = false;
  std::thread worker_;  // started with the first decode
};
