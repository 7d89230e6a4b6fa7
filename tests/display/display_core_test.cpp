// The colour parser and the render list over a real text store: server
// bytes in; attributes, the text store's lines and colours, and the render
// list's runs out.
#include "display/display_core.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "display/text_store.h"

using namespace std::string_literals;

namespace {

const std::string esc = "\x1b";

struct run {
  std::string text;
  uint32_t colour;
  int flags;
  int code;
  bool operator==(const run&) const = default;
};

std::ostream& operator<<(std::ostream& os, const run& r) {
  char colour[8];
  std::snprintf(colour, sizeof colour, "%06X", unsigned(r.colour));
  return os << "{\"" << r.text << "\" #" << colour << " flags " << r.flags << " code 0x" << std::hex << r.code
            << std::dec << "}";
}

// Colours of the default palette by name, as the display shows them.
constexpr uint32_t normal_white = 0xA0A0A0;
constexpr uint32_t normal_red = 0xAA0000;
constexpr uint32_t bright_red = 0xFF5555;
constexpr uint32_t normal_green = 0x00AA00;
constexpr uint32_t bright_yellow = 0xFFFF55;

class display_core_test : public ::testing::Test {
 protected:
  // 8 pixels a character and 10 per line; 1000 characters to a line and 10
  // lines to the panel.
  display_core_test() {
    std::array<int, 256> widths{};
    widths.fill(8);
    store.set_metrics(widths, 10);
    store.set_panel_size(8000, 100);
  }

  // Server text reaches the display through its text stream.
  void parse(const std::string& bytes) { incoming.feed(bytes.data(), int(bytes.size()), nullptr); }

  std::vector<run> runs() {
    std::vector<run> out;
    core.for_each_run([&](const render_run& r) { out.push_back({std::string(r.text), r.colour.value, r.flags, r.code}); });
    return out;
  }
  std::vector<run> committed_runs() {
    core.commit_run();
    return runs();
  }

  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (int n = 0; n <= store.last_line(); ++n) out.push_back(store.line_text(n));
    return out;
  }

  // Bytes stored on a line (line_text stops at 7999).
  int line_bytes(int line) const {
    int n = 0;
    if (const text_line l = store.line(line))
      for (const text_chunk& c : l.chunks) n += c.length;
    return n;
  }

  // The chunk of a line holding exactly `text`.
  std::optional<text_chunk> chunk(int line, std::string_view text) const {
    if (const text_line l = store.line(line))
      for (const text_chunk& c : l.chunks)
        if (c.view() == text) return c;
    ADD_FAILURE() << "no chunk \"" << text << "\" on line " << line;
    return text_chunk{};
  }

  text_store store;
  display_core core{store};
  text_stream incoming{core, "test"};
};

// ---- attributes

struct sgr_case {
  const char* name;
  std::string bytes;
  int flags;
  int code;
  uint32_t colour;
};

class sgr_test : public display_core_test, public ::testing::WithParamInterface<sgr_case> {};

TEST_P(sgr_test, sets_flags_code_and_the_stores_colour) {
  const sgr_case& c = GetParam();
  parse(c.bytes);
  EXPECT_EQ(core.flags(), c.flags);
  EXPECT_EQ(core.colour_code(), c.code);
  EXPECT_EQ(store.text_colour().value, c.colour);
}

// The same bytes in two calls cut at every position, and one byte a call:
// the parser's state carries across calls.
TEST_P(sgr_test, the_same_when_split_anywhere) {
  const sgr_case& c = GetParam();
  auto check = [&](const std::vector<std::string>& pieces, const std::string& how) {
    text_store s;
    display_core d{s};
    text_stream ds{d, "test"};
    for (const std::string& p : pieces) ds.feed(p.data(), int(p.size()), nullptr);
    EXPECT_EQ(d.flags(), c.flags) << how;
    EXPECT_EQ(d.colour_code(), c.code) << how;
    EXPECT_EQ(s.text_colour().value, c.colour) << how;
  };
  for (size_t cut = 0; cut <= c.bytes.size(); ++cut)
    check({c.bytes.substr(0, cut), c.bytes.substr(cut)}, "cut at " + std::to_string(cut));
  std::vector<std::string> bytes;
  for (char b : c.bytes) bytes.emplace_back(1, b);
  check(bytes, "byte by byte");
}

const std::string bright_red_on = esc + "[1m" + esc + "[31m";

INSTANTIATE_TEST_SUITE_P(
    parser, sgr_test,
    ::testing::Values(
        sgr_case{"initial", "", attr::normal, code_white, normal_white},
        sgr_case{"bright_red", bright_red_on, attr::bright, 0x31, bright_red},
        sgr_case{"dim_red", bright_red_on + esc + "[2m", attr::dim, 0x31, 0x550000},
        sgr_case{"blink_clears_bright", bright_red_on + esc + "[5m", attr::blink, 0x31, normal_red},
        sgr_case{"reverse_shows_normal", bright_red_on + esc + "[7m", attr::reverse, 0x31, normal_red},
        sgr_case{"zero_is_default", bright_red_on + esc + "[0m", attr::normal, code_default, normal_white},
        sgr_case{"22_is_default", bright_red_on + esc + "[22m", attr::normal, code_default, normal_white},
        sgr_case{"no_digits_is_zero", bright_red_on + esc + "[m", attr::normal, code_default, normal_white},
        sgr_case{"leading_zeros", esc + "[0031m", attr::normal, 0x31, normal_red},
        sgr_case{"black_ignored", bright_red_on + esc + "[30m", attr::bright, 0x31, bright_red},
        sgr_case{"background_ignored", bright_red_on + esc + "[41m", attr::bright, 0x31, bright_red},
        sgr_case{"three_digits_ignored", bright_red_on + esc + "[123m", attr::bright, 0x31, bright_red},
        sgr_case{"other_final_byte", esc + "[31H", attr::normal, code_white, normal_white},
        // Several parameters: read as terminals read them.
        sgr_case{"two_parameters", esc + "[1;31m", attr::bright, 0x31, bright_red},
        sgr_case{"bright_yellow_in_one", esc + "[1;33m", attr::bright, 0x33, 0xFFFF55},
        sgr_case{"reset_then_several", bright_red_on + esc + "[0;1;32;44m", attr::bright, 0x32, 0x55FF55},
        sgr_case{"empty_parameters_reset", bright_red_on + esc + "[;m", attr::normal, code_default, normal_white},
        sgr_case{"trailing_empty_parameter_resets", esc + "[31;m", attr::normal, code_default, normal_white},
        sgr_case{"22_among_several_keeps_the_colour", bright_red_on + esc + "[22;4m", attr::underline, 0x31,
                 normal_red},
        sgr_case{"39_default_foreground", esc + "[31;39m", attr::normal, code_default, normal_white},
        sgr_case{"attributes_add_up", esc + "[3;4;5m" + esc + "[1;31m", attr::italic | attr::underline |
                 attr::blink | attr::bright, 0x31, bright_red},
        sgr_case{"dim_replaces_bright", esc + "[1;2;31m", attr::dim, 0x31, 0x550000},
        sgr_case{"single_code_after_several_is_exclusive", esc + "[3;4m" + esc + "[1m", attr::bright, code_white,
                 0xFFFFFF},
        sgr_case{"256_colours", esc + "[0;38;5;196m", attr::normal, code_default, 0xFF0000},
        sgr_case{"256_colours_cube", esc + "[38;5;110;1m", attr::bright, code_white, 0x87AFD7},
        sgr_case{"256_colours_grey", esc + "[38;5;232;0m" + esc + "[0;38;5;255m", attr::normal, code_default,
                 0xEEEEEE},
        sgr_case{"256_colours_low_are_the_palette", esc + "[38;5;9;22m", attr::normal, code_white, bright_red},
        sgr_case{"bright_foreground_90s", esc + "[0;92m", attr::normal, code_default, 0x55FF55},
        sgr_case{"24_bit", esc + "[38;2;18;200;90;4m", attr::underline, code_white, 0x12C85A},
        sgr_case{"24_bit_then_a_code", esc + "[38;2;1;2;3;35m", attr::normal, 0x35, 0xAA00CC},
        sgr_case{"truncated_24_bit_ignored", bright_red_on + esc + "[38;2;1;2m", attr::bright, 0x31, bright_red},
        sgr_case{"out_of_range_index_ignored", esc + "[38;5;300;31m", attr::normal, 0x31, normal_red},
        sgr_case{"unknown_selector_ignored", esc + "[38;7;32m", attr::normal, 0x32, normal_green},
        sgr_case{"background_leaves_the_foreground", bright_red_on + esc + "[0;1;48;5;21;31m", attr::bright, 0x31,
                 bright_red},
        sgr_case{"huge_parameters_held", esc + "[99999999999;31m", attr::normal, 0x31, normal_red},
        sgr_case{"private_sequence_ignored", esc + "[?1;31m", attr::normal, code_white, normal_white},
        sgr_case{"intermediate_byte_ignored", esc + "[1;31 m", attr::normal, code_white, normal_white},
        sgr_case{"escape_restarts_a_sequence", esc + "[1;" + esc + "[31m", attr::normal, 0x31, normal_red},
        sgr_case{"control_string_then_colour", esc + "]0;title\x07" + esc + "[32m", attr::normal, 0x32, normal_green},
        sgr_case{"string_ended_by_st", esc + "]0;t" + esc + "\\" + esc + "[32m", attr::normal, 0x32, normal_green},
        // More numbers than any colour sequence has: ignored whole.
        sgr_case{"too_many_parameters_ignored", [] {
                   std::string s = esc + "[";
                   for (int i = 0; i < text_stream::max_parameters; ++i) s += "1;";
                   return s + "31m";
                 }(), attr::normal, code_white, normal_white},
        // Digits shift out of 32 bits: the value is what is left.
        sgr_case{"long_parameter_wraps", esc + "[100000032m", attr::normal, 0x32, normal_green},
        sgr_case{"escape_then_bracket_only", esc + "x" + "[31m", attr::normal, code_white, normal_white},
        sgr_case{"red", esc + "[31m", attr::normal, 0x31, normal_red},
        sgr_case{"green", esc + "[32m", attr::normal, 0x32, normal_green},
        sgr_case{"yellow", esc + "[33m", attr::normal, 0x33, 0xAA8800},
        sgr_case{"blue", esc + "[34m", attr::normal, 0x34, 0x0000CC},
        sgr_case{"purple", esc + "[35m", attr::normal, 0x35, 0xAA00CC},
        sgr_case{"cyan", esc + "[36m", attr::normal, 0x36, 0x0080AA},
        sgr_case{"bright_white", esc + "[1m" + esc + "[37m", attr::bright, 0x37, 0xFFFFFF},
        sgr_case{"dim_default", esc + "[0m" + esc + "[2m", attr::dim, code_default, 0x606060}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(display_core_test, escape_sequence_split_across_calls) {
  for (const std::string& cut : {esc, esc + "[", esc + "[3"}) {
    SCOPED_TRACE(cut.size());
    core.reset_attributes();
    const std::string rest = (esc + "[32mx").substr(cut.size());
    parse(cut);
    parse(rest);
    EXPECT_EQ(core.colour_code(), 0x32);
    EXPECT_EQ(store.text_colour().value, normal_green);
  }
}

TEST_F(display_core_test, attribute_codes_for_client_messages) {
  core.set_attribute_codes(1, 0x33);
  EXPECT_EQ(store.text_colour().value, bright_yellow);
  core.set_attribute_codes(0, 0x37);
  EXPECT_EQ(core.flags(), attr::normal);
  EXPECT_EQ(core.colour_code(), code_white);
  EXPECT_EQ(store.text_colour().value, normal_white);
}

TEST_F(display_core_test, reset_applies_even_when_the_pair_is_unchanged) {
  store.set_colours(colours::white, colours::black);  // as the panel's colour setup does
  core.resolve_attributes();
  EXPECT_EQ(store.text_colour(), colours::white) << "resolve applies only a changed pair";
  core.reset_attributes();
  EXPECT_EQ(store.text_colour().value, normal_white);
}

TEST_F(display_core_test, palette_is_read_at_each_resolve) {
  parse(esc + "[31ma");
  core.set_palette(palette_id::zmud);
  parse("b");
  EXPECT_EQ(store.text_colour().value, normal_red) << "nothing resolved since the switch";
  parse(esc + "[1mc");
  EXPECT_EQ(store.text_colour().value, 0xFF0000u);
  core.invalidate_attributes();
  core.set_palette(palette_id::gmud);
  core.resolve_attributes();
  EXPECT_EQ(store.text_colour().value, 0xFF0000u);
  parse(esc + "[37m");
  EXPECT_EQ(store.text_colour().value, 0x808080u) << "GMud-style's bright white is grey";
  EXPECT_EQ((committed_runs()),
            (std::vector<run>{{"ab", normal_red, 0, 0x31}, {"c", 0xFF0000, attr::bright, 0x31}}));
}

TEST_F(display_core_test, reverse_text_gets_a_grey_background) {
  parse(esc + "[7m");
  EXPECT_EQ(store.background_colour(), colours::grey64);
  parse(esc + "[0m");
  EXPECT_EQ(store.background_colour(), colours::black);
}

// ---- text bytes

struct text_case {
  const char* name;
  std::string bytes;
  std::string shown;
};

class text_bytes_test : public display_core_test, public ::testing::WithParamInterface<text_case> {};

TEST_P(text_bytes_test, render_list_text) {
  parse(GetParam().bytes);
  std::string recorded;
  for (const run& r : committed_runs()) recorded += r.text;
  EXPECT_EQ(recorded, GetParam().shown);
}

TEST_P(text_bytes_test, the_same_when_split_anywhere) {
  const text_case& c = GetParam();
  auto shown = [](const std::vector<std::string>& pieces) {
    text_store s;
    display_core d{s};
    text_stream ds{d, "test"};
    for (const std::string& p : pieces) ds.feed(p.data(), int(p.size()), nullptr);
    d.commit_run();
    std::string out;
    d.for_each_run([&](const render_run& r) { out += std::string(r.text); });
    return out;
  };
  for (size_t cut = 0; cut <= c.bytes.size(); ++cut)
    EXPECT_EQ(shown({c.bytes.substr(0, cut), c.bytes.substr(cut)}), c.shown) << "cut at " << cut;
  std::vector<std::string> bytes;
  for (char b : c.bytes) bytes.emplace_back(1, b);
  EXPECT_EQ(shown(bytes), c.shown) << "byte by byte";
}

INSTANTIATE_TEST_SUITE_P(
    parser, text_bytes_test,
    ::testing::Values(
        text_case{"printable", "Hello, world!\n", "Hello, world!\n"},
        // Automatic: valid UTF-8 as it is, other bytes above 0x7F as Latin-1.
        text_case{"latin1_bytes_as_their_characters", "caf\xe9 \x80\xff", "caf\xc3\xa9 \xc2\x80\xc3\xbf"},
        text_case{"utf8_kept", "gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x98\x80",
                  "gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x98\x80"},
        text_case{"cut_utf8_as_latin1", "\xe2\x82x", "\xc3\xa2\xc2\x82x"},
        text_case{"carriage_return_and_bell_dropped", "a\r\nb\x07" "c", "a\nbc"},
        text_case{"controls_dropped", "\x01\x08x\x0b\x0c\x1a\x7f" "y"s + '\0' + "z", "xyz"},
        text_case{"tab_and_file_separators_kept", "\t\x1c\x1d\x1e\x1f", "\t\x1c\x1d\x1e\x1f"},
        text_case{"sequence_not_shown", "a" + esc + "[1mb", "ab"},
        text_case{"several_parameters_not_shown", esc + "[1;32mx", "x"},
        text_case{"256_and_24_bit_not_shown", esc + "[38;5;196ma" + esc + "[48;2;1;2;3mb", "ab"},
        text_case{"unknown_sequence_with_intermediates_not_shown", esc + "[1$qz" + esc + "[?25hy", "zy"},
        text_case{"control_strings_not_shown", esc + "]0;Title\x07z" + esc + "]2;T" + esc + "\\y", "zy"},
        text_case{"escape_with_intermediate_not_shown", esc + "(Bz", "z"},
        text_case{"overlong_sequence_gives_up", esc + "[" + std::string(300, '1') + "m",
                  std::string(300 - text_stream::sequence_limit, '1') + "m"},
        text_case{"overlong_string_gives_up", esc + "]" + std::string(text_stream::string_limit + 9, 'a'),
                  std::string(9, 'a')},
        text_case{"line_feed_ends_a_sequence", esc + "[3\nz", "\nz"},
        text_case{"high_byte_ends_a_sequence", esc + "[3\xe9z", "\xc3\xa9z"},
        text_case{"byte_after_escape_consumed", esc + "xyz", "yz"},
        text_case{"escape_after_escape_starts_again", esc + esc + "[31m", ""},
        text_case{"other_final_byte_consumed", esc + "[2Jz", "z"},
        text_case{"character_after_kept_stretch", "ab\xe9" "cd\x01" "ef\n", "ab\xc3\xa9" "cdef\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The store keeps at most 7999 bytes of one append; a server line of any
// length arrives whole because the parser hands it on in small pieces.
TEST_F(display_core_test, long_lines_reach_the_store_whole) {
  store.set_wrap_enabled(false);
  // (A byte above 0x7F ending a read could begin a character the next read
  // finishes: a line feed after it shows it.)
  parse(std::string(20000, 'x') + "\n" + "y\x01" + std::string(9000, 'z') + "\xe9\n");
  EXPECT_EQ(line_bytes(0), 20000);
  EXPECT_EQ(line_bytes(1), 9003);
  std::string recorded;
  for (const run& r : committed_runs()) recorded += r.text;
  EXPECT_EQ(recorded, std::string(20000, 'x') + "\ny" + std::string(9000, 'z') + "\xc3\xa9\n");
}

// Leading line feeds are dropped only from the first append after a clear,
// and each line feed is its own append, as is the empty one at the end of
// every call.
TEST_F(display_core_test, line_feeds_at_the_start_of_the_store) {
  enum how { parse_bytes, client_text, null_client_text };
  struct step_case {
    const char* name;
    std::vector<std::pair<how, std::string>> calls;
    int abc_line;
  };
  const step_case cases[] = {
      {"one_call", {{parse_bytes, "\n\nabc"}}, 1},
      {"line_feed_alone", {{parse_bytes, "\n"}, {parse_bytes, "\nabc"}}, 1},
      {"empty_call_does_nothing", {{parse_bytes, ""}, {parse_bytes, "\nabc"}}, 0},
      {"sequence_alone_ends_the_start", {{parse_bytes, esc + "[0m"}, {parse_bytes, "\nabc"}}, 1},
      {"dropped_byte_alone_ends_the_start", {{parse_bytes, "\x01"}, {parse_bytes, "\nabc"}}, 1},
      {"empty_client_text_ends_the_start", {{client_text, ""}, {client_text, "\nabc"}}, 1},
      {"null_client_text_ignored", {{null_client_text, ""}, {client_text, "\nabc"}}, 0},
  };
  for (const step_case& c : cases) {
    SCOPED_TRACE(c.name);
    store.clear_store();
    for (const auto& [kind, bytes] : c.calls) {
      if (kind == parse_bytes) parse(bytes);
      else if (kind == client_text) core.display_text(bytes);
      else core.display_text(std::string_view());
    }
    EXPECT_EQ(store.last_line(), c.abc_line);
    EXPECT_EQ(store.line_text(c.abc_line), "abc");
  }
}

TEST_F(display_core_test, chunked_stream_gives_the_same_lines_and_runs) {
  const std::string stream = "\n" + esc + "[1m" + esc + "[32mThe Square\n" + esc + "[0m" + std::string(600, 'w') +
                             "\xe9\t" + esc + "[1;33mx\r\n" + esc + "[7mreverse" + esc + "[0m\n";
  parse(stream);
  const std::vector<std::string> whole_lines = lines();
  const std::vector<run> whole_runs = committed_runs();

  text_store other_store;
  std::array<int, 256> widths{};
  widths.fill(8);
  other_store.set_metrics(widths, 10);
  other_store.set_panel_size(800, 100);  // wrapping too
  store.set_panel_size(800, 100);
  store.rebuild_lines();
  const std::vector<std::string> whole_wrapped = lines();

  display_core bytewise(other_store);
  text_stream bytewise_stream(bytewise, "test");
  for (const char c : stream) bytewise_stream.feed(&c, 1, nullptr);
  bytewise.commit_run();
  std::vector<run> byte_runs;
  bytewise.for_each_run(
      [&](const render_run& r) { byte_runs.push_back({std::string(r.text), r.colour.value, r.flags, r.code}); });
  std::vector<std::string> byte_lines;
  for (int n = 0; n <= other_store.last_line(); ++n) byte_lines.push_back(other_store.line_text(n));

  EXPECT_EQ(byte_runs, whole_runs);
  EXPECT_EQ(byte_lines, whole_wrapped);
  EXPECT_EQ(whole_lines[0], "The Square") << "the leading line feed was dropped";
}

TEST_F(display_core_test, escape_c_resets_and_starts_a_fresh_screen) {
  // A history shorter than two screens is padded to two screens and a line.
  parse(bright_red_on + "x" + esc + "c");
  EXPECT_EQ(store.visible_lines(), 10);
  EXPECT_EQ(core.flags(), attr::normal);
  EXPECT_EQ(core.colour_code(), code_white);
  EXPECT_EQ(store.last_line(), 21);
  EXPECT_EQ((committed_runs()),
            (std::vector<run>{{"x", bright_red, attr::bright, 0x31}, {std::string(21, '\n'), normal_white, 0, 0x37}}));
  // The newest line begins the screen: nothing before it is shown.
  EXPECT_EQ(store.screen_start(), 21);
  EXPECT_EQ(store.first_shown_line(), 21);
  // A longer history gets no more empty lines: a reset at the start of a
  // line adds nothing, one after text only ends its line.
  parse(esc + "c" + esc + "c");
  EXPECT_EQ(store.last_line(), 21);
  parse("y\nz" + esc + "c");
  EXPECT_EQ(store.last_line(), 23);
  EXPECT_EQ(store.screen_start(), 23);
  EXPECT_EQ(store.line_text(22), "z");
  EXPECT_EQ(hit_test(store, 4, 0).line, 23) << "a click above the fresh screen hits nothing older";
  // Scrolled back above the mark, the view shows the old lines again.
  store.view_line = 22;
  EXPECT_EQ(store.first_shown_line(), 0);
}

// A flood of resets holds no more memory than the same number of bytes of
// ordinary text, however the resets are mixed with text.
TEST_F(display_core_test, reset_flood_holds_no_more_than_ordinary_text) {
  auto held = [](const std::string& unit, int count) {
    text_store s;
    std::array<int, 256> widths{};
    widths.fill(8);
    s.set_metrics(widths, 10);
    s.set_panel_size(8000, 400);  // 40 lines to the screen
    display_core c(s);
    text_stream cs(c, "test");
    std::string bytes;
    for (int i = 0; i < 1000; ++i) bytes += unit;
    for (int n = 0; n < count / 1000; ++n) cs.feed(bytes.data(), int(bytes.size()), nullptr);
    c.commit_run();
    return s.memory_use().total() + c.render_list_bytes();
  };
  const int count = 100000;
  const std::pair<std::string, std::string> cases[] = {
      {esc + "c", "x\n"},
      {"x" + esc + "c", "xy\n"},
      {"x\n" + esc + "c", "xyz\n"},
  };
  for (const auto& [flood, ordinary] : cases) {
    ASSERT_EQ(flood.size(), ordinary.size());
    const size_t flood_bytes = held(flood, count), text_bytes = held(ordinary, count);
    EXPECT_LE(flood_bytes, text_bytes) << "a flood of \"" << flood.substr(0, flood.size() - 2) << " ESC c\"";
  }
  // Resets alone keep nothing: a hundred thousand hold what a thousand do.
  EXPECT_EQ(held(esc + "c", count), held(esc + "c", 1000));
}

TEST_F(display_core_test, text_received_only_for_bytes) {
  EXPECT_FALSE(incoming.feed("", 0, nullptr));
  core.display_text("client");
  EXPECT_TRUE(incoming.feed("\x07", 1, nullptr));
}

// ---- render list

TEST_F(display_core_test, runs_split_on_flags_or_colour_not_on_code_alone) {
  parse(esc + "[0ma" + esc + "[37mb");          // default and white look alike
  parse(esc + "[5mc");                           // blink: same colour, other flags
  parse(esc + "[0m" + esc + "[32m" + esc + "[0md");  // changed and back before any text
  parse(esc + "[33me");
  parse(esc + "[1m" + esc + "[2m" + esc + "[0m");  // no text under these
  EXPECT_EQ(core.run_count(), 3u) << "the pending run is not counted";
  EXPECT_EQ((committed_runs()), (std::vector<run>{
                                    {"ab", normal_white, 0, code_default},
                                    {"c", normal_white, attr::blink, 0x37},
                                    {"d", normal_white, 0, code_default},
                                    {"e", 0xAA8800, 0, 0x33},
                                }));
}

TEST_F(display_core_test, commit_only_moves_pending_text) {
  core.commit_run();
  EXPECT_EQ(core.run_count(), 0u);
  parse("abc");
  EXPECT_TRUE(runs().empty()) << "pending text is not a run yet";
  core.commit_run();
  core.commit_run();
  EXPECT_EQ(runs(), (std::vector<run>{{"abc", normal_white, 0, 0x37}}));
  parse("def");
  EXPECT_EQ((committed_runs()), (std::vector<run>{{"abc", normal_white, 0, 0x37}, {"def", normal_white, 0, 0x37}}));
}

// Runs of every length class, many blocks' worth, and views taken early
// that must survive everything recorded after them.
TEST_F(display_core_test, long_runs_and_early_views_survive_growth) {
  std::vector<std::string> texts;
  for (const size_t length : {1, 127, 128, 300, 16383, 16384, 70000, 3, 2'500'000, 5}) {
    std::string t;
    for (size_t i = 0; i < length; ++i) t += char('a' + (i * 7 + length) % 26);
    texts.push_back(t);
  }
  std::string_view first_view;
  for (size_t i = 0; i < texts.size(); ++i) {
    parse(esc + (i % 2 ? "[31m" : "[32m"));
    core.display_text(texts[i]);
    if (i == 0) {
      core.commit_run();
      core.for_each_run([&](const render_run& r) { first_view = r.text; });
    }
  }
  const std::vector<run> got = committed_runs();
  ASSERT_EQ(got.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(got[i].text, texts[i]) << i;
    EXPECT_EQ(got[i].code, i % 2 ? 0x31 : 0x32) << i;
  }
  EXPECT_EQ(first_view, texts[0]);
}

TEST_F(display_core_test, clear_drops_runs_and_text_starts_white_again) {
  parse(bright_red_on + "old\n");
  // The display's clear: commit, clear the list, clear the store, reset.
  core.commit_run();
  core.clear_render_list();
  store.clear_store();
  EXPECT_EQ(core.run_count(), 0u);
  EXPECT_TRUE(runs().empty());
  incoming.set_style(reset_style);
  core.reset_attributes();
  parse("new");
  EXPECT_EQ((committed_runs()), (std::vector<run>{{"new", normal_white, 0, 0x37}}));
  EXPECT_EQ(lines(), (std::vector<std::string>{"new"}));
}

TEST_F(display_core_test, frozen_text_reaches_only_the_render_list_until_rebuilt) {
  parse("before\n");
  core.frozen = true;
  parse(esc + "[7mhidden" + esc + "[0m\n" + esc + "[31mred" + esc + "[32m");
  core.display_text("!\n");
  EXPECT_EQ(lines(), (std::vector<std::string>{"before", ""}));
  EXPECT_EQ(store.text_colour().value, normal_white) << "attributes do not reach a frozen store";

  core.frozen = false;
  core.rebuild_store();
  EXPECT_EQ(lines(), (std::vector<std::string>{"before", "hidden", "red!", ""}));
  EXPECT_EQ(chunk(1, "hidden")->background, colours::grey64);
  EXPECT_EQ(chunk(2, "red")->foreground.value, normal_red);
  EXPECT_EQ(chunk(2, "!")->foreground.value, normal_green);
  // Whatever was selected last, unseen, applies to the next text.
  EXPECT_EQ(store.text_colour().value, normal_green);
  parse("go");
  EXPECT_EQ(chunk(3, "go")->foreground.value, normal_green);
}

// Plain game text is one run for as long as its colour holds, far longer
// than the store keeps of one append: a rebuild must not cut it there.
TEST_F(display_core_test, rebuild_keeps_runs_longer_than_one_append) {
  store.set_wrap_enabled(false);
  std::string text;
  for (int i = 0; i < 400; ++i) text += "line " + std::to_string(i) + " of the same colour, long enough\r\n";
  ASSERT_GT(text.size(), 8000u * 2);
  parse(text);
  parse(std::string(12000, 'x'));  // and one line longer than an append, parsed in pieces
  const std::vector<std::string> before = lines();
  ASSERT_EQ(before.size(), 401u);
  core.rebuild_store();
  EXPECT_EQ(lines(), before);
  EXPECT_EQ(line_bytes(400), 12000);
}

// The store shows the render list's own bytes rather than a copy, and holds
// them while it shows them, even when the list lets them go first.
TEST_F(display_core_test, store_shares_the_render_lists_bytes_and_outlives_its_clear) {
  parse(bright_red_on + "kept once\n" + esc + "[0mand plain");
  EXPECT_EQ(store.memory_use().text_bytes, 0u) << "the store copied text the render list holds";
  core.frozen = true;  // a frozen display's clear leaves the store as it is
  core.commit_run();
  core.clear_render_list();
  for (int i = 0; i < 50; ++i) core.display_text(std::string(5000, char('a' + i % 26)));  // new blocks, perhaps at the old address
  EXPECT_EQ(lines(), (std::vector<std::string>{"kept once", "and plain"}));
}

}  // namespace

TEST(palette, NamesAsTheNoticeSaysThem) {
  EXPECT_STREQ(palette_name(palette_id::standard), "default");
  EXPECT_STREQ(palette_name(palette_id::bright), "bright");
  EXPECT_STREQ(palette_name(palette_id::zmud), "ZMud-style");
  EXPECT_STREQ(palette_name(palette_id::gmud), "GMud-style");
}

// Under a scrollback limit the render list keeps no more than the store can
// show: a server that never sends a line feed holds as much after a
// thousand appends as after a hundred, and a rebuild from what is left
// still shows the newest text and fills the limit.
TEST(RenderListLimit, HistoryStaysBoundedAndRebuildsTheNewestLines) {
  text_store s;
  std::array<int, 256> widths{};
  for (int i = 1; i < 127; ++i) widths[size_t(i)] = 8;
  s.set_metrics(widths, 10);
  s.set_panel_size(80, 50);
  s.set_line_limit(20);
  display_core c(s);
  text_stream cs(c, "test");
  size_t after_100 = 0;
  for (int i = 0; i < 1000; ++i) {
    const std::string bytes = std::string(999, char('a' + i % 26)) + " ";
    cs.feed(bytes.data(), int(bytes.size()), nullptr);
    if (i == 99) after_100 = s.memory_use().total() + c.render_list_bytes();
  }
  const size_t after_1000 = s.memory_use().total() + c.render_list_bytes();
  EXPECT_LE(after_1000, after_100 + 16384);
  EXPECT_LT(c.render_list_bytes(), size_t(64 * 1024));
  const std::string newest = s.line_text(s.last_line());
  c.rebuild_store();
  EXPECT_EQ(s.line_text(s.last_line()), newest);
  EXPECT_GE(s.last_line() + 1, 20);
  EXPECT_LE(s.last_line() + 1, 30);
  size_t runs = 0;
  c.for_each_run([&](const render_run&) { ++runs; });
  EXPECT_EQ(runs, c.run_count());
}

// ---- character sets

namespace {

// What the display records for `bytes` read in `charset`, fed in the given
// pieces: straight to the display, or through a pipeline with an observer
// (which assembles lines, and the end of each piece ends a block).
std::string decoded(text_charset charset, const std::vector<std::string>& pieces, bool observed) {
  struct nothing final : line_observer {
    void on_line(styled_line&) override {}
  } observer;
  text_store s;
  display_core d{s};
  text_stream stream{d, "test"};
  text_pipeline pipeline;
  pipeline.set_charset(charset);
  stream.set_charset(charset);
  if (observed) pipeline.add_observer(observer);
  for (const std::string& p : pieces) {
    stream.feed(p.data(), int(p.size()), observed ? &pipeline : nullptr);
    pipeline.end_block();
  }
  d.commit_run();
  std::string out;
  d.for_each_run([&](const render_run& r) { out += std::string(r.text); });
  pipeline.remove_observer(observer);
  return out;
}

const std::string replacement = "\xef\xbf\xbd";

}  // namespace

// Invalid UTF-8 is never dropped: U+FFFD in UTF-8, its bytes as Latin-1 in
// the automatic reading. Each sample is cut at every byte and fed byte by
// byte, with and without observers, and decodes the same.
TEST(charsets, every_cut_decodes_the_same) {
  struct charset_case {
    const char* name;
    std::string bytes;
    std::string utf8, automatic, latin1;
  };
  const charset_case cases[] = {
      {"valid", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80!", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80!",
       "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80!", "\xc3\x83\xc2\xa9\xc3\xa2\xc2\x82\xc2\xac\xc3\xb0\xc2\x9f\xc2\x98\xc2\x80!"},
      {"truncated_before_ascii", "\xe2\x82x", replacement + "x", "\xc3\xa2\xc2\x82x", "\xc3\xa2\xc2\x82x"},
      {"truncated_before_escape", "\xc3\x1b[31mx", replacement + "x", "\xc3\x83x", "\xc3\x83x"},
      {"truncated_before_line_feed", "\xf0\x9f\x98\n", replacement + "\n", "\xc3\xb0\xc2\x9f\xc2\x98\n",
       "\xc3\xb0\xc2\x9f\xc2\x98\n"},
      {"lone_continuation", "a\x80" "b", "a" + replacement + "b", "a\xc2\x80" "b", "a\xc2\x80" "b"},
      {"overlong_form", "\xc0\xaf", replacement + replacement, "\xc3\x80\xc2\xaf", "\xc3\x80\xc2\xaf"},
      {"surrogate", "\xed\xa0\x80", replacement + replacement + replacement, "\xc3\xad\xc2\xa0\xc2\x80",
       "\xc3\xad\xc2\xa0\xc2\x80"},
      {"past_the_last_code_point", "\xf4\x90\x80\x80", replacement + replacement + replacement + replacement,
       "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80", "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80"},
      {"bad_second_byte_starts_again", "\xe2\xc3\xa9", replacement + "\xc3\xa9", "\xc3\xa2\xc3\xa9",
       "\xc3\xa2\xc3\x83\xc2\xa9"},
  };
  for (const charset_case& c : cases) {
    for (const auto& [charset, expected] : {std::pair{text_charset::utf8, c.utf8},
                                            std::pair{text_charset::automatic, c.automatic},
                                            std::pair{text_charset::latin1, c.latin1}}) {
      SCOPED_TRACE(std::string(c.name) + " in " + charset_name(charset));
      for (const bool observed : {false, true}) {
        for (size_t cut = 0; cut <= c.bytes.size(); ++cut)
          EXPECT_EQ(decoded(charset, {c.bytes.substr(0, cut), c.bytes.substr(cut)}, observed), expected)
              << "cut at " << cut << (observed ? ", observed" : "");
        std::vector<std::string> bytes;
        for (char b : c.bytes) bytes.emplace_back(1, b);
        EXPECT_EQ(decoded(charset, bytes, observed), expected) << "byte by byte" << (observed ? ", observed" : "");
      }
    }
  }
}

// Every byte 0x80..0xFF on its own: its Latin-1 character, except in UTF-8,
// where no such byte alone is a character.
TEST(charsets, each_high_byte_alone) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    const std::string in = std::string(1, char(b)) + "x";
    char latin[4];
    const std::string as_latin1 = std::string(latin, size_t(encode_utf8(uint32_t(b), latin))) + "x";
    EXPECT_EQ(decoded(text_charset::latin1, {in}, false), as_latin1) << b;
    EXPECT_EQ(decoded(text_charset::automatic, {in}, false), as_latin1) << b;
    EXPECT_EQ(decoded(text_charset::utf8, {in}, false), replacement + "x") << b;
  }
}

// A character never straddles two appends to the store: pieces and runs
// are cut before it, so the store keeps it whole.
TEST_F(display_core_test, characters_are_never_cut_between_pieces) {
  store.set_wrap_enabled(false);
  const std::string euro = "\xe2\x82\xac";
  std::string line = "a";  // shifts the characters across the 256-byte piece edges
  for (int i = 0; i < 200; ++i) line += euro;
  parse(line + "\n");
  EXPECT_EQ(store.line_text(0), line);
  core.rebuild_store();
  EXPECT_EQ(store.line_text(0), line) << "rebuilt from the render list";
}

TEST(charsets, names_both_ways) {
  for (const text_charset c : {text_charset::automatic, text_charset::utf8, text_charset::latin1})
    EXPECT_EQ(charset_from_name(charset_name(c)), c);
  EXPECT_EQ(charset_from_name("utf8"), text_charset::utf8);
  EXPECT_EQ(charset_from_name("ISO-8859-1"), text_charset::latin1);
  EXPECT_EQ(charset_from_name("latin1"), text_charset::latin1);
  EXPECT_EQ(charset_from_name("Klingon"), text_charset::automatic);
}

// Italic and underline reach the store with the text, and a rebuild keeps
// them; a single code (the game's) never sets them.
TEST_F(display_core_test, italic_and_underline_reach_the_store) {
  parse(esc + "[3;4mboth" + esc + "[23;4mline" + esc + "[0mplain" + esc + "[4m" + esc + "[1mgame\n");
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "appended" : "rebuilt");
    EXPECT_EQ(chunk(0, "both")->decoration, text_decoration::italic | text_decoration::underline);
    EXPECT_EQ(chunk(0, "line")->decoration, text_decoration::underline);
    EXPECT_EQ(chunk(0, "plain")->decoration, 0);
    EXPECT_EQ(chunk(0, "game")->decoration, 0) << "ESC[4m alone is no code of the game's";
    core.rebuild_store();
  }
}
