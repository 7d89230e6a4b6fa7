// The little sky in the status bar: the "skystate" reader, the colours and
// the positions of the sun and moon by minute of the day, the star field,
// and the whole picture painted into our own bitmap. No toolkit here.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "common/random.h"
#include "automap/pixel_bitmap.h"
#include "common/colour.h"

struct sky_state {
  bool outdoors = false;
  bool sky_visible = false;
  bool overcast = false;
  int spare = 0;   // carried by the tag, not shown
  int minute = 0;  // of the day, 0..1439 as the server sends it
  bool operator==(const sky_state&) const = default;
};

// A "skystate" payload: flag word, spare number, minute, time text. Nothing
// when either number is missing or does not start like a number (the whole
// tag is then ignored).
struct sky_reading {
  sky_state sky;
  std::string time_text;
  bool operator==(const sky_reading&) const = default;
};
std::optional<sky_reading> read_skystate(std::string_view payload);

std::string_view sky_tooltip(const sky_state& s);
inline constexpr std::string_view sky_default_tooltip = "The current view of the sky is displayed here.";

// ---- Colours by minute ----------------------------------------------------------

// Seen through clouds or a window everything is dimmer.
bool sky_dim(const sky_state& s);
// 0 at night, rising over dawn (360..434) to full, falling over dusk
// (1125..1199); full is 255, or 208 when dim.
int day_brightness(int minute, bool dim);
rgb sky_colour(int brightness);
// The glow at the left edge at dawn (330..479) or at the right edge at dusk
// (1050..1229); nothing at other minutes.
struct sky_glow {
  bool at_left = true;
  rgb colour;
  bool operator==(const sky_glow&) const = default;
};
std::optional<sky_glow> glow_for(int minute, int brightness);

// Centre x of the sun and of the moon on a bar `width` wide: both cross the
// bar from left to right, the sun by day, the moon by night.
int sun_x(int width, int minute);
int moon_x(int width, int minute);
int sky_disc_radius(int height);

// ---- Stars ------------------------------------------------------------------------

struct sky_star {
  float x = 0;  // fractions of a field twice the bar's size, [0, 1)
  float y = 0;
  int red = 0, green = 0, blue = 0;
};
inline constexpr int sky_star_count = 200;
using star_field = std::array<sky_star, sky_star_count>;
// Three stars in four bluish white, the rest reddish; made once per run.
star_field make_stars(random_generator& random);

// The whole sky for the state on an image of the bar's size.
void paint_sky(pixel_bitmap& image, const sky_state& s, const star_field& stars);
