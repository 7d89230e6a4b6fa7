// The strip along the bottom of the main window: condition icons, the sky,
// the in-game time, the ping average and the scroll-lock padlock. Its
// readers ("icons", ping samples), its layout for a width and what the mouse
// is over. No toolkit here.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "buttons/text_metrics.h"

inline constexpr int condition_icon_count = 5;
inline constexpr int condition_icon_size = 17;
inline constexpr int scroll_lock_icon_size = 21;

// The tooltip of each condition icon, by index.
std::string_view condition_tooltip(int icon);

// Icon i shows exactly when character i of the payload is "1".
std::array<bool, condition_icon_count> read_icons(std::string_view payload);

// The last four round-trip times and their integer mean.
class ping_samples {
 public:
  void add(int ms);
  void clear() { *this = ping_samples{}; }
  int count() const { return count_; }
  int average() const { return average_; }

 private:
  std::array<int, 4> samples_{};
  int position_ = 0;
  int count_ = 0;
  int average_ = 0;
};
// "%5d ms"
std::string ping_text(int average_ms);

struct status_bar_geometry {
  int text_y = 0;
  int ping_x = 0, ping_right = 0;
  int time_x = 0, time_right = 0;
  int lock_x = 0, right_end = 0;
  // The sky bar's place inside the status bar.
  int sky_x = 100, sky_y = 1, sky_width = 1, sky_height = 1;
  bool operator==(const status_bar_geometry&) const = default;
};
// Ping, time and padlock to the right; the sky fills the room left of the
// time. On a narrow bar the sky keeps 21 pixels and the right part runs off
// the edge.
status_bar_geometry layout_status_bar(int w, int h, const text_measure& measure);

// Where an icon sits (its slot is 18 pixels wide, from x = 2).
int condition_icon_x(int icon);

// What the mouse at x is over.
enum class status_bar_spot { icon, ping, time, scroll_lock, nothing };
struct status_bar_hit {
  status_bar_spot spot = status_bar_spot::nothing;
  int icon = -1;
  bool operator==(const status_bar_hit&) const = default;
};
// `following`: the main text window shows its newest line (no padlock).
status_bar_hit status_bar_hit_test(const status_bar_geometry& g, int x, bool following);
// The tooltip for a hit, given which icons show; nothing removes it.
std::optional<std::string_view> status_bar_tooltip(const status_bar_hit& hit,
                                                   const std::array<bool, condition_icon_count>& shown);
