/*
 * Decides which of the client's own commands a typed line is, or, while offline, which offline
 * word it is, by testing fixed word lists in order and returning the first match.
 */
#include "input/client_commands.h"

#include "common/words.h"

client_command classify_client_command(std::string_view line, bool logged_in) {
  struct row {
    const char* command;
    int minimum;  // the shortest accepted abbreviation; 0: the whole word
    client_command result;
  };
  // Table order is the test order and the first match wins, so "//quit" and "//exit" both give
  // quit.
  static constexpr row rows[] = {
      {"//commands", 3, client_command::commands_help}, {"//help", 3, client_command::keyboard_help},
      {"//echo", 3, client_command::echo},              {"//break", 3, client_command::send_break},
      {"//history", 3, client_command::history},        {"//quit", 6, client_command::quit},
      {"//exit", 6, client_command::quit},              {"//disconnect", 6, client_command::disconnect},
      {"//clear", 4, client_command::clear},            {"//debugfill", 0, client_command::debug_fill},
      {"//icons", 0, client_command::icons},            {"//soundtest", 0, client_command::sound_test},
      {"//chanclear", 0, client_command::clear_channels},
  };
  for (const row& r : rows) {
    // A minimum of 0 sends the row to word_match instead of abbrev_match.
    const bool match = r.minimum ? abbrev_match(line, r.command, r.minimum) : word_match(line, r.command);
    if (match) return r.result;
  }
  // "bkping" is tried only after every table row has failed, and only while logged in; otherwise
  // the line is none.
  if (logged_in && word_match(line, "bkping")) return client_command::ping;
  return client_command::none;
}

offline_word classify_offline_word(std::string_view line) {
  // "connect" takes an empty line too (minimum 0): Enter on an empty line
  // reconnects.
  if (abbrev_match(line, "connect", 0) || abbrev_match(line, "restart", 2) || abbrev_match(line, "start", 2) ||
      abbrev_match(line, "login", 4))
    return offline_word::connect;
  // The quit words are tried only after every connect word has failed.
  if (abbrev_match(line, "quit", 3) || abbrev_match(line, "exit", 2)) return offline_word::quit;
  return offline_word::none;
}
