/*
 * Tests the sky model. read_skystate turns a payload into flags, two numbers and a time text, or
 * nothing if a number is missing. sky_tooltip words the flags, day_brightness, sky_colour and
 * glow_for give the colours for a minute of the day, sun_x and moon_x place the discs, and
 * paint_sky draws all of it into a bitmap. Pixel tests pass hidden_stars so that only sky, glow
 * and discs show. Fields from make_stars are checked for being the same from two generators built
 * alike.
 */
#include "panels/sky_model.h"

#include <gtest/gtest.h>

TEST(Sky, SkystatePayloads) {
  struct sky_case {
    std::string_view payload;
    std::optional<sky_reading> reading;
  };
  // A payload is three flag characters, then two numbers, then the time text. The time is taken
  // after one blank and runs up to a newline, with inner and trailing blanks kept.
  const sky_case cases[] = {
      {"110 3 720 12:00 pm", sky_reading{{true, true, false, 3, 720}, "12:00 pm"}},
      {"111 -2 +1200 8:00 pm\nnext line", sky_reading{{true, true, true, -2, 1200}, "8:00 pm"}},
      {"011 0 0", sky_reading{{false, true, true, 0, 0}, ""}},
      // A short flag word: the missing flags are read from the blank after it.
      {"0 3 720 noon", sky_reading{{false, false, false, 3, 720}, "noon"}},
      {"11 3 720 noon", sky_reading{{true, true, false, 3, 720}, "noon"}},
      // A flag that is neither 0 nor 1 stands for the ones after it as well.
      {"x1 3 720 noon", sky_reading{{false, false, false, 3, 720}, "noon"}},
      {"110 3 720   spaced  time ", sky_reading{{true, true, false, 3, 720}, "spaced  time "}},
      // Ignored as a whole: a number missing or not starting like one.
      {"110 3", std::nullopt},
      {"110 x 720 noon", std::nullopt},
      {"110 3 - noon", std::nullopt},
      {"110", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(read_skystate(c.payload), c.reading) << c.payload;
}

TEST(Sky, Tooltips) {
  struct tip_case {
    bool outdoors, visible, overcast;
    std::string_view tip;
  };
  const tip_case cases[] = {
      {true, true, false, "The sky is clear."},
      {false, true, false, "You can see the clear sky from here."},
      {true, true, true, "It is cloudy and overcast."},
      {false, true, true, "You can see the overcast sky from here."},
      {true, false, false, "You can't see the sky from here."},
  };
  // When the sky isn't visible, the other two flags don't change the wording.
  for (const auto& c : cases) EXPECT_EQ(sky_tooltip({c.outdoors, c.visible, c.overcast, 0, 0}), c.tip) << c.tip;
}

TEST(Sky, BrightnessAndGlowByMinute) {
  struct minute_case {
    int minute;
    bool dim;
    int brightness;
  };
  // Brightness is 0 until 360, reaches 255 by 435, holds to 1125 and falls to 0 at 1200. Minutes
  // outside the day give 0, and dimming gives 208 at noon and 124 at 405.
  const minute_case cases[] = {
      {0, false, 0},      {359, false, 0},    {360, false, 0},   {397, false, 125}, {405, false, 153},
      {435, false, 255},  {720, false, 255},  {1124, false, 255}, {1125, false, 255}, {1199, false, 3},
      {1200, false, 0},   {720, true, 208},   {405, true, 124},  {-50, false, 0},   {99999, false, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(day_brightness(c.minute, c.dim), c.brightness) << c.minute;
  EXPECT_EQ(sky_colour(255), rgb(85, 170, 255));
  // The flag is true at dawn and false at dusk, and the glow's blue channel equals the brightness
  // passed in. Minutes 329 and 1230 have no glow, and neither does noon.
  EXPECT_EQ(glow_for(405, 153), (sky_glow{true, rgb(255, 127, 153)})) << "the dawn peak";
  EXPECT_EQ(glow_for(330, 0), (sky_glow{true, rgb(0, 0, 0)}));
  EXPECT_EQ(glow_for(1140, 204), (sky_glow{false, rgb(255, 136, 204)})) << "the dusk peak";
  EXPECT_EQ(glow_for(720, 255), std::nullopt);
  EXPECT_EQ(glow_for(329, 0), std::nullopt);
  EXPECT_EQ(glow_for(1230, 0), std::nullopt);
}

TEST(Sky, SunAndMoonCrossTheBar) {
  // On a bar 1440 wide, 2880 (twice the width) marks a disc below the horizon. The sun rises at
  // 415 and reaches the right edge at 1134. The moon runs the same way from 1135 on, through
  // midnight.
  EXPECT_EQ(sun_x(1440, 720), 612) << "noon: about 0.42 of the width";
  EXPECT_EQ(sun_x(1440, 414), 2880) << "still below the horizon";
  EXPECT_EQ(sun_x(1440, 415), 2);
  EXPECT_EQ(sun_x(1440, 1134), 1440);
  EXPECT_EQ(moon_x(1440, 0), 612);
  EXPECT_EQ(moon_x(1440, 720), 2052) << "off the bar by day";
  EXPECT_EQ(moon_x(1440, 1134), 2880);
  EXPECT_EQ(moon_x(1440, 1135), 2);
  EXPECT_EQ(sky_disc_radius(19), 4);
}

namespace {

// Stars in the lower half of the doubled field never show: a sky without
// them for pixel tests.
star_field hidden_stars() {
  star_field f;
  for (auto& s : f) s = {0.5f, 0.75f, 255, 255, 255};
  return f;
}

rgba rgb_of(int r, int g, int b) { return rgba(r, g, b); }

}  // namespace

TEST(Sky, PaintedDaylightAndDawn) {
  pixel_bitmap image(160, 19);
  paint_sky(image, {true, true, false, 0, 720}, hidden_stars());
  EXPECT_EQ(image.pixel(40, 1), rgb_of(85, 170, 255)) << "full daylight";
  EXPECT_EQ(image.pixel(68, 9), rgb_of(255, 255, 255)) << "the sun's middle at 160 * 2052 / 1440 + 160 - 320";
  // This pixel is four from the middle, the radius sky_disc_radius gives for 19 rows.
  EXPECT_EQ(image.pixel(72, 9), rgb_of(255, 255, 0)) << "its rim";
  EXPECT_EQ(image.pixel(0, 5), rgb_of(255, 255, 255));
  EXPECT_EQ(image.pixel(159, 5), rgb_of(255, 255, 255));

  paint_sky(image, {true, true, false, 0, 405}, hidden_stars());
  // This is sky_colour scaled by brightness: 85 * 153 / 255 = 51 and 170 * 153 / 255 = 102.
  EXPECT_EQ(image.pixel(40, 1), rgb_of(51, 102, 153)) << "the sky beyond the glow";
  const rgba edge = image.pixel(1, 1);
  EXPECT_GT(edge.red, 200) << "the glow is reddest at the left";
  EXPECT_LT(image.pixel(18, 1).red, edge.red);
  EXPECT_EQ(image.pixel(159 - 5, 1), rgb_of(51, 102, 153)) << "no dusk glow at dawn";

  paint_sky(image, {true, true, true, 0, 720}, hidden_stars());
  // Overcast noon brightness is 208, so 85 * 208 / 255 and 170 * 208 / 255 are cut to 69 and 138.
  EXPECT_EQ(image.pixel(40, 1), rgb_of(69, 138, 208)) << "overcast: dimmed";
  EXPECT_EQ(image.pixel(68, 9), rgb_of(224, 224, 224));

  paint_sky(image, {true, false, false, 0, 720}, hidden_stars());
  EXPECT_EQ(image.pixel(40, 1), rgb_of(0, 0, 0)) << "no sky to be seen";
  EXPECT_EQ(image.pixel(0, 1), rgb_of(160, 160, 160));
}

TEST(Sky, StarsAtNight) {
  star_field f = hidden_stars();
  f[0] = {0.1f, 0.25f, 200, 220, 250};
  pixel_bitmap image(160, 19);
  paint_sky(image, {true, true, false, 0, 0}, f);
  // x 32 and row 9 are 0.1 and 0.25 of a field twice the bitmap's 160 by 19.
  EXPECT_EQ(image.pixel(32, 9), rgb_of(200, 220, 250)) << "midnight: at full strength";
  EXPECT_EQ(image.pixel(68, 9), rgb_of(255, 255, 255)) << "the moon";
  paint_sky(image, {false, true, false, 0, 0}, f);
  EXPECT_EQ(image.pixel(32, 9), rgb_of(100, 110, 125)) << "indoors: half as bright";
  paint_sky(image, {true, true, false, 0, 720}, f);
  // By day the turn of the sky moves the star, and it is the sky's colour.
  EXPECT_EQ(image.pixel(32, 9), rgb_of(85, 170, 255));
}

TEST(Sky, StarFieldIsFixedBySeed) {
  // Two generators built the same way give the same field.
  random_generator a, b;
  const star_field one = make_stars(a), two = make_stars(b);
  int bluish = 0;
  for (size_t i = 0; i < one.size(); ++i) {
    EXPECT_EQ(one[i].x, two[i].x);
    EXPECT_GE(one[i].x, 0.0f);
    EXPECT_LT(one[i].y, 1.0f);
    // Each star's brightest channel lies from 192 to 255, and the test counts the stars whose
    // brightest channel is blue.
    const int top = std::max({one[i].red, one[i].green, one[i].blue});
    EXPECT_GE(top, 192);
    EXPECT_LE(top, 255);
    bluish += one[i].blue == top;
  }
  EXPECT_GT(bluish, 120) << "about three in four";
  EXPECT_LT(bluish, 180);
}

TEST(Sky, HostileMinutesStayInside) {
  pixel_bitmap image(40, 19);
  random_generator random;
  // The test passes by finishing: painting must not crash for these extreme minutes, both int
  // limits among them.
  for (int m : {-2147483647 - 1, -1, 1440, 99999, 2147483647}) paint_sky(image, {true, true, false, 0, m}, make_stars(random));
  SUCCEED();
}
