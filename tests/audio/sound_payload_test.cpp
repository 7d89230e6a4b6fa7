/*
 * Checks the sound-request helpers: parsing a payload into name, version and preload flag, turning
 * a name into pack and custom paths, refusing names that could leave the pack, and writing and
 * reading the version file. The version-file test reads back exactly the bytes the writer
 * produced, so reader and writer are checked as a pair.
 */
#include "audio/sound_payload.h"

#include <gtest/gtest.h>

namespace {

// The name runs to the first whitespace byte, tabs and newlines included. The version is the
// leading number of the next word, 1 when it has none, and saturates at 2147483647. A later word
// equal to preload in any letter case sets the flag; preloaded does not.
TEST(SoundPayload, NameVersionAndPreload) {
  struct {
    std::string payload;
    std::string name;
    int32_t version;
    bool preload;
  } cases[] = {
      {"door", "door", 1, false},
      {"door 3 preload", "door", 3, true},
      {"door 3 PreLoad", "door", 3, true},
      {"door\t7\nextra preload", "door", 7, true},
      {"door loud", "door", 1, false},
      {"door preload", "door", 1, true},
      {"door 12abc", "door", 12, false},
      {"door -4", "door", -4, false},
      {"door 99999999999", "door", 2147483647, false},
      {"town/bell 2", "town/bell", 2, false},
      {" door", "", 1, false},  // the name starts at the first byte
      {"", "", 1, false},
      {"door 3 preloaded", "door", 3, false},
  };
  for (const auto& c : cases) {
    const sound_request r = read_sound_payload(c.payload);
    EXPECT_EQ(r.name, c.name) << c.payload;
    EXPECT_EQ(r.version, c.version) << c.payload;
    EXPECT_EQ(r.preload, c.preload) << c.payload;
  }
}

// The custom path keeps only what follows the last slash, so town/bell and bell share one
// replacement file; an empty name is not checked here.
TEST(SoundPayload, PackPaths) {
  EXPECT_EQ(sound_relative_path("town/bell"), "soundpack/town/bell.ogg");
  EXPECT_EQ(sound_relative_path(""), "soundpack/.ogg");
  EXPECT_EQ(custom_sound_path("town/bell"), "soundpack/custom/bell.ogg");
  EXPECT_EQ(custom_sound_path("bell"), "soundpack/custom/bell.ogg");
}

// The length limit is on the whole pack path: 10 + 85 + 4 is 99 bytes and passes, while 86 name
// bytes fail. An empty name passes.
TEST(SoundPayload, UnsafeNamesAreRefused) {
  struct {
    std::string name;
    bool safe;
  } cases[] = {
      {"door", true},
      {"town/bell", true},
      {"", true},
      {std::string(85, 'n'), true},  // "soundpack/" + 85 + ".ogg" is 99 bytes
      {std::string(86, 'n'), false},
      {"..", false},
      {"../escape", false},
      {"town/../../escape", false},
      {"town/..", false},
      {"/etc/passwd", false},
      {"town//bell", false},
      {"town/", false},
      {"town\\bell", false},
      {std::string("bell\x1b"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_safe_sound_name(c.name), c.safe) << c.name;
}

TEST(SoundVersions, FileBytesAndReadingBack) {
  const std::vector<sound_version> v = {{"soundpack/door.ogg", 3}, {"soundpack/a&b.ogg", -2}};
  // The writer escapes & as &amp; and the reader undoes it; a negative version survives the round
  // trip.
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n\n"
      "<comment>\n"
      "\tThis file contains version info for offical Varnholm sound effects.\n"
      "\tTo create a custom sound pack, create a folder named 'custom' in the\n"
      "\t'soundpack' folder and place your .ogg files directly in the 'custom'\n"
      "\tfolder.\n"
      "</comment>\n"
      "\n"
      "<version_info>\n"
      "    <filename>soundpack/door.ogg</filename>\n"
      "    <version>3</version>\n"
      "</version_info>\n"
      "<version_info>\n"
      "    <filename>soundpack/a&amp;b.ogg</filename>\n"
      "    <version>-2</version>\n"
      "</version_info>\n";
  EXPECT_EQ(sound_versions_bytes(v), expected);
  const auto back = read_sound_versions(expected);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].file, "soundpack/a&b.ogg");
  EXPECT_EQ(back[1].version, -2);
}

TEST(SoundVersions, EmptyNamesAndZeroVersionsAreDropped) {
  // Dropped: an empty file name, version 0, a missing version and any element other than
  // version_info; an extra child tag does not drop its entry.
  const std::string file =
      "<?xml?>\n<comment>\n\tfree text\n</comment>\n"
      "<version_info><filename></filename><version>4</version></version_info>\n"
      "<version_info><filename>soundpack/zero.ogg</filename><version>0</version></version_info>\n"
      "<version_info><filename>soundpack/none.ogg</filename></version_info>\n"
      "<other><filename>soundpack/other.ogg</filename><version>5</version></other>\n"
      "<version_info><filename>soundpack/kept.ogg</filename><version>6</version><extra>1</extra></version_info>\n"
      "<version_info><filename>soundpack/cut.ogg</filename><version>7";
  const auto v = read_sound_versions(file);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].file, "soundpack/kept.ogg");
  EXPECT_EQ(v[0].version, 6);
  // A truncated file yields what came before the damage.
  EXPECT_EQ(v[1].file, "soundpack/cut.ogg");
}

}  // namespace
