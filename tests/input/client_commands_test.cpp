/*
 * Checks the two classifiers of typed lines against tables that pair a line with the expected
 * result. One classifier handles lines starting with the client's double slash, plus the ping
 * word, which counts only when logged in. The other handles the words accepted while offline. Most
 * rows pair a command's shortest accepted form with a form one letter shorter that must give none,
 * so a changed abbreviation rule shows up here.
 */
#include "input/client_commands.h"

#include <gtest/gtest.h>

TEST(client_commands, EachCommandAtItsShortestFormAndOneShorter) {
  using cc = client_command;
  struct row {
    const char* line;
    bool logged_in;
    client_command expected;
  };
  // Upper-case letters still match ("//HE") and words after the command are ignored ("//echo
  // hello"). The "//c" row appears twice, so rows need not be unique.
  const row rows[] = {
      {"//c", false, cc::commands_help},   {"//", false, cc::none},
      {"//HE", false, cc::keyboard_help},  {"//echo hello", false, cc::echo},
      {"//ec", false, cc::echo},           {"//b", false, cc::send_break},
      {"//br", false, cc::send_break},     {"//hi", false, cc::history},
      {"//quit", false, cc::quit},         {"//qui", false, cc::none},
      {"//exit", false, cc::quit},         {"//disc", false, cc::disconnect},
      {"//dis", false, cc::none},          {"//cl", false, cc::clear},
      {"//c", false, cc::commands_help},   {"//debugfill", false, cc::debug_fill},
      {"//debugfil", false, cc::none},     {"//icons 1 2", false, cc::icons},
      {"//soundtest x", false, cc::sound_test}, {"//chanclear", false, cc::clear_channels},
      {"bkping", true, cc::ping},          {"bkping", false, cc::none},
      {"north", true, cc::none},           {"", true, cc::none},
  };
  // The line is printed with each failure because many rows share the same expected value.
  for (const row& r : rows)
    EXPECT_EQ(classify_client_command(r.line, r.logged_in), r.expected) << '"' << r.line << '"';
}

TEST(client_commands, OfflineWords) {
  struct row {
    const char* line;
    offline_word expected;
  };
  // An empty line classifies as connect. Besides "c", the forms "re", "st" and "logi" also map to
  // connect, and "ex" maps to quit like "qui".
  const row rows[] = {
      {"", offline_word::connect},      {"c", offline_word::connect},     {"connect 4000", offline_word::connect},
      {"re", offline_word::connect},    {"r", offline_word::none},        {"st", offline_word::connect},
      {"logi", offline_word::connect},  {"log", offline_word::none},      {"qui", offline_word::quit},
      {"qu", offline_word::none},       {"ex", offline_word::quit},       {"north", offline_word::none},
  };
  for (const row& r : rows) EXPECT_EQ(classify_offline_word(r.line), r.expected) << '"' << r.line << '"';
}
