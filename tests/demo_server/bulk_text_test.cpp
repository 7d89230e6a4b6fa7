// The demo server's bulk text: exact totals, the pace, and text the client's
// parsers read as plain coloured lines.
#include <gtest/gtest.h>

#include <string>

#include "bulk.h"

namespace {

using namespace std::chrono_literals;

TEST(BulkText, FloodHandsOutExactlyTheTotalInBoundedPieces) {
  const auto start = demo::Clock::now();
  demo::BulkText bulk(100'003, 0, start);
  std::string all;
  while (!bulk.done()) {
    const std::string piece = bulk.take(start, 4096);
    ASSERT_FALSE(piece.empty());
    ASSERT_LE(piece.size(), 4096u);
    all += piece;
  }
  EXPECT_EQ(all.size(), 100'003u);
  EXPECT_TRUE(bulk.take(start, 4096).empty());
  // Pieces join into the same stream a single take would give.
  demo::BulkText whole(100'003, 0, start);
  EXPECT_EQ(whole.take(start, 1 << 20), all);
}

TEST(BulkText, PacedHandsOutOnlyWhatIsDue) {
  const auto start = demo::Clock::now();
  demo::BulkText bulk(1'000'000, 100'000, start);  // 100 KB a second
  EXPECT_TRUE(bulk.take(start, 1 << 20).empty());
  EXPECT_EQ(bulk.take(start + 500ms, 1 << 20).size(), 50'000u);
  EXPECT_TRUE(bulk.take(start + 500ms, 1 << 20).empty());
  EXPECT_GT(bulk.next_due(), start + 500ms);
  EXPECT_EQ(bulk.take(start + 750ms, 1 << 20).size(), 25'000u);
  // Late: whatever fell due meanwhile, but never past the total.
  EXPECT_EQ(bulk.take(start + 60s, 1 << 20).size(), 925'000u);
  EXPECT_TRUE(bulk.done());
}

TEST(BulkText, LinesAreColouredTextWithOneParameterPerEscape) {
  std::uint32_t seed = 7;
  for (int n = 0; n < 500; ++n) {
    const std::string line = demo::bulk_line(seed);
    ASSERT_GE(line.size(), 2u);
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
    int visible = 0;
    for (size_t i = 0; i + 2 < line.size(); ++i) {
      const char c = line[i];
      if (c == '\x1b') {
        ASSERT_EQ(line[i + 1], '[') << line;
        size_t j = i + 2;
        while (j < line.size() && line[j] >= '0' && line[j] <= '9') ++j;
        ASSERT_LT(j, line.size());
        EXPECT_EQ(line[j], 'm') << line;
        EXPECT_GT(j, i + 2) << line;
        i = j;
        continue;
      }
      EXPECT_TRUE(c >= ' ' && c <= '~' && c != ';') << int(c);
      ++visible;
    }
    EXPECT_GE(visible, 40);
    EXPECT_LE(visible, 140);
  }
}

}  // namespace
