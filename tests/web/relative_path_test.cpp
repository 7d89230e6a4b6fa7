/*
 * Checks is_safe_relative_path against a table: 99 bytes pass and 100 fail, and empty paths, ".."
 * steps, leading or doubled slashes, a trailing slash, backslashes and control bytes fail. The
 * string built with length 10 keeps its embedded NUL. The second test checks url_encode_path's
 * percent-encoding.
 */
#include "web/relative_path.h"

#include <gtest/gtest.h>

TEST(RelativePath, OnlyPlainRelativePathsPass) {
  struct {
    std::string path;
    bool safe;
  } cases[] = {
      {"soundpack/door.ogg", true},
      {"soundpack/town/bell.ogg", true},
      {"soundpack/...ogg", true},  // three dots are a name, not a step up
      {"soundpack/ä.ogg", true},
      {std::string(99, 'n'), true},
      {std::string(100, 'n'), false},
      {"", false},
      {"..", false},
      {"../x.ogg", false},
      {"soundpack/../x.ogg", false},
      {"soundpack/..", false},
      {"/etc/passwd", false},
      {"soundpack//x.ogg", false},
      {"soundpack/", false},
      {"soundpack\\x.ogg", false},
      {std::string("sound\x01pack"), false},
      {std::string("sound\x7fpack"), false},
      {std::string("sound\npack"), false},
      {std::string("sound\0pack", 10), false},
  };
  // Streaming c.path names the failing case in the report.
  for (const auto& c : cases) EXPECT_EQ(is_safe_relative_path(c.path), c.safe) << c.path;
}

TEST(RelativePath, UrlEncodingKeepsSlashesAndPlainBytes) {
  EXPECT_EQ(url_encode_path("soundpack/a-b_c.~d.ogg"), "soundpack/a-b_c.~d.ogg");
  EXPECT_EQ(url_encode_path("a b?c#d%e"), "a%20b%3Fc%23d%25e");
  // Each byte of a multi-byte UTF-8 character is encoded on its own, in capital hex.
  EXPECT_EQ(url_encode_path("\xc3\xa4"), "%C3%A4");
}
