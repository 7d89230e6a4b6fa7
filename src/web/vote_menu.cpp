/*
 * Keeps the vote table and the reminder rules: build_vote_menu seeds an empty table from the
 * built-in sites and lists the labelled entries, set_vote_entry lets the server replace entries,
 * and voting stores its time in the preferences. voting_reminder_due compares that time, the time
 * of the last reminder and the session's times with fixed intervals. voting_reminders asks it only
 * on every ticks_per_check-th tick, prints through the sink, and stores the reminder's time.
 */
#include "web/vote_menu.h"

#include <algorithm>

#include "common/browser_address.h"
#include "common/words.h"

#ifndef VARNHOLM_VOTE_ADDRESS_1
// The build may define each address; these defaults apply only when it does not.
#define VARNHOLM_VOTE_ADDRESS_1 "https://www.topmudsites.com/"
#endif
#ifndef VARNHOLM_VOTE_ADDRESS_2
#define VARNHOLM_VOTE_ADDRESS_2 "https://www.mudconnect.com/"
#endif
#ifndef VARNHOLM_VOTE_ADDRESS_3
#define VARNHOLM_VOTE_ADDRESS_3 "https://www.onlinegamesinn.com/"
#endif

const std::array<vote_site, 3> built_in_vote_sites = {{
    {"Top Mud Sites", VARNHOLM_VOTE_ADDRESS_1},
    {"Mud Connector", VARNHOLM_VOTE_ADDRESS_2},
    {"Online Games Inn", VARNHOLM_VOTE_ADDRESS_3},
}};

namespace {

// Longer label lines are cut to this many bytes by set_vote_entry, not refused.
constexpr size_t max_label = 7999;

// Reminder rules, in seconds.
constexpr int64_t new_installation = 864000;  // 10 days after the server's identifier
constexpr int64_t settle_after_login = 300;   // 5 minutes
constexpr int64_t idle_player = 600;          // 10 minutes without a command
constexpr int64_t between_reminders = 3600;   // one hour
constexpr int64_t after_vote = 75600;         // 21 hours

bool has_address(const vote_entry& e) { return e.address && !e.address->empty(); }

}  // namespace

std::optional<std::vector<vote_menu_item>> build_vote_menu(vote_table& votes, int32_t reminders_on) {
  // Only entry 0's label is tested, so a table whose entry 0 the server set is left as it is;
  // seeding writes just the first built_in_vote_sites.size() entries.
  if (!votes[0].label) {
    for (size_t i = 0; i < built_in_vote_sites.size(); ++i) {
      votes[i].label = built_in_vote_sites[i].label;
      votes[i].address = built_in_vote_sites[i].address;
    }
  }
  std::vector<vote_menu_item> items;
  items.push_back({vote_menu_item::kind::vote_for_all, std::string(vote_for_all_label)});
  items.push_back({vote_menu_item::kind::separator, ""});
  bool any = false;
  for (size_t i = 0; i < votes.size(); ++i) {
    if (!votes[i].label) continue;
    // The table index travels with the item, so a choice maps back to its slot even when earlier
    // slots are empty.
    items.push_back({vote_menu_item::kind::entry, *votes[i].label, int(i)});
    any = true;
  }
  if (!any) return std::nullopt;
  items.push_back({vote_menu_item::kind::separator, ""});
  items.push_back({vote_menu_item::kind::reminders, std::string(reminders_label), -1, reminders_on != 0});
  return items;
}

bool set_vote_entry(vote_table& votes, std::string_view number_text, std::string_view payload) {
  const int32_t number = leading_number(number_text);
  if (number < 1 || number > int32_t(votes.size())) return false;
  const size_t line_end = payload.find('\n');
  // A newline with at least one byte after it is required; "Site\n" alone is rejected and the
  // table stays as it was.
  if (line_end == std::string_view::npos || line_end + 1 >= payload.size()) return false;
  const std::string_view label = payload.substr(0, std::min(line_end, max_label));
  std::string_view rest = payload.substr(line_end + 1);
  size_t address_end = 0;
  while (address_end < rest.size() && !is_word_end(rest[address_end])) ++address_end;
  const std::string_view address = rest.substr(0, address_end);

  // The table is cleared only after the payload has passed its checks, so number 1 with a bad
  // payload keeps the old entries. An address that is empty is stored, and has_address then skips
  // the entry when voting.
  if (number == 1) votes.fill(vote_entry{});
  vote_entry& e = votes[size_t(number - 1)];
  e.label = std::string(label);
  e.address = std::string(address);
  return true;
}

std::optional<std::string> vote_on_entry(preferences& prefs, size_t entry, int64_t now) {
  if (entry >= prefs.votes.size() || !has_address(prefs.votes[entry])) return std::nullopt;
  prefs.last_voting_time = now;
  return browser_address(*prefs.votes[entry].address);
}

std::vector<std::string> vote_for_all(preferences& prefs, int64_t now) {
  std::vector<std::string> out;
  // Walks down from the last index; `i-- > 0` stops after 0 without wrapping the unsigned counter.
  // Every entry opened also records now as the vote time.
  for (size_t i = prefs.votes.size(); i-- > 0;) {
    if (auto a = vote_on_entry(prefs, i, now)) out.push_back(std::move(*a));
  }
  return out;
}

std::string toggle_voting_reminders(preferences& prefs, int64_t now) {
  prefs.voting_reminders = prefs.voting_reminders ? 0 : 1;
  prefs.last_voting_reminder_time = now;
  return prefs.voting_reminders ? "\n\nYou will now get daily reminders to vote for Varnholm.\n\n"
                                : "\n\nVoting reminders disabled.\n\n";
}

bool voting_reminder_due(const preferences& prefs, const player_activity& activity, int64_t now) {
  if (!activity.logged_in || !prefs.voting_reminders) return false;
  // Each rule returns early; with now 1000000 and uuid_create_time 200000 the age is 800000, under
  // 864000, so no reminder.
  if (now - prefs.uuid_create_time < new_installation) return false;
  if (now - activity.login_time < settle_after_login) return false;
  if (now - activity.last_command_time > idle_player) return false;
  if (now - prefs.last_voting_reminder_time < between_reminders) return false;
  if (now - prefs.last_voting_time < after_vote) return false;
  return true;
}

bool voting_reminders::tick(const player_activity& activity) {
  // Pre-increment: the check runs on the 101st call, then counting starts again from 0.
  if (++ticks_ < ticks_per_check) return false;
  ticks_ = 0;
  return voting_reminder_check(activity);
}

bool voting_reminders::voting_reminder_check(const player_activity& activity) {
  const int64_t now = clock_();
  if (!voting_reminder_due(prefs_, activity, now)) return false;
  sink_.set_attribute_codes(0, 0x37);
  sink_.print("\n\n\n");
  sink_.set_attribute_codes(1, 0x33);
  sink_.print(reminder_text);
  sink_.set_attribute_codes(0, 0x37);
  sink_.print("\n");
  sink_.refresh();
  // Stored only when a reminder is printed, so the hour between reminders counts from the last one
  // shown.
  prefs_.last_voting_reminder_time = now;
  return true;
}
