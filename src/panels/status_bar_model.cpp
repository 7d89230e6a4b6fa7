/*
 * Holds the status bar's logic without any toolkit. It reads the "icons" payload, keeps a
 * four-sample ping average and formats it, and lays out the padlock, ping, time and sky from right
 * to left for a width. The geometry from layout_status_bar drives both the hit test and the
 * drawing, and the hit test's result chooses the tooltip.
 */
#include "panels/status_bar_model.h"

#include <cstdio>

std::string_view condition_tooltip(int icon) {
  static constexpr std::string_view tips[condition_icon_count] = {
      "You are not wielding anything.", "You are asleep.", "Spell 'burning hands'", "Spell 'shocking grasp'",
      "Spell 'sickening touch'"};
  return icon >= 0 && icon < condition_icon_count ? tips[icon] : std::string_view{};
}

std::array<bool, condition_icon_count> read_icons(std::string_view payload) {
  std::array<bool, condition_icon_count> shown{};
  // A short payload leaves the later icons off, and characters past the fifth are ignored.
  for (size_t i = 0; i < shown.size() && i < payload.size(); ++i) shown[i] = payload[i] == '1';
  return shown;
}

// The samples form a ring of four, and the average covers only the samples seen so far. For
// example, 100 then 200 gives 150; a fifth sample overwrites the first.
void ping_samples::add(int ms) {
  samples_[size_t(position_)] = ms;
  position_ = (position_ + 1) % 4;
  if (count_ < 4) ++count_;
  long long sum = 0;
  for (int i = 0; i < count_; ++i) sum += samples_[size_t(i)];
  average_ = int(sum / count_);
}

std::string ping_text(int average_ms) {
  char buf[32];
  // %5d pads to five digits, matching the "00000 ms" used for measuring; larger numbers make the
  // text wider.
  std::snprintf(buf, sizeof buf, "%5d ms", average_ms);
  return buf;
}

// Lays out from the right: the padlock takes the last 21 pixels, then come the ping and the time
// with 10-pixel gaps. The sky runs from x 100 to l. For example, with w 400 and both texts 60
// wide, the time starts at 239, l is 229 and sky_width is 129. Below l 121, everything right of
// the sky shifts right past w.
status_bar_geometry layout_status_bar(int w, int h, const text_measure& measure) {
  status_bar_geometry g;
  g.right_end = w;
  g.lock_x = w - scroll_lock_icon_size;
  const text_extent ping = measure("00000 ms");
  g.text_y = (h - ping.height) / 2;
  g.ping_right = g.lock_x - 10;
  g.ping_x = g.ping_right - ping.width;
  const int tw = measure("00:00 pm").width;
  g.time_right = g.ping_x - 10;
  g.time_x = g.time_right - tw;
  int l = g.time_x - 10;
  if (l < 121) {
    const int shift = 121 - l;
    g.ping_right += shift;
    g.right_end += shift;
    g.lock_x += shift;
    g.time_x = 131;
    g.time_right = tw + 131;
    g.ping_x = tw + 141;
    l = 121;
  }
  g.sky_width = l - 100;
  g.sky_height = h - 2;
  return g;
}

int condition_icon_x(int icon) { return 2 + 18 * icon; }

status_bar_hit status_bar_hit_test(const status_bar_geometry& g, int x, bool following) {
  // Icons are tested first. The padlock area counts as a hit only while the text window is not
  // following.
  for (int i = 0; i < condition_icon_count; ++i)
    if (x >= condition_icon_x(i) && x <= condition_icon_x(i) + 17) return {status_bar_spot::icon, i};
  if (x >= g.ping_x && x <= g.ping_right) return {status_bar_spot::ping};
  if (x >= g.time_x && x <= g.time_right) return {status_bar_spot::time};
  if (!following && x >= g.lock_x && x <= g.right_end) return {status_bar_spot::scroll_lock};
  return {};
}

std::optional<std::string_view> status_bar_tooltip(const status_bar_hit& hit,
                                                   const std::array<bool, condition_icon_count>& shown) {
  switch (hit.spot) {
    case status_bar_spot::icon:
      // An icon that is not shown gives no tooltip, even though its slot is hit.
      if (shown[size_t(hit.icon)]) return condition_tooltip(hit.icon);
      return std::nullopt;
    case status_bar_spot::ping:
      return "This is the round trip server ping time.\nValues above 500 ms indicate network lag.";
    case status_bar_spot::time: return "This is the in-game time of day.";
    case status_bar_spot::scroll_lock: return "Scrolling is locked (click to unlock).";
    default: return std::nullopt;
  }
}
