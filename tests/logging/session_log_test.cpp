// The session log's names, its bytes (plain and HTML, compared byte for
// byte) and the rule that its first error stops it.
#include "logging/session_log.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Builds a styled line from text pieces with their own styles, appended in order.
styled_line make_line(std::vector<std::pair<std::string, text_style>> pieces) {
  styled_line line;
  for (auto& [text, style] : pieces) line.append(text, style);
  return line;
}

// Noon of a fixed day in local time, whatever the machine's zone.
std::time_t local_noon(int year, int month, int day) {
  // tm_isdst set to -1 lets mktime decide whether daylight saving applies, and noon keeps the
  // result on the intended day even if an hour shifts.
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = 12;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

constexpr text_style plain = reset_style;
constexpr text_style bright_green{attr::bright, 0x32};
constexpr text_style reverse_red{attr::reverse, 0x31};

TEST(LogNames, CharacterNamesKeepOnlyLettersAndDigits) {
  struct row {
    const char* character;
    log_format format;
    const char* name;
  };
  // Only ASCII letters and digits of the character name survive, so "../../etc/passwd" becomes
  // etcpasswd and the two bytes above 127 are dropped. A name with nothing left falls back to
  // session. The day and format give the rest of the name.
  const row rows[] = {
      {"Aldric", log_format::text, "Aldric-2026-12-16.txt"},
      {"Aldric", log_format::html, "Aldric-2026-12-16.html"},
      {"../../etc/passwd", log_format::text, "etcpasswd-2026-12-16.txt"},
      {"Jo Ann\n", log_format::text, "JoAnn-2026-12-16.txt"},
      {"\xc3\x89mile7", log_format::text, "mile7-2026-12-16.txt"},
      {"", log_format::text, "session-2026-12-16.txt"},
      {"/..", log_format::html, "session-2026-12-16.html"},
  };
  for (const row& r : rows)
    EXPECT_EQ(log_file_name(r.character, {2026, 12, 16}, r.format), r.name) << r.character;
}

// The folder goes under the first argument when it is an absolute path, and otherwise under
// .local/share in the second. With neither there is no folder.
TEST(LogNames, DefaultFolderFollowsTheDataHome) {
  EXPECT_EQ(default_log_folder("/d", "/h"), "/d/Varnholm/logs");
  EXPECT_EQ(default_log_folder(nullptr, "/h"), "/h/.local/share/Varnholm/logs");
  EXPECT_EQ(default_log_folder("", "/h"), "/h/.local/share/Varnholm/logs");
  EXPECT_EQ(default_log_folder("relative", "/h"), "/h/.local/share/Varnholm/logs");
  EXPECT_EQ(default_log_folder(nullptr, nullptr), std::nullopt);
}

// next_local_day(noon) falls on the following local day, and one second before it is still the
// same day, so the result is exactly local midnight.
TEST(LogNames, TheNextDayStartsAtLocalMidnight) {
  const std::time_t noon = local_noon(2026, 12, 16);
  const std::time_t next = next_local_day(noon);
  EXPECT_EQ(local_day(next), (log_day{2026, 12, 17}));
  EXPECT_EQ(local_day(next - 1), (log_day{2026, 12, 16}));
}

TEST(LogLines, PlainAndHtmlBytes) {
  const styled_line line = make_line({{"a<b ", bright_green}, {"& \"c\" 'd'>", reverse_red}, {"\n", reverse_red}});
  std::tm stamp{};
  stamp.tm_hour = 9;
  stamp.tm_min = 5;
  stamp.tm_sec = 7;
  struct row {
    log_format format;
    bool stamped;
    size_t from;
    std::string bytes;
  };
  // Plain text keeps no styles and escapes nothing. HTML wraps each run of one style in a span
  // with its colours and escapes the five characters less-than, greater-than, ampersand, double
  // quote and single quote. from skips that many bytes, so 4 drops "a<b " and 2 drops "a<". The
  // time stamp goes before the kept text, in its own grey span in HTML, and the line feed stays
  // outside every span.
  const row rows[] = {
      {log_format::text, false, 0, "a<b & \"c\" 'd'>\n"},
      {log_format::text, true, 0, "[09:05:07] a<b & \"c\" 'd'>\n"},
      {log_format::text, false, 4, "& \"c\" 'd'>\n"},
      {log_format::html, false, 0,
       "<span style=\"color:#55ff55\">a&lt;b </span>"
       "<span style=\"color:#aa0000;background-color:#404040\">&amp; &quot;c&quot; &#39;d&#39;&gt;</span>\n"},
      {log_format::html, true, 2,
       "<span style=\"color:#808080\">[09:05:07] </span><span style=\"color:#55ff55\">b </span>"
       "<span style=\"color:#aa0000;background-color:#404040\">&amp; &quot;c&quot; &#39;d&#39;&gt;</span>\n"},
  };
  for (const row& r : rows) {
    std::string out;
    // The stamp is passed only for stamped rows.
    append_log_line(out, line, r.from, {r.format, r.stamped, palette_id::standard}, r.stamped ? &stamp : nullptr);
    EXPECT_EQ(out, r.bytes) << int(r.format) << r.stamped << r.from;
  }
}

// The same bright style takes a different colour under the zmud palette than under the standard
// one used above.
TEST(LogLines, HtmlTakesTheDisplaysPalette) {
  const styled_line line = make_line({{"x\n", bright_green}});
  std::string out;
  append_log_line(out, line, 0, {log_format::html, false, palette_id::zmud}, nullptr);
  EXPECT_EQ(out, "<span style=\"color:#00ff00\">x</span>\n");
  EXPECT_EQ(colours_of(bright_green, palette_id::zmud).foreground, palette_colour(palette_id::zmud, 0x32, attr::bright));
}

class SessionLogFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = testing::TempDir() + "varnholm-session-log/" +
             testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(folder);
  }
  void TearDown() override { fs::remove_all(folder); }
  // Logs go into a logs folder inside the test folder, which start must create. Time stamps are
  // off and the standard palette is used.
  session_log::options opts(log_format format) { return {folder + "/logs", {format, false, palette_id::standard}}; }

  std::string folder;
  file_log_output file;
  // log keeps file as its output, and file is declared first, so it is built before log and
  // destroyed after it.
  session_log log{file};
  const std::time_t day = local_noon(2026, 12, 16);
};

// Stopping and starting again with the same name and day appends to the same file, and the head is
// written only once, on the first start.
TEST_F(SessionLogFile, LinesAreAppendedAcrossSessionsWithOneHead) {
  const styled_line a = make_line({{"first\n", plain}});
  const styled_line b = make_line({{"second\n", plain}});
  ASSERT_TRUE(log.start(opts(log_format::html), "Aldric", day)) << log.failure();
  const std::string path = folder + "/logs/Aldric-2026-12-16.html";
  EXPECT_EQ(log.path(), path);
  EXPECT_TRUE(log.write(a, 0, day));
  // Each line is in the file as soon as it was written: nothing waits in a
  // buffer of ours.
  EXPECT_EQ(read_file(path), log_file_head(log_format::html) + "<span style=\"color:#a0a0a0\">first</span>\n");
  log.stop();
  ASSERT_TRUE(log.start(opts(log_format::html), "Aldric", day));
  EXPECT_TRUE(log.write(b, 0, day));
  EXPECT_EQ(read_file(path), log_file_head(log_format::html) + "<span style=\"color:#a0a0a0\">first</span>\n" +
                                 "<span style=\"color:#a0a0a0\">second</span>\n");
}

// A log started with no character writes to the session file for the day. set_character moves it
// to the character's file, and a time from the next day moves it to the next day's file, so each
// of the three files holds one line.
TEST_F(SessionLogFile, LoginAndMidnightMoveToAnotherFile) {
  const styled_line line = make_line({{"x\n", plain}});
  ASSERT_TRUE(log.start(opts(log_format::text), "", day));
  EXPECT_TRUE(log.write(line, 0, day));
  EXPECT_TRUE(log.set_character("Aldric", day));
  EXPECT_TRUE(log.write(line, 0, day));
  EXPECT_TRUE(log.write(line, 0, next_local_day(day)));
  EXPECT_EQ(read_file(folder + "/logs/session-2026-12-16.txt"), "x\n");
  EXPECT_EQ(read_file(folder + "/logs/Aldric-2026-12-16.txt"), "x\n");
  EXPECT_EQ(read_file(folder + "/logs/Aldric-2026-12-17.txt"), "x\n");
}

// After the folder vanishes, the next write fails once, stops the log and names the file in
// failure(). Later writes return true and write nothing, and the folder is not made again.
TEST_F(SessionLogFile, AFolderThatDisappearsStopsTheLogOnce) {
  const styled_line line = make_line({{"x\n", plain}});
  ASSERT_TRUE(log.start(opts(log_format::text), "Aldric", day));
  EXPECT_TRUE(log.write(line, 0, day));
  fs::remove_all(folder + "/logs");
  EXPECT_FALSE(log.write(line, 0, day)) << "the write that found the file gone stops the log";
  EXPECT_FALSE(log.active());
  EXPECT_NE(log.failure().find(folder + "/logs/Aldric-2026-12-16.txt"), std::string::npos) << log.failure();
  EXPECT_TRUE(log.write(line, 0, day)) << "a stopped log writes nothing and fails no more";
  EXPECT_FALSE(fs::exists(folder + "/logs")) << "nothing is made again behind the player's back";
}

// A plain file where the logs folder should be makes start fail, leaving the log inactive with a
// message.
TEST_F(SessionLogFile, AFolderThatCannotBeMadeStopsAtStart) {
  fs::create_directories(folder);
  std::ofstream(folder + "/logs") << "a file, not a folder";
  EXPECT_FALSE(log.start(opts(log_format::text), "Aldric", day));
  EXPECT_FALSE(log.active());
  EXPECT_FALSE(log.failure().empty());
}

// A disk that fills up: the output fails with ENOSPC from its second write.
class full_disk final : public log_output {
 public:
  // Reports the file as not fresh, so written ends up with only the line and no head.
  int open(const std::string&, bool& fresh) override {
    fresh = false;
    return 0;
  }
  // Every attempt is counted; the first succeeds and each later one returns ENOSPC.
  int write(std::string_view bytes) override {
    if (++writes > 1) return ENOSPC;
    written += bytes;
    return 0;
  }
  int check() override { return 0; }
  void close() override { ++closes; }
  int writes = 0;
  int closes = 0;
  std::string written;
};

TEST(SessionLog, AFullDiskStopsTheLogOnce) {
  full_disk disk;
  session_log log(disk);
  ASSERT_TRUE(log.start({testing::TempDir() + "varnholm-full-disk", {}}, "Aldric", local_noon(2026, 12, 16)));
  const styled_line line = make_line({{"x\n", plain}});
  EXPECT_TRUE(log.write(line, 0, local_noon(2026, 12, 16)));
  const int closes = disk.closes;
  // The second write meets ENOSPC. The log must return false, carry the system's text for ENOSPC
  // in failure() and close the output.
  EXPECT_FALSE(log.write(line, 0, local_noon(2026, 12, 16)));
  EXPECT_NE(log.failure().find(std::strerror(ENOSPC)), std::string::npos) << log.failure();
  EXPECT_GT(disk.closes, closes) << "the file is closed";
  // The third write returns true without reaching the output, so writes stays at 2.
  EXPECT_TRUE(log.write(line, 0, local_noon(2026, 12, 16)));
  EXPECT_EQ(disk.writes, 2) << "nothing more is tried";
  EXPECT_EQ(disk.written, "x\n");
}

}  // namespace
