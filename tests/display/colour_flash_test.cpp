// Background colour flashes: the argument words, the colour of every tick
// and the return to the base background.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "display/display_core.h"

namespace {

constexpr rgb base{1, 2, 3};

// Colours of successive ticks until the list is empty, at most `limit`.
std::vector<uint32_t> ticks(colour_flash_list& flashes, int limit = 100) {
  std::vector<uint32_t> out;
  while (!flashes.empty() && int(out.size()) < limit) out.push_back(flashes.compute(base).value);
  return out;
}

TEST(hex_colour, reads_six_hex_digits_or_gives_black) {
  struct hex_case {
    const char* text;
    uint32_t colour;
  };
  const hex_case cases[] = {
      {"ff0000", 0xFF0000}, {"A0b1C2", 0xA0B1C2}, {"123456789", 0x123456}, {"00ff00 10", 0x00FF00},
      {"ff000", 0},         {"", 0},              {"ff00g0", 0},           {" ff0000", 0},
      {"0x1234", 0},        {"-12345", 0},
  };
  for (const hex_case& c : cases) EXPECT_EQ(hex_colour(c.text).value, c.colour) << c.text;
}

TEST(colour_flash, one_segment_runs_steps_plus_one_ticks_then_base) {
  colour_flash_list flashes;
  EXPECT_EQ(flashes.start("ff0000 000000 10"), 11);
  // Red falls by a tenth each tick, in integer steps.
  const std::vector<uint32_t> expected = {0xFF0000, 0xE50000, 0xCC0000, 0xB20000, 0x990000, 0x7F0000,
                                          0x660000, 0x4C0000, 0x330000, 0x190000, 0x000000, base.value};
  EXPECT_EQ(ticks(flashes), expected);
}

TEST(colour_flash, segments_continue_from_the_last_target) {
  colour_flash_list flashes;
  EXPECT_EQ(flashes.start("000000 ff0000 2 00ff00\t1\n0000ff x"), 3 + 2);
  EXPECT_EQ(ticks(flashes), (std::vector<uint32_t>{0x000000, 0x7F0000, 0xFF0000, 0xFF0000, 0x00FF00, base.value}));
}

TEST(colour_flash, refused_arguments_add_nothing) {
  const char* refused[] = {
      "ff0000 000000",          // no step count
      "ff0000",                 //
      "",                       //
      "ff0000 000000 x10",      // not a number
      "ff0000 000000 -",        //
      "ff0000 000000 0",        // a segment must have a step
      "ff0000 000000 -3",       //
      "ff0000 000000 +",        // looks like a number, reads as 0
      "ff0000 000000 5 00ff00 0",  // a later empty segment refuses it all
  };
  for (const char* arguments : refused) {
    colour_flash_list flashes;
    EXPECT_EQ(flashes.start(arguments), 0) << arguments;
    EXPECT_TRUE(flashes.empty()) << arguments;
    EXPECT_EQ(flashes.compute(base), base);
  }
}

TEST(colour_flash, step_count_forms) {
  struct steps_case {
    const char* arguments;
    int ticks;
  };
  const steps_case cases[] = {
      {"ff0000 000000 +4", 5},
      {"ff0000 000000 4abc", 5},
      {"ff0000 000000 3 zz", 4},             // a colour without its count ends the list
      {"ff0000 000000 2000000000", 2000000001},
      {"ff0000 000000 2000000000 ffffff 2000000000", INT_MAX},
  };
  for (const steps_case& c : cases) {
    colour_flash_list flashes;
    EXPECT_EQ(flashes.start(c.arguments), c.ticks) << c.arguments;
  }
}

TEST(colour_flash, long_flashes_do_not_overflow) {
  colour_flash_list flashes;
  flashes.start("ffffff 000000 2000000000");
  EXPECT_EQ(flashes.compute(base).value, 0xFFFFFFu);
  EXPECT_EQ(flashes.compute(base).value, 0xFEFEFEu);  // 254.99999... rounds down
}

// Every running flash contributes its channels; the brightest wins.
TEST(colour_flash, overlapping_flashes_take_the_maximum_of_each_channel) {
  colour_flash_list flashes;
  flashes.start("0000ff 0000ff 5");
  flashes.start("ff0000 ff0000 1");
  EXPECT_EQ(flashes.compute(base).value, 0xFF00FFu);
  EXPECT_EQ(flashes.compute(base).value, 0xFF00FFu);
  // The newer flash is finished: it is removed, and the walk ends there for
  // this tick, so the older one is neither shown nor advanced.
  EXPECT_EQ(flashes.compute(base), base);
  EXPECT_EQ(ticks(flashes), (std::vector<uint32_t>{0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, base.value}));
}

}  // namespace
