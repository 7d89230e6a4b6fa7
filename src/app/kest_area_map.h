// The map in the frame: the map panel, docked in the frame or the main
// window's text area or in a window of its own, and the map tags.
#pragma once

#include <functional>
#include <string_view>

#include "app/frame_area.h"
#include "common/panel_host.h"

class kest_automap_display;
class kest_automap_frame;
class kest_main_window;
class preferences;
class wxFont;
class wxWindow;
struct frame_layout_input;
struct main_window_overlay_input;
struct main_window_overlay;

class map_area final : public frame_area {
 public:
  // What the map's tags tell the rest of the frame.
  struct hooks {
    std::function<void(std::string_view dirs)> exits_changed;  // the direction buttons light the same exits
    std::function<void()> wall_bumped;                         // the thump
    std::function<void()> fight_over;                          // no enemy bar
  };
  // The compass letters are written in `font`, which the frame keeps;
  // `seed` varies the map's scrolling from one run to the next.
  map_area(wxWindow* frame, preferences& prefs, kest_main_window& main, command_sink& commands,
           const session_view& session, const wxFont& font, hooks events, uint32_t seed);

  void register_tags(tag_registry& tags) override;
  void logged_in() override;
  void disconnected() override;
  void place(const frame_layout& layout) override;
  // The map's border is drawn in the button theme's colour.
  void theme_changed() override;

  // The layout's input: the map's own size.
  void layout_input(frame_layout_input& in) const;
  // The map's part of the overlays over the main window's text; false
  // when the map is not there.
  bool overlay_input(main_window_overlay_input& in) const;
  void place_overlay(const main_window_overlay& overlay);
  // Reparents the map panel (docked in the frame or the main window's text
  // area, or in its own window) and shows or hides it from the settings.
  void place_automap();
  void apply_visibility();
  // The "Automap" switch; the map window's close button turns it off.
  void set_shown(bool shown);
  void flip();
  // A step of +1 or -1, within the sizes the map allows.
  void change_size(int step);
  // The cell size setting changed.
  void apply_size();
  void flash();

  // The exits of the current room, for the map and the direction buttons.
  int exit_mask() const { return exit_mask_; }
  kest_automap_display* automap() const { return automap_; }
  kest_automap_frame* automap_frame() const { return automap_frame_; }

 private:
  // The map's tooltip: the area and its exits.
  void show_place();
  wxWindow* frame_;
  preferences& prefs_;
  kest_main_window& main_;
  hooks hooks_;
  int exit_mask_ = 0;
  kest_automap_frame* automap_frame_ = nullptr;
  kest_automap_display* automap_ = nullptr;
};
