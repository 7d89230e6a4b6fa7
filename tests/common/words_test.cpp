#include "common/words.h"

#include <gtest/gtest.h>

#include <string>

struct word_case {
  const char* text;
  const char* keyword;
  bool match;
};

TEST(WordMatch, Table) {
  const word_case cases[] = {
      {"login", "login", true},
      {"LOGIN", "login", true},
      {"Login extra words", "login", true},
      {"login\tx", "login", true},
      {"login\nsecond line", "login", true},
      {"login", "login more", true},  // the keyword ends at its first blank too
      {"logins", "login", false},
      {"log", "login", false},
      {" login", "login", false},  // leading blanks are not skipped
      {"", "login", false},
      {"", "", true},
      {"on", "on", true},
      {"off", "on", false},
      {"colorflash 3 red", "colorflash", true},
  };
  for (const auto& c : cases) EXPECT_EQ(word_match(c.text, c.keyword), c.match) << c.text << " / " << c.keyword;
}

TEST(WordMatch, WordsAgreeingOnTheirFirst400CharactersMatch) {
  // At most 400 characters are compared; what follows them never counts.
  const std::string a399(399, 'a'), a400(400, 'a'), a401(401, 'a'), a1000(1000, 'a');
  struct long_case {
    std::string text;
    std::string keyword;
    bool match;
  };
  const long_case cases[] = {
      {a399, a399, true},
      {a400, a400, true},
      {a401, a401, true},
      {a400, a1000, true},          // lengths differ only past the limit
      {a400 + "b", a400 + "c", true},  // the 401st character is not compared
      {a399 + "b", a399 + "c", false},  // the 400th still is
      {a399, a400, false},          // one ends inside the limit, the other does not
      {a400, a399, false},
      {a400 + " x", a400, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(word_match(c.text, c.keyword), c.match) << c.text.size() << " / " << c.keyword.size();
}

TEST(WordMatch, StopsAtTheViewEnd) {
  // A payload is a view into a larger buffer: bytes after it never count.
  const std::string buffer = "onward";
  EXPECT_TRUE(word_match(std::string_view(buffer).substr(0, 2), "on"));
}

TEST(NextWord, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"automap enable", "enable"},
      {"  automap \t\n flash now", "flash now"},
      {"automap", ""},
      {"automap   ", ""},
      {"", ""},
      {"a b", "b"},
  };
  for (const auto& [text, rest] : cases) EXPECT_EQ(next_word(text), rest) << '"' << text << '"';
}

TEST(AbbrevMatch, Table) {
  struct abbrev_case {
    const char* text;
    const char* command;
    int minimum;
    bool match;
  };
  const abbrev_case cases[] = {
      {"//com", "//commands", 3, true},
      {"//c", "//commands", 3, true},
      {"//", "//commands", 3, false},
      {"//COMMANDS", "//commands", 3, true},
      {"//commandss", "//commands", 3, false},  // longer than the command
      {"//quit", "//quit", 6, true},
      {"//qui", "//quit", 6, false},
      {"//c extra", "//clear", 4, false},
      {"//cl extra", "//clear", 4, true},
      {"//clx", "//clear", 4, false},
      {"//x", "//commands", 3, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(abbrev_match(c.text, c.command, c.minimum), c.match) << c.text << " / " << c.command;
}

TEST(LeadingNumber, Table) {
  const std::pair<const char*, int32_t> cases[] = {
      {"4000", 4000},     {"  42abc", 42},   {"-17", -17},         {"+8", 8},         {"abc", 0},
      {"", 0},            {"-", 0},          {"\t\n 5", 5},        {"3 4", 3},        {"007", 7},
      {"99999999999", 2147483647},           {"-99999999999", -2147483647 - 1},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(leading_number(text), value) << '"' << text << '"';
}
