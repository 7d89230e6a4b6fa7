// A character's scripts on disk: written and read back unchanged, a damaged
// file set aside, a group exported and imported, the file named safely.
#include "scripting/script_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Each test gets its own new directory from mkdtemp, removed with all its contents afterwards, so
// tests never see each other's files.
struct script_file_test : ::testing::Test {
  script_file_test() {
    char pattern[] = "/tmp/scripts-XXXXXX";
    dir = mkdtemp(pattern);
  }
  ~script_file_test() override { fs::remove_all(dir); }
  std::string dir;
};

// Every kind of rule gets non-default values in every field, a trigger that is off, multi-line
// text, and the characters <, & and quotes. A round trip that drops or mangles any of them fails
// the equality check.
script_set full_set() {
  script_set s;
  s.aliases.push_back({"travel", "gt", true, "tell $1 $2\nsmile", "send('x')", true});
  s.triggers.push_back({.group = "combat", .pattern = "(\\w+) attacks <you> & \"me\"", .kind = match_kind::regex,
                        .ignore_case = false, .destination = "Notes", .prompt = true, .commands = "kill $1\nflee",
                        .span = highlight_span::words, .look = {0x31, true, true}, .gag = true,
                        .copy_channel = "fights", .copy_popup = "Log", .sound = "alarm",
                        .script = "if x < 2 then\n  gag()\nend", .enabled = false});
  s.highlights.push_back({.group = "", .pattern = "gold", .kind = match_kind::substring, .look = {0x33, false, false}});
  s.timers.push_back({.group = "idle", .name = "save", .seconds = 300, .repeat = false, .commands = "save"});
  s.keys.push_back({.group = "", .key = "Ctrl+F5", .commands = "cast heal"});
  s.groups_off = {"idle"};
  s.lua = "function f(a, b)\n  return a < b and a or b\nend\n";
  s.variables = {{"kills", "n:3"}, {"who", "s:<Brenna & co>"}};
  return s;
}

TEST_F(script_file_test, WhatIsSavedIsLoadedUnchanged) {
  // The file is dir + "/scripts_" + name + ".xml".
  const std::string path = script_file_path(dir, "Brenna");
  EXPECT_EQ(path, dir + "/scripts_Brenna.xml");
  ASSERT_TRUE(save_script_file(path, full_set()));
  std::vector<std::string> notices;
  EXPECT_EQ(load_script_file(path, notices), full_set());
  EXPECT_TRUE(notices.empty());
  // A missing file is an empty set, without a word.
  EXPECT_EQ(load_script_file(dir + "/scripts_None.xml", notices), script_set{});
  EXPECT_TRUE(notices.empty());
}

// Only plain name characters survive: dots, slashes, spaces and the newline are removed. A name
// with nothing left, such as "/../.." or the two-byte name, gives an empty path rather than a
// file.
TEST_F(script_file_test, ServerNamesNeverChooseThePath) {
  EXPECT_EQ(script_file_path(dir, "../../etc/passwd"), dir + "/scripts_etcpasswd.xml");
  EXPECT_EQ(script_file_path(dir, "Bren na\n"), dir + "/scripts_Brenna.xml");
  EXPECT_EQ(script_file_path(dir, "/../.."), "");
  EXPECT_EQ(script_file_path(dir, "\xc3\xa9"), "");
}

// Loading a damaged file yields an empty set and one notice mentioning ".bad". The file is renamed
// to path + ".bad" with its bytes intact, so the original path no longer exists.
TEST_F(script_file_test, ADamagedFileIsSetAsideAndThePlayerTold) {
  const std::string path = script_file_path(dir, "Brenna");
  std::ofstream(path) << "this is not a scripts file";
  std::vector<std::string> notices;
  EXPECT_EQ(load_script_file(path, notices), script_set{});
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find(".bad"), std::string::npos) << notices[0];
  EXPECT_FALSE(fs::exists(path));
  std::ifstream bad(path + ".bad");
  std::stringstream kept;
  kept << bad.rdbuf();
  EXPECT_EQ(kept.str(), "this is not a scripts file");
}

// export_group writes only the named group's rules. Importing adds them to a set without touching
// its existing alias, and brings no timers, Lua or variables. A file with another root element is
// refused and leaves the set as it was.
TEST_F(script_file_test, AGroupGoesOutAndComesIntoAnotherCharacter) {
  const std::string path = dir + "/combat.xml";
  ASSERT_TRUE(export_group(path, full_set(), "combat"));
  script_set other;
  other.aliases.push_back({"", "kk", false, "kill $1", "", true});
  std::string error;
  ASSERT_TRUE(import_scripts(path, other, error)) << error;
  ASSERT_EQ(other.triggers.size(), 1u);
  EXPECT_EQ(other.triggers[0], full_set().triggers[0]);
  EXPECT_EQ(other.aliases.size(), 1u);  // only the group's rules came
  EXPECT_TRUE(other.timers.empty());
  EXPECT_TRUE(other.lua.empty());
  EXPECT_TRUE(other.variables.empty());
  std::ofstream(dir + "/junk.xml") << "<other></other>";
  EXPECT_FALSE(import_scripts(dir + "/junk.xml", other, error));
  EXPECT_EQ(other.triggers.size(), 1u);
}

}  // namespace
