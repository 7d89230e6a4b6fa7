// The script engine against a recording host: what typed lines become,
// what incoming lines set off, timers on a clock the test moves, keys.
#include "scripting/script_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "text/styled_line.h"
#include "text/text_pipeline.h"

// Counts every allocation of the test binary, so a test can show a path
// allocates nothing.
namespace {
// Bumped by the replacement operator new below. It is atomic so that increments from more than one
// thread are not lost.
std::atomic<long> allocations{0};
}
// Replaces the global operator new for the whole test binary: each call is counted, then served by
// malloc. A zero-size request asks for one byte so a distinct non-null pointer comes back, and a
// failed malloc throws like the standard operator.
void* operator new(std::size_t n) {
  ++allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Both the plain and the sized delete return memory to free, matching the malloc above.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Records every effect the engine asks of the host, as text and in order. Copies are prefixed with
// their kind and target so that channel and popup copies share one vector. status_value answers
// "42" only for "hp", which the Lua status test reads.
struct recording_host final : script_host {
  void send_command(std::string_view c) override { sent.emplace_back(c); }
  void notice(std::string_view t) override { notices.emplace_back(t); }
  void echo(std::string_view t, text_style) override { echoed.emplace_back(t); }
  void play_sound(std::string_view n) override { sounds.emplace_back(n); }
  void copy_to_channel(std::string_view c, const styled_line& l) override {
    copies.push_back("channel " + std::string(c) + ": " + std::string(l.content()));
  }
  void copy_to_popup(std::string_view p, const styled_line& l) override {
    copies.push_back("popup " + std::string(p) + ": " + std::string(l.content()));
  }
  std::string status_value(std::string_view name) override { return name == "hp" ? "42" : ""; }
  std::vector<std::string> sent, notices, echoed, sounds, copies;
};

// Builds a line the way the pipeline delivers one: the text, then a newline, both in reset style,
// tagged with its display (the main window unless given).
styled_line make_line(std::string_view text, std::string_view destination = script_engine::main_window) {
  styled_line l;
  l.append(text, reset_style);
  l.append('\n', reset_style);
  l.set_destination(destination);
  return l;
}

// Timers read time only through the lambda, so tests move now instead of waiting. host is declared
// before engine because members are built in declaration order and the engine needs the host when
// it is constructed.
struct engine_test : ::testing::Test {
  double now = 1000;
  recording_host host;
  script_engine engine{host, [this] { return now; }};

  // What the typed line becomes on its way to the wire.
  std::vector<std::string> typed(std::string_view line) {
    // expand calls the callback once per outgoing command, and out keeps them in order.
    std::vector<std::string> out;
    engine.expand(line, [&](std::string_view l) { out.emplace_back(l); });
    return out;
  }
};

// Alias fields are used in order as group, pattern, whether it is a regular expression, commands,
// script and whether it is on. A newline in the commands yields separate commands.
TEST_F(engine_test, AliasesExpandTypedLines) {
  script_set s;
  s.aliases.push_back({"", "kk", false, "kill $1\nkick $1", "", true});
  s.aliases.push_back({"", "say2", false, "say $*", "", true});
  s.aliases.push_back({"", "^gt (\\w+) (.*)$", true, "tell $1 $2 $$5", "", true});
  s.aliases.push_back({"", "off", false, "never", "", false});
  s.aliases.push_back({"", "x", false, "kk rat", "", true});  // through another alias
  engine.set_rules(s);
  struct row {
    const char* line;
    std::vector<std::string> out;
  };
  // A plain alias matches its first word in any case. $1 is the next word and $* is the rest with
  // its spacing kept. $$ gives a literal $, so "$$5" becomes "$5".
  const row rows[] = {
      {"kk orc", {"kill orc", "kick orc"}},
      {"KK orc", {"kill orc", "kick orc"}},
      {"kkk orc", {"kkk orc"}},  // the alias is a whole word
      {"say2 hello there  all", {"say hello there  all"}},
      {"gt Brenna meet me", {"tell Brenna meet me $5"}},
      {"gt Brenna", {"gt Brenna"}},  // the expression must match the whole line
      {"off", {"off"}},
      {"x", {"kill rat", "kick rat"}},
      {"north;south", {"north;south"}},  // no stacking until a separator is chosen
  };
  for (const row& r : rows) EXPECT_EQ(typed(r.line), r.out) << r.line;
  // None of these lines may produce a notice; only the self-expansion test expects one.
  EXPECT_TRUE(host.notices.empty());
}

// The line is split before aliases are matched, and each piece is trimmed: " kk rat " still
// matches "kk". ";;" gives an empty command rather than being dropped, and after switching to '|'
// a ';' is plain text.
TEST_F(engine_test, CommandStackingSplitsOnTheChosenSeparator) {
  script_set s;
  s.aliases.push_back({"", "kk", false, "kill $1", "", true});
  engine.set_rules(s);
  engine.set_separator(';');
  EXPECT_EQ(typed("north; kk rat ;;south"), (std::vector<std::string>{"north", "kill rat", "", "south"}));
  engine.set_separator('|');
  EXPECT_EQ(typed("n;s|e"), (std::vector<std::string>{"n;s", "e"}));
}

// Both the direct self-loop and the alias that doubles at each level must end with no output and
// exactly one notice each.
TEST_F(engine_test, AnAliasThatExpandsItselfStopsWithOneMessage) {
  script_set s;
  s.aliases.push_back({"", "loop", false, "loop", "", true});
  s.aliases.push_back({"", "fan", false, "fan\nfan", "", true});  // doubles at each level
  engine.set_rules(s);
  EXPECT_TRUE(typed("loop").empty());
  ASSERT_EQ(host.notices.size(), 1u);
  EXPECT_NE(host.notices[0].find("expands into itself"), std::string::npos);
  EXPECT_TRUE(typed("fan").empty());
  EXPECT_EQ(host.notices.size(), 2u);
  // The next line expands normally again.
  EXPECT_EQ(typed("look"), std::vector<std::string>{"look"});
}

// Each row installs a single trigger and resets the host, so the row sees only that rule's
// effects. A plain pattern matches anywhere in any case ("HUNGRY."). A word pattern needs the
// whole word, so "adverts" is not gagged. A rule with destination Notes ignores main-window lines.
TEST_F(engine_test, TriggersActOnTheLinesTheyMatch) {
  struct row {
    trigger_rule rule;
    const char* line;
    std::vector<std::string> sent;
    bool held;
    std::vector<std::string> copies;
    std::vector<std::string> sounds;
  };
  trigger_rule hungry{.pattern = "You are hungry", .commands = "eat bread"};
  trigger_rule tell{.pattern = "^(\\w+) tells you '(.*)'$", .kind = match_kind::regex, .ignore_case = false,
                    .commands = "reply thanks, $1", .copy_channel = "tells"};
  trigger_rule spam{.pattern = "advert", .kind = match_kind::word, .gag = true};
  trigger_rule bell{.pattern = "bell", .kind = match_kind::word, .copy_popup = "Notes", .sound = "bell"};
  trigger_rule popup_only{.pattern = "hungry", .destination = "Notes", .commands = "wrong"};
  const row rows[] = {
      {hungry, "You are HUNGRY.", {"eat bread"}, false, {}, {}},
      {hungry, "You are thirsty.", {}, false, {}, {}},
      {tell, "Brenna tells you 'hi'", {"reply thanks, Brenna"}, false, {"channel tells: Brenna tells you 'hi'"}, {}},
      {spam, "Buy now: advert!", {}, true, {}, {}},
      {spam, "adverts are fine", {}, false, {}, {}},
      {bell, "A bell rings.", {}, false, {"popup Notes: A bell rings."}, {"bell"}},
      {popup_only, "You are hungry.", {}, false, {}, {}},  // a main-window line
  };
  for (const row& r : rows) {
    script_set s;
    s.triggers.push_back(r.rule);
    engine.set_rules(s);
    // Assigning a default host clears its vectors in place; the engine keeps its reference to this
    // same object.
    host = {};
    styled_line line = make_line(r.line);
    engine.on_line(line);
    EXPECT_EQ(host.sent, r.sent) << r.line;
    // A gag shows on the line itself as held().
    EXPECT_EQ(line.held(), r.held) << r.line;
    EXPECT_EQ(host.copies, r.copies) << r.line;
    EXPECT_EQ(host.sounds, r.sounds) << r.line;
  }
}

// A trigger with no destination sees main-window lines only, and one set to "Notes" sees only
// Notes lines. A line for "Other" fires neither.
TEST_F(engine_test, TriggersSeeOnlyTheirDisplaysLines) {
  script_set s;
  s.triggers.push_back({.pattern = "hungry", .commands = "main"});
  s.triggers.push_back({.pattern = "hungry", .destination = "Notes", .commands = "notes"});
  engine.set_rules(s);
  styled_line main = make_line("hungry");
  engine.on_line(main);
  styled_line notes = make_line("hungry", "Notes");
  engine.on_line(notes);
  styled_line other = make_line("hungry", "Other");
  engine.on_line(other);
  EXPECT_EQ(host.sent, (std::vector<std::string>{"main", "notes"}));
}

// Here the highlight colours only whole words, in any case: offsets 0–3 and "GOLD" at 11 take the
// style, while the comma at 4 and "goldsmith" at 20 do not. The look's second flag gives bright
// (highlight) and its third gives reverse (trigger).
TEST_F(engine_test, HighlightsAndTriggerColoursRecolourTheirSpans) {
  script_set s;
  s.highlights.push_back({.pattern = "gold", .look = {0x33, true, false}});
  s.triggers.push_back({.pattern = "dies", .span = highlight_span::line, .look = {0x31, false, true}});
  engine.set_rules(s);
  styled_line line = make_line("gold, more GOLD and goldsmith");
  engine.on_line(line);
  const text_style yellow{attr::bright, 0x33};
  EXPECT_EQ(line.style_at(0), yellow);
  EXPECT_EQ(line.style_at(3), yellow);
  EXPECT_EQ(line.style_at(4), reset_style);
  EXPECT_EQ(line.style_at(11), yellow);  // GOLD
  EXPECT_EQ(line.style_at(20), reset_style);  // goldsmith is another word
  styled_line dies = make_line("The rat dies.");
  engine.on_line(dies);
  // With span line the whole line takes the trigger's look, not just "dies".
  for (size_t i = 0; i < dies.content().size(); ++i)
    EXPECT_EQ(dies.style_at(i), (text_style{attr::reverse, 0x31})) << i;
}

// A group in groups_off disables its trigger and its alias alike. set_group switches them back on
// at run time, without another set_rules.
TEST_F(engine_test, SwitchedOffGroupsDoNothing) {
  script_set s;
  s.triggers.push_back({.group = "combat", .pattern = "attacks", .commands = "flee"});
  s.aliases.push_back({"combat", "ff", false, "flee", "", true});
  s.groups_off.insert("combat");
  engine.set_rules(s);
  styled_line line = make_line("The orc attacks!");
  engine.on_line(line);
  EXPECT_TRUE(host.sent.empty());
  EXPECT_EQ(typed("ff"), std::vector<std::string>{"ff"});
  engine.set_group("combat", true);
  engine.on_line(line);
  EXPECT_EQ(host.sent, std::vector<std::string>{"flee"});
  EXPECT_EQ(typed("ff"), std::vector<std::string>{"flee"});
}

// Through a real text pipeline: a prompt trigger fires when the prompt's
// block ends, and not again when its line ends.
struct null_sink final : line_sink {
  // Appends what would be displayed, starting at offset from. This lets the test see that the
  // prompt text was shown once.
  void show_line(const styled_line& line, size_t from) override { shown += line.text().substr(from); }
  void show_text(std::string_view piece, text_style) override { shown += piece; }
  void apply_style(text_style) override {}
  void bytes_arrived() override {}
  void terminal_reset() override {}
  std::string shown;
};

// The prompt trigger fires at end_block while "<12hp> " is still unterminated. When the newline
// later completes the line, only the plain trigger fires and the prompt trigger does not fire
// again.
TEST_F(engine_test, PromptTriggersFireOnceWhenThePromptArrives) {
  script_set s;
  s.triggers.push_back({.pattern = "^<([0-9]+)hp> $", .kind = match_kind::regex, .prompt = true,
                        .commands = "hp is $1"});
  s.triggers.push_back({.pattern = "hp>", .commands = "whole line"});  // no prompt: only on line end
  engine.set_rules(s);
  text_pipeline pipeline;
  pipeline.add_observer(engine);
  null_sink sink;
  text_stream stream(sink, std::string(script_engine::main_window));
  auto feed = [&](std::string_view text) {
    // Each call feeds one chunk and then ends the block, as if the text arrived in a single read.
    stream.feed(text.data(), int(text.size()), &pipeline);
    pipeline.end_block();
  };
  feed("<12hp> ");
  EXPECT_EQ(host.sent, std::vector<std::string>{"hp is 12"});
  EXPECT_EQ(sink.shown, "<12hp> ");
  feed("\n");
  EXPECT_EQ(host.sent, (std::vector<std::string>{"hp is 12", "whole line"}));
  pipeline.remove_observer(engine);
}

// Thirty each of word triggers, regex triggers and highlights, none matching the line. The first
// on_line may grow buffers, so counting starts after it, and the next 100 misses must not
// allocate.
TEST_F(engine_test, ALineThatMatchesNothingAllocatesNothing) {
  script_set s;
  for (int i = 0; i < 30; ++i) {
    s.triggers.push_back({.pattern = "word" + std::to_string(i), .kind = match_kind::word, .commands = "x"});
    s.triggers.push_back({.pattern = "^You hit (\\w+) number " + std::to_string(i), .kind = match_kind::regex});
    s.highlights.push_back({.pattern = "shade" + std::to_string(i), .look = {0x31, false, false}});
  }
  engine.set_rules(s);
  styled_line line = make_line("The old stone road leads north past the market square.");
  engine.on_line(line);  // buffers grow once
  const long before = allocations.load();
  for (int i = 0; i < 100; ++i) engine.on_line(line);
  EXPECT_EQ(allocations.load(), before);
  // And the engine did look: a matching line is acted on.
  styled_line hit = make_line("a word7 here");
  engine.on_line(hit);
  EXPECT_EQ(host.sent, std::vector<std::string>{"x"});
}

// Time spent disconnected does not count: after 100 s offline, next_due still gives 10. Trace: +9
// s nothing, +1 s "hello", +50 s (60 since connecting) "save", +60 s "save". Then 600 s late
// yields one "save", not ten.
TEST_F(engine_test, TimersRunOnTheClockWhileConnected) {
  script_set s;
  s.timers.push_back({.name = "save", .seconds = 60, .repeat = true, .commands = "save"});
  s.timers.push_back({.name = "once", .seconds = 10, .repeat = false, .commands = "hello"});
  engine.set_rules(s);
  now += 100;
  engine.tick();
  EXPECT_TRUE(host.sent.empty());  // not connected
  engine.set_connected(true);
  EXPECT_DOUBLE_EQ(engine.next_due(), 10);
  now += 9;
  engine.tick();
  EXPECT_TRUE(host.sent.empty());
  now += 1;
  engine.tick();
  EXPECT_EQ(host.sent, std::vector<std::string>{"hello"});
  now += 50;
  engine.tick();
  now += 60;
  engine.tick();
  EXPECT_EQ(host.sent, (std::vector<std::string>{"hello", "save", "save"}));
  // Far behind: one run, not a burst.
  now += 600;
  engine.tick();
  EXPECT_EQ(host.sent.size(), 4u);
  // Once disconnected, even another 600 s runs nothing.
  engine.set_connected(false);
  now += 600;
  engine.tick();
  EXPECT_EQ(host.sent.size(), 4u);
}

// A binding may hold commands or a Lua script. key returns true only when a binding handled the
// key.
TEST_F(engine_test, KeysRunTheirBindings) {
  script_set s;
  s.keys.push_back({.key = "Ctrl+F5", .commands = "cast heal"});
  s.keys.push_back({.key = "KP_8", .script = "send('climb')"});
  engine.set_rules(s);
  EXPECT_TRUE(engine.key("Ctrl+F5"));
  EXPECT_TRUE(engine.key("KP_8"));
  EXPECT_FALSE(engine.key("F5"));  // unbound: the client's own meaning stays
  EXPECT_EQ(host.sent, (std::vector<std::string>{"cast heal", "climb"}));
}

// The s.lua chunk is loaded with the rules so trigger scripts can call low(). status().hp is "42"
// from the host, compared as a number below 50, so "quaff" is sent and gag() holds the line.
// highlight colours only the first capture, offsets 0–6 in normal red (0x31), leaving offset 7 at
// reset.
TEST_F(engine_test, ScriptsActOnTheLineAndReadStatus) {
  script_set s;
  s.lua = "function low(n) if status().hp < n then send('quaff') end end";
  s.triggers.push_back({.pattern = "You are hit", .script = "low(50) gag()"});
  s.triggers.push_back({.pattern = "(\\w+) arrives", .kind = match_kind::regex,
                        .script = "highlight('red', matches[1]) echo('saw ' .. matches[1], 'bright green')"});
  engine.set_rules(s);
  styled_line hit = make_line("You are hit!");
  engine.on_line(hit);
  EXPECT_TRUE(hit.held());
  EXPECT_EQ(host.sent, std::vector<std::string>{"quaff"});
  styled_line arrives = make_line("Brenna arrives.");
  engine.on_line(arrives);
  EXPECT_EQ(arrives.style_at(0), (text_style{attr::normal, 0x31}));
  EXPECT_EQ(arrives.style_at(7), reset_style);
  EXPECT_EQ(host.echoed, std::vector<std::string>{"saw Brenna"});
  EXPECT_TRUE(host.notices.empty());
}

// explain returns one sentence per rule that matches the sample, triggers before highlights. Each
// names the matched text and lists the trigger's effects, gag before send, with $1 already filled
// in.
TEST_F(engine_test, TheTestBoxSaysWhatASampleLineWouldDo) {
  script_set s;
  s.triggers.push_back({.pattern = "(\\w+) attacks", .kind = match_kind::regex, .commands = "kill $1", .gag = true});
  s.highlights.push_back({.pattern = "orc", .look = {0x32, false, false}});
  engine.set_rules(s);
  const std::vector<std::string> said = engine.explain("An orc attacks");
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(said[0], "trigger \"(\\w+) attacks\" matches \"orc attacks\": gag; send \"kill orc\";");
  EXPECT_EQ(said[1], "highlight \"orc\": \"orc\" in green");
}

// Modifier names are case-folded, spelled one way ("Control" becomes "Ctrl") and put in a fixed
// order, Alt before Shift. Keypad keys are named ("KP_+" becomes "KP_Add"). An unknown key, a
// trailing "+", two main keys or an empty name give "".
TEST(key_names, AreNormalised) {
  struct row {
    const char* in;
    const char* out;
  };
  const row rows[] = {{"ctrl+f5", "Ctrl+F5"},   {"Shift+Alt+a", "Alt+Shift+A"}, {"kp_8", "KP_8"},
                      {"KP_+", "KP_Add"},       {"Control+PageUp", "Ctrl+PageUp"}, {"F13", ""},
                      {"Ctrl+", ""},            {"Ctrl+A+B", ""},                {"", ""}};
  for (const row& r : rows) EXPECT_EQ(normalise_key_name(r.in), r.out) << r.in;
}

}  // namespace
