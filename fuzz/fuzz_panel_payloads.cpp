// Fuzzes the payload readers of the status panels and the button bars, and
// the geometry they feed.
//
// Input layout: a list of events separated by 0xFF bytes. The first byte of
// an event picks the reader (modulo 10), the rest is its payload: 0 "hp",
// 1 "xpp", 2 "enemyhp", 3 "skystate" (and the sky painted from it), 4
// "icons", 5 "group" (and its rows laid out), 6 a hint tag name and payload
// split at the first 0xFE, 7 the same for a function key (and its
// description wrapped), 8 "dirs", 9 a panel size from the first bytes and a
// layout of the point bars and the status bar at that size.
//
// Checked: every fill and bar stays within its bar, every kept text within
// its limit, no time text or member name runs past its line, and the
// readers accept only what they promise (numbers 1..12 and 1..8).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz_events.h"
#include "automap/pixel_bitmap.h"
#include "buttons/button_groups.h"
#include "panels/group_model.h"
#include "panels/sky_model.h"
#include "panels/status_bar_model.h"
#include "panels/status_display_model.h"

namespace {

void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "panel invariant broken: %s\n", what);
  std::abort();
}

// A proportional-looking font: widths depend on the byte.
text_extent measure(std::string_view s) {
  int w = 0;
  for (unsigned char c : s) w += 3 + c % 7;
  return {w, 13};
}

status_display_model status;
ping_samples pings;
size_t longest_enemy_payload = 0;
const star_field stars = [] {
  random_generator r;
  return make_stars(r);
}();

int small(std::string_view p, size_t i, int range) {
  return i < p.size() ? static_cast<unsigned char>(p[i]) % range : 0;
}

void event(std::string_view e) {
  if (e.empty()) return;
  const int kind = static_cast<unsigned char>(e[0]) % 10;
  const std::string_view p = e.substr(1);
  switch (kind) {
    case 0:
      status.read_hp(p);
      break;
    case 1:
      status.read_xpp(p);
      for (size_t i = 1; i < status.experience().size(); ++i)
        require(status.experience()[i - 1] >= status.experience()[i], "experience not sorted");
      break;
    case 2: {
      longest_enemy_payload = std::max(longest_enemy_payload, p.size());
      status.read_enemyhp(p, {true, true, small(p, 0, 2) == 1});
      require(status.enemy_name().size() <= std::max(longest_enemy_payload, no_enemy_name.size()), "enemy name grew");
      break;
    }
    case 3: {
      const auto r = read_skystate(p);
      if (!r) break;
      require(r->time_text.find('\n') == std::string::npos, "time text past its line");
      pixel_bitmap image(1 + small(p, 0, 90), 1 + small(p, 1, 30));
      paint_sky(image, r->sky, stars);
      sky_tooltip(r->sky);
      sun_x(image.width(), r->sky.minute);
      break;
    }
    case 4:
      read_icons(p);
      break;
    case 5: {
      const auto g = read_group(p);
      if (!g) break;
      require(!g->empty(), "a group without members");
      for (const member_status& m : *g) {
        require(m.kind >= 0 && m.kind <= 2, "member kind");
        require(m.name.size() <= max_member_name, "member name too long");
        require(m.name.find('\n') == std::string::npos, "member name past its line");
      }
      const group_rows rows = measure_group_rows(13);
      const auto places = group_row_places(*g, rows);
      require(places.size() == g->size(), "a place per member");
      group_panel_height(*g, rows);
      for (int y = -2; y < 40; y += 7) group_member_at(*g, rows, y);
      for (const member_status& m : *g) {
        const group_row_layout r = layout_group_row(1, 1, 158, rows.full, m.kind, group_place::embedded, 2, 40, 13);
        require(group_fill(r.hp.width, m.hp, m.max_hp) <= r.hp.width, "group bar overfilled");
        require(group_fill(r.hp.width, m.hp, m.max_hp) >= 0, "group bar negative");
      }
      break;
    }
    case 6: {
      const size_t cut = p.find('\xFE');
      const std::string_view name = p.substr(0, cut);
      const std::string_view payload = cut == std::string_view::npos ? std::string_view{} : p.substr(cut + 1);
      if (const auto n = hint_tag_number(name)) require(*n >= 1 && *n <= 12, "hint number");
      const hint_definition d = read_hint(payload);
      require(d.label.size() <= max_button_text && d.command.size() <= max_button_text, "hint text too long");
      require(d.label.find('\n') == std::string::npos, "label past its line");
      break;
    }
    case 7: {
      const size_t cut = p.find('\xFE');
      const std::string_view name = p.substr(0, cut);
      const std::string_view payload = cut == std::string_view::npos ? std::string_view{} : p.substr(cut + 1);
      if (const auto n = fkey_tag_number(name)) require(*n >= 1 && *n <= 8, "key number");
      if (const auto d = read_fkey(payload)) {
        require(d->size() <= max_button_text, "description too long");
        const wrapped_description w = wrap_description(*d, 10 + small(p, 0, 80), measure);
        require(w.line1.size() <= 256 && w.line2.size() <= 256, "wrapped line too long");
      }
      break;
    }
    case 8: {
      const dirs_request r = read_dirs(p);
      if (r.exit_mask) require(*r.exit_mask >= 0 && *r.exit_mask <= 1023, "exit mask");
      lit_directions(r.exit_mask.value_or(0));
      break;
    }
    case 9: {
      const int w = small(p, 0, 256) * 8 - 100, h = small(p, 1, 64);
      const status_parts shown{small(p, 2, 2) == 1, small(p, 3, 2) == 1, small(p, 4, 2) == 1};
      const status_geometry g = layout_status_display(w, h, shown, measure);
      require(g.label_style >= 0 && g.label_style <= 3, "label style");
      const point_values& v = status.points();
      for (auto [value, maximum] : {std::pair{v.hp, v.max_hp}, {v.mana, v.max_mana}, {v.move, v.max_move}}) {
        const int f = point_fill(g.bar_width, value, maximum);
        require(f >= 0 && f <= std::max(0, g.bar_width), "point bar overfilled");
      }
      for (int x : status.experience()) require(experience_fill(g.bar_width, x) <= std::max(0, g.bar_width), "xp overfilled");
      require(enemy_fill(g.bar_width, status.enemy_percent()) <= std::max(0, g.bar_width), "enemy overfilled");
      status_display_model copy = status;
      copy.show_parts(shown);
      for (const status_text& t : status_texts(copy, g)) require(t.text.size() < 64 || t.text.size() <= copy.enemy_name().size() + 1, "text grew");
      experience_text(status.experience()[0], g.label_style);
      layout_status_bar(w, h, measure);
      pings.add(static_cast<int>(static_cast<int8_t>(small(p, 5, 256))) * 1000);
      ping_text(pings.average());
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for_each_event(data, size, [](std::string_view e) { event(e); });
  // The one model lives across inputs, like the panel does; reset it now
  // and then so that one input's values do not hide another's.
  if (size % 7 == 0) status.reset();
  return 0;
}
