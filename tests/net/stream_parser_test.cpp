// The server stream parser as the displays and the tag dispatcher see it:
// wire bytes in, the exact sequence of text runs, tags, echo switches and
// bells out. Every case is also fed cut at every byte and byte by byte,
// because the network may split a tag or a telnet sequence anywhere.
#include "net/stream_parser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace std::string_literals;

namespace {

// Control bytes by name: a hex escape followed by a letter that is a hex
// digit silently becomes another byte, so cases never spell them inline.
const std::string iac = "\xff";
const std::string will = "\xfb";
const std::string wont = "\xfc";
const std::string do_ = "\xfd";
const std::string dont = "\xfe";
const std::string sb = "\xfa";
const std::string se = "\xf0";
const std::string ga = "\xf9";
const std::string echo_option = "\x01";
const std::string bel = "\x07";
const std::string esc = "\x1b";

enum class kind { text, tag, echo, bell };

struct event {
  kind what = kind::text;
  std::string bytes;    // the text run, or the tag name
  std::string payload;  // tag payload, exactly `length` bytes
  int length = 0;
  bool hide = false;    // echo: true hides typed text
  bool operator==(const event&) const = default;
};

event text(std::string bytes) { return {kind::text, std::move(bytes), "", 0, false}; }
event tag(std::string name, std::string payload = "") {
  const int length = static_cast<int>(payload.size());
  return {kind::tag, std::move(name), std::move(payload), length, false};
}
event echo_hide() { return {kind::echo, "", "", 0, true}; }
event echo_show() { return {kind::echo, "", "", 0, false}; }
event bell() { return {kind::bell, "", "", 0, false}; }

// Readable and unambiguous: printable ASCII as is, everything else (and the
// characters the notation itself uses) as \xHH, long runs of one byte as
// x{14999} so a failure with a 15000-byte payload still fits on a screen.
std::string escape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    size_t end = i;
    while (end < s.size() && s[end] == s[i]) ++end;
    const auto c = static_cast<unsigned char>(s[i]);
    std::string one;
    if (c >= 0x20 && c < 0x7f && c != '\\' && c != '"' && c != '{') {
      one = static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      one = hex;
    }
    if (end - i >= 6) {
      out += one + "{" + std::to_string(end - i) + "}";
    } else {
      for (size_t k = i; k < end; ++k) out += one;
    }
    i = end;
  }
  return out;
}

void PrintTo(const event& e, std::ostream* os) {
  switch (e.what) {
    case kind::text:
      *os << "text(\"" << escape(e.bytes) << "\")";
      break;
    case kind::tag:
      *os << "tag(\"" << escape(e.bytes) << "\", \"" << escape(e.payload) << "\", " << e.length
          << ")";
      break;
    case kind::echo:
      *os << (e.hide ? "echo(hide)" : "echo(show)");
      break;
    case kind::bell:
      *os << "bell";
      break;
  }
}

// Records every event and checks on the way what every sink relies on: run
// lengths within the run buffer, names and payloads terminated inside their
// buffers.
class recorder : public stream_sink {
 public:
  std::vector<event> events;

  void on_text(const char* run, int length) override {
    EXPECT_GE(length, 1);
    EXPECT_LE(length, stream_parser::run_capacity);
    if (length > 0) events.push_back(text(std::string(run, length)));
  }
  void on_tag(const char* name, const char* payload, int length) override {
    EXPECT_LT(strnlen(name, stream_parser::name_capacity + 1), size_t{stream_parser::name_capacity});
    EXPECT_EQ(std::strchr(name, ';'), nullptr);
    EXPECT_GE(length, 0);
    EXPECT_LT(length, stream_parser::payload_capacity);
    EXPECT_EQ(payload[length], '\0');
    events.push_back({kind::tag, name, std::string(payload, length), length, false});
  }
  void on_echo(bool hide) override { events.push_back(hide ? echo_hide() : echo_show()); }
  void on_bell() override { events.push_back(bell()); }
};

// Where a chunk ends the pending text is handed on, so run boundaries follow
// the chunking; and a bell sounds at once while the text around it waits for
// its run, so its place among the runs follows the chunking too. Tags and
// echo switches, and the text and bells between them, must not. This folds
// each stretch between two tags or echo switches into its merged text and
// then its bells.
std::vector<event> merge_text(const std::vector<event>& events) {
  std::vector<event> out;
  std::string pending;
  int bells = 0;
  auto close_stretch = [&] {
    if (!pending.empty()) out.push_back(text(pending));
    for (; bells > 0; --bells) out.push_back(bell());
    pending.clear();
  };
  for (const event& e : events) {
    if (e.what == kind::text) {
      pending += e.bytes;
    } else if (e.what == kind::bell) {
      ++bells;
    } else {
      close_stretch();
      out.push_back(e);
    }
  }
  close_stretch();
  return out;
}

std::vector<event> parse(const std::string& wire) {
  recorder sink;
  stream_parser parser(sink);
  parser.feed(wire.data(), static_cast<int>(wire.size()));
  return sink.events;
}

struct parse_case {
  const char* name;
  std::string wire;
  std::vector<event> expected;
};

void PrintTo(const parse_case& c, std::ostream* os) {
  *os << c.name << ": \"" << escape(c.wire) << "\"";
}

std::string rep(int count, char byte) { return std::string(static_cast<size_t>(count), byte); }

std::vector<parse_case> text_cases() {
  return {
      {"plain_text_keeps_cr_lf", "You see a door.\r\n", {text("You see a door.\r\n")}},
      {"nul_and_esc_kept", "a\0b"s + esc + "[0mc", {text("a\0b"s + esc + "[0mc")}},
      // An ANSI escape with parameters contains ";": the run is cut there and
      // ";3" is shown as an ordinary pair, so the escape still arrives whole.
      {"ansi_escape_with_semicolon",
       esc + "[1;31mred",
       {text(esc + "[1"), text(";31mred")}},
      {"run_of_3000_split_at_2560", rep(3000, 'a'), {text(rep(2560, 'a')), text(rep(440, 'a'))}},
      {"run_of_exactly_2560", rep(2560, 'a'), {text(rep(2560, 'a'))}},
      {"run_of_5121",
       rep(5121, 'a'),
       {text(rep(2560, 'a')), text(rep(2560, 'a')), text("a")}},
      {"semicolon_pair_counts_toward_run",
       ";x" + rep(2559, 'a'),
       {text(";x" + rep(2558, 'a')), text("a")}},
      {"bel_sounds_and_is_not_shown", "ab" + bel + "cd", {bell(), text("abcd")}},
      {"bel_alone", bel, {bell()}},
      {"bel_between_tags", ";ta;" + bel + ";tb;", {tag("a"), bell(), tag("b")}},
  };
}

std::vector<parse_case> semicolon_cases() {
  return {
      {"double_semicolon_is_literal", ";;", {text(";")}},
      {"double_semicolon_inside_text", "a;;b", {text("a"), text(";b")}},
      {"semicolon_x_shown", ";x", {text(";x")}},
      {"semicolon_newline_shown", ";\n", {text(";\n")}},
      {"tag_letters_are_lower_case", ";Tx", {text(";Tx")}},
      {"three_semicolons", ";;;x", {text(";"), text(";x")}},
      {"trailing_semicolon_waits", "ab;", {text("ab")}},
      // Any byte after ";" other than ; t s e is shown with it, control bytes included.
      {"semicolon_bel_shown_as_bytes", ";" + bel, {text(";" + bel)}},
      {"semicolon_iac_shown_as_bytes",
       ";" + iac + dont + echo_option,
       {text(";" + iac + dont + echo_option)}},
  };
}

std::vector<parse_case> tag_cases() {
  return {
      {"plain_tag", ";tbclear;", {tag("bclear")}},
      {"plain_tag_empty_name", ";t;", {tag("")}},
      {"text_before_tag_handed_on_first",
       "before;tbclear;after",
       {text("before"), tag("bclear"), text("after")}},
      {"payload_tag_with_end_tag", ";smap;abc;emap;", {tag("map", "abc")}},
      {"payload_tag_without_end_tag_then_text", ";smap;abc;hello", {tag("map", "abc"), text(";hello")}},
      {"payload_closing_semicolon_then_semicolon",
       ";smap;abc;;rest",
       {tag("map", "abc"), text(";rest")}},
      {"payload_closing_semicolon_opens_plain_tag",
       ";smap;abc;tbclear;",
       {tag("map", "abc"), tag("bclear")}},
      {"payload_closing_semicolon_opens_payload_tag",
       ";shp;1 2;sxp;3;exp;",
       {tag("hp", "1 2"), tag("xp", "3")}},
      {"empty_payload", ";smap;;emap;", {tag("map", "")}},
      {"payload_drops_cr_keeps_lf", ";smap;a\r\nb\r\n;emap;", {tag("map", "a\nb\n")}},
      {"payload_telnet_bel_nul_are_data",
       ";sx;" + iac + dont + echo_option + bel + "\0"s + ";ex;",
       {tag("x", iac + dont + echo_option + bel + "\0"s)}},
      {"end_tag_alone_is_ignored", "a;emap;b", {text("a"), text("b")}},
      {"end_tag_name_is_not_compared", ";smap;x;eother;z", {tag("map", "x"), text("z")}},
      {"high_bytes_in_plain_name", ";t\xe9t\xe9;", {tag("\xe9t\xe9")}},
      {"high_bytes_in_name_and_payload",
       ";s" + iac + "\x80;" + dont + "\xc3\xa9;e" + iac + "\x80;",
       {tag(iac + "\x80", dont + "\xc3\xa9")}},
  };
}

std::vector<parse_case> limit_cases() {
  const std::string n63 = rep(63, 'n');
  const std::string n64 = rep(64, 'n');
  const std::string x15000 = rep(15000, 'x');
  return {
      {"plain_name_63_accepted", ";t" + n63 + ";", {tag(n63)}},
      {"plain_name_64_dropped_rest_is_text", ";t" + n64 + "rest", {text("rest")}},
      {"plain_name_64_dropped_then_semicolon", ";t" + n64 + ";x", {text(";x")}},
      {"plain_name_65_last_byte_shown", ";t" + n64 + "m;", {text("m")}},
      {"payload_name_63_and_end_name_63",
       ";s" + n63 + ";pay;e" + n63 + ";after",
       {tag(n63, "pay"), text("after")}},
      {"payload_name_64_dropped_rest_is_text", ";s" + n64 + "rest", {text("rest")}},
      {"payload_name_64_dropped_payload_shown", ";s" + n64 + ";abc;emap;", {text(";abc")}},
      {"end_name_64_dropped_rest_is_text",
       ";smap;x;e" + n64 + "after",
       {tag("map", "x"), text("after")}},
      {"end_name_64_dropped_then_semicolon",
       ";smap;x;e" + n64 + ";after",
       {tag("map", "x"), text(";after")}},
      {"payload_14999_dispatched", ";sp;" + rep(14999, 'x') + ";ep;", {tag("p", rep(14999, 'x'))}},
      {"payload_cr_not_counted",
       ";sp;\r" + rep(14999, 'x') + "\r;ep;",
       {tag("p", rep(14999, 'x'))}},
      {"payload_15000_abandoned", ";sp;" + x15000 + ";ep;tail", {text("tail")}},
      {"payload_15001_abandoned_rest_shown",
       ";sp;" + x15000 + "Y;ep;tail",
       {text("Y"), text("tail")}},
      {"payload_15000_abandoned_text_follows",
       ";sp;" + x15000 + "rest of it\n",
       {text("rest of it\n")}},
  };
}

std::vector<parse_case> telnet_cases() {
  return {
      {"iac_iac_shows_nothing", "a" + iac + iac + "b", {text("a"), text("b")}},
      {"iac_ga_skipped", "a" + iac + ga + "b", {text("a"), text("b")}},
      // No subnegotiation: its bytes are text until the next IAC.
      {"iac_sb_bytes_are_text",
       "a" + iac + sb + "\x18" + echo_option + iac + se + "b",
       {text("a"), text("\x18" + echo_option), text("b")}},
      {"will_echo_does_nothing", "a" + iac + will + echo_option + "b", {text("a"), text("b")}},
      {"wont_echo_does_nothing", "a" + iac + wont + echo_option + "b", {text("a"), text("b")}},
      {"do_echo_shows_input", "a" + iac + do_ + echo_option + "b", {text("a"), echo_show(), text("b")}},
      {"dont_echo_newline_then_hide",
       "a" + iac + dont + echo_option + "b",
       {text("a"), text("\n"), echo_hide(), text("b")}},
      {"do_other_option_skipped", "a" + iac + do_ + "\x18" + "b", {text("a"), text("b")}},
      {"dont_other_option_skipped", "a" + iac + dont + "\x03" + "b", {text("a"), text("b")}},
      {"option_byte_255_is_an_option", iac + will + iac + "b", {text("b")}},
      {"iac_at_end_waits", "a" + iac, {text("a")}},
  };
}

std::vector<parse_case> all_cases() {
  std::vector<parse_case> all;
  for (auto* group : {text_cases, semicolon_cases, tag_cases, limit_cases, telnet_cases}) {
    for (auto& c : group()) all.push_back(std::move(c));
  }
  return all;
}

class StreamParserWire : public ::testing::TestWithParam<parse_case> {};

TEST_P(StreamParserWire, whole_chunk_gives_exact_events) {
  EXPECT_EQ(parse(GetParam().wire), GetParam().expected);
}

TEST_P(StreamParserWire, two_chunks_cut_anywhere_give_same_tags_and_text) {
  const std::string& wire = GetParam().wire;
  const std::vector<event> expected = merge_text(GetParam().expected);
  recorder whole_sink;
  stream_parser whole(whole_sink);
  whole.feed(wire.data(), static_cast<int>(wire.size()));

  for (size_t cut = 0; cut <= wire.size(); ++cut) {
    recorder sink;
    stream_parser parser(sink);
    parser.feed(wire.data(), static_cast<int>(cut));
    parser.feed(wire.data() + cut, static_cast<int>(wire.size() - cut));
    // Stop at the first bad cut: one message, not thousands.
    ASSERT_EQ(merge_text(sink.events), expected) << "cut after byte " << cut;
    ASSERT_EQ(parser.current_state(), whole.current_state()) << "cut after byte " << cut;
  }
}

TEST_P(StreamParserWire, byte_by_byte_gives_same_tags_and_text) {
  const std::string& wire = GetParam().wire;
  recorder sink;
  stream_parser parser(sink);
  for (char byte : wire) parser.feed(&byte, 1);
  EXPECT_EQ(merge_text(sink.events), merge_text(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, StreamParserWire, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<parse_case>& info) {
                           return std::string(info.param.name);
                         });

// A sequence cut off by a new connection or a client message must not
// swallow what follows, and each continuation below would complete it.
struct reset_case {
  const char* name;
  std::string cut_off;
  stream_parser::state state_when_cut;
  std::string after_reset;
  std::vector<event> expected;
};

void PrintTo(const reset_case& c, std::ostream* os) { *os << c.name; }

class StreamParserReset : public ::testing::TestWithParam<reset_case> {};

TEST_P(StreamParserReset, text_after_reset_is_shown_and_nothing_dispatched) {
  const reset_case& c = GetParam();
  recorder sink;
  stream_parser parser(sink);
  parser.feed(c.cut_off.data(), static_cast<int>(c.cut_off.size()));
  ASSERT_EQ(parser.current_state(), c.state_when_cut);
  sink.events.clear();

  parser.reset();
  EXPECT_EQ(parser.current_state(), stream_parser::state::text);
  parser.feed(c.after_reset.data(), static_cast<int>(c.after_reset.size()));
  EXPECT_EQ(sink.events, c.expected);

  // And the parser works normally afterwards.
  sink.events.clear();
  const std::string next = ";tok;";
  parser.feed(next.data(), static_cast<int>(next.size()));
  EXPECT_EQ(sink.events, std::vector<event>{tag("ok")});
}

using st = stream_parser::state;
INSTANTIATE_TEST_SUITE_P(
    Cases, StreamParserReset,
    ::testing::Values(
        reset_case{"after_semicolon", "a;", st::after_semicolon, "tx", {text("tx")}},
        reset_case{"in_plain_tag_name", ";tbcl", st::plain_tag_name, "ear;;ok",
                   {text("ear"), text(";ok")}},
        reset_case{"in_payload_tag_name", ";smap", st::payload_tag_name, "hello", {text("hello")}},
        reset_case{"in_payload", ";smap;ab", st::payload, "c;emap;hello",
                   {text("c"), text("hello")}},
        reset_case{"after_payload", ";smap;ab;", st::after_semicolon, "emap;;ok",
                   {text("emap"), text(";ok")}},
        reset_case{"in_end_tag_name", ";smap;ab;ema", st::end_tag_name, "p;;ok",
                   {text("p"), text(";ok")}},
        reset_case{"after_iac", "a" + iac, st::after_iac, dont + echo_option + "x",
                   {text(dont + echo_option + "x")}},
        reset_case{"after_option_command", iac + dont, st::after_option_command,
                   echo_option + "x", {text(echo_option + "x")}}),
    [](const ::testing::TestParamInfo<reset_case>& info) { return std::string(info.param.name); });

TEST(StreamParser, tag_cut_inside_its_name_is_dispatched_once) {
  recorder sink;
  stream_parser parser(sink);
  parser.feed(";tbcl", 5);
  EXPECT_EQ(parser.current_state(), st::plain_tag_name);
  EXPECT_TRUE(sink.events.empty());
  parser.feed("ear;", 4);
  EXPECT_EQ(sink.events, std::vector<event>{tag("bclear")});
  EXPECT_EQ(parser.current_state(), st::text);
}

TEST(StreamParser, payload_tag_and_echo_cut_over_many_chunks) {
  recorder sink;
  stream_parser parser(sink);
  const std::vector<std::string> chunks = {"x;", "s", "ma", "p;a", "b", "c;e", "map", ";", iac,
                                           dont, echo_option + "y"};
  for (const std::string& chunk : chunks) parser.feed(chunk.data(), static_cast<int>(chunk.size()));
  EXPECT_EQ(sink.events, (std::vector<event>{text("x"), tag("map", "abc"), text("\n"), echo_hide(),
                                             text("y")}));
}

// Each chunk's text reaches the display before the chunk's refresh.
TEST(StreamParser, text_of_a_chunk_is_handed_on_by_the_end_of_its_feed) {
  recorder sink;
  stream_parser parser(sink);
  parser.feed("ab", 2);
  EXPECT_EQ(sink.events, std::vector<event>{text("ab")});
  parser.feed("cd", 2);
  EXPECT_EQ(sink.events, (std::vector<event>{text("ab"), text("cd")}));
}

TEST(StreamParser, count_zero_or_negative_does_nothing) {
  recorder sink;
  stream_parser parser(sink);
  parser.feed("abc", 0);
  parser.feed("abc", -1);
  parser.feed(nullptr, 0);
  EXPECT_TRUE(sink.events.empty());
  EXPECT_EQ(parser.current_state(), st::text);

  parser.feed(";tbc", 4);
  parser.feed(";", 0);
  parser.feed(";", -5);
  EXPECT_EQ(parser.current_state(), st::plain_tag_name);
  parser.feed("d;", 2);
  EXPECT_EQ(sink.events, std::vector<event>{tag("bcd")});
}

}  // namespace
