// Every complete server tag reaches the panel or service it is for. Panels
// that do not exist yet take their tags when they are built; until then
// those tags are ignored, as unknown tags always are.
#include <ctime>

#include "app/kest_mw.h"
#include "automap/kest_automap.h"
#include "common/words.h"
#include "display/kest_ansi_display.h"
#include "input/kest_input_window.h"
#include "config/identifier.h"
#include "config/preferences.h"
#include "net/tag_routes.h"

namespace {

// find returns npos when there is no newline, and substr then keeps the whole text.
std::string_view first_line(std::string_view text) { return text.substr(0, text.find('\n')); }

}  // namespace

void kest_mw::dispatch_tag(const char* name, const char* payload, int length) {
  const tag_route route = classify_tag(name);
  // A negative or zero length gives empty data, so no case reads through payload.
  const std::string_view data(payload, size_t(length > 0 ? length : 0));
  switch (route.kind) {
    case tag_kind::login: {
      if (!data.empty()) {
        const std::string_view player = first_line(data);
        // The name is the payload's first line, taken byte for byte as 8-bit data for the title.
        SetTitle(wxString("Varnholm - Player ") + wxString::From8BitData(player.data(), player.size()));
        // Selected before the panels and layout react, so everything that follows uses the new
        // character's settings.
        select_profile(std::string(player));
      }
      // Runs even when the tag carries no name: the login time and logged_in are set in either
      // case.
      login_time_ = long(std::time(nullptr));
      logged_in = true;
      apply_automap_visibility();
      automap_->apply_cell_size();
      automap_->renderer->redraw_now();
      input_->show_input();
      status_panels_logged_in();

      text_windows_logged_in();

      layout_frame();
      Refresh();
      break;
    }
    case tag_kind::dirs: {
      // The map reads the exits word (a malformed one gives no exits rather
      // than stray bits); the direction buttons take the same mask.
      automap_->model.apply_dirs(data);
      // The exit mask is copied only after apply_dirs, so it always matches what the map shows.
      exit_mask_ = automap_->model.exit_mask();
      status_panels_dirs(data);
      automap_->renderer->redraw_now();
      break;
    }
    case tag_kind::map:
      automap_->model.receive_map(data);
      break;
    case tag_kind::walkfail:
      // A tag with no payload gives nullopt rather than an empty view. The bump sound plays and
      // ticking starts only when walkfail returns true.
      if (automap_->model.walkfail(length > 0 ? std::optional<std::string_view>(data) : std::nullopt)) {
        play_wall_bump();
        automap_->start_ticking();
      }
      break;
    case tag_kind::areaname:
      automap_->model.set_area_name(data);
      automap_->redraw_now();
      break;
    case tag_kind::combat:
      automap_->model.set_combat(true);
      automap_->redraw_now();
      break;
    case tag_kind::ncombat:
      automap_->model.set_combat(false);
      automap_->redraw_now();
      // The fight is over: no enemy bar.
      status_panel_tag({tag_kind::enemyhp}, {});
      break;
    case tag_kind::event:
      if (word_match(data, "colorflash")) {
        // The colour flash runs only while the colorflash setting is on, and gets the words after
        // "colorflash".
        if (settings().colorflash_enable) router_->current().colour_flash(next_word(data));
      } else if (data == "bkpong") {
        // The latency reading is kept in last_ping_ms_ and shown by the status panels.
        last_ping_ms_ = latency.Time();
        status_panels_ping(last_ping_ms_);
      }
      break;
    case tag_kind::append:
      router_->append_to(data);
      break;
    case tag_kind::unappend:
      router_->end_append();
      break;
    case tag_kind::chdiv:
      router_->channel_divert(data);
      break;
    case tag_kind::chudiv:
      router_->end_channel_divert();
      break;
    case tag_kind::divert:
      router_->divert_to(data);
      break;
    case tag_kind::undivert:
      router_->end_divert();
      break;
    case tag_kind::config:
      apply_config_switch(parse_config(data));
      break;
    case tag_kind::uuid:
      set_uuid(data);
      break;
    case tag_kind::enemyhp:
    case tag_kind::group:
    case tag_kind::xpp:
    case tag_kind::hp:
    case tag_kind::bclear:
    case tag_kind::skystate:
    case tag_kind::icons:
    case tag_kind::fkey_button:
    case tag_kind::hint_button:
      status_panel_tag(route, data);
      break;

    case tag_kind::window_create:
      text_window_tag(route, data);
      break;

    case tag_kind::sound:
    case tag_kind::votemenu:
      audio_tag(route, data);
      break;

    case tag_kind::unknown:
      break;
  }
}

// A plan whose field is null changes no preference and only flashes its target.
void kest_mw::apply_config_switch(const config_switch& c) {
  const config_plan plan = plan_config(c);
  if (plan.field) shared_preferences.change(plan.field, plan.value);
  flash(plan.flash);
}

void kest_mw::flash(flash_target target) {
  switch (target) {
    case flash_target::automap: automap_->flash(); break;
    case flash_target::main_window: main_window_->flash(); break;
    case flash_target::input_window: input_->flash(); break;
    case flash_target::hint_buttons:
    case flash_target::status_display: flash_status_panel(target); break;
    case flash_target::popup_buttons: flash_popup_buttons(); break;
    case flash_target::none: break;
  }
}

void kest_mw::select_profile(const std::string& player) {
  // Returns early when the preferences refuse the switch, so nothing is re-applied.
  if (!shared_preferences.select_profile(player)) return;
  // Another character's settings: every mark, panel and the font again.
  const profile& s = settings();
  adopt_stored_font(text_font_, s.font, s.font_size);
  apply_settings();
  replace_panels();
  apply_font();
}

void kest_mw::set_uuid(std::string_view id) {
  // Once preferences are loaded, the id is stored through them with the key store and the current
  // time, and uuid_ is read back from them. Before that, an empty id is replaced by a generated
  // one and a longer id is cut to 32 characters, and nothing is stored.
  if (preferences_loaded_) {
    shared_preferences.set_uuid(id, platform_key_value_store(), int64_t(std::time(nullptr)));
    uuid_ = shared_preferences.uuid;
  } else {
    uuid_ = id.empty() ? generate_identifier(random_) : std::string(id.substr(0, 32));
  }
}
