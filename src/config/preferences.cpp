/*
 * Loads and saves the player's settings from two places: installation-wide values in a key/value
 * store, and per-character profiles in an XML file in the configuration directory. load resets the
 * object but keeps the file-system and random seams, the observer and the default font. It then
 * reads the store, resolves the directory, clears legacy entries, parses the file and picks the
 * current profile. save writes the store first, then replaces the file whole. current_ indexes
 * profiles_, and the run-time calls act through current(). Two flags set while reading the file
 * tell save whether to leave it alone or copy it aside first.
 */
#include "config/preferences.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "common/environment.h"
#include "common/random.h"
#include "config/file_read.h"
#include "config/file_replace.h"
#include "config/identifier.h"
#include "config/key_value_store.h"
#include "config/settings_table.h"
#include "config/xml_document.h"

namespace {

// Key/value store entries.
constexpr const char* key_uuid = "uuid";
constexpr const char* key_config_dir = "config_dir";
constexpr const char* key_log_folder = "log_folder";
// The five window entries are read together by read_window, and save writes them only while
// main_window holds a value.
constexpr const char* key_window_x = "main_window_x";
constexpr const char* key_window_y = "main_window_y";
constexpr const char* key_window_width = "main_window_width";
constexpr const char* key_window_height = "main_window_height";
constexpr const char* key_window_maximised = "main_window_maximised";

// A stored window needs all four numbers, each a 32-bit one, and a size.
std::optional<preferences::window_record> read_window(key_value_store& kv) {
  const auto x = kv.read_int(key_window_x), y = kv.read_int(key_window_y);
  const auto w = kv.read_int(key_window_width), h = kv.read_int(key_window_height);
  if (!x || !y || !w || !h) return std::nullopt;
  // The bound is 2^30 = 1073741824, so every value that passes fits int32_t and the casts below
  // cannot wrap; a stored width of 5000000000 drops the whole record.
  constexpr int64_t far = int64_t(1) << 30;
  for (int64_t v : {*x, *y, *w, *h})
    if (v < -far || v > far) return std::nullopt;
  // A zero or negative size also drops the record, so a restored window is never empty.
  if (*w <= 0 || *h <= 0) return std::nullopt;
  preferences::window_record r;
  r.x = int32_t(*x);
  r.y = int32_t(*y);
  r.width = int32_t(*w);
  r.height = int32_t(*h);
  // A missing maximised entry counts as not maximised; any nonzero value counts as maximised.
  r.maximised = kv.read_int(key_window_maximised).value_or(0) != 0;
  return r;
}

// The member pointer lets one loop in read_key_value_store and one in save handle all three times.
struct time_entry {
  const char* key;         // written by this version
  const char* legacy_key;  // the same value as older versions named it
  int64_t preferences::*field;
};

// On load the new key wins; the legacy key is read only when the new one is missing, and is then
// deleted. save writes only the new key, so after one load and save the legacy entries are gone.
const time_entry time_entries[] = {
    {"main_uuid_create_time", "(null)_uuid_create_time", &preferences::uuid_create_time},
    {"main_last_voting_time", "(null)_last_voting_time", &preferences::last_voting_time},
    {"main_last_voting_reminder_time", "(null)_last_voting_reminder_time", &preferences::last_voting_reminder_time},
};
constexpr const char* key_reminders = "main_voting_reminders";
constexpr const char* legacy_key_reminders = "(null)_voting_reminders";

// Profile settings older versions kept in the key/value store, under the
// prefix of their profile number. None is carried over.
constexpr const char* legacy_profile_prefix = "pf001_";
// remove_legacy_entries deletes these only after finding a legacy current-profile entry, and only
// if the prefixed "name" entry exists.
constexpr const char* legacy_profile_keys[] = {
    "name",          "font",           "font_size",          "keypad_walking",       "url_hotlinking",
    "local_echo",    "cmd_pushthrough", "button_display",    "fkey_button_display",  "button_tooltips",
    "hp_display",    "mini_hp_display", "enemy_hp_display",  "group_status_display", "popup_display",
    "mw_scrollbar_enable", "use_new_layout", "current_theme", "bright_color_display", "zmud_color_display",
    "gmud_color_display", "automap_docked", "automap_display", "automap_size",       "input_height",
};

// For example, vote_key(3, "url") gives "main_vote_menu3_url".
std::string vote_key(size_t n, const char* part) {
  return "main_vote_menu" + std::to_string(n) + "_" + part;
}

// The vote entries are server text, ISO-8859-1 bytes; the platform store
// holds UTF-8 text. Each byte goes in as its own character and comes back as
// that byte, so any label survives the round trip.
std::string latin1_to_utf8(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      out += char(c);
    } else {
      // For c >= 0x80, c >> 6 is 2 or 3, so the lead byte is always 0xC2 or 0xC3. For example,
      // 0xE9 becomes 0xC3 0xA9.
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The reverse; text with characters beyond ISO-8859-1 (a hand-edited file)
// stays as it was written.
std::string utf8_to_latin1(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += char(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size() &&
               (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
      // Rebuilds the byte from the two low bits of the lead byte and six bits of the continuation:
      // 0xC3 0xA9 gives (3 << 6) | 0x29 = 0xE9.
      out += char(((c & 0x03) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F));
      ++i;
    } else {
      // Returns the whole input unchanged, not the part converted so far.
      return text;
    }
  }
  return out;
}

// The identifier goes into the first line the client sends, so it is cut at
// the first blank or control byte: a line break in it would split that line.
std::string clean_identifier(std::string_view text) {
  // The text is cut to 32 bytes first and then at the first byte <= 0x20 or 0x7f. "abc def" gives
  // "abc", and a leading blank gives an empty string, which makes callers generate a new
  // identifier.
  text = text.substr(0, preferences::identifier_length);
  size_t n = 0;
  while (n < text.size() && static_cast<unsigned char>(text[n]) > 0x20 && text[n] != 0x7f) ++n;
  return std::string(text.substr(0, n));
}

// Older versions stored the profile number as the current profile name.
bool is_decimal_number(std::string_view s) {
  // One sign is allowed: "-12" passes, while "+" alone and "1.5" fail.
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Children other than the five known ones are skipped, and missing ones leave the fields empty or
// zero.
popup_record read_popup(xml_reader& r) {
  popup_record rec;
  std::string tag;
  while (r.next_child(tag)) {
    if (xml_name_is(tag, "name")) rec.name = r.read_text(xml_reader::short_text);
    else if (xml_name_is(tag, "x")) r.read_int(rec.x);
    else if (xml_name_is(tag, "y")) r.read_int(rec.y);
    else if (xml_name_is(tag, "width")) r.read_int(rec.width);
    else if (xml_name_is(tag, "height")) r.read_int(rec.height);
    else r.skip_element();
  }
  return rec;
}

void read_popup_list(xml_reader& r, std::vector<popup_record>& out) {
  std::string tag;
  while (r.next_child(tag)) {
    // Records of the same name are all kept; lookups later use the first one.
    if (xml_name_is(tag, "single_popup_window")) out.push_back(read_popup(r));
    else r.skip_element();
  }
}

// A legacy switch element: its number, when it holds one.
std::optional<int32_t> read_legacy_number(xml_reader& r) {
  int32_t v = 0;
  // A value that does not parse gives nothing, so the caller leaves the setting as it was.
  if (!r.read_int(v)) return std::nullopt;
  return v;
}

profile read_profile(xml_reader& r) {
  profile p;
  std::string tag;
  while (r.next_child(tag)) {
    if (xml_name_is(tag, "name")) {
      p.name = r.read_text(xml_reader::long_text);
      continue;
    }
    if (xml_name_is(tag, "font")) {
      p.font = r.read_text(xml_reader::long_text);
      continue;
    }
    if (xml_name_is(tag, "popup_window_list")) {
      read_popup_list(r, p.popups);
      continue;
    }
    // Each element is matched by a linear scan of the settings table; the first row of that name
    // takes the number.
    bool known = false;
    for (const setting_row& k : setting_rows()) {
      if (xml_name_is(tag, k.key)) {
        r.read_int(p.*k.field);
        known = true;
        break;
      }
    }
    if (known) continue;

    // Elements of older versions, folded into today's settings.
    if (xml_name_is(tag, "use_new_layout")) {
      // Any nonzero value becomes layout 1.
      if (auto v = read_legacy_number(r)) p.current_layout = *v != 0 ? 1 : 0;
    } else if (xml_name_is(tag, "bright_color_display")) {
      if (auto v = read_legacy_number(r); v && *v != 0) p.font_colors_setting = 1;
    } else if (xml_name_is(tag, "zmud_color_display")) {
      if (auto v = read_legacy_number(r); v && *v != 0) p.font_colors_setting = 2;
    } else if (xml_name_is(tag, "gmud_color_display")) {
      if (auto v = read_legacy_number(r); v && *v != 0) p.font_colors_setting = 3;
    } else {
      r.skip_element();
    }
  }
  // Runs after all elements, so the values folded in from legacy elements are range-checked too.
  p.validate();
  return p;
}

// Elements are written in the order read_profile accepts them. The default font stands in only in
// the file; the profile itself keeps its empty font.
void write_profile(xml_writer& w, const profile& p, const std::string& default_font) {
  w.open_element("single_config", true);
  w.write_element("name", p.name);
  w.write_element("font", p.font.empty() ? default_font : p.font);
  for (const setting_row& k : setting_rows()) w.write_int_element(k.key, p.*k.field);
  w.open_element("popup_window_list", true);
  for (const popup_record& rec : p.popups) {
    w.open_element("single_popup_window", true);
    w.write_element("name", rec.name);
    w.write_int_element("x", rec.x);
    w.write_int_element("y", rec.y);
    w.write_int_element("width", rec.width);
    w.write_int_element("height", rec.height);
    w.close_element(true);
  }
  w.close_element(true);
  w.close_element(true);
}

}  // namespace

// The generator's own seed is the current time truncated to 32 bits.
preferences::preferences() : fs_(&system_file_system()) { own_random_.mix_in(uint32_t(std::time(nullptr))); }

// The returned pointer is into profiles_, so adding a profile afterwards can leave it dangling.
profile* preferences::current() { return current_ ? &profiles_[*current_] : nullptr; }

const profile* preferences::current() const { return current_ ? &profiles_[*current_] : nullptr; }

int32_t preferences::get(int32_t profile::*field) const {
  const profile* p = current();
  // Gives 0 without a current profile, where settings() would give fallback_'s defaults.
  return p ? p->*field : 0;
}

profile& preferences::settings() {
  profile* p = current();
  // fallback_ is never placed in profiles_, so changes made to it are never written by save.
  return p ? *p : fallback_;
}

const profile& preferences::settings() const {
  const profile* p = current();
  return p ? *p : fallback_;
}

void preferences::change(int32_t profile::*field, int32_t value) {
  profile& s = settings();
  if (s.*field == value) return;
  s.*field = value;
  // The field already holds the new value when the observer runs, so the observer can read it back
  // through settings().
  if (observer_) observer_(field);
}

bool preferences::set(int32_t profile::*field, int32_t value) {
  profile* p = current();
  // Unlike change, this never calls the observer and does nothing without a current profile.
  if (!p || p->*field == value) return false;
  p->*field = value;
  return true;
}

// ---- loading

void preferences::load(key_value_store& kv) { load(kv, config_directory); }

void preferences::load(key_value_store& kv, const directory_resolver& resolve_directory) {
  // Back to the state before any load; the seams, the observer and the
  // default font stay.
  file_system* fs = fs_;
  random_generator* rng = rng_;
  // The assignment below brings a freshly time-seeded generator; restoring the copy keeps the
  // existing sequence going.
  random_generator own_random = own_random_;
  change_observer observer = std::move(observer_);
  std::string font = std::move(default_font_);
  *this = preferences();
  fs_ = fs;
  rng_ = rng;
  own_random_ = own_random;
  observer_ = std::move(observer);
  default_font_ = std::move(font);

  read_key_value_store(kv);
  for (std::string& n : kv.take_notices()) notices_.push_back(std::move(n));
  // The resolver receives an empty string when no directory is stored.
  config_dir = resolve_directory(kv.read_text(key_config_dir).value_or(""));
  for (size_t n = 0; n < vote_count; ++n) {
    // An empty stored label or address counts as absent.
    if (auto label = kv.read_text(vote_key(n, "name")); label && !label->empty())
      votes[n].label = utf8_to_latin1(*label);
    if (auto address = kv.read_text(vote_key(n, "url")); address && !address->empty())
      votes[n].address = utf8_to_latin1(*address);
  }
  if (auto folder = kv.read_text(key_log_folder); folder && !folder->empty()) log_folder = *folder;
  main_window = read_window(kv);
  // Runs after the key/value reads above, so the current-profile entry is deleted only after
  // everything else has been read.
  remove_legacy_entries(kv);

  // Without a directory there is nowhere to keep profiles: none exists.
  if (!config_dir) return;
  // A missing or unreadable file still leads to choose_current_profile, which then creates a
  // default profile.
  read_config_file();
  choose_current_profile();
}

void preferences::read_key_value_store(key_value_store& kv) {
  uuid = clean_identifier(kv.read_text(key_uuid).value_or(""));
  // With no stored identifier, the function returns early: the times and reminder switch keep
  // their defaults, and legacy time entries are neither read nor deleted.
  if (uuid.empty()) {
    uuid = generate_identifier(random());
    return;
  }
  for (const time_entry& e : time_entries) {
    if (auto v = kv.read_int(e.key)) {
      this->*e.field = *v;
    } else if (auto old = kv.read_int(e.legacy_key)) {
      this->*e.field = *old;
      kv.delete_entry(e.legacy_key);
    }
  }
  if (auto v = kv.read_int(key_reminders)) {
    // Only bit 0 is kept: a stored 3 gives 1 and a stored 2 gives 0.
    voting_reminders = int32_t(*v & 1);
  } else if (auto old = kv.read_int(legacy_key_reminders)) {
    voting_reminders = int32_t(*old & 1);
    kv.delete_entry(legacy_key_reminders);
  }
}

void preferences::remove_legacy_entries(key_value_store& kv) {
  std::string found;
  // The new name is checked first, and only one of the two entries is deleted per load.
  if (kv.exists("main_curr_config")) found = "main_curr_config";
  else if (kv.exists("(null)_curr_config")) found = "(null)_curr_config";
  else return;
  const std::optional<int64_t> number = kv.read_int(found);
  kv.delete_entry(found);
  // The comparison holds only when a number was read and it equals -1; an entry with no number
  // goes on to the profile keys.
  if (number == -1) return;  // older versions wrote -1 when no profile 1 existed
  const std::string prefix = legacy_profile_prefix;
  if (!kv.exists(prefix + "name")) return;
  for (const char* key : legacy_profile_keys) {
    // Each key is deleted only if present.
    if (kv.exists(prefix + key)) kv.delete_entry(prefix + key);
  }
}

void preferences::read_config_file() {
  std::string bytes;
  bool moved = false;
  switch (read_or_set_aside(*config_dir + "/" + std::string(file_name), bytes, moved, notices_)) {
    case file_read_result::ok:
      parse_config(bytes);
      // A non-empty file that gave no profile is copied aside at the next save; an empty file is
      // not.
      keep_bad_copy_ = !bytes.empty() && profiles_.empty();
      break;
    // Both flags stay false, so save writes a new file.
    case file_read_result::missing: break;
    case file_read_result::too_large:
      // Moved aside, the name is free for a new file as if there had been
      // none; where it could not be moved it is left alone.
      if (!moved) keep_unreadable_file_ = true;
      break;
    case file_read_result::not_a_file:
    case file_read_result::unreadable: keep_unreadable_file_ = true; break;
  }
}

void preferences::parse_config(std::string_view bytes) {
  xml_reader r(bytes);
  // Only the children of system_config_list are used; others at top level are skipped.
  r.skip_declaration();
  std::string tag;
  while (r.next_child(tag)) {
    if (xml_name_is(tag, "system_config_list")) {
      while (r.next_child(tag)) {
        if (xml_name_is(tag, "curr_config")) {
          // When several are present, the last one wins.
          current_name = r.read_text(xml_reader::short_text);
        } else if (xml_name_is(tag, "system_audio_enable")) {
          // Only bit 0 is kept, and only when the number parses; 2 becomes 0.
          if (r.read_int(system_audio_enable)) system_audio_enable &= 1;
        } else if (xml_name_is(tag, "single_config")) {
          add_profile(read_profile(r));
        } else {
          r.skip_element();
        }
      }
    } else if (xml_name_is(tag, "test1")) {
      // Its text is read and dropped.
      r.read_text(xml_reader::long_text);
    } else {
      r.skip_element();
    }
  }
}

// A second profile of the same name replaces the first one's settings, so a
// name always identifies one profile.
void preferences::add_profile(profile p) {
  for (profile& existing : profiles_) {
    if (existing.name == p.name) {
      // The replacement keeps the first profile's position in the list.
      existing = std::move(p);
      return;
    }
  }
  profiles_.push_back(std::move(p));
}

profile& preferences::add_default_profile() {
  // The returned reference is invalidated by the next profile added.
  profiles_.emplace_back();
  profiles_.back().font = default_font_;
  return profiles_.back();
}

void preferences::choose_current_profile() {
  // The name is still the initial value when the file gave no curr_config. A default unnamed
  // profile is added, and the lookup below then picks the first profile with an empty name.
  if (current_name == no_name) {
    add_default_profile();
    current_name.clear();
  } else if (is_decimal_number(current_name)) {
    current_name.clear();
  }
  for (size_t i = 0; i < profiles_.size(); ++i) {
    if (profiles_[i].name == current_name) {
      current_ = i;
      return;
    }
  }
  // With no match, the first profile becomes current. With profiles "Ann" and "Bob" and
  // curr_config "Cid", "Ann" is chosen and current_name becomes "Ann".
  if (profiles_.empty()) {
    add_default_profile();
    current_name.clear();
  } else {
    current_name = profiles_.front().name;
  }
  current_ = 0;
}

// ---- saving

std::string preferences::config_file_bytes() const {
  std::string out;
  xml_writer w(out);
  w.write_header();
  w.open_element("system_config_list", true);
  w.write_element("curr_config", current_name);
  w.write_int_element("system_audio_enable", system_audio_enable);
  for (const profile& p : profiles_) write_profile(w, p, default_font_);
  w.close_element(true);
  w.write_newline();
  return out;
}

bool preferences::save(key_value_store& kv) {
  kv.write_text(key_uuid, uuid);
  for (const time_entry& e : time_entries) kv.write_int(e.key, this->*e.field);
  kv.write_int(key_reminders, voting_reminders);
  // Without a directory the stored entry is left as it was.
  if (config_dir) kv.write_text(key_config_dir, *config_dir);
  for (size_t n = 0; n < vote_count; ++n) {
    // A missing address is written as empty, which load reads back as absent. When the label is
    // absent both entries are deleted, so an address without a label is not kept.
    if (votes[n].label) {
      kv.write_text(vote_key(n, "name"), latin1_to_utf8(*votes[n].label));
      kv.write_text(vote_key(n, "url"), latin1_to_utf8(votes[n].address.value_or("")));
    } else {
      kv.delete_entry(vote_key(n, "name"));
      kv.delete_entry(vote_key(n, "url"));
    }
  }

  // An absent log folder leaves the stored entry untouched rather than deleting it.
  if (log_folder) kv.write_text(key_log_folder, *log_folder);
  if (main_window) {
    kv.write_int(key_window_x, main_window->x);
    kv.write_int(key_window_y, main_window->y);
    kv.write_int(key_window_width, main_window->width);
    kv.write_int(key_window_height, main_window->height);
    kv.write_int(key_window_maximised, main_window->maximised ? 1 : 0);
  }

  // The store is flushed before any file work, so it is written even when the file is skipped
  // below.
  const bool kv_written = kv.flush();

  if (!config_dir || keep_unreadable_file_) return false;
  const std::string path = *config_dir + "/" + std::string(file_name);
  if (keep_bad_copy_) {
    // The copy is taken from the disk as it is now, and until it is safely
    // written the old file is not touched.
    std::string old;
    // When the file cannot be read now or is empty, no copy is made; the flag is cleared anyway
    // and the file is replaced. When the copy fails, the flag stays set so the next save tries
    // again.
    if (read_settings_file(path, old) == file_read_result::ok && !old.empty() &&
        !replace_file_contents(path + std::string(bad_file_suffix), old, *fs_))
      return false;
    keep_bad_copy_ = false;
  }
  // True only when both the file and the store were written.
  return replace_file_contents(path, config_file_bytes(), *fs_) && kv_written;
}

// ---- profiles at run time

bool preferences::select_profile(const std::string& player_name) {
  // The name is recorded even when no profile exists, so the next save writes it as curr_config.
  current_name = player_name;
  for (size_t i = 0; i < profiles_.size(); ++i) {
    if (profiles_[i].name == player_name) {
      // Logging in again with the current profile's name returns false.
      const bool changed = current_ != i;
      current_ = i;
      return changed;
    }
  }
  profile* p = current();
  if (!p) return false;
  if (p->name.empty()) {
    p->name = player_name;
    return false;
  }
  // The copy holds the same settings as the current profile, so nothing needs applying and the
  // result is false. With "Ann" current and "Bob" unknown, "Bob" is appended with Ann's settings
  // and becomes current.
  profile copy = *p;
  copy.name = player_name;
  profiles_.push_back(std::move(copy));
  current_ = profiles_.size() - 1;
  return false;
}

void preferences::set_uuid(std::string_view payload, key_value_store& kv, int64_t now) {
  const std::string id = clean_identifier(payload);
  // An empty identifier after cleaning replaces the identifier but sets no times and saves
  // nothing.
  if (id.empty()) {
    uuid = generate_identifier(random());
    return;
  }
  // The same identifier again is no new assignment: its times stand, and
  // nothing needs writing.
  if (id == uuid) return;
  uuid = id;
  uuid_create_time = now;
  last_voting_time = now;
  last_voting_reminder_time = now;
  // Writes both the key/value store and the configuration file.
  save(kv);
}

bool preferences::reset_to_defaults() {
  profile* p = current();
  if (!p) return false;
  p->reset_to_defaults();
  return true;
}

// Unlike change, this sets the values without telling the observer.
void preferences::store_font(const std::string& description, int32_t size) {
  profile* p = current();
  if (!p) return;
  p->font = description;
  p->font_size = size;
}

popup_record preferences::find_popup_geometry(const std::string& name) const {
  if (const profile* p = current()) {
    for (const popup_record& rec : p->popups) {
      // Returns the first record of that name.
      if (rec.name == name) return rec;
    }
  }
  popup_record rec;
  rec.name = name;
  return rec;
}

void preferences::store_popup_geometry(const popup_record& record) {
  profile* p = current();
  if (!p) return;
  // The first record of that name gets the new geometry while keeping its name; only without one
  // is the record appended.
  for (popup_record& rec : p->popups) {
    if (rec.name == record.name) {
      rec.x = record.x;
      rec.y = record.y;
      rec.width = record.width;
      rec.height = record.height;
      return;
    }
  }
  p->popups.push_back(record);
}
