// The point bars under the main text: hit points, mana and movement with
// their numbers, the experience gauge and the current enemy's health. The
// readers of "hp", "xpp" and "enemyhp", the label style and bar geometry for
// a width, and the texts and fill lengths a panel draws. No toolkit here.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "buttons/text_metrics.h"

// Which parts the player has switched on (hpbar_enable, exp_display,
// enemy_hpbar_enable), as the frame hands them over.
struct status_parts {
  bool bars = false;
  bool experience = false;
  bool enemy = false;
  bool any() const { return bars || experience || enemy; }
  bool operator==(const status_parts&) const = default;
};

struct point_values {
  int hp = -1, max_hp = 1;
  int mana = -1, max_mana = 1;
  int move = -1, max_move = 1;
  bool operator==(const point_values&) const = default;
};

inline constexpr int experience_slots = 8;
inline constexpr std::string_view no_enemy_name = "(no enemy)";

class status_display_model {
 public:
  // What a tag asks of the panel: redraw now, and show or hide it.
  struct effect {
    bool redraw = false;
    std::optional<bool> visible;
    bool operator==(const effect&) const = default;
  };

  status_display_model() { reset(); }

  // Six numbers. Each is stored as it is read, but only a complete set is
  // compared with the last complete set and may ask for a redraw.
  bool read_hp(std::string_view payload);
  // Up to eight per mille values, missing ones 0, kept largest first.
  // True when any changed (the panel redraws only if experience is shown).
  bool read_xpp(std::string_view payload);
  // Empty: no enemy. Otherwise a percent and, after it, the enemy's name.
  // `settings` are the player's current switches; the enemy part is
  // switched off here when an empty payload arrives while the setting is off.
  effect read_enemyhp(std::string_view payload, const status_parts& settings);

  // Back to the start (also at disconnect): no points, no experience.
  // The enemy is kept; the panel is hidden by its owner.
  void reset();

  const point_values& points() const { return points_; }
  const std::array<int, experience_slots>& experience() const { return experience_; }
  const std::string& enemy_name() const { return enemy_name_; }
  int enemy_percent() const { return enemy_percent_; }

  // The parts drawn now, copied from the player's settings.
  const status_parts& shown() const { return shown_; }
  void show_parts(const status_parts& parts) { shown_ = parts; }

 private:
  status_parts shown_;
  point_values points_;
  point_values complete_;
  std::array<int, experience_slots> experience_{};
  std::string enemy_name_{no_enemy_name};
  int enemy_percent_ = -1;
};

// ---- Geometry -----------------------------------------------------------------

// 0 long labels ("mana:"), 1 short ("mn:"), 2 values only, 3 no text.
inline constexpr int label_style_none = 3;

struct status_geometry {
  int label_style = 0;
  int bar_width = 0;   // W
  int bar_height = 0;  // H
  int hp_x = 0, mana_x = 0, move_x = 0, experience_x = 0;
  int lower_bar_y = 0, upper_bar_y = 0;
  int lower_text_y = 0, upper_text_y = 0;
  bool operator==(const status_geometry&) const = default;
};

// The layout of a w x h panel: the longest labels that still leave each bar
// wider than a tenth of the width (a seventh without experience), then the
// rows: two when both the enemy and the bars are shown.
status_geometry layout_status_display(int w, int h, const status_parts& shown, const text_measure& measure);

// The fill of a point bar W wide: value / maximum of W, a maximum below 1
// counting as 1, kept within 0..W.
int point_fill(int bar_width, int value, int maximum);
// The enemy bar: percent of W, within 0..W.
int enemy_fill(int bar_width, int percent);
// One experience layer: per mille of W, within 0..W.
int experience_fill(int bar_width, int per_mille);

// The texts beside the bars.
struct status_text {
  int x = 0;
  int y = 0;
  std::string text;
  bool operator==(const status_text&) const = default;
};
std::string hp_text(const point_values& p, int label_style);
std::string mana_text(const point_values& p, int label_style);
std::string move_text(const point_values& p, int label_style);
std::string experience_text(int largest_per_mille, int label_style);
// Every text the panel draws, in drawing order.
std::vector<status_text> status_texts(const status_display_model& m, const status_geometry& g);

// The tooltip over (x, y), or nothing.
std::optional<std::string_view> status_tooltip(const status_parts& shown, const status_geometry& g, int x, int y);
