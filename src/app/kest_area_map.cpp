/*
 * Builds the map panel and its own window, feeds the map tags into the automap and the frame's
 * hooks, and places and shows the panel from the settings. place_automap decides the panel's
 * parent (the frame, the main window's text area or the map window), and that parent then decides
 * which of place or place_overlay positions it. exit_mask_ and the automap's model are updated by
 * the tags; the tooltip is rebuilt from the model whenever exits or the area change.
 */
#include "app/kest_area_map.h"

#include <optional>

#include "app/frame_layout.h"
#include "automap/kest_automap.h"
#include "config/preferences.h"
#include "display/kest_ansi_display.h"
#include "display/kest_latin1.h"
#include "display/kest_textctrl.h"
#include "panels/panel_readouts.h"
#include "net/tag_registry.h"

map_area::map_area(wxWindow* frame, preferences& prefs, kest_main_window& main, command_sink& commands,
                   const session_view& session, const wxFont& font, hooks events, uint32_t seed)
    : frame_(frame), prefs_(prefs), main_(main), hooks_(std::move(events)) {
  // Closing the map window goes through set_shown, so it writes the setting as 0 rather than only
  // hiding the window.
  automap_frame_ = new kest_automap_frame(frame, "Varnholm Map", [this] { set_shown(false); });
  automap_ = new kest_automap_display(frame, prefs_.settings().automap_size, "main automap", commands, session, font, seed);
}

void map_area::register_tags(tag_registry& tags) {
  tags.on("dirs", [this](const tag_call& t) {
    // The map reads the exits word (a malformed one gives no exits rather
    // than stray bits); the direction buttons take the same mask.
    exit_mask_ = automap_->apply_exits(t.payload);
    hooks_.exits_changed(t.payload);
    // Rebuilt after apply_exits, because show_place reads the exits back from the map's model.
    show_place();
  });
  tags.on("map", [this](const tag_call& t) { automap_->receive_map(t.payload); });
  tags.on("walkfail", [this](const tag_call& t) {
    // An empty payload is passed as no value at all; the thump is played only when bump_wall
    // returns true.
    if (automap_->bump_wall(t.payload.empty() ? std::nullopt : std::optional<std::string_view>(t.payload)))
      hooks_.wall_bumped();
  });
  tags.on("areaname", [this](const tag_call& t) {
    automap_->show_area_name(t.payload);
    show_place();
  });
  tags.on("combat", [this](const tag_call&) { automap_->show_combat(true); });
  tags.on("ncombat", [this](const tag_call&) {
    automap_->show_combat(false);
    hooks_.fight_over();
  });
}

// Visibility is reapplied from the settings, then the whole map is redrawn.
void map_area::logged_in() {
  apply_visibility();
  automap_->redraw_all();
}

void map_area::disconnected() {
  apply_visibility();
  automap_->clear_map();
}

void map_area::layout_input(frame_layout_input& in) const {
  const wxSize map = automap_->own_size();
  in.automap = {map.x, map.y};
}

void map_area::place(const frame_layout& layout) {
  const wxSize map = automap_->own_size();
  // A floating map fills its window from 0,0 at its own size, and the window is resized to match.
  if (layout.floating_automap.placed) {
    automap_frame_->SetClientSize(map);
    automap_->place_panel(0, 0, map.x, map.y);
  }
  // A docked map is placed here only when its parent is the frame; one in the text area is placed
  // by place_overlay instead.
  if (layout.docked_automap.placed && automap_->GetParent() == frame_) {
    const panel_rect& r = layout.docked_automap.rect;
    automap_->place_panel(r.x, r.y, r.width, r.height);
  }
}

bool map_area::overlay_input(main_window_overlay_input& in) const {
  const bool map_here = automap_->GetParent() == main_.text;
  // The current size is used here, not own_size as in the layout's input.
  const wxSize map = automap_->GetSize();
  in.has_automap = true;
  // Half of the default ten-pixel gap: the map sits as far from the edges
  // as the other overlays.
  in.automap_margin = 5;
  in.automap = {map.x, map.y};
  in.automap_in_text_area = map_here;
  return map_here;
}

void map_area::place_overlay(const main_window_overlay& overlay) {
  if (!overlay.automap.placed) return;
  const panel_rect& r = overlay.automap.rect;
  automap_->place_panel(r.x, r.y, r.width, r.height);
  automap_->Show(overlay.automap.shown);
}

void map_area::place_automap() {
  const profile& s = prefs_.settings();
  const bool on = s.automap_display != 0;
  if (s.automap_docked) {
    // Docked with current_layout 0, the map goes into the main window's text area; with any other
    // layout it goes into the frame. Reparent is called only when the parent differs.
    wxWindow* parent = s.current_layout == 0 ? static_cast<wxWindow*>(main_.text) : frame_;
    if (automap_->GetParent() != parent) automap_->Reparent(parent);
    automap_frame_->Hide();
  } else {
    if (automap_->GetParent() != automap_frame_) automap_->Reparent(automap_frame_);
    const wxSize own = automap_->own_size();
    automap_frame_->SetClientSize(own);
    automap_->place_panel(0, 0, own.x, own.y);
    automap_frame_->Show(on);
    if (on) automap_frame_->Refresh();
  }
  automap_->Show(on);
}

void map_area::apply_visibility() {
  const profile& s = prefs_.settings();
  const bool on = s.automap_display != 0;
  // The separate window shows only for a map that is on and not docked; the panel itself shows
  // whenever the map is on.
  automap_frame_->Show(on && !s.automap_docked);
  automap_->Show(on);
}

void map_area::set_shown(bool shown) { prefs_.set_automap_display(shown ? 1 : 0); }

// A setting of 0 becomes 1, and any other value becomes 0.
void map_area::flip() { set_shown(!prefs_.settings().automap_display); }

void map_area::change_size(int step) {
  // The model knows the size's bounds; the setting takes what it allows.
  map_model sizes(prefs_.settings().automap_size);
  // Any step that is not above zero shrinks the map, 0 included.
  if (step > 0) sizes.grow_map();
  else sizes.shrink_map();
  prefs_.set_automap_size(sizes.cell_size());
}

void map_area::apply_size() { automap_->resize_cells(prefs_.settings().automap_size); }

void map_area::flash() { automap_->flash(); }

void map_area::theme_changed() { automap_->redraw_now(); }
void map_area::show_place() {
  // The words screen reader mode says for the place.
  automap_->SetToolTip(latin1(place_readout(automap_->model.area_name(), automap_->model.exit_mask(), {})));
}
