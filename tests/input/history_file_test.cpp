// The command history kept between runs: its bound, what login restores,
// the file's round trip and a damaged file set aside.
#include "input/history_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "input/command_history.h"

namespace {

namespace fs = std::filesystem;
using lines = std::vector<std::string>;

// Reads the file's raw bytes. If the file is missing, nothing is inserted and the result is an
// empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(HistoryKept, HoldsTheNewestLinesUpToItsCapacity) {
  command_history h;
  // A fresh history lists nothing here, although browsing back from it offers connect.
  EXPECT_EQ(h.lines(), lines{}) << "the built-in connect is no sent line";
  for (int n = 0; n < 3 * command_history::capacity; ++n) h.add("line " + std::to_string(n));
  const lines kept = h.lines();
  ASSERT_EQ(kept.size(), size_t(command_history::capacity));
  EXPECT_EQ(kept.front(), "line " + std::to_string(3 * command_history::capacity - 1));
  EXPECT_EQ(kept.back(), "line " + std::to_string(2 * command_history::capacity));
}

// Each row adds some lines, calls settle, adds more lines, then restores a character's saved
// lines. lines() must then hold the lines sent since settle, newest first, on top of the saved
// ones.
TEST(HistoryKept, LoginRestoresTheSavedLinesBelowTheLinesSentSince) {
  struct row {
    const char* name;
    lines before_settle;  // sent, then settled (saved for the last character)
    lines sent;           // sent since, oldest first
    lines saved;          // the character's file, newest first
    lines after;          // the history after login, newest first
  };
  const row rows[] = {
      {"first login", {}, {"Aldric"}, {"look", "north"}, {"Aldric", "look", "north"}},
      {"nothing saved yet", {}, {"Aldric"}, {}, {"Aldric"}},
      {"another character's lines make way", {"kill rat"}, {"Bryn"}, {"sing"}, {"Bryn", "sing"}},
      {"the same line twice in a row is kept once", {}, {"look"}, {"look", "north"}, {"look", "north"}},
  };
  for (const row& r : rows) {
    command_history h;
    for (const std::string& l : r.before_settle) h.add(l);
    // Lines added before settle are dropped by restore, as the "kill rat" row shows. A line equal
    // to the newest saved one is kept only once where the two lists meet.
    h.settle();
    for (const std::string& l : r.sent) h.add(l);
    h.restore(r.saved);
    EXPECT_EQ(h.lines(), r.after) << r.name;
    // Up walks the restored lines, newest first, and "connect" is gone.
    std::string shown;
    // Walking back must yield exactly the rows' after lines and then nullopt, so connect no longer
    // sits at the oldest end.
    for (const std::string& expected : r.after) {
      shown = h.back(shown).value_or("<none>");
      EXPECT_EQ(shown, expected) << r.name;
    }
    EXPECT_EQ(h.back(shown), std::nullopt) << r.name;
  }
}

// One typed line plus 2C saved lines still leaves C lines: the typed line, then the saved list
// from its newest entry ("saved 0") down until the bound cuts it.
TEST(HistoryKept, RestoreKeepsTheBound) {
  command_history h;
  h.add("typed");
  lines saved;
  for (int n = 0; n < 2 * command_history::capacity; ++n) saved.push_back("saved " + std::to_string(n));
  h.restore(saved);
  const lines kept = h.lines();
  ASSERT_EQ(kept.size(), size_t(command_history::capacity));
  EXPECT_EQ(kept[0], "typed");
  EXPECT_EQ(kept[1], "saved 0");
  // connect must be absent from the listing as well, not only from lines().
  EXPECT_EQ(h.listing().find("connect"), std::string::npos);
}

TEST(HistoryFile, RoundTripsAnyLine) {
  // The lines are given newest first, and the file stores them oldest first under a head line. A
  // backslash is doubled, a line feed becomes a backslash and n, and the bell byte becomes a
  // backslash and x07. Tab, bytes above 127 and the empty line pass unchanged.
  const lines newest_first = {"say back\\slash", "multi\nline", "tab\there", "bell\x07", "", "\xe9t\xe9"};
  const std::string bytes = history_file_bytes(newest_first);
  EXPECT_EQ(bytes,
            "# Varnholm command history 1\n\xe9t\xe9\n\nbell\\x07\ntab\there\nmulti\\nline\nsay back\\\\slash\n");
  EXPECT_EQ(parse_history_file(bytes), newest_first);
}

// parse_history_file gives nullopt for no head, a foreign head or a later version number. In the
// body it also gives nullopt for a NUL byte, an unknown escape, a hex escape cut short, or a last
// line without its line feed. The head alone is an empty list, not nullopt.
TEST(HistoryFile, WhatIsNotOursIsDamaged) {
  const std::string head = "# Varnholm command history 1\n";
  const char* damaged[] = {
      "",                               // no head
      "look\nnorth\n",                  // another format
      "# Varnholm command history 2\n", // a later one
      "\x7f" "ELF\x02\x01",             // binary
  };
  for (const char* bytes : damaged) EXPECT_EQ(parse_history_file(bytes), std::nullopt) << bytes;
  // The NUL row is built with an explicit length of 4, so the NUL byte stays in the string.
  for (std::string body : {std::string("a\0b\n", 4), std::string("bad \\q\n"), std::string("cut \\x4\n"),
                           std::string("no end")})
    EXPECT_EQ(parse_history_file(head + body), std::nullopt) << body;
  EXPECT_EQ(parse_history_file(head), lines{});
}

// Everything but letters and digits is dropped from the character name, so slashes and dots
// vanish. A name with nothing left gives an empty file name.
TEST(HistoryFile, NamesOnlyFromLettersAndDigits) {
  EXPECT_EQ(history_file_name("Aldric"), "history-Aldric.txt");
  EXPECT_EQ(history_file_name("../Al dric/"), "history-Aldric.txt");
  EXPECT_EQ(history_file_name("../"), "");
}

class HistoryFileOnDisk : public ::testing::Test {
 protected:
  // Each test gets its own folder named after the test, wiped first so files from an earlier run
  // cannot affect the result.
  void SetUp() override {
    folder = testing::TempDir() + "varnholm-history/" + testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(folder);
    fs::create_directories(folder);
    path = folder + "/history-Aldric.txt";
  }
  void TearDown() override { fs::remove_all(folder); }
  std::string folder;
  std::string path;
};

TEST_F(HistoryFileOnDisk, SavedLinesComeBack) {
  // A missing file loads as an empty list with no notice; it is not treated as damaged.
  EXPECT_EQ(load_history_file(path).lines, lines{}) << "missing: empty";
  EXPECT_TRUE(load_history_file(path).notice.empty());
  ASSERT_TRUE(save_history_file(path, {"look", "north"}));
  const loaded_history got = load_history_file(path);
  EXPECT_EQ(got.lines, (lines{"look", "north"}));
  EXPECT_TRUE(got.notice.empty());
}

// A damaged file must load as empty and be renamed to the path plus .bad with its bytes unchanged.
// The notice must name that .bad path, and the original path must be free for the next save.
TEST_F(HistoryFileOnDisk, ADamagedFileIsSetAsideAndTold) {
  struct row {
    const char* name;
    std::string bytes;
  };
  const row rows[] = {
      {"not ours", "look\nnorth\n"},
      {"binary", std::string("# Varnholm command history 1\n\0\0\0\n", 33)},
      {"too large", "# Varnholm command history 1\n" + std::string(history_file_limit, 'a') + "\n"},
  };
  for (const row& r : rows) {
    // Each row starts without either file, so nothing left by the previous row can satisfy this
    // row's checks.
    fs::remove(path);
    fs::remove(path + ".bad");
    std::ofstream(path, std::ios::binary) << r.bytes;
    const loaded_history got = load_history_file(path);
    EXPECT_EQ(got.lines, lines{}) << r.name;
    EXPECT_NE(got.notice.find(path + ".bad"), std::string::npos) << r.name << ": " << got.notice;
    EXPECT_FALSE(fs::exists(path)) << r.name;
    EXPECT_EQ(read_file(path + ".bad"), r.bytes) << r.name << ": kept for the player";
    // The next save starts a good file again.
    ASSERT_TRUE(save_history_file(path, {"look"}));
    EXPECT_EQ(load_history_file(path).lines, lines{"look"}) << r.name;
  }
}

}  // namespace
