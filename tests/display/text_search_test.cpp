// Finding text in the scrollback: case, regular expressions, the newest
// match first, wrapping round the ends, matches across colour runs and
// wrapped lines, and a held match when the scrollback limit drops lines.
#include "display/text_search.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

constexpr int char_px = 8;

// 10 characters to a line, 5 lines high.
void measure(text_store& s, int chars = 10) {
  std::array<int, 256> w{};
  for (int i = 1; i < 127; ++i) w[size_t(i)] = char_px;
  s.set_metrics(w, 10);
  s.set_panel_size(chars * char_px, 50);
}

constexpr text_position end_of_text{INT_MAX, INT_MAX};

struct search_case {
  const char* name;
  const char* text;
  const char* pattern;
  bool match_case;
  bool regex;
  bool found;
  search_hit hit;  // the first match from the end, going older
};

class search_rules : public ::testing::TestWithParam<search_case> {};

TEST_P(search_rules, FirstStepFromTheEndFindsTheNewestMatch) {
  const search_case& c = GetParam();
  text_store s;
  measure(s, 40);
  s.append_text(c.text);
  text_search search;
  ASSERT_TRUE(search.set_pattern(c.pattern, c.match_case, c.regex));
  const auto hit = search.find(s, end_of_text, search_direction::older, false);
  ASSERT_EQ(hit.has_value(), c.found);
  if (c.found) {
    EXPECT_EQ(*hit, c.hit);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, search_rules,
    ::testing::Values(
        search_case{"IgnoresCase", "a Goblin\nan ORC\n", "goblin", false, false, true, {0, 2, 6}},
        search_case{"MatchCaseRefusesOtherCase", "a Goblin\nan ORC\n", "goblin", true, false, false, {}},
        search_case{"MatchCaseFindsSameCase", "a goblin\nA Goblin\n", "Goblin", true, false, true, {1, 2, 6}},
        search_case{"NewestOfSeveral", "cat one\ncat two\ndog\n", "cat", false, false, true, {1, 0, 3}},
        search_case{"NewestInOneLine", "cat and cat\n", "cat", false, false, true, {0, 8, 3}},
        search_case{"RegexAlternatives", "hits you\nmisses you\n", "(hit|miss)(es|s)", false, true, true, {1, 0, 6}},
        search_case{"RegexIgnoresCase", "HP: 45\n", "hp: [0-9]+", false, true, true, {0, 0, 6}},
        search_case{"RegexAnchorsAtLineStart", "a tell\ntell b\n", "^tell", false, true, true, {1, 0, 4}},
        search_case{"RegexEmptyMatchIsNoMatch", "abc\n", "x*", false, true, false, {}},
        search_case{"PlainTakesRegexCharactersLiterally", "a.b axb\n", "a.b", false, false, true, {0, 0, 3}},
        search_case{"NothingThere", "abc\n", "zzz", false, false, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(text_search, BadRegexIsReportedAndMatchesNothing) {
  text_store s;
  measure(s);
  s.append_text("(abc\n");
  text_search search;
  for (const char* bad : {"(", "[a-", "a{2,1}", "*"}) {
    EXPECT_FALSE(search.set_pattern(bad, false, true)) << bad;
    EXPECT_FALSE(search.valid());
    EXPECT_FALSE(search.error().empty());
    EXPECT_FALSE(search.find(s, end_of_text, search_direction::older, false));
  }
  // The same characters as plain text are fine.
  EXPECT_TRUE(search.set_pattern("(", false, false));
  EXPECT_EQ(search.find(s, end_of_text, search_direction::older, false), (search_hit{0, 0, 1}));
}

// Three matches on lines 0, 2 and 3; steps go round in both directions.
TEST(text_search, StepsWrapAroundTheEnds) {
  text_store s;
  measure(s, 40);
  s.append_text("rat\nnone\nrat\nrat\nend\n");
  text_search search;
  search.set_pattern("rat", false, false);
  std::vector<int> older, newer;
  text_position at = end_of_text;
  for (int i = 0; i < 4; ++i) {
    const auto hit = search.find(s, at, search_direction::older, false);
    ASSERT_TRUE(hit);
    older.push_back(hit->line);
    at = {hit->line, hit->column};
  }
  EXPECT_EQ(older, (std::vector<int>{3, 2, 0, 3}));
  for (int i = 0; i < 4; ++i) {
    const auto hit = search.find(s, at, search_direction::newer, false);
    ASSERT_TRUE(hit);
    newer.push_back(hit->line);
    at = {hit->line, hit->column};
  }
  EXPECT_EQ(newer, (std::vector<int>{0, 2, 3, 0}));
}

TEST(text_search, OnlyMatchIsFoundAgainFromItself) {
  text_store s;
  measure(s, 40);
  s.append_text("x\nwolf\ny\n");
  text_search search;
  search.set_pattern("wolf", false, false);
  for (auto d : {search_direction::older, search_direction::newer})
    EXPECT_EQ(search.find(s, {1, 0}, d, false), (search_hit{1, 0, 4}));
}

// Refining keeps the match it stands on while it still matches; otherwise
// the next older one.
TEST(text_search, RefiningKeepsTheCurrentMatch) {
  text_store s;
  measure(s, 40);
  s.append_text("orc chief\norc\n");
  text_search search;
  search.set_pattern("orc", false, false);
  const auto first = search.find(s, end_of_text, search_direction::older, false);
  ASSERT_EQ(first, (search_hit{1, 0, 3}));
  search.set_pattern("orc ", false, false);
  EXPECT_EQ(search.find(s, {first->line, first->column}, search_direction::older, true), (search_hit{0, 0, 4}));
  search.set_pattern("or", false, false);
  EXPECT_EQ(search.find(s, {first->line, first->column}, search_direction::older, true), (search_hit{1, 0, 2}));
}

// Each colour is a piece of its own; the words run on across them.
TEST(text_search, MatchesSpanColourRuns) {
  text_store s;
  measure(s, 40);
  s.set_colours(colours::white, colours::black);
  s.append_text("a re");
  s.set_colours(rgb(255, 0, 0), colours::black);
  s.append_text("ddi");
  s.set_colours(colours::white, colours::black);
  s.append_text("sh fox\n");
  ASSERT_GE(s.line(0).chunks.size(), 3u);
  text_search search;
  search.set_pattern("reddish", false, false);
  EXPECT_EQ(search.find(s, end_of_text, search_direction::older, false), (search_hit{0, 2, 7}));
}

// "aaaa goblin bbbb" wraps at 10 characters: "aaaa " / "goblin " / "bbbb".
// A match over the wrap is found in the line as it came and shown in parts.
TEST(text_search, MatchesOverWrappedLinesMapToDisplayLines) {
  text_store s;
  measure(s, 10);
  s.append_text("first\naaaa goblin bbbb\nlast\n");
  ASSERT_EQ(s.line_text(1), "aaaa ");
  ASSERT_EQ(s.line_text(2), "goblin ");
  ASSERT_EQ(s.line_text(3), "bbbb");
  text_search search;
  search.set_pattern("a gob", false, false);
  const auto hit = search.find(s, end_of_text, search_direction::older, false);
  ASSERT_EQ(hit, (search_hit{1, 3, 5}));
  std::vector<search_span> spans;
  search.spans(s, 0, s.last_line(), hit, spans);
  EXPECT_EQ(spans, (std::vector<search_span>{{1, 3, 2, true}, {2, 0, 3, true}}));
  // The view shows only the lower part: only that is returned.
  search.spans(s, 2, 4, hit, spans);
  EXPECT_EQ(spans, (std::vector<search_span>{{2, 0, 3, true}}));
  // Found from the lower display line too, going older.
  EXPECT_EQ(search.find(s, {3, 2}, search_direction::older, false), hit);
}

TEST(text_search, SpansMarkOnlyTheCurrentMatch) {
  text_store s;
  measure(s, 40);
  s.append_text("ab ab\nab\n");
  text_search search;
  search.set_pattern("ab", false, false);
  std::vector<search_span> spans;
  search.spans(s, 0, 2, search_hit{0, 3, 2}, spans);
  EXPECT_EQ(spans, (std::vector<search_span>{{0, 0, 2, false}, {0, 3, 2, true}, {1, 0, 2, false}}));
}

// A step reads the lines between the two matches, not the whole history.
TEST(text_search, StepReadsOnlyTheLinesItPasses) {
  text_store s;
  measure(s, 40);
  std::string text;
  for (int i = 0; i < 200; ++i) text += i % 50 == 7 ? "needle\n" : "hay\n";
  s.append_text(text);
  text_search search;
  search.set_pattern("needle", false, false);
  const auto hit = search.find(s, end_of_text, search_direction::older, false);
  ASSERT_EQ(hit->line, 157);
  EXPECT_LE(search.lines_read(), 200 - 157 + 3);
  const int64_t before = search.lines_read();
  const auto next = search.find(s, {hit->line, hit->column}, search_direction::older, false);
  ASSERT_EQ(next->line, 107);
  EXPECT_LE(search.lines_read() - before, 50 + 3);
}

// The scrollback limit drops old lines: the held match moves up with its
// line, and is forgotten once its line has gone.
TEST(text_search, HeldMatchFollowsItsLineWhenOldLinesGo) {
  text_store s;
  measure(s, 40);
  s.set_line_limit(4);
  s.append_text("l0\nl1\nl2\nl3 wolf\n");
  text_search search;
  search.set_pattern("wolf", false, false);
  search_place place;
  place.set(s, search.find(s, end_of_text, search_direction::older, false));
  ASSERT_EQ(place.get(s, search), (search_hit{3, 3, 4}));
  s.append_text("l4\nl5\n");  // past 4 + 2 lines: the oldest three go
  ASSERT_EQ(s.dropped_lines(), 3);
  const auto moved = place.get(s, search);
  ASSERT_EQ(moved, (search_hit{0, 3, 4}));
  EXPECT_EQ(s.line_text(moved->line), "l3 wolf");
  s.append_text("l6\nl7\nl8\n");
  ASSERT_EQ(s.dropped_lines(), 6);
  EXPECT_FALSE(place.get(s, search));
  EXPECT_FALSE(search.find(s, end_of_text, search_direction::older, false));
}

TEST(text_search, HeldMatchIsForgottenWhenTheStoreIsCleared) {
  text_store s;
  measure(s, 40);
  s.append_text("wolf\n");
  text_search search;
  search.set_pattern("wolf", false, false);
  search_place place;
  place.set(s, search.find(s, end_of_text, search_direction::older, false));
  ASSERT_TRUE(place.get(s, search));
  s.clear_store();
  s.append_text("other\n");
  EXPECT_FALSE(place.get(s, search));
}

}  // namespace

namespace {

// After a step found nothing anywhere, stepping again or typing on reads
// only the lines that came since; text that arrives, and a cleared store,
// are searched all the same.
TEST(text_search, NothingFoundIsRememberedForTheLinesItCovered) {
  text_store s;
  measure(s, 40);
  for (int i = 0; i < 200; ++i) s.append_text("hay\n");
  text_search search;
  search.set_pattern("needle", false, false);
  ASSERT_FALSE(search.find(s, end_of_text, search_direction::older, false));
  ASSERT_GE(search.lines_read(), 200);
  auto cost = [&](auto step) {
    const int64_t before = search.lines_read();
    step();
    return search.lines_read() - before;
  };
  EXPECT_LE(cost([&] { EXPECT_FALSE(search.find(s, end_of_text, search_direction::older, false)); }), 3);
  search.set_pattern("Needles", false, false);  // contains what was found nowhere
  EXPECT_LE(cost([&] { EXPECT_FALSE(search.find(s, {50, 0}, search_direction::newer, true)); }), 3);

  s.append_text("a needles b\nhay\n");
  EXPECT_LE(cost([&] {
              EXPECT_EQ(search.find(s, end_of_text, search_direction::older, false), (search_hit{200, 2, 7}));
            }),
            5);
  // Round from the match to itself, either way.
  EXPECT_EQ(search.find(s, {200, 2}, search_direction::older, false), (search_hit{200, 2, 7}));
  EXPECT_EQ(search.find(s, {200, 2}, search_direction::newer, false), (search_hit{200, 2, 7}));

  // Another pattern is searched in full.
  search.set_pattern("ay", false, false);
  EXPECT_EQ(search.find(s, end_of_text, search_direction::older, false), (search_hit{201, 1, 2}));

  // A cleared store holds other lines under the same numbers.
  search.set_pattern("zebra", false, false);
  ASSERT_FALSE(search.find(s, end_of_text, search_direction::older, false));
  s.clear_store();
  for (int i = 0; i < 300; ++i) s.append_text(i == 100 ? "zebra\n" : "hay\n");
  EXPECT_EQ(search.find(s, end_of_text, search_direction::older, false), (search_hit{100, 0, 5}));
}

}  // namespace

namespace {

// A step through a long history that holds no match reads a bounded slice
// at a time and says there is more; going on finds what the whole step
// would, in either direction, and a miss is still learnt at the end.
TEST(text_search, SlicedStepReadsAtMostItsBoundEachTime) {
  text_store s;
  measure(s, 40);
  s.append_text("old needle\n");
  for (int i = 0; i < 100; ++i) s.append_text("hay\n");
  constexpr int64_t bound = 10;
  struct direction_case {
    text_position from;
    search_direction direction;
    search_hit expected;
  };
  for (const direction_case& c : {direction_case{end_of_text, search_direction::older, {0, 4, 6}},
                                  direction_case{{50, 0}, search_direction::newer, {0, 4, 6}}}) {
    text_search search;
    search.set_pattern("NEEDLE", false, false);
    int64_t before = search.lines_read();
    text_search::partial got = search.find_some(s, c.from, c.direction, false, bound);
    int slices = 1;
    // The line it starts in and its neighbour are read before the bound counts.
    EXPECT_LE(search.lines_read() - before, bound + 2);
    while (got.more) {
      before = search.lines_read();
      got = search.find_more(s, bound);
      EXPECT_LE(search.lines_read() - before, bound + 1);
      ++slices;
    }
    EXPECT_EQ(got.hit, c.expected);
    EXPECT_GE(slices, 5);
  }

  text_search search;
  search.set_pattern("dragon", false, false);
  text_search::partial got = search.find_some(s, end_of_text, search_direction::older, false, bound);
  while (got.more) got = search.find_more(s, bound);
  EXPECT_FALSE(got.hit);
  // The miss was learnt: the next step is answered at once.
  const int64_t before = search.lines_read();
  got = search.find_some(s, end_of_text, search_direction::older, false, bound);
  EXPECT_FALSE(got.more);
  EXPECT_FALSE(got.hit);
  EXPECT_LE(search.lines_read() - before, 3);
}

}  // namespace
