// The status panels and button bars in the frame: built with it, fed by
// their server tags, placed by the frame's layout, reset by the session.
#include "app/kest_area_status.h"

#include <wx/frame.h>
#include <wx/menu.h>

#include "app/frame_layout.h"
#include "app/menu_ids.h"
#include "display/kest_latin1.h"
#include "buttons/kest_button_groups.h"
#include "config/preferences.h"
#include "display/kest_ansi_display.h"
#include "display/kest_textctrl.h"
#include "net/tag_registry.h"
#include "panels/kest_group_display.h"
#include "panels/kest_status_bar.h"
#include "panels/kest_status_display.h"

void button_group_delete::operator()(kest_direction_buttons* group) const { delete group; }
void button_group_delete::operator()(kest_hint_buttons* group) const { delete group; }
void button_group_delete::operator()(kest_fkey_manager* group) const { delete group; }

namespace {

void place_at(kest_embedded_window* panel, const panel_rect& r) { panel->place_panel(r.x, r.y, r.width, r.height); }

status_parts parts_of(const profile& s) {
  return {s.hpbar_enable != 0, s.exp_display != 0, s.enemy_hpbar_enable != 0};
}

}  // namespace

status_area::status_area(wxWindow* frame, preferences& prefs, kest_main_window& main, command_sink& commands,
                         const session_view& session, click_sink& clicks, const wxFont& font,
                         random_generator& random)
    : frame_(frame), prefs_(prefs), main_(main), session_(session) {
  button_hooks hooks;
  hooks.send = [&commands](std::string_view command, bool echo) { commands.process_command(command, echo); };
  hooks.logged_in = [this] { return session_.is_logged_in(); };
  hooks.clicks = &clicks;
  // A click leaves the keyboard with the input line and the text at its
  // newest line, whichever button took it.
  hooks.after_click = [this](wxWindow* clicked) {
    redirect_focus(clicked);
    main_.follow();
  };
  direction_buttons_.reset(new kest_direction_buttons(frame, hooks));
  hint_buttons_.reset(new kest_hint_buttons(frame, hooks));
  fkey_buttons_.reset(new kest_fkey_manager(frame, hooks));

  group_display_ = new kest_group_display(
      frame, wxID_ANY, font,
      {[this] { return int(prefs_.settings().group_status_display); },
       [this] { return prefs_.settings().current_layout == 2; }});
  group_display_->Hide();
  status_display_ = new kest_status_display(frame, wxID_ANY, font, [this] { return parts_of(prefs_.settings()); });
  status_display_->set_edges(all_edges);
  status_bar_hooks bar_hooks;
  bar_hooks.following = [this] { return main_.is_following(); };
  bar_hooks.unlock_scrolling = [this] { main_.follow(); };
  bar_hooks.sky_bar_enabled = [this] { return prefs_.settings().sky_bar != 0; };
  status_bar_ = new kest_status_bar(frame, wxID_ANY, font, std::move(bar_hooks), random);
  status_bar_->Hide();

  direction_buttons_->setup_directions();
  frame->Bind(wxEVT_MENU, [this](wxCommandEvent& e) { buttons_menu_command(e.GetId()); }, id_hint_button_first,
              id_direction_button_first + direction_button_count - 1);
}

status_area::~status_area() = default;

void status_area::register_tags(tag_registry& tags) {
  tags.on("hp", [this](const tag_call& t) { status_display_->set_hp(t.payload); });
  tags.on("xpp", [this](const tag_call& t) { status_display_->set_xpp(t.payload); });
  tags.on("enemyhp", [this](const tag_call& t) { status_display_->set_enemy(t.payload); });
  tags.on("skystate", [this](const tag_call& t) { status_bar_->set_sky_state(t.payload); });
  tags.on("icons", [this](const tag_call& t) { status_bar_->set_icons(t.payload); });
  tags.on("group", [this](const tag_call& t) { group_display_->set_group(t.payload); });
  tags.on("bclear", [this](const tag_call&) {
    hint_buttons_->clear_hints();
    update_buttons_menu();
  });
  // The groups read the number themselves from the full name, which also
  // tells "b5t" from "b5".
  tags.on_numbered("b", [this](const tag_call& t) {
    hint_buttons_->define_hint(t.name, t.payload);
    update_buttons_menu();
  });
  tags.on_numbered("bf", [this](const tag_call& t) {
    fkey_buttons_->define_fkey(t.name, t.payload);
    update_buttons_menu();
  });
}

void status_area::update_buttons_menu() {
  auto* frame = dynamic_cast<wxFrame*>(frame_);
  wxMenuBar* bar = frame ? frame->GetMenuBar() : nullptr;
  const int at = bar ? bar->FindMenu("&Buttons") : wxNOT_FOUND;
  if (at == wxNOT_FOUND) return;
  wxMenu* menu = bar->GetMenu(size_t(at));
  while (menu->GetMenuItemCount() > 0) menu->Destroy(menu->FindItemByPosition(0));
  // A "&" in the server's text is shown, not taken as the item's mnemonic.
  const auto item_text = [](std::string_view text) {
    wxString label = latin1(text);
    label.Replace("&", "&&");
    return label;
  };
  bool any = false;
  for (int i = 0; i < hint_button_count; ++i) {
    const kest_command_button* b = hint_buttons_->buttons[size_t(i)];
    if (b->is_disabled()) continue;
    menu->Append(id_hint_button_first + i, item_text(b->label().empty() ? b->command() : b->label()));
    any = true;
  }
  if (!any) {
    menu->Append(id_no_hint_buttons, "No Hint Buttons");
    menu->Enable(id_no_hint_buttons, false);
  }
  menu->AppendSeparator();
  // The keys send only while logged in, as their buttons do.
  const bool keys = session_.is_logged_in();
  for (int k = 0; k < fkey_count; ++k) {
    const kest_fkey_button* key = fkey_buttons_->keys[size_t(k)];
    wxString label = fkey_label(k + 1);
    if (key->defined() && !key->description().empty()) label += ": " + item_text(key->description());
    menu->Append(id_fkey_button_first + k, label);
    menu->Enable(id_fkey_button_first + k, keys);
  }
  // The keypad of direction buttons, each item on while its button is.
  menu->AppendSeparator();
  auto* directions = new wxMenu;
  for (int d = 0; d < direction_button_count; ++d) {
    const kest_command_button* b = direction_buttons_->buttons[size_t(d)];
    directions->Append(id_direction_button_first + d, item_text(b->label() + ": " + b->command()));
    directions->Enable(id_direction_button_first + d, !b->is_disabled());
  }
  menu->AppendSubMenu(directions, "&Directions");
}

void status_area::buttons_menu_command(int id) {
  kest_image_button* b = nullptr;
  if (id >= id_hint_button_first && id < id_hint_button_first + hint_button_count)
    b = hint_buttons_->buttons[size_t(id - id_hint_button_first)];
  else if (id >= id_fkey_button_first && id < id_fkey_button_first + fkey_count)
    b = fkey_buttons_->keys[size_t(id - id_fkey_button_first)];
  else if (id >= id_direction_button_first && id < id_direction_button_first + direction_button_count)
    b = direction_buttons_->buttons[size_t(id - id_direction_button_first)];
  if (!b) return;
  // Exactly what a click does: the button's own handler sends its command
  // and gives the keyboard back to the input line.
  wxCommandEvent click(wxEVT_BUTTON, b->GetId());
  click.SetEventObject(b);
  b->ProcessWindowEvent(click);
}

void status_area::apply_dirs(std::string_view data) {
  direction_buttons_->apply_dirs(data);
  // Every room sends its exits: only the items' switches follow, the menu
  // stays as it is.
  auto* frame = dynamic_cast<wxFrame*>(frame_);
  if (wxMenuBar* bar = frame ? frame->GetMenuBar() : nullptr)
    for (int d = 0; d < direction_button_count; ++d)
      if (bar->FindItem(id_direction_button_first + d))
        bar->Enable(id_direction_button_first + d, !direction_buttons_->buttons[size_t(d)]->is_disabled());
}

void status_area::add_ping(long ms) { status_bar_->add_ping_sample(int(ms)); }

void status_area::show_notice(const std::string& text) {
  status_bar_->set_notice(text);
  if (!text.empty() && prefs_.settings().status_bar != 0) status_bar_->Show();
  else if (text.empty() && !session_.is_logged_in()) status_bar_->Hide();
}

void status_area::clear_enemy() { status_display_->set_enemy({}); }

void status_area::connecting() {
  hint_buttons_->reset_hints();
  update_buttons_menu();
}

void status_area::logged_in() {
  const profile& s = prefs_.settings();
  fkey_buttons_->set_keys_defined(true);
  status_bar_->Show(s.status_bar != 0);
  status_bar_->show_sky_bar(s.sky_bar != 0);
  status_display_->set_shown(parts_of(s));
  status_display_->Show(s.hpbar_enable != 0 || s.exp_display != 0);
  update_buttons_menu();
}

void status_area::disconnected() {
  fkey_buttons_->set_keys_defined(false);
  status_bar_->reset_status_bar();
  status_display_->reset_status();
  group_display_->clear_group();
  direction_buttons_->disable_all();
  hint_buttons_->reset_hints();
  hint_buttons_->offline_hints();
  update_buttons_menu();
}

void status_area::place(const frame_layout& layout) {
  const profile& s = prefs_.settings();
  const bool logged_in = session_.is_logged_in();

  // The group list lives in the side column or floats over the text.
  wxWindow* group_parent = s.current_layout == 0 ? static_cast<wxWindow*>(main_.text) : frame_;
  if (group_display_->GetParent() != group_parent) group_display_->Reparent(group_parent);
  group_display_->set_place(s.current_layout == 0 ? group_place::embedded : group_place::column);
  if (group_parent == frame_) {
    if (layout.group_display.placed) place_at(group_display_, layout.group_display.rect);
    group_display_->Show(layout.group_display.placed && !group_display_->members().empty());
  }
  // Its bars change shape with the setting even when nothing moved.
  if (group_display_->IsShown()) group_display_->redraw_now();

  auto place_group = [](kest_transparent_window& group, const panel_placement& p) {
    if (p.shown) group.place_group(p.rect.x, p.rect.y, p.rect.width, p.rect.height);
    group.set_group_visible(p.shown);
  };
  place_group(*direction_buttons_, layout.direction_buttons);
  place_group(*hint_buttons_, layout.hint_buttons);
  place_group(*fkey_buttons_, layout.fkey_buttons);

  // The status bar appears at login; the layout only moves it, and hides it
  // when its switch goes off.
  if (layout.status_bar.placed) {
    place_at(status_bar_, layout.status_bar.rect);
    status_bar_->show_sky_bar(s.sky_bar != 0);
    if (logged_in || !status_bar_->notice().empty()) status_bar_->Show();
  } else {
    status_bar_->Hide();
  }

  const status_display_layout& rows = layout.status_display;
  status_display_->set_shown({rows.bars, rows.experience, rows.enemy});
  if (rows.slot.placed) {
    place_at(status_display_, rows.slot.rect);
    // Switching the hit points or experience back on while playing brings
    // the panel back; the enemy row alone waits for an enemy.
    if (logged_in && (rows.bars || rows.experience)) status_display_->Show();
  } else {
    status_display_->Hide();
  }
}

int status_area::group_display_height() const { return group_display_->GetSize().y; }

bool status_area::group_in_text_area() const { return group_display_->GetParent() == main_.text; }

void status_area::group_overlay_input(main_window_overlay_input& in) const {
  in.group_in_text_area = group_in_text_area();
  in.group_members = int(group_display_->members().size());
  in.group_height = group_display_->GetSize().y;
}

void status_area::place_group_overlay(const overlay_panel& group) {
  if (!group.placed) return;
  place_at(group_display_, group.rect);
  group_display_->Show(group.shown);
}

void status_area::flash(flash_target target) {
  if (target == flash_target::hint_buttons) hint_buttons_->flash_hints();
  if (target == flash_target::status_display) status_display_->flash();
}

void status_area::font_changed() {
  status_display_->layout(true);
  status_bar_->layout(true);
  group_display_->measure_rows();
}

void status_area::theme_changed() {
  direction_buttons_->refresh_group();
  hint_buttons_->refresh_group();
  fkey_buttons_->refresh_group();
  group_display_->redraw_now();
  status_display_->redraw_now();
}

void status_area::following_changed() {
  // The main window is built first and may report before the bar exists.
  if (status_bar_) status_bar_->redraw_now();
}
