/*
 * Checks that each speech hotkey and its typed "//speak" form give the same action and count, and
 * that other keys and lines give none. The word "//speak" matches in any case. is_speak is set for
 * any line whose first word is "//speak", even with an unknown subcommand, but not for
 * "//speakers".
 */
#include "speech/speech_keys.h"

#include <gtest/gtest.h>

TEST(SpeechKeys, KeysAndSpeakLines) {
  struct row {
    const char* key;
    const char* line;
    speech_key expected;
  };
  const row rows[] = {
      {"Ctrl+Alt+S", "//speak mode", {speech_action::mode, 0}},
      {"Ctrl+Alt+H", "//speak health", {speech_action::points, 0}},
      {"Ctrl+Alt+X", "//SPEAK Experience", {speech_action::experience, 0}},
      {"Ctrl+Alt+E", "//speak enemy", {speech_action::enemy, 0}},
      {"Ctrl+Alt+A", "//speak area", {speech_action::place, 0}},
      {"Ctrl+Alt+G", "//speak group", {speech_action::group, 0}},
      {"Alt+1", "//speak lines 1", {speech_action::last_lines, 1}},
      {"Alt+9", "//speak lines 9", {speech_action::last_lines, 9}},
      {"Ctrl+Alt+Up", "//speak previous", {speech_action::review_previous_line, 0}},
      {"Ctrl+Alt+Right", "//speak nextword", {speech_action::review_next_word, 0}},
      {"Ctrl+Alt+C", "//speak copy", {speech_action::review_copy, 0}},
      {"Ctrl+Alt+W", "//speak channel", {speech_action::channel_lines, 0}},
      {"Ctrl+Alt+P", "//speak popup", {speech_action::popup_lines, 0}},
  };
  for (const row& r : rows) {
    EXPECT_EQ(speech_key_for(r.key), r.expected) << r.key;
    // Starting false shows that speech_command itself sets the flag.
    bool is_speak = false;
    EXPECT_EQ(speech_command(r.line, is_speak), r.expected) << r.line;
    EXPECT_TRUE(is_speak);
  }
}

TEST(SpeechKeys, OtherKeysAndLines) {
  // Digits count only with Alt alone, so Alt+0 and Ctrl+Alt+1 give none. Letters need exactly
  // Ctrl+Alt: no Shift and no missing modifier.
  for (const char* key : {"Alt+0", "Alt+H", "Ctrl+H", "Ctrl+Alt+Shift+H", "H", "Ctrl+Alt+1", ""})
    EXPECT_EQ(speech_key_for(key).action, speech_action::none) << key;
  bool is_speak = true;
  EXPECT_EQ(speech_command("say hello", is_speak).action, speech_action::none);
  EXPECT_FALSE(is_speak);
  EXPECT_EQ(speech_command("//speakers", is_speak).action, speech_action::none);
  EXPECT_FALSE(is_speak);
  EXPECT_EQ(speech_command("//speak nonsense", is_speak).action, speech_action::none);
  EXPECT_TRUE(is_speak) << "a //speak line never reaches the server";
  // "lines" with no number means 1, and a count too large even for an int is capped at 100.
  EXPECT_EQ(speech_command("//speak lines", is_speak), (speech_key{speech_action::last_lines, 1}));
  EXPECT_EQ(speech_command("//speak lines 99999999999", is_speak), (speech_key{speech_action::last_lines, 100}));
}
