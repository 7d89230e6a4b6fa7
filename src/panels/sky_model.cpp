/*
 * Reads the "skystate" tag and paints the status bar's sky. read_skystate produces a sky_state,
 * and sky_dim, day_brightness, sky_colour and glow_for derive the colours from its minute. sun_x
 * and moon_x place the discs on a band twice the bar's width. paint_sky combines these with a star
 * field made once by make_stars. None of the functions keeps state, so the same state and stars
 * always paint the same picture.
 */
#include "panels/sky_model.h"

#include <algorithm>

#include "panels/payload_words.h"

std::optional<sky_reading> read_skystate(std::string_view payload) {
  sky_reading r;
  // The flags are read character by character: a missing flag is whatever
  // character comes next, so a short word leaves the later flags off.
  auto at = [&](size_t i) { return i < payload.size() ? payload[i] : '\0'; };
  const char p = at(0);
  // A first character other than '0' or '1' consumes no position, so the next flag reads the same
  // character. For "1 0 600 6:00 am", p is '1' but q is the blank, so only outdoors is set.
  const size_t qi = (p == '0' || p == '1') ? 1 : 0;
  const char q = at(qi);
  const size_t ri = (q == '0' || q == '1') ? qi + 1 : qi;
  const char rc = at(ri);
  r.sky.outdoors = p == '1';
  r.sky.sky_visible = q == '1';
  r.sky.overcast = rc == '1';
  payload_words words(payload);
  // The first word is the flag word read above, so it is skipped here.
  words.next();
  const std::string_view spare = words.next();
  if (!looks_numeric(spare)) return std::nullopt;
  const std::string_view minute = words.next();
  if (!looks_numeric(minute)) return std::nullopt;
  r.sky.spare = leading_number(spare);
  r.sky.minute = leading_number(minute);
  // The words walker already stepped over the separators; the time text
  // ends with its line.
  std::string_view rest = words.remainder();
  // With no line feed, find returns npos and the whole remainder becomes the time text.
  r.time_text.assign(rest.substr(0, rest.find('\n')));
  return r;
}

std::string_view sky_tooltip(const sky_state& s) {
  if (!s.sky_visible) return "You can't see the sky from here.";
  if (s.overcast) return s.outdoors ? "It is cloudy and overcast." : "You can see the overcast sky from here.";
  return s.outdoors ? "The sky is clear." : "You can see the clear sky from here.";
}

bool sky_dim(const sky_state& s) { return s.overcast || !s.outdoors; }

// For example, minute 400 on a clear day gives 255 * 40 / 75 = 136. Minute 1150 when dim gives 50
// * 208 / 75 = 138.
int day_brightness(int m, bool dim) {
  const int top = dim ? 208 : 255;
  if (m < 360) return 0;
  if (m < 435) return top * (m - 360) / 75;
  if (m < 1125) return top;
  if (m < 1200) return (1200 - m) * top / 75;
  return 0;
}

// Blue carries the full brightness, green two thirds and red one third, so the sky stays blue as
// it brightens.
rgb sky_colour(int g) { return rgb(g / 3, 2 * g / 3, g); }

std::optional<sky_glow> glow_for(int m, int g) {
  // fold turns the 0..510 ramp into a rise to 255 and a fall back. Dawn peaks at minute 405 ((405
  // - 330) * 510 / 150 = 255), and dusk peaks at minute 1140. The max against the sky colour keeps
  // the glow from ever being darker than the sky.
  auto fold = [](int o) { return o > 255 ? 510 - o : o; };
  auto glow = [&](int o) { return rgb(std::max(o, g / 3), std::max(o / 2, 2 * g / 3), std::max(o / 3, g)); };
  if (m >= 330 && m <= 479) return sky_glow{true, glow(fold((m - 330) * 510 / 150))};
  if (m >= 1050 && m <= 1229) return sky_glow{false, glow(fold((1230 - m) * 510 / 180))};
  return std::nullopt;
}

namespace {

// The sun and the moon ride on a band twice the bar's width, half of it
// below the horizon; X is how far the band has turned by this minute.
int on_band(int width, int offset_minutes, int minute) {
  // 64-bit: the minute is the server's number and may be anything.
  long long x = (long long)width * offset_minutes / 1440 + 2LL * width * minute / 1440;
  // Positions from width up to twice the width are the half of the band below the horizon and fall
  // off the bar. For example, with width 200 at minute 720, the sun is at 285 + 200 = 485, which
  // wraps to 85. The moon is at 85 + 200 = 285, which is off the bar.
  if (x > 2LL * width) x -= 2LL * width;
  return int(std::clamp<long long>(x, -(1LL << 30), 1LL << 30));
}

}  // namespace

// The two offsets differ by 1440 minutes, that is half the band, so whenever one disc is on the
// bar the other is below the horizon.
int sun_x(int width, int minute) { return on_band(width, 2052, minute); }
int moon_x(int width, int minute) { return on_band(width, 612, minute); }
// For example, height 20 gives a radius of 5.
int sky_disc_radius(int height) { return height / 5 + 1; }

star_field make_stars(random_generator& random) {
  star_field stars;
  // The random calls come in a fixed order for each star, so the same generator state gives the
  // same field.
  for (sky_star& s : stars) {
    s.x = random.next_unit();
    s.y = random.next_unit();
    const int c = 192 + random.next_below(64);
    const uint32_t r = random.next();
    // When the low two bits of r are nonzero, the star is bluish: blue is c, green is weighted
    // toward c, and red toward green. Otherwise the roles of red and blue are swapped.
    if ((r & 3) != 0) {
      s.blue = c;
      s.green = (3 * c + random.next_below(c)) >> 2;
      s.red = (random.next_below(s.green) + 3 * s.green) >> 2;
    } else {
      s.red = c;
      s.green = (3 * random.next_below(c) + c) >> 2;
      s.blue = (s.green + 3 * random.next_below(s.green)) >> 2;
    }
  }
  return stars;
}

void paint_sky(pixel_bitmap& image, const sky_state& s, const star_field& stars) {
  // Drawing order: fill the sky, add the glow over one eighth of the width, plot the stars, draw
  // the sun and then the moon, and finish with the white side lines. A hidden sky is black with
  // grey sides instead.
  const int a = image.width(), b = image.height();
  if (a <= 0 || b <= 0) return;
  if (!s.sky_visible) {
    image.fill(rgba(0, 0, 0));
    image.draw_line(0, 0, 0, b - 1, rgba(160, 160, 160));
    image.draw_line(a - 1, 0, a - 1, b - 1, rgba(160, 160, 160));
    return;
  }
  const int m = s.minute;
  const bool dim = sky_dim(s);
  const int top = dim ? 208 : 255;
  const int g = day_brightness(m, dim);
  const int night = top - g;
  const rgb sky = sky_colour(g);
  image.fill(rgba::opaque(sky));
  // The glow is skipped when the image is narrower than 8 pixels, because a / 8 would then be
  // zero.
  if (const auto glow = glow_for(m, g); glow && a / 8 > 0) {
    if (glow->at_left) image.gradient_rect_x(0, 0, a / 8 - 1, b - 1, rgba::opaque(glow->colour), rgba::opaque(sky));
    else image.gradient_rect_x(a - a / 8, 0, a - 1, b - 1, rgba::opaque(sky), rgba::opaque(glow->colour));
  }
  // Stars sit on a field twice the bar's width and height that turns with the minute. Stars with u
  // of a or more are off the bar, and stars with star.y of 0.5 or more land below the image.
  const long long turn = 2LL * a * m / 1440;
  // Star light is the remaining night brightness, top - g, so stars fade out as the day brightens;
  // dim skies halve it. The max keeps each star at least as bright as the sky colour.
  const int v = dim ? night / 2 : night;
  for (const sky_star& star : stars) {
    long long u = turn + (long long)(2.0 * a * star.x);
    if (u > 2LL * a) u -= 2LL * a;
    if (u >= a) continue;
    const int y = int(2.0 * b * star.y);
    image.plot(int(u), y,
               rgba(std::max(v * star.red / top, g / 3), std::max(v * star.green / top, 2 * g / 3),
                    std::max(v * star.blue / top, g)));
  }
  const int r = sky_disc_radius(b);
  auto disc = [&](int x, rgba outline, rgba fill) {
    image.fill_disc(x, b / 2, r, outline);
    image.fill_disc(x, b / 2, r - 1, fill);
  };
  // The moon is drawn after the sun, so where the two discs overlap the moon covers the sun.
  if (dim) disc(sun_x(a, m), rgba(208, 208, 0), rgba(224, 224, 224));
  else disc(sun_x(a, m), rgba(255, 255, 0), rgba(255, 255, 255));
  if (dim) disc(moon_x(a, m), rgba(128, 128, 128), rgba(192, 192, 192));
  else disc(moon_x(a, m), rgba(192, 192, 192), rgba(255, 255, 255));
  image.draw_line(0, 0, 0, b - 1, rgba(255, 255, 255));
  image.draw_line(a - 1, 0, a - 1, b - 1, rgba(255, 255, 255));
}
