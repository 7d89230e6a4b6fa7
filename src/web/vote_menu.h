// The vote menu and the voting reminders: which game directory sites the
// player is invited to vote on, what the server may change there, and when a
// reminder is printed. Rules only; the toolkit layer turns the item list into
// a menu, opens addresses and prints the texts. Times are seconds since 1970
// from a clock the caller supplies, so the rules run without waiting.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/preferences.h"

using vote_table = std::array<vote_entry, preferences::vote_count>;

struct vote_site {
  const char* label;
  const char* address;
};
// Fill an empty table; the addresses are build settings.
extern const std::array<vote_site, 3> built_in_vote_sites;

struct vote_menu_item {
  enum class kind { vote_for_all, separator, entry, reminders };
  kind type;
  std::string label;
  int entry = -1;        // kind::entry: 0 to 7
  bool checked = false;  // kind::reminders
};

inline constexpr std::string_view vote_menu_title = "&Vote";
inline constexpr std::string_view vote_for_all_label = "Vote For All";
inline constexpr std::string_view reminders_label = "Enable Voting Reminders";

// Fills entries 0 to 2 from the built-in sites when entry 0 has no label,
// then the items of the "&Vote" menu; nothing when no entry has a label (the
// menu bar then has no vote menu).
std::optional<std::vector<vote_menu_item>> build_vote_menu(vote_table& votes, int32_t reminders_on);

// The "votemenu" tag: `number_text` is the rest of the tag name (1 to 8),
// the payload a label line and an address. Number 1 clears the table first.
// True when the table changed and the menu must be rebuilt.
bool set_vote_entry(vote_table& votes, std::string_view number_text, std::string_view payload);

// Voting on one entry: the address to open ("http://" in front when it has no
// scheme), nothing when the entry has none. The vote time is recorded.
std::optional<std::string> vote_on_entry(preferences& prefs, size_t entry, int64_t now);
// Every entry with an address, from 7 down to 0.
std::vector<std::string> vote_for_all(preferences& prefs, int64_t now);

// Flips the reminder switch and postpones the next reminder. The text goes
// into the main window after a notice begins.
std::string toggle_voting_reminders(preferences& prefs, int64_t now);

// What the main frame knows about the player's session.
struct player_activity {
  bool logged_in = false;
  int64_t login_time = 0;
  int64_t last_command_time = 0;
};

// Where a reminder is printed (the main window).
class reminder_sink {
 public:
  virtual ~reminder_sink() = default;
  virtual void set_attribute_codes(int first, int second) = 0;
  virtual void print(std::string_view text) = 0;
  virtual void refresh() = 0;
};

inline constexpr std::string_view reminder_text = "Don't forget to vote for Varnholm (use the links on the voting menu.)\n";

// True when a reminder is due now.
bool voting_reminder_due(const preferences& prefs, const player_activity& activity, int64_t now);

class voting_reminders {
 public:
  // The check runs on every this many main ticks (about 2 s at 20 ms).
  static constexpr int ticks_per_check = 101;

  voting_reminders(preferences& prefs, reminder_sink& sink, std::function<int64_t()> clock)
      : prefs_(prefs), sink_(sink), clock_(std::move(clock)) {}

  // Every main tick; the check runs on every 101st. True when a reminder was
  // printed.
  bool tick(const player_activity& activity);
  // Prints the reminder when due and records its time.
  bool voting_reminder_check(const player_activity& activity);

 private:
  preferences& prefs_;
  reminder_sink& sink_;
  std::function<int64_t()> clock_;
  int ticks_ = 0;
};
