/*
 * Covers the vote menu from table to menu and storage. set_vote_entry fills table slots from a
 * server payload of a label line and an address line. build_vote_menu turns the table into menu
 * items, and vote_on_entry and vote_for_all return URLs and stamp last_voting_time. preferences
 * save the table and times to a key-value store. The reminder tests drive voting_reminders through
 * a recording sink and a clock lambda reading a shared now, so a test moves time by editing one
 * integer.
 */
#include "web/vote_menu.h"

#include <gtest/gtest.h>

#include "config/key_value_store.h"

namespace {

// Separators become "-", so a whole menu compares as one vector of strings.
std::vector<std::string> labels(const std::vector<vote_menu_item>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.type == vote_menu_item::kind::separator ? "-" : i.label);
  return out;
}

// The value-initialized table is filled with the built-in sites by build_vote_menu itself, since
// votes[2] has its address afterwards. The second argument sets the reminders item's check mark: 1
// checked, 0 not. Menu item 3, the second site, carries entry 1, its table index.
TEST(VoteMenu, FreshTableShowsTheBuiltInSites) {
  vote_table votes{};
  const auto items = build_vote_menu(votes, 1);
  ASSERT_TRUE(items);
  EXPECT_EQ(labels(*items), (std::vector<std::string>{"Vote For All", "-", "Top Mud Sites", "Mud Connector",
                                                      "Online Games Inn", "-", "Enable Voting Reminders"}));
  EXPECT_TRUE(items->back().checked);
  EXPECT_EQ((*items)[3].entry, 1);
  EXPECT_EQ(*votes[2].address, VARNHOLM_TEST_VOTE_ADDRESS_3);
  EXPECT_FALSE(build_vote_menu(votes, 0)->back().checked);
}

// Slot numbers are 1-based: "1" fills slot 0. After the first server entry only server entries
// show, and empty slots are skipped.
TEST(VoteMenu, ServerEntriesReplaceTheTable) {
  vote_table votes{};
  build_vote_menu(votes, 1);

  // The address is the second line up to the first space, so "trailing words" is dropped.
  EXPECT_TRUE(set_vote_entry(votes, "1", "Our Page\nvote.example/ours trailing words"));
  auto items = build_vote_menu(votes, 1);
  EXPECT_EQ(labels(*items), (std::vector<std::string>{"Vote For All", "-", "Our Page", "-", "Enable Voting Reminders"}));
  EXPECT_EQ(*votes[0].address, "vote.example/ours");

  EXPECT_TRUE(set_vote_entry(votes, "3", "Third\nhttps://third.example/\n"));
  items = build_vote_menu(votes, 1);
  EXPECT_EQ(labels(*items),
            (std::vector<std::string>{"Vote For All", "-", "Our Page", "Third", "-", "Enable Voting Reminders"}));
  // Item 3 is "Third", and entry 2 is its table index; the empty slot between them makes no item.
  EXPECT_EQ((*items)[3].entry, 2);

  // Each rejected payload (out-of-range, zero, negative or non-numeric slot, a missing or empty
  // address line) must return false and leave every label and address as they were.
  const vote_table before = votes;
  struct {
    const char* number;
    const char* payload;
  } ignored[] = {{"9", "Nine\nnine.example"}, {"0", "Zero\nzero.example"}, {"x", "Bad\nbad.example"},
                 {"2", "No second line"},     {"2", "Nothing after\n"},   {"-1", "Neg\nneg.example"}};
  for (const auto& c : ignored) {
    EXPECT_FALSE(set_vote_entry(votes, c.number, c.payload)) << c.number << " " << c.payload;
    for (size_t i = 0; i < votes.size(); ++i) {
      EXPECT_EQ(votes[i].label, before[i].label);
      EXPECT_EQ(votes[i].address, before[i].address);
    }
  }
}

TEST(VoteMenu, VotingOpensAddressesAndRecordsTheTime) {
  preferences prefs;
  set_vote_entry(prefs.votes, "1", "Bare\nbare.example/vote");
  set_vote_entry(prefs.votes, "2", "Full\nhttps://full.example/vote");
  set_vote_entry(prefs.votes, "4", "No address\n\n");

  EXPECT_EQ(vote_on_entry(prefs, 0, 5000), "http://bare.example/vote");
  EXPECT_EQ(prefs.last_voting_time, 5000);
  EXPECT_EQ(vote_on_entry(prefs, 3, 6000), std::nullopt);
  EXPECT_EQ(vote_on_entry(prefs, 7, 6000), std::nullopt);
  EXPECT_EQ(prefs.last_voting_time, 5000);

  EXPECT_EQ(vote_for_all(prefs, 7000),
            (std::vector<std::string>{"https://full.example/vote", "http://bare.example/vote"}));
  EXPECT_EQ(prefs.last_voting_time, 7000);
}

// The lookup given to load finds nothing for any key. Saving writes "main_vote_menu<slot>_name"
// and "_url" only for filled slots. The toggle both turns reminders off, saved as "0", and stamps
// the reminder time.
TEST(VoteMenu, TableAndTimesReachTheKeyValueStore) {
  memory_key_value_store kv;
  preferences prefs;
  prefs.load(kv, [](const std::string&) { return std::optional<std::string>(); });
  set_vote_entry(prefs.votes, "1", "Ours\nours.example");
  vote_on_entry(prefs, 0, 123456);
  toggle_voting_reminders(prefs, 123999);
  prefs.save(kv);
  EXPECT_EQ(kv.entries["main_vote_menu0_name"], "Ours");
  EXPECT_EQ(kv.entries["main_vote_menu0_url"], "ours.example");
  EXPECT_FALSE(kv.exists("main_vote_menu1_name"));
  EXPECT_EQ(kv.entries["main_last_voting_time"], "123456");
  EXPECT_EQ(kv.entries["main_last_voting_reminder_time"], "123999");
  EXPECT_EQ(kv.entries["main_voting_reminders"], "0");
}

// ---- reminders

struct recording_sink : reminder_sink {
  void set_attribute_codes(int first, int second) override {
    calls += "[" + std::to_string(first) + "," + std::to_string(second) + "]";
  }
  void print(std::string_view text) override { calls += text; }
  void refresh() override { calls += "<refresh>"; }
  std::string calls;
};

constexpr int64_t day = 86400;

// Sets every condition just past its limit so a reminder is due: identifier 20 days old, last vote
// and reminder 2 days ago, login an hour ago, last command a minute ago. The clock lambda reads
// now at each call, so changing now moves time.
struct reminder_world {
  reminder_world() {
    prefs.uuid_create_time = now - 20 * day;
    prefs.last_voting_time = now - 2 * day;
    prefs.last_voting_reminder_time = now - 2 * day;
    prefs.voting_reminders = 1;
    active = {true, now - 3600, now - 60};
  }
  int64_t now = 2'000'000'000;
  preferences prefs;
  recording_sink sink;
  player_activity active;
  voting_reminders reminders{prefs, sink, [this] { return now; }};
};

struct ReminderTest : ::testing::Test, reminder_world {};

// A due check prints and stamps last_voting_reminder_time with now. 3599 s later it is refused. At
// 3600 s it passes again only after last_command_time is refreshed, since an hour without a
// command would exceed the 600 s idle limit.
TEST_F(ReminderTest, DueReminderIsPrintedAndRecorded) {
  EXPECT_TRUE(reminders.voting_reminder_check(active));
  EXPECT_EQ(sink.calls,
            "[0,55]\n\n\n[1,51]Don't forget to vote for Varnholm (use the links on the voting menu.)\n[0,55]\n<refresh>");
  EXPECT_EQ(prefs.last_voting_reminder_time, now);
  // At most one an hour.
  sink.calls.clear();
  now += 3599;
  EXPECT_FALSE(reminders.voting_reminder_check(active));
  now += 1;
  active.last_command_time = now;
  EXPECT_TRUE(reminders.voting_reminder_check(active));
}

// Each rule is applied to a fresh world, so only one condition fails, each one second past its
// limit. Examples: 299 s since login, 601 s idle, 75599 s since voting (21 h is 75600 s). The
// exact limits afterwards must pass.
TEST_F(ReminderTest, EachRuleHoldsTheReminderBack) {
  struct rule {
    const char* name;
    std::function<void(reminder_world&)> apply;
  };
  const rule rules[] = {
      {"logged out", [](reminder_world& t) { t.active.logged_in = false; }},
      {"switched off", [](reminder_world& t) { t.prefs.voting_reminders = 0; }},
      {"identifier under 10 days old", [](reminder_world& t) { t.prefs.uuid_create_time = t.now - 10 * day + 1; }},
      {"login under 5 minutes ago", [](reminder_world& t) { t.active.login_time = t.now - 299; }},
      {"idle over 10 minutes", [](reminder_world& t) { t.active.last_command_time = t.now - 601; }},
      {"reminder within the hour", [](reminder_world& t) { t.prefs.last_voting_reminder_time = t.now - 3599; }},
      {"vote within 21 hours", [](reminder_world& t) { t.prefs.last_voting_time = t.now - 75599; }},
  };
  for (const rule& r : rules) {
    reminder_world t;
    r.apply(t);
    EXPECT_FALSE(t.reminders.voting_reminder_check(t.active)) << r.name;
    EXPECT_EQ(t.sink.calls, "") << r.name;
  }
  // The boundaries themselves let it through.
  prefs.uuid_create_time = now - 10 * day;
  active.login_time = now - 300;
  active.last_command_time = now - 600;
  prefs.last_voting_reminder_time = now - 3600;
  prefs.last_voting_time = now - 75600;
  EXPECT_TRUE(reminders.voting_reminder_check(active));
}

// In this test tick reports a reminder only on its 101st call. After an hour it again takes 100
// false calls before the 101st prints.
TEST_F(ReminderTest, CheckRunsOnEvery101stTick) {
  int printed_at = 0;
  for (int tick = 1; tick <= 101; ++tick)
    if (reminders.tick(active)) printed_at = tick;
  EXPECT_EQ(printed_at, 101);
  // Due again an hour later, but only on the next 101st tick.
  now += 3600;
  active.last_command_time = now;
  for (int tick = 1; tick <= 100; ++tick) EXPECT_FALSE(reminders.tick(active));
  EXPECT_TRUE(reminders.tick(active));
}

// Turning reminders back on sets voting_reminders to 1 and stamps the reminder time with now,
// replacing the two-day-old stamp. The check then fails until 3600 s pass.
TEST_F(ReminderTest, TogglingPostponesTheNextReminderByAnHour) {
  EXPECT_EQ(toggle_voting_reminders(prefs, now), "\n\nVoting reminders disabled.\n\n");
  EXPECT_FALSE(reminders.voting_reminder_check(active));
  EXPECT_EQ(toggle_voting_reminders(prefs, now), "\n\nYou will now get daily reminders to vote for Varnholm.\n\n");
  EXPECT_EQ(prefs.voting_reminders, 1);
  EXPECT_FALSE(reminders.voting_reminder_check(active));
  now += 3600;
  active.last_command_time = now;
  EXPECT_TRUE(reminders.voting_reminder_check(active));
}

}  // namespace
