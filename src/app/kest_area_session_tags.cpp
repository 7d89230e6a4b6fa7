// The session's own tags: login, the installation identifier, events, the
// router's diversions and the "config" switches. Every other tag is
// registered by the area it is for; a tag nothing registered is ignored.
#include <wx/frame.h>

#include <ctime>

#include "app/kest_area_session.h"
#include "common/words.h"
#include "config/identifier.h"
#include "config/preferences.h"
#include "display/kest_ansi_display.h"

namespace {

// Takes the text before the first newline; with no newline `find` gives npos and the whole text is
// kept, so "Ann\nrest" gives "Ann" and "Ann" stays "Ann".
std::string_view first_line(std::string_view text) { return text.substr(0, text.find('\n')); }

}  // namespace

void session_area::register_tags(tag_registry& tags) {
  tags.on("login", [this](const tag_call& t) {
    // An empty payload still logs in; only the name's profile switch is skipped.
    if (!t.payload.empty()) host_.player_named(first_line(t.payload));
    login_time_ = long(std::time(nullptr));
    logged_in_ = true;
    // Logged in, so the login answers stop replying to prompts for the rest of this connection.
    login_answers_.disarm();
    host_.session_logged_in();
  });
  tags.on("event", [this](const tag_call& t) {
    if (word_match(t.payload, "colorflash")) {
      if (prefs_.settings().colorflash_enable) router_.current().colour_flash(next_word(t.payload));
    } else if (t.payload == "bkpong") {
      // The stopwatch's elapsed milliseconds become the measured round trip.
      last_ping_ms_ = latency_.Time();
      host_.ping_measured(last_ping_ms_);
    }
  });
  tags.on("append", [this](const tag_call& t) { router_.append_to(t.payload); });
  tags.on("unappend", [this](const tag_call&) { router_.end_append(); });
  tags.on("chdiv", [this](const tag_call& t) { router_.channel_divert(t.payload); });
  tags.on("chudiv", [this](const tag_call&) { router_.end_channel_divert(); });
  tags.on("divert", [this](const tag_call& t) { router_.divert_to(t.payload); });
  tags.on("undivert", [this](const tag_call&) { router_.end_divert(); });
  tags.on("config", [this](const tag_call& t) {
    const config_plan plan = plan_config(parse_config(t.payload));
    if (plan.field) prefs_.change(plan.field, plan.value);
    // The flash is passed on even when the plan changes no preference.
    host_.flash(plan.flash);
  });
  tags.on("uuid", [this](const tag_call& t) { set_uuid(t.payload); });
}

void session_area::dispatch_tag(std::string_view name, std::string_view payload) { tags_.dispatch(name, payload); }

void session_area::set_uuid(std::string_view id) {
  // With a store, the preferences decide and keep the identifier and `uuid_` copies theirs;
  // without one, an empty id draws a fresh identifier and any other keeps at most its first 32
  // characters.
  if (key_value_store* store = host_.identifier_store()) {
    prefs_.set_uuid(id, *store, int64_t(std::time(nullptr)));
    uuid_ = prefs_.uuid;
  } else {
    uuid_ = id.empty() ? generate_identifier(random_) : std::string(id.substr(0, 32));
  }
}

void session_area::note_command() { last_command_time_ = long(std::time(nullptr)); }
