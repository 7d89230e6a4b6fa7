// The one-pass matcher: which literal a regular expression cannot do
// without, and which patterns of a mixed set match a line.
#include "scripting/line_matcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

TEST(required_literal, IsALiteralEveryMatchContains) {
  struct row {
    const char* pattern;
    const char* literal;
  };
  const row rows[] = {
      {"You are hungry", "you are hungry"},
      {"^(\\w+) tells you '(.*)'$", " tells you '"},
      {"hits? you", " you"},            // the optional "s" ends the run
      {"colou?r", "colo"},              // "u" may be missing
      {"a+bc", "bc"},                   // "a" repeats: runs end there
      {"north|south gate", ""},     // an alternative at the top: no literal is sure
      {"(north|south) gate", " gate"},  // one inside a group is passed over with it
      {"[|] gate", " gate"},
      {"(the) gate", " gate"},     // a group is passed over whole
      {"[0-9]+ gold coins", " gold coins"},
      {"\\.\\.\\.done", "...done"},
      {"x{2}yz", "yz"},
      {"\\w+", ""},
      {"^.*$", ""},
  };
  for (const row& r : rows) {
    EXPECT_EQ(required_literal(r.pattern), r.literal) << r.pattern;
  }
}

TEST(pattern_set, FindsTheMatchingPatternsOfAMixedSetInOrder) {
  pattern_set set;
  std::string error;
  ASSERT_EQ(set.add("hungry", match_kind::substring, true, error), 0);
  ASSERT_EQ(set.add("sword", match_kind::word, true, error), 1);
  ASSERT_EQ(set.add("^(\\w+) tells you '(.*)'$", match_kind::regex, false, error), 2);
  ASSERT_EQ(set.add("[0-9]+", match_kind::regex, false, error), 3);  // no literal: always a candidate
  ASSERT_EQ(set.add("Shout", match_kind::substring, false, error), 4);
  EXPECT_EQ(set.add("(unclosed", match_kind::regex, false, error), -1);
  EXPECT_FALSE(error.empty());
  set.build();

  struct row {
    const char* line;
    std::vector<int> matching;  // after the check of each candidate
  };
  const row rows[] = {
      {"You are HUNGRY.", {0}},
      {"A swordsman swings his sword.", {1}},
      {"A swordsman arrives.", {}},  // "sword" inside a word
      {"Brenna tells you 'hello'", {2}},
      {"brenna TELLS you 'hello'", {}},  // the regular expression minds case
      {"You have 12 coins", {3}},
      {"Someone shouts: shout!", {}},  // "Shout" minds case
      {"", {}},
  };
  std::vector<int> candidates;
  for (const row& r : rows) {
    set.candidates(r.line, candidates);
    std::vector<int> matching;
    for (const int n : candidates) {
      compiled_pattern::match m;
      if (set.pattern(n).find(r.line, 0, m)) matching.push_back(n);
    }
    EXPECT_EQ(matching, r.matching) << r.line;
    // A candidate list is a superset of the matches, never a miss.
    for (int n = 0; n < int(set.size()); ++n) {
      compiled_pattern::match m;
      if (set.pattern(n).find(r.line, 0, m)) {
        EXPECT_NE(std::find(candidates.begin(), candidates.end(), n), candidates.end()) << r.line << " " << n;
      }
    }
  }
}

TEST(pattern_set, RegexCapturesAreOffsetsIntoTheLine) {
  compiled_pattern p;
  std::string error;
  ASSERT_TRUE(p.compile("^(\\w+) tells you '(.*)'$", match_kind::regex, false, error));
  const std::string line = "Brenna tells you 'meet at the bridge'";
  compiled_pattern::match m;
  ASSERT_TRUE(p.find(line, 0, m));
  ASSERT_EQ(m.count, 3);
  EXPECT_EQ(line.substr(m.begin[1], m.end[1] - m.begin[1]), "Brenna");
  EXPECT_EQ(line.substr(m.begin[2], m.end[2] - m.begin[2]), "meet at the bridge");
  // A view into a longer buffer matches only within the view.
  const std::string longer = "abc tells you 'x'TRAILING";
  EXPECT_FALSE(p.find(std::string_view(longer).substr(0, 16), 0, m));
  EXPECT_TRUE(p.find(std::string_view(longer).substr(0, 17), 0, m));
}

TEST(pattern_set, OverlappingLiteralsAreAllFound) {
  // "he", "she", "hers": the textbook case of matches inside matches.
  pattern_set set;
  std::string error;
  for (const char* w : {"he", "she", "hers", "his"}) set.add(w, match_kind::substring, true, error);
  set.build();
  std::vector<int> candidates;
  set.candidates("ushers", candidates);
  EXPECT_EQ(candidates, (std::vector<int>{0, 1, 2}));
}

// Every occurrence of every literal is reported once: overlapping ones,
// one-byte ones, ones at the line's end, and a line made of one literal's
// prefix over and over.
TEST(literal_index, ReportsEachOccurrenceOnce) {
  const std::vector<std::string> literals = {"he", "she", "hers", "x", "aaaaaaaaab", "aa", "b"};
  literal_index index;
  for (const std::string& l : literals) index.add(l);
  index.build();
  auto naive = [&](const std::string& text) {
    std::vector<int> counts(literals.size(), 0);
    std::string low = text;
    for (char& c : low) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (size_t n = 0; n < literals.size(); ++n)
      for (size_t at = low.find(literals[n]); at != std::string::npos; at = low.find(literals[n], at + 1)) ++counts[n];
    return counts;
  };
  const std::string cases[] = {
      "USHERS", "x", "she sells hershey bars, X", "", "h", "ab",
      std::string(200, 'a') + "b",
      "she " + std::string(120, 'a') + "b hers " + std::string(40, 'a'),
  };
  for (const std::string& text : cases) {
    std::vector<int> counts(literals.size(), 0);
    index.scan(text, [&](int n) { ++counts[size_t(n)]; });
    EXPECT_EQ(counts, naive(text)) << text;
  }
}

// The same on lines long enough to be scanned in stretches side by side:
// cut at every length and from every offset of a text dense with
// literals, so that occurrences straddle every place the stretches meet.
TEST(literal_index, ReportsEachOccurrenceOnceInLongLines) {
  const std::vector<std::string> literals = {"you are hungry", "hp", "x", "wyrm", "you", "experience points",
                                             "caf\xc3\xa9", "aaaaaaaaab", "aa"};
  literal_index index;
  for (const std::string& l : literals) index.add(l);
  index.build();
  std::string dense;
  while (dense.size() < 400)
    dense += "You are HUNGRY <120hp> x wyrmWYRM you Experience Points! caf\xc3\xa9 aaaaaaaaaaab YOU ";
  for (size_t offset = 0; offset < 60; offset += 7)
    for (size_t length = 0; length + offset <= dense.size(); length += 1 + length / 16) {
      const std::string text = dense.substr(offset, length);
      std::vector<int> counts(literals.size(), 0), expected(literals.size(), 0);
      std::string low = text;
      for (char& c : low) c = char(std::tolower(static_cast<unsigned char>(c)));
      for (size_t n = 0; n < literals.size(); ++n)
        for (size_t at = low.find(literals[n]); at != std::string::npos; at = low.find(literals[n], at + 1))
          ++expected[n];
      index.scan(text, [&](int n) { ++counts[size_t(n)]; });
      ASSERT_EQ(counts, expected) << offset << " " << length;
    }
}

}  // namespace
