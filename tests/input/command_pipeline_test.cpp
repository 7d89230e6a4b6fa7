#include "input/command_pipeline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A chain of three stages as aliases and the client's commands would use
// it: the first takes "//"-lines, the second expands "ab" into two lines,
// the third rewrites "n" to "north"; the wire records what leaves the last.
struct chain {
  chain() {
    p.add_stage([this](std::string_view line, const command_pipeline::pass_on& next) {
      seen.push_back("1:" + std::string(line));
      if (line.substr(0, 2) == "//") return;  // taken
      next(line);
    });
    p.add_stage([this](std::string_view line, const command_pipeline::pass_on& next) {
      seen.push_back("2:" + std::string(line));
      if (line == "ab") {
        // Text that lives only for the call is enough.
        std::string a = "n", b = "look";
        next(a);
        next(b);
        return;
      }
      next(line);
    });
    p.add_stage([this](std::string_view line, const command_pipeline::pass_on& next) {
      seen.push_back("3:" + std::string(line));
      next(line == "n" ? "north" : line);
    });
    p.set_wire([this](std::string_view line) { wire.emplace_back(line); });
  }
  command_pipeline p;
  std::vector<std::string> seen, wire;
};

}  // namespace

TEST(CommandPipeline, StagesTakeRewriteOrExpandInOrder) {
  struct run_case {
    const char* line;
    std::vector<std::string> wire;
    std::vector<std::string> seen;
  };
  const run_case cases[] = {
      {"say hi", {"say hi"}, {"1:say hi", "2:say hi", "3:say hi"}},
      // Taken by the first stage: no later stage and not the wire sees it.
      {"//history", {}, {"1://history"}},
      {"n", {"north"}, {"1:n", "2:n", "3:n"}},
      // Each expanded line runs through the rest of the chain before the
      // next one starts.
      {"ab", {"north", "look"}, {"1:ab", "2:ab", "3:n", "3:look"}},
      {"", {""}, {"1:", "2:", "3:"}},
  };
  for (const run_case& c : cases) {
    chain ch;
    ch.p.submit(c.line);
    EXPECT_EQ(ch.wire, c.wire) << c.line;
    EXPECT_EQ(ch.seen, c.seen) << c.line;
  }
}

TEST(CommandPipeline, NoStagesGoesStraightToTheWire) {
  command_pipeline p;
  p.submit("ignored without a wire");
  std::vector<std::string> wire;
  p.set_wire([&](std::string_view line) { wire.emplace_back(line); });
  p.submit("north");
  EXPECT_EQ(wire, std::vector<std::string>{"north"});
}
