/*
 * Checks that a styled_line's style runs follow its text through append, replace and recolour.
 * Each edit case starts from the same sample line, and runs_of prints the result as text with a
 * hex style code. The cases also pin the line-feed rules: replace drops line feeds from the new
 * text, and no edit touches the final line feed.
 */
#include "text/styled_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The expected strings show this style as 37.
constexpr text_style white{attr::normal, code_white};
constexpr text_style red{attr::normal, 0x31};
constexpr text_style green{attr::bright, 0x32};

// "text:code" for each run, e.g. "ab:31|c:37".
std::string runs_of(const styled_line& l) {
  std::string out;
  for (const styled_run& r : l.runs()) {
    if (!out.empty()) out += '|';
    char code[8];
    // %x prints 0x31 as "31", which is how the expected strings name styles.
    std::snprintf(code, sizeof code, "%x", unsigned(r.style.code));
    out += std::string(l.text().substr(r.begin, r.end - r.begin)) + ":" + code;
  }
  return out;
}

// "red" in red, " and " in white, "green" in bright green, then the line feed in white.
styled_line sample() {
  styled_line l;
  l.append("red", red);
  l.append(" and ", white);
  l.append("green", green);
  l.append('\n', white);
  return l;
}

}  // namespace

struct edit_case {
  const char* name;
  void (*edit)(styled_line&);
  const char* runs;
};

class styled_line_edit_test : public ::testing::TestWithParam<edit_case> {};

TEST_P(styled_line_edit_test, runs_follow_the_text) {
  // The sample content is "red" at 0–3, " and " at 3–8 and "green" at 8–13, with the line feed at
  // 13–14.
  styled_line l = sample();
  GetParam().edit(l);
  EXPECT_EQ(runs_of(l), GetParam().runs);
  EXPECT_TRUE(l.whole()) << "the line feed stays";
}

// In the cases below, replace(2, 9, "-") swaps "d and g" for "-", giving "re-reen" with "re-" kept
// red. replace(13, 99, "!") is clamped to the content's end and extends green. recolour(3, 8, red)
// merges " and " into the first run.
INSTANTIATE_TEST_SUITE_P(
    line, styled_line_edit_test,
    ::testing::Values(
        edit_case{"replace_inside_a_run", [](styled_line& l) { l.replace(1, 2, "EE"); }, "rEEd:31| and :37|green:32|\n:37"},
        edit_case{"replace_across_runs_takes_the_first_style",
                  [](styled_line& l) { l.replace(2, 9, "-"); }, "re-:31|reen:32|\n:37"},
        edit_case{"replace_drops_line_feeds", [](styled_line& l) { l.replace(0, 3, "a\nb"); }, "ab:31| and :37|green:32|\n:37"},
        edit_case{"replace_at_the_end_of_the_content_keeps_the_last_style",
                  [](styled_line& l) { l.replace(13, 99, "!"); }, "red:31| and :37|green!:32|\n:37"},
        edit_case{"delete_everything", [](styled_line& l) { l.replace(0, 13, ""); }, "\n:37"},
        edit_case{"recolour_joins_neighbours", [](styled_line& l) { l.recolour(3, 8, red); }, "red and :31|green:32|\n:37"},
        edit_case{"recolour_never_reaches_the_line_feed", [](styled_line& l) { l.recolour(0, 99, green); },
                  "red and green:32|\n:37"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(styled_line, appending_in_one_style_makes_one_run) {
  styled_line l;
  l.append("a", red);
  // The same style on consecutive appends extends the run rather than opening a new one.
  l.append("b", red);
  l.append('c', white);
  EXPECT_EQ(runs_of(l), "ab:31|c:37");
  // Without a final line feed the line is not whole.
  EXPECT_FALSE(l.whole());
  EXPECT_EQ(l.content(), "abc");
}
