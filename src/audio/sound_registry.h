// The sound pack: which effects the client holds, decoded in memory, in what
// version, and which are being fetched from the web site. Effects are played
// from memory on the mixer; a missing or outdated file is downloaded in the
// background and plays from a later request on.
//
// Threads: the GUI thread runs everything except sound_download_done, which
// the download worker calls. An entry's state is atomic, so the worker's
// write is seen by a later request without a data race; the version list is
// guarded by the registry's mutex. Sample buffers are written only before an
// entry becomes loaded or custom and are never freed while the registry
// lives, since playouts started earlier may still read them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/sound_payload.h"

class audio_mixer;

enum class sound_state : int {
  fresh = 0,      // never looked at
  fetching = 1,   // no usable local file; a download runs or was refused
  fetched = 2,    // a download finished; load on the next request
  loaded = 3,     // the official file is in memory
  updating = 4,   // the loaded data plays while a newer version downloads
  custom = 5,     // the player's replacement is in memory; never updated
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

  // Reads the version file when the configuration directory is known.
  sound_registry(std::optional<std::string> config_dir, audio_mixer& mixer, download_starter start_download);

  // The "sound" tag (and "//soundtest", which passes the rest of its line):
  // fetch the named effect and play it unless "preload" was asked for. A
  // name that is not a plain relative path is ignored: no file, no request.
  void play_sound_tag(std::string_view payload);

  // The entry for a relative path with its data, loading or downloading as
  // needed; nothing while the file is not here yet.
  sound_entry* fetch_sound(const std::string& path, int32_t version);

  // Replaces the version file as a whole; false when there is no directory
  // or the write failed (the old file is then intact).
  bool save_sound_versions();

  // The downloader's completion, on its own thread.
  void sound_download_done(sound_entry* entry, bool failed);

  // The entry of a relative path if it was ever requested (for tests and
  // diagnostics; its data fields belong to the GUI thread).
  const sound_entry* find_entry(const std::string& path);
  // The stored version of a relative path (for tests and diagnostics).
  std::optional<int32_t> stored_version(const std::string& path);

 private:
  enum class load_result { missing, unusable, loaded };
  load_result load(sound_entry& e, const std::string& relative_path);
  void start_download(sound_entry& e, int32_t version, sound_state next);

  std::optional<std::string> dir_;
  audio_mixer& mixer_;
  download_starter start_download_;

  std::mutex mutex_;  // guards entries_ and versions_
  std::map<std::string, std::unique_ptr<sound_entry>, std::less<>> entries_;
  std::vector<sound_version> versions_;
};
