/*
 * Keeps one cache entry per sound path and moves it through decoding, downloading and playback.
 * fetch looks at the entry's state, and a fresh or just-fetched entry gets a job queued for a
 * single worker thread. The worker decodes the player's custom file first, falls back to the
 * official one, and hands the result back through post_. decode_done then stores the samples,
 * starts a download when the file is missing or out of date, and plays the sound if asked. The
 * version list is read in the constructor, changed under mutex_ as requests and downloads arrive,
 * and written by save_sound_versions.
 */
#include "audio/sound_registry.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "audio/audio_mixer.h"
#include "audio/ogg_decoder.h"
#include "config/file_read.h"
#include "config/file_replace.h"
#include "web/relative_path.h"

namespace {

// Versions at or above this mark a file the server does not manage: it stops
// one download and is then replaced by the requested version.
constexpr int32_t unmanaged_version = 1000;

}  // namespace

sound_registry::sound_registry(std::optional<std::string> config_dir, audio_mixer& mixer,
                               download_starter start_download, poster post, decoder decode)
    : dir_(std::move(config_dir)),
      mixer_(mixer),
      start_download_(std::move(start_download)),
      post_(std::move(post)),
      decode_(std::move(decode)) {
  // Without a config directory versions_ stays empty, and every fetch goes straight to a download.
  if (!dir_) return;
  std::string bytes;
  bool moved = false;
  // Any read result other than ok leaves the version list empty.
  if (read_or_set_aside(*dir_ + "/" + std::string(sound_version_file), bytes, moved, notices_) != file_read_result::ok)
    return;
  versions_ = read_sound_versions(bytes);
}

sound_registry::~sound_registry() { stop_decoding(); }

void sound_registry::stop_decoding() {
  {
    std::lock_guard lock(decode_mutex_);
    // The flag and the empty queue are set under the lock, so the woken worker returns without
    // taking another job, and start_decode refuses new jobs from then on.
    stopping_ = true;
    jobs_.clear();
  }
  decode_wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  // Queued results hold a weak reference to alive_, so resetting it makes them expire and
  // decode_done never runs after the stop.
  alive_.reset();
}

void sound_registry::play_sound_tag(std::string_view payload) {
  const sound_request r = read_sound_payload(payload);
  if (!is_safe_sound_name(r.name)) return;
  sound_entry* e = fetch(sound_relative_path(r.name), r.version, !r.preload);
  // fetch returns null while decoding or downloading; in that case decode_done plays the sound
  // later if play was asked. Only mono entries are played here.
  if (r.preload || !e || e->channels != 1) return;
  mixer_.play<kest_audio_playout_mono_memory>(e->data, e->length);
}

void sound_registry::keep(sound_entry& e, decoded_sound& d) {
  e.data = d.data.get();
  e.length = d.length;
  e.channels = d.channels;
  // Earlier buffers stay in buffers, so a playout still reading an older buffer keeps valid memory
  // when data moves to the newest one.
  e.buffers.push_back(std::move(d.data));
}

void sound_registry::start_download(sound_entry& e, int32_t version, sound_state next) {
  // The version is stored before the state changes, so sound_download_done records the version
  // that was asked for.
  e.requested_version.store(version);
  e.state.store(next);
  // The callback keeps a raw entry pointer, which stays put as the map grows because each entry
  // sits behind a unique_ptr.
  if (start_download_) start_download_(e.name, [this, entry = &e](bool failed) { sound_download_done(entry, failed); });
}

bool sound_registry::note_version(const std::string& path, int32_t version) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(versions_.begin(), versions_.end(), [&](const sound_version& v) { return v.file == path; });
  // Example: stored 3 and requested 4 gives true, and the list keeps 3 until the download is done.
  // Stored 1000 and requested 4 gives false, and the list becomes 4. An unknown path is appended
  // and gives false.
  const bool update_due = it != versions_.end() && it->version != version && it->version < unmanaged_version;
  if (!update_due) {
    if (it == versions_.end()) versions_.push_back({path, version});
    else it->version = version;
  }
  return update_due;
}

void sound_registry::start_decode(sound_entry& e, int32_t version, bool after_download, bool play) {
  // After a download custom_path stays empty, so the freshly fetched official file is the one
  // decoded.
  decode_job job{&e, {}, *dir_ + "/" + e.name, version, after_download, play, alive_};
  if (!after_download) {
    // The player's file goes by the sound name, between "soundpack/" and
    // ".ogg"; a path of another shape has none.
    constexpr std::string_view prefix = "soundpack/", suffix = ".ogg";
    const std::string_view p = e.name;
    // Example: "soundpack/a/bell.ogg" gives the name "a/bell", and its custom file is
    // "<dir>/soundpack/custom/bell.ogg".
    if (p.starts_with(prefix) && p.size() >= prefix.size() + suffix.size() && p.ends_with(suffix)) {
      const std::string_view name = p.substr(prefix.size(), p.size() - prefix.size() - suffix.size());
      job.custom_path = *dir_ + "/" + custom_sound_path(name);
    }
  }
  {
    std::lock_guard lock(decode_mutex_);
    // Once stopping, the job is dropped and the entry keeps its state.
    if (stopping_) return;
    jobs_.push_back(std::move(job));
    // The worker is started lazily by the first job, under the same lock that guards the queue.
    if (!worker_.joinable()) worker_ = std::thread([this] { decode_loop(); });
  }
  e.state.store(sound_state::decoding);
  decode_wake_.notify_one();
}

void sound_registry::decode_loop() {
  std::unique_lock lock(decode_mutex_);
  for (;;) {
    decode_wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (stopping_) return;
    decode_job job = std::move(jobs_.front());
    jobs_.pop_front();
    // The lock is released for the slow decode, so start_decode and stop_decoding are not held up
    // by it.
    lock.unlock();
    // A task handed over must be copyable; the samples ride in a shared box.
    auto result = std::make_shared<decode_result>();
    if (!job.custom_path.empty()) result->custom = decode_(job.custom_path);
    // The official file is decoded only when no custom file was loaded.
    if (result->custom.result != decoded_sound::outcome::loaded) result->official = decode_(job.path);
    if (post_) {
      post_([this, job, result] {
        // The registry may have stopped (or gone) since.
        if (job.alive.expired()) return;
        decode_done(job, *result);
      });
    }
    lock.lock();
  }
}

void sound_registry::decode_done(const decode_job& job, decode_result& result) {
  sound_entry& e = *job.entry;
  // A loaded custom file skips both the version bookkeeping and any download.
  if (result.custom.result == decoded_sound::outcome::loaded) {
    keep(e, result.custom);
    e.state.store(sound_state::custom);
  } else {
    const bool update_due = note_version(e.name, job.version);
    switch (result.official.result) {
      // With no official file, a download is started and nothing is played.
      case decoded_sound::outcome::missing: start_download(e, job.version, sound_state::fetching); return;
      case decoded_sound::outcome::loaded:
        keep(e, result.official);
        e.state.store(sound_state::loaded);
        break;
      case decoded_sound::outcome::unusable: e.state.store(sound_state::unusable); break;
    }
    // A decode that follows a download can start an update download when the stored version still
    // differs and is below 1000.
    if (job.after_download && update_due) start_download(e, job.version, sound_state::updating);
    if (e.state.load() == sound_state::unusable) return;
  }
  if (job.play && e.channels == 1) mixer_.play<kest_audio_playout_mono_memory>(e.data, e.length);
}

sound_entry* sound_registry::fetch(const std::string& path, int32_t version, bool play) {
  // Names are checked by the tag handler; this keeps a caller that skipped
  // that from reading or requesting outside the pack.
  if (!is_safe_relative_path(path)) return nullptr;

  sound_entry* e;
  {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(path);
    if (it == entries_.end()) it = entries_.emplace(path, std::make_unique<sound_entry>(path)).first;
    e = it->second.get();
  }

  switch (e->state.load()) {
    case sound_state::fresh:
    case sound_state::fetched:
      // Without a directory there is no file to decode: the download is
      // asked for at once.
      if (!dir_) break;
      // A fetched entry has just been downloaded, so its decode skips the custom file.
      start_decode(*e, version, e->state.load() == sound_state::fetched, play);
      return nullptr;
    case sound_state::decoding:
      // The first request plays the result; this one neither waits nor
      // starts another decode.
      return nullptr;
    case sound_state::custom:
      return e;
    default:
      break;
  }

  // Every request that reaches here records its version, unless an update is due, in which case
  // the old version stays until the download finishes.
  const bool update_due = note_version(path, version);
  switch (e->state.load()) {
    case sound_state::fresh:
    case sound_state::fetched:
      start_download(*e, version, sound_state::fetching);
      return nullptr;
    case sound_state::fetching:
      return nullptr;
    case sound_state::loaded:
    case sound_state::updating:
    case sound_state::unusable: {
      const bool was_unusable = e->state.load() == sound_state::unusable;
      // An unusable entry is downloaded again only when an update is due, and fetch still returns
      // null for it.
      if (update_due && e->state.load() != sound_state::updating) start_download(*e, version, sound_state::updating);
      return was_unusable ? nullptr : e;
    }
    case sound_state::custom:
    case sound_state::decoding:
      return nullptr;
  }
  return nullptr;
}

void sound_registry::sound_download_done(sound_entry* entry, bool failed) {
  if (failed) {
    // After a failed download fetch returns null, and the file is only requested again once a
    // version update is due.
    entry->state.store(sound_state::unusable);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    // The version is read from requested_version, which start_download stored before asking for
    // the file.
    const int32_t version = entry->requested_version.load();
    auto it = std::find_if(versions_.begin(), versions_.end(),
                           [&](const sound_version& v) { return v.file == entry->name; });
    if (it == versions_.end()) versions_.push_back({entry->name, version});
    else it->version = version;
  }
  // fetched makes the next fetch decode the downloaded file as an after-download job.
  entry->state.store(sound_state::fetched);
}

bool sound_registry::save_sound_versions() {
  if (!dir_) return false;
  std::string bytes;
  {
    std::lock_guard lock(mutex_);
    // The bytes are built under the lock and written to disk outside it.
    bytes = sound_versions_bytes(versions_);
  }
  return replace_file_contents(*dir_ + "/" + std::string(sound_version_file), bytes);
}

std::optional<int32_t> sound_registry::stored_version(const std::string& path) {
  std::lock_guard lock(mutex_);
  for (const sound_version& v : versions_)
    if (v.file == path) return v.version;
  return std::nullopt;
}

const sound_entry* sound_registry::find_entry(const std::string& path) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(path);
  return it == entries_.end() ? nullptr : it->second.get();
}
