/*
 * Tests the review cursor that walks the scrollback by line and by word for speech, over a
 * vector-backed line source. A new cursor starts on the newest line. Moving past either end
 * answers "Top" or "Bottom" and stays put, blank lines read "Blank", and an empty source reads "No
 * text". The cursor is pulled back into range when lines disappear, and last_lines joins the last
 * N non-blank lines.
 */
#include "speech/review_cursor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// at() throws on an out-of-range index, so a cursor that reads a line that no longer exists fails
// the test.
struct lines final : review_lines {
  std::vector<std::string> text;
  lines(std::initializer_list<std::string> l) : text(l) {}
  int line_count() const override { return int(text.size()); }
  std::string line_text(int n) const override { return text.at(size_t(n)); }
};

}  // namespace

TEST(ReviewCursor, LinesFromTheNewestWithTheirEnds) {
  const lines l{"first line", "", "third line"};
  review_cursor c;
  EXPECT_EQ(c.previous_line(l), "Blank");  // starts at the newest line
  EXPECT_EQ(c.previous_line(l), "first line");
  EXPECT_EQ(c.previous_line(l), "Top");
  EXPECT_EQ(c.line(), 0);
  EXPECT_EQ(c.next_line(l), "Blank");
  EXPECT_EQ(c.bottom(l), "third line");
  EXPECT_EQ(c.next_line(l), "Bottom");
  EXPECT_EQ(c.top(l), "first line");
  EXPECT_EQ(c.current_line(l), "first line");
}

TEST(ReviewCursor, WordsCrossLines) {
  // Words skip leading, repeated and trailing spaces as well as the blank line between, so "bb" is
  // followed directly by "ccc".
  const lines l{"  a bb", "", "ccc  d "};
  review_cursor c;
  EXPECT_EQ(c.top(l), "  a bb");
  const std::vector<std::string> forward = {"a", "bb", "ccc", "d", "Bottom"};
  for (const std::string& w : forward) EXPECT_EQ(c.next_word(l), w);
  const std::vector<std::string> back = {"ccc", "bb", "a", "Top"};
  for (const std::string& w : back) EXPECT_EQ(c.previous_word(l), w);
}

TEST(ReviewCursor, FollowsLinesThatWentAndNoText) {
  lines l{"one", "two", "three"};
  review_cursor c;
  EXPECT_EQ(c.top(l), "one");
  EXPECT_EQ(c.next_line(l), "two");
  l.text = {"only"};  // the scrollback dropped lines
  EXPECT_EQ(c.previous_line(l), "Top");
  EXPECT_EQ(c.current_line(l), "only");
  l.text.clear();
  EXPECT_EQ(c.next_line(l), "No text");
  EXPECT_EQ(c.next_word(l), "No text");
  EXPECT_EQ(c.current_line(l), "");
}

TEST(ReviewCursor, LastLinesSkipBlankOnes) {
  const lines l{"a", "b", " ", "c"};
  EXPECT_EQ(last_lines(l, 1), "c");
  EXPECT_EQ(last_lines(l, 2), "b\nc");
  EXPECT_EQ(last_lines(l, 9), "a\nb\nc");
  EXPECT_EQ(last_lines(lines{}, 3), "No text");
}
