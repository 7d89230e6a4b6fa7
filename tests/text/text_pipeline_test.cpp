// The text pipeline feeding a real display core and text store: lines
// assembled from server text however it was cut, and what observers do to
// them reaching the display.
#include "text/text_pipeline.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "display/display_core.h"
#include "display/text_store.h"

namespace {

const std::string esc = "\x1b";

// Writes down every whole line it sees, as it saw it.
struct copy_observer final : line_observer {
  void on_line(styled_line& line) override {
    lines.emplace_back(line.text());
    shown.push_back(line.shown());
  }
  std::vector<std::string> lines;
  std::vector<size_t> shown;
};

// Does what it is told to each line.
struct editing_observer final : line_observer {
  void on_line(styled_line& line) override { edit(line); }
  std::function<void(styled_line&)> edit;
};

class text_pipeline_test : public ::testing::Test {
 protected:
  text_pipeline_test() {
    std::array<int, 256> widths{};
    widths.fill(8);
    store.set_metrics(widths, 10);
    store.set_panel_size(8000, 100);
    pipeline.add_observer(copy);
  }

  // One network read: its runs, then the end of the block.
  void block(const std::vector<std::string>& runs) {
    for (const std::string& r : runs) incoming.feed(r.data(), int(r.size()), &pipeline);
    pipeline.end_block();
  }
  // Everything the display has recorded.
  std::string displayed() {
    core.commit_run();
    std::string out;
    core.for_each_run([&](const render_run& r) { out.append(r.text); });
    return out;
  }
  // The text of each run the display recorded, with its colour.
  std::vector<std::pair<std::string, uint32_t>> displayed_runs() {
    core.commit_run();
    std::vector<std::pair<std::string, uint32_t>> out;
    core.for_each_run([&](const render_run& r) { out.emplace_back(std::string(r.text), r.colour.value); });
    return out;
  }

  text_store store;
  display_core core{store};
  text_pipeline pipeline;
  text_stream incoming{core, "main window"};
  copy_observer copy;
};

constexpr uint32_t normal_white = 0xA0A0A0;
constexpr uint32_t normal_red = 0xAA0000;
constexpr uint32_t bright_yellow = 0xFFFF55;

}  // namespace

// Lines cut by the network, by the stream parser's run limit and by tags
// between runs reach the observers whole, each once; what the display
// shows is the same as the server sent.
struct assembly_case {
  const char* name;
  std::vector<std::vector<std::string>> blocks;  // network reads, each cut into runs
  std::vector<std::string> lines;                // what the observer sees
  std::vector<size_t> shown;                     // of each line, bytes drawn before it ended
  std::string displayed;
};

class assembly_test : public text_pipeline_test, public ::testing::WithParamInterface<assembly_case> {};

TEST_P(assembly_test, every_whole_line_once) {
  const assembly_case& c = GetParam();
  for (const auto& runs : c.blocks) block(runs);
  EXPECT_EQ(copy.lines, c.lines);
  EXPECT_EQ(copy.shown, c.shown);
  EXPECT_EQ(displayed(), c.displayed);
}

const std::string long_run(2560, 'x');

INSTANTIATE_TEST_SUITE_P(
    pipeline, assembly_test,
    ::testing::Values(
        assembly_case{"runs_of_one_read", {{"hel", "lo wor", "ld\nnext\n"}}, {"hello world\n", "next\n"}, {0, 0},
                      "hello world\nnext\n"},
        assembly_case{"run_limit", {{long_run, long_run, "end\n"}}, {long_run + long_run + "end\n"}, {0},
                      long_run + long_run + "end\n"},
        assembly_case{"escape_cut_between_runs",
                      {{"a" + esc, "[3", "1mb\n"}},
                      {"ab\n"},
                      {0},
                      "ab\n"},
        // A prompt is drawn at the end of its read; the line it starts is
        // seen whole when it ends, its head marked as shown.
        assembly_case{"prompt_then_its_line",
                      {{"HP 100> "}, {"You look around.\n"}},
                      {"HP 100> You look around.\n"},
                      {8},
                      "HP 100> You look around.\n"},
        assembly_case{"across_three_reads", {{"a"}, {"b"}, {"c\n"}}, {"abc\n"}, {2}, "abc\n"},
        assembly_case{"controls_dropped_and_high_bytes_decoded",
                      {{"a\rb\x07" "c\xe9\n"}},
                      {"abc\xc3\xa9\n"},
                      {0},
                      "abc\xc3\xa9\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A terminal reset ends the line it interrupts (the display pads below it).
TEST_F(text_pipeline_test, a_reset_ends_the_line_once) {
  block({"half" + esc + "cafter\n"});
  EXPECT_EQ(copy.lines, (std::vector<std::string>{"half", "after\n"}));
  const std::string shown = displayed();
  EXPECT_EQ(shown.substr(0, 5), "half\n");
  EXPECT_EQ(shown.substr(shown.size() - 6), "after\n");
}

TEST_F(text_pipeline_test, a_prompt_is_drawn_at_the_end_of_its_read) {
  block({"HP 100> "});
  EXPECT_TRUE(copy.lines.empty()) << "a partial line is no whole line yet";
  EXPECT_EQ(store.line_text(store.last_line()), "HP 100> ");
}

TEST_F(text_pipeline_test, a_partial_line_is_drawn_before_what_else_writes_to_the_display) {
  incoming.feed("You see ", 8, &pipeline);
  EXPECT_EQ(displayed(), "") << "held until its read ends";
  incoming.flush();  // what the display does before a client message
  core.display_text("[notice]");
  block({"a door.\n"});
  EXPECT_EQ(displayed(), "You see [notice]a door.\n");
  EXPECT_EQ(copy.lines, std::vector<std::string>{"You see a door.\n"});
}

TEST_F(text_pipeline_test, colours_carry_across_lines) {
  block({esc + "[31mred\nstill red\n" + esc + "[0mplain\n"});
  ASSERT_EQ(copy.lines.size(), 3u);
  EXPECT_EQ(displayed_runs(),
            (std::vector<std::pair<std::string, uint32_t>>{{"red\nstill red\n", normal_red}, {"plain\n", normal_white}}));
}

TEST_F(text_pipeline_test, a_gagged_line_is_never_drawn) {
  editing_observer gag;
  gag.edit = [](styled_line& l) {
    if (l.content().find("secret") != std::string_view::npos) l.hold();
  };
  pipeline.add_observer(gag);
  block({"before\nthe secret ", "plans\nafter\n"});
  EXPECT_EQ(copy.lines, (std::vector<std::string>{"before\n", "the secret plans\n", "after\n"}));
  EXPECT_EQ(displayed(), "before\nafter\n");
}

// A line whose head was drawn as a prompt: the head stays, the rest is held
// back and the line still ends, so the next line starts on its own.
TEST_F(text_pipeline_test, a_gag_after_a_prompt_holds_back_the_rest) {
  editing_observer gag;
  gag.edit = [](styled_line& l) {
    if (l.content().find("secret") != std::string_view::npos) l.hold();
  };
  pipeline.add_observer(gag);
  block({"> "});
  block({"secret\nnext\n"});
  EXPECT_EQ(displayed(), "> \nnext\n");
}

TEST_F(text_pipeline_test, a_rewrite_and_a_recolour_are_what_the_display_shows) {
  editing_observer edit;
  edit.edit = [](styled_line& l) {
    const size_t at = l.content().find("orc");
    if (at == std::string_view::npos) return;
    l.replace(at, at + 3, "troll");
    l.recolour(at, at + 5, {attr::bright, 0x33});
  };
  pipeline.add_observer(edit);
  block({"An orc attacks.\nquiet\n"});
  EXPECT_EQ(displayed_runs(), (std::vector<std::pair<std::string, uint32_t>>{
                                  {"An ", normal_white}, {"troll", bright_yellow}, {" attacks.\nquiet\n", normal_white}}));
  EXPECT_EQ(copy.lines[0], "An orc attacks.\n") << "observers run in the order they were added: the copy came first";
  copy_observer later;
  pipeline.add_observer(later);
  block({"The orc flees.\n"});
  EXPECT_EQ(later.lines, std::vector<std::string>{"The troll flees.\n"}) << "one added after the editor sees the edit";
}

// The same stream cut at every place and with reads ending anywhere: the
// observer sees the same lines and the display the same text.
TEST_F(text_pipeline_test, the_same_lines_however_the_stream_is_cut) {
  const std::string stream = "one\n" + esc + "[1mtwo" + esc + "[0m\n> three\nfour";
  const std::vector<std::string> lines{"one\n", "two\n", "> three\n"};
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    for (bool read_ends_at_cut : {false, true}) {
      text_store s;
      display_core d(s);
      text_pipeline p;
      copy_observer seen;
      p.add_observer(seen);
      text_stream in(d, "main window");
      in.feed(stream.data(), int(cut), &p);
      if (read_ends_at_cut) p.end_block();
      in.feed(stream.data() + cut, int(stream.size() - cut), &p);
      p.end_block();
      d.commit_run();
      std::string shown;
      d.for_each_run([&](const render_run& r) { shown.append(r.text); });
      EXPECT_EQ(seen.lines, lines) << "cut at " << cut;
      EXPECT_EQ(shown, "one\ntwo\n> three\nfour") << "cut at " << cut;
    }
  }
}

// No server input makes the pipeline hold more than its longest line.
TEST_F(text_pipeline_test, a_line_without_end_goes_on_in_pieces) {
  const std::string piece(text_stream::longest_line, 'z');
  for (int n = 0; n < 3; ++n) block({piece});
  EXPECT_EQ(copy.lines, (std::vector<std::string>{piece, piece, piece}));
  EXPECT_EQ(displayed().size(), 3 * piece.size());
}

TEST_F(text_pipeline_test, a_display_destroyed_with_a_partial_line_leaves_the_pipeline) {
  {
    text_store s;
    display_core d(s);
    text_stream popup(d, "popup");
    popup.feed("half", 4, &pipeline);
  }
  block({"main\n"});  // would reach the destroyed display if it were still waiting
  EXPECT_EQ(displayed(), "main\n");
}
