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
                               download_starter start_download)
    : dir_(std::move(config_dir)), mixer_(mixer), start_download_(std::move(start_download)) {
  if (!dir_) return;
  std::string bytes;
  bool moved = false;
  if (read_or_set_aside(*dir_ + "/" + std::string(sound_version_file), bytes, moved) != file_read_result::ok) return;
  versions_ = read_sound_versions(bytes);
}

void sound_registry::play_sound_tag(std::string_view payload) {
  const sound_request r = read_sound_payload(payload);
  if (!is_safe_sound_name(r.name)) return;
  sound_entry* e = fetch_sound(sound_relative_path(r.name), r.version);
  if (r.preload || !e || e->channels != 1) return;
  mixer_.play<kest_audio_playout_mono_memory>(e->data, e->length);
}

sound_registry::load_result sound_registry::load(sound_entry& e, const std::string& relative_path) {
  if (!dir_) return load_result::missing;
  decoded_sound d = decode_sound_file(*dir_ + "/" + relative_path);
  switch (d.result) {
    case decoded_sound::outcome::missing: return load_result::missing;
    case decoded_sound::outcome::unusable: return load_result::unusable;
    case decoded_sound::outcome::loaded: break;
  }
  e.data = d.data.get();
  e.length = d.length;
  e.channels = d.channels;
  e.buffers.push_back(std::move(d.data));
  return load_result::loaded;
}

void sound_registry::start_download(sound_entry& e, int32_t version, sound_state next) {
  e.requested_version.store(version);
  e.state.store(next);
  if (start_download_) start_download_(e.name, [this, entry = &e](bool failed) { sound_download_done(entry, failed); });
}

sound_entry* sound_registry::fetch_sound(const std::string& path, int32_t version) {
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

  if (e->state.load() == sound_state::fresh) {
    // The player's file goes by the sound name, between "soundpack/" and
    // ".ogg"; a path of another shape has none.
    constexpr std::string_view prefix = "soundpack/", suffix = ".ogg";
    const std::string_view p = path;
    if (p.starts_with(prefix) && p.size() >= prefix.size() + suffix.size() && p.ends_with(suffix)) {
      const std::string_view name = p.substr(prefix.size(), p.size() - prefix.size() - suffix.size());
      if (load(*e, custom_sound_path(name)) == load_result::loaded) e->state.store(sound_state::custom);
    }
  }
  if (e->state.load() == sound_state::custom) return e;

  bool update_due = false;
  {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(versions_.begin(), versions_.end(), [&](const sound_version& v) { return v.file == path; });
    update_due = it != versions_.end() && it->version != version && it->version < unmanaged_version;
    if (!update_due) {
      if (it == versions_.end()) versions_.push_back({path, version});
      else it->version = version;
    }
  }

  switch (e->state.load()) {
    case sound_state::fresh:
      switch (load(*e, path)) {
        case load_result::loaded: e->state.store(sound_state::loaded); return e;
        case load_result::unusable: e->state.store(sound_state::unusable); return e;
        case load_result::missing: start_download(*e, version, sound_state::fetching); return nullptr;
      }
      return nullptr;
    case sound_state::fetching:
      return nullptr;
    case sound_state::fetched:
      switch (load(*e, path)) {
        case load_result::missing: start_download(*e, version, sound_state::fetching); return nullptr;
        case load_result::loaded: e->state.store(sound_state::loaded); break;
        case load_result::unusable: e->state.store(sound_state::unusable); break;
      }
      if (update_due) start_download(*e, version, sound_state::updating);
      return e;
    case sound_state::loaded:
    case sound_state::updating:
    case sound_state::unusable: {
      const bool was_unusable = e->state.load() == sound_state::unusable;
      if (update_due && e->state.load() != sound_state::updating) start_download(*e, version, sound_state::updating);
      return was_unusable ? nullptr : e;
    }
    case sound_state::custom:
      return e;
  }
  return nullptr;
}

void sound_registry::sound_download_done(sound_entry* entry, bool failed) {
  if (failed) {
    entry->state.store(sound_state::unusable);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    const int32_t version = entry->requested_version.load();
    auto it = std::find_if(versions_.begin(), versions_.end(),
                           [&](const sound_version& v) { return v.file == entry->name; });
    if (it == versions_.end()) versions_.push_back({entry->name, version});
    else it->version = version;
  }
  entry->state.store(sound_state::fetched);
}

bool sound_registry::save_sound_versions() {
  if (!dir_) return false;
  std::string bytes;
  {
    std::lock_guard lock(mutex_);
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
