// The preferences store: the player profiles kept in "varnholm.cfg" in the
// configuration directory, the current profile, the sound switch, and the
// installation-wide values kept in the platform's key/value store (the
// identifier and its timestamps, the voting state, the configuration
// directory and the vote menu entries).
//
// The store holds data only. What a change means on screen (menu marks,
// relayout, fonts) is the toolkit layer's business: it reads the current
// profile after load, after a profile switch and after a reset.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/random.h"
#include "config/profile.h"

class file_system;
class key_value_store;

// One entry of the vote menu; either part may be absent.
struct vote_entry {
  std::optional<std::string> label;
  std::optional<std::string> address;
};

// Given the stored directory (empty when none is stored), the configuration
// directory to use, created if need be; nothing when there is none.
using directory_resolver = std::function<std::optional<std::string>(const std::string& stored)>;

class preferences {
 public:
  // The current profile name until a file or a login sets one.
  static constexpr std::string_view no_name = "NO_NAME";
  static constexpr std::string_view file_name = "varnholm.cfg";
  static constexpr std::string_view bad_file_suffix = ".bad";
  static constexpr size_t vote_count = 8;
  static constexpr size_t identifier_length = 32;

  preferences();

  // Reads the key/value store (generating an identifier when none is stored
  // and clearing entries older versions left), resolves the configuration
  // directory, reads the configuration file and chooses the current profile.
  // Everything held before is replaced. With a directory known, a current
  // profile exists afterwards.
  void load(key_value_store& kv, const directory_resolver& resolve_directory);
  // The same with the platform's directory rule.
  void load(key_value_store& kv);

  // Writes the key/value store, then replaces the configuration file as a
  // whole. False when the settings were not all saved: the key/value store
  // could not be written, or the file was not (no directory known, the file
  // could not be read at load and is kept for the user to recover, its
  // unusable contents could not be kept aside, or the write failed). The
  // previous file is then intact and the next save tries again. Never blocks
  // or asks the user anything.
  //
  // A file that was there at load but yielded no profile is first copied to
  // "varnholm.cfg.bad" (replacing an older copy), so the player can recover
  // it; only then is it written over.
  bool save(key_value_store& kv);

  // What the last load found wrong with the settings files (this one's and
  // the key/value store's) that the player should hear of; taking them
  // empties the list.
  std::vector<std::string> take_notices() { return std::exchange(notices_, {}); }

  // The description of the font the client starts with. New profiles take
  // it, and a profile without a font of its own is saved with it. Kept
  // across loads; set once at start-up, before the first load.
  void set_default_font(std::string description) { default_font_ = std::move(description); }
  const std::string& default_font() const { return default_font_; }

  // At login. The current profile name becomes the player name. The profile
  // of that name becomes current if there is one; otherwise the unnamed
  // current profile takes the name, or a copy of the named current profile is
  // made for the new character. True when a different existing profile became
  // current, so every setting must be applied again.
  bool select_profile(const std::string& player_name);

  // The server's identifier. Empty: a fresh default identifier and nothing
  // else. A new one becomes the identifier, the creation and both voting
  // times become `now`, and everything is saved; the current one again
  // changes nothing.
  void set_uuid(std::string_view payload, key_value_store& kv, int64_t now);

  // "Use Default Preferences" on the current profile. False when there is
  // none.
  bool reset_to_defaults();

  // The font the user picked, kept in the current profile.
  void store_font(const std::string& description, int32_t size);

  // The current profile's record of that popup window, or one holding the
  // name and zeros.
  popup_record find_popup_geometry(const std::string& name) const;
  // Replaces the position and size of the record of that name or adds one.
  void store_popup_geometry(const popup_record& record);

  // None before load, or when no configuration directory is known.
  profile* current();
  const profile* current() const;
  const std::vector<profile>& profiles() const { return profiles_; }

  // One setting of the current profile; 0 when there is none.
  int32_t get(int32_t profile::*field) const;
  // True when the value changed; nothing happens without a current profile.
  bool set(int32_t profile::*field, int32_t value);

  // The settings in force: the current profile, or built-in defaults while
  // there is none (no configuration directory), which then work the same
  // for this run but are never saved.
  profile& settings();
  const profile& settings() const;

  // The one path of every setting change: menus, the server's "config" tag,
  // keys and docking all come here. A changed value is told to the observer,
  // which applies it (menu mark, panels, layout); an equal value changes
  // nothing.
  void change(int32_t profile::*field, int32_t value);
  void flip(int32_t profile::*field) { change(field, settings().*field ? 0 : 1); }
  using change_observer = std::function<void(int32_t profile::*field)>;
  void set_observer(change_observer observer) { observer_ = std::move(observer); }

  // One getter and setter per integer setting.
#define VARNHOLM_SETTING(key, ...)                               \
  int32_t get_##key() const { return settings().key; }           \
  void set_##key(int32_t value) { change(&profile::key, value); }
#include "config/settings_list.h"
#undef VARNHOLM_SETTING

  // The configuration file's bytes for the present state.
  std::string config_file_bytes() const;

  // Seams for tests; the defaults are the system's files and the shared
  // random generator.
  void use_file_system(file_system& fs) { fs_ = &fs; }
  void use_random(random_generator& rng) { rng_ = &rng; }

  // Sound output on or off (the "system_audio_enable" element).
  int32_t system_audio_enable = 1;
  // The "curr_config" element: the name of the profile chosen at the last
  // login.
  std::string current_name{no_name};

  // Installation-wide values. Times are seconds since 1970.
  std::string uuid;
  int64_t uuid_create_time = 0;
  int64_t last_voting_time = 0;
  int64_t last_voting_reminder_time = 0;
  int32_t voting_reminders = 1;
  std::optional<std::string> config_dir;
  std::array<vote_entry, vote_count> votes;
  // The folder the player chose for session logs; nothing: the default.
  std::optional<std::string> log_folder;
  // The main window as it was when it last closed.
  struct window_record {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool maximised = false;
    bool operator==(const window_record&) const = default;
  };
  std::optional<window_record> main_window;

 private:
  void read_key_value_store(key_value_store& kv);
  void remove_legacy_entries(key_value_store& kv);
  void read_config_file();
  void parse_config(std::string_view bytes);
  void add_profile(profile p);
  void choose_current_profile();
  profile& add_default_profile();

  std::vector<profile> profiles_;
  std::optional<size_t> current_;
  profile fallback_;
  change_observer observer_;
  // The file exists but could not be read: a save must not replace it with
  // defaults.
  bool keep_unreadable_file_ = false;
  // The file was read but gave no profile: copy it aside before the first
  // save replaces it.
  bool keep_bad_copy_ = false;
  std::string default_font_;
  std::vector<std::string> notices_;
  file_system* fs_;
  // Identifiers are drawn from the generator given by use_random, or else
  // from one of its own mixed with the time it was made.
  random_generator* rng_ = nullptr;
  random_generator own_random_;
  random_generator& random() { return rng_ ? *rng_ : own_random_; }
};
