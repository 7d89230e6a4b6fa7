/*
 * Keeps the point-bar values from tags and derives the panel's layout, labels and tooltips from
 * them. Each read_* stores a tag and reports whether anything drawable changed.
 * layout_status_display chooses the bar width and the widest label style that fits. status_texts
 * and status_tooltip use that geometry, so they must be given the geometry made for the current
 * shown parts.
 */
#include "panels/status_display_model.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "panels/payload_words.h"

bool status_display_model::read_hp(std::string_view payload) {
  // The six words are read in order: hp, max hp, mana, max mana, move, max move.
  int* const slots[] = {&points_.hp, &points_.max_hp, &points_.mana, &points_.max_mana, &points_.move, &points_.max_move};
  payload_words words(payload);
  for (int* slot : slots) {
    const std::string_view w = words.next();
    // The slots before the missing word have already been overwritten when this returns false.
    if (w.empty()) return false;
    *slot = leading_number(w);
  }
  // Against the last complete set, so values a short tag left behind are
  // drawn by the next complete one.
  const bool changed = points_ != complete_;
  complete_ = points_;
  return changed;
}

bool status_display_model::read_xpp(std::string_view payload) {
  // Missing words stay 0. Sorting in descending order puts the largest value in slot 0, which the
  // bar's label and the readout use.
  std::array<int, experience_slots> values{};
  payload_words words(payload);
  for (int& v : values) {
    const std::string_view w = words.next();
    if (w.empty()) break;
    v = leading_number(w);
  }
  std::sort(values.begin(), values.end(), std::greater<>());
  const bool changed = values != experience_;
  experience_ = values;
  return changed;
}

status_display_model::effect status_display_model::read_enemyhp(std::string_view payload, const status_parts& settings) {
  effect out;
  // An empty payload means there is no enemy. With the enemy setting on, the bar stays and shows
  // the placeholder; with it off, the bar is removed from the shown parts.
  if (payload.empty()) {
    enemy_percent_ = -1;
    enemy_name_ = no_enemy_name;
    if (settings.enemy) out.redraw = true;
    else shown_.enemy = false;
  } else {
    payload_words words(payload);
    const int percent = leading_number(words.next());
    // The name is drawn as one line beside the bar: a line feed or other
    // control byte in it would start a second line over the row below.
    std::string name(words.remainder());
    std::replace_if(name.begin(), name.end(), [](char c) { return (unsigned char)c < 0x20 || c == 0x7f; }, ' ');
    const bool percent_changed = percent != enemy_percent_;
    enemy_percent_ = percent;
    // A payload whose name is empty keeps its new percent but returns with no redraw and no
    // visibility request.
    if (name.empty()) return out;
    if (name != enemy_name_) {
      enemy_name_.assign(name);
      out.redraw = true;
    } else if (percent_changed) {
      out.redraw = true;
    }
  }
  // Every payload that gets here asks for the panel to be shown exactly when some part is switched
  // on.
  out.visible = settings.any();
  return out;
}

void status_display_model::reset() {
  points_ = complete_ = point_values{};
  experience_.fill(0);
}

// ---- Geometry -----------------------------------------------------------------

namespace {

struct label_templates {
  std::string_view hp, mana, move, experience;
};
// Each as wide as its text can get (four-digit numbers), so the bars do not
// jump while the values change.
constexpr label_templates templates[3] = {
    {" hp:0000/0000   ", " mana:0000/0000   ", " move:0000/0000   ", " exp: FULL "},
    {" hp:0000/0000 ", " mn:0000/0000 ", " mv:0000/0000 ", " xp: FULL"},
    {" hp:0000  ", " mn:0000  ", " mv:0000  ", " xp: FULL"},
};

}  // namespace

// Experience alone gets a bar two thirds wide at x 10. Otherwise the label styles are tried from
// widest to narrowest, and the first whose bar is wider than narrowest is accepted. For example,
// with w 700, three bars and labels 120 wide, W is (700 - 360 - 20) / 3 = 106, which is more than
// 100, so style 0 is accepted.
status_geometry layout_status_display(int w, int h, const status_parts& shown, const text_measure& measure) {
  status_geometry g;
  int th = 0;
  auto width_of = [&](std::string_view s) {
    const text_extent e = measure(s);
    th = e.height;
    return e.width;
  };
  if (!shown.enemy && !shown.bars && shown.experience) {
    g.experience_x = 10;
    g.bar_width = 2 * w / 3;
    // The width is not used; the call only sets th to the text height.
    width_of(" exp:FULL ");
  } else {
    // With experience four bars share the width, without it three.
    const bool four = !shown.enemy && shown.bars && shown.experience;
    // With the enemy bar shown, experience takes move's x on the upper row instead of a fourth
    // column.
    const int bars = four ? 4 : 3;
    const int narrowest = w / (four ? 10 : 7);
    bool accepted = false;
    for (int style = 0; style < 3 && !accepted; ++style) {
      const auto& t = templates[style];
      const int hw = width_of(t.hp), mw = width_of(t.mana), vw = width_of(t.move);
      const int xw = four ? width_of(t.experience) : 0;
      const int W = (w - hw - mw - vw - xw - 20) / bars;
      if (narrowest < W) {
        accepted = true;
        g.label_style = style;
        g.bar_width = W;
        g.hp_x = 10;
        g.mana_x = 10 + W + hw;
        g.move_x = g.mana_x + W + mw;
        g.experience_x = four ? g.move_x + W + vw : g.move_x;
      }
    }
    if (!accepted) {
      // When no style fits, the labels are dropped and the bars are spaced 10 pixels apart, each
      // at least 15 pixels wide.
      g.label_style = label_style_none;
      g.bar_width = std::max(15, (w - 50) / bars);
      const int W = g.bar_width;
      g.hp_x = 10;
      g.mana_x = W + 20;
      g.move_x = 2 * W + 30;
      g.experience_x = four ? 3 * W + 40 : g.move_x;
    }
  }
  // Enemy and point bars together get two rows of h / 2 each. For example, h 40 gives a bar height
  // of 10, with the rows at y 5 and y 25. Otherwise there is one bar h / 2 high at y h / 4.
  const int m = h / 2;
  if (shown.enemy && shown.bars) {
    g.bar_height = h / 4;
    g.upper_bar_y = h / 8;
    g.lower_bar_y = h / 8 + m;
    g.upper_text_y = (m - th) / 2;
    g.lower_text_y = m + (m - th) / 2;
  } else {
    g.bar_height = m;
    g.upper_bar_y = g.lower_bar_y = h / 4;
    g.upper_text_y = g.lower_text_y = (h - th) / 2;
  }
  return g;
}

namespace {

// value / whole of a bar, within the bar. In 64 bits: the values are the
// server's and may be anything.
int part_of(int bar_width, long long value, long long whole) {
  // A negative bar width counts as 0. For example, width 100 with 30 of 40 gives 75, and an enemy
  // at 150 percent gives the full 100.
  const long long w = std::max(0, bar_width);
  return int(std::clamp<long long>(w * value / whole, 0, w));
}

}  // namespace

// A maximum of 0 or less is treated as 1, so the division is always defined.
int point_fill(int bar_width, int value, int maximum) { return part_of(bar_width, value, std::max(1, maximum)); }
int enemy_fill(int bar_width, int percent) { return part_of(bar_width, percent, 100); }
int experience_fill(int bar_width, int per_mille) { return part_of(bar_width, per_mille, 1000); }

namespace {

std::string format(const char* pattern, std::string_view word, int a, int b) {
  char buf[64];
  std::snprintf(buf, sizeof buf, pattern, std::string(word).c_str(), a, b);
  return buf;
}

std::string point_text(std::string_view long_word, std::string_view short_word, int value, int maximum, int style) {
  // The narrowest style drops the maximum and shows only the current value.
  if (style == 2) return format(" %s:%4d", short_word, value, 0);
  return format(" %s:%4d/%d", style == 0 ? long_word : short_word, value, maximum);
}

}  // namespace

std::string hp_text(const point_values& p, int style) { return point_text("hp", "hp", p.hp, p.max_hp, style); }
std::string mana_text(const point_values& p, int style) { return point_text("mana", "mn", p.mana, p.max_mana, style); }
std::string move_text(const point_values& p, int style) { return point_text("move", "mv", p.move, p.max_move, style); }

std::string experience_text(int largest, int style) {
  const std::string_view word = style == 0 ? "exp" : "xp";
  // Computed in 64 bits: a hostile value near the limit must not overflow.
  const long long p = (long long)largest * 100 / 1000;
  // For example, 455 per mille gives " exp: 45%", and 1000 or more gives FULL.
  if (p >= 100) return format(" %s: FULL", word, 0, 0);
  return format(" %s: %d%%", word, p < 0 ? 0 : int(p), 0);
}

std::vector<status_text> status_texts(const status_display_model& m, const status_geometry& g) {
  std::vector<status_text> out;
  const int W = g.bar_width;
  // Value labels are drawn only when a label style was accepted, but the enemy name is drawn
  // whenever the enemy bar is shown.
  if (g.label_style < label_style_none) {
    if (m.shown().bars) {
      out.push_back({g.hp_x + W + 1, g.lower_text_y, hp_text(m.points(), g.label_style)});
      out.push_back({g.mana_x + W + 1, g.lower_text_y, mana_text(m.points(), g.label_style)});
      out.push_back({g.move_x + W + 1, g.lower_text_y, move_text(m.points(), g.label_style)});
    }
    if (m.shown().experience)
      out.push_back({g.experience_x + W + 1, m.shown().enemy ? g.upper_text_y : g.lower_text_y,
                     experience_text(m.experience()[0], g.label_style)});
  }
  if (m.shown().enemy) out.push_back({g.hp_x + W + 1, g.upper_text_y, " " + m.enemy_name()});
  return out;
}

std::optional<std::string_view> status_tooltip(const status_parts& shown, const status_geometry& g, int x, int y) {
  // Both bounds are inclusive, so the pixel just past the width or height still counts. The point
  // bars are tested first, then enemy, then experience.
  auto over = [&](int bx, int by) { return x >= bx && x <= bx + g.bar_width && y >= by && y <= by + g.bar_height; };
  if (shown.bars) {
    if (over(g.hp_x, g.lower_bar_y)) return "Your current health.";
    if (over(g.mana_x, g.lower_bar_y)) return "Your current mana.";
    if (over(g.move_x, g.lower_bar_y)) return "Your current movement.";
  }
  if (shown.enemy && over(g.hp_x, g.upper_bar_y)) return "Your current enemy's health.";
  if (shown.experience && over(g.experience_x, g.upper_bar_y))
    return "Your accumulated experience towards your next level.";
  return std::nullopt;
}
