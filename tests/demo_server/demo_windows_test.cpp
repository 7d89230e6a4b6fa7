// The demo world's popup windows and chat channels, read with the client's
// own readers.
#include <gtest/gtest.h>

#include <string>

#include "game.h"
#include "session.h"
#include "windows.h"
#include "windows/channel_list.h"
#include "windows/popup_rules.h"

namespace {

using namespace std::chrono_literals;

// Prepended to the name and password in each login below.
const std::string ident = "_Brack 0123456789abcdef0123456789abcdef 0.988-w32-pl1\n";

// Collects the text between each ";s<tag>;" and the following ";e<tag>;"; for example, tag
// "divert" on ";sdivert;inventory;edivert;" gives {"inventory"}. With no end marker, the payload
// runs to the end of the wire.
std::vector<std::string> payloads(const std::string& wire, const std::string& tag) {
  std::vector<std::string> out;
  const std::string start = ";s" + tag + ";", end = ";e" + tag + ";";
  // Searching again from at + 1 finds each later start marker in turn.
  for (size_t at = wire.find(start); at != std::string::npos; at = wire.find(start, at + 1)) {
    const size_t from = at + start.size();
    out.push_back(wire.substr(from, wire.find(end, from) - from));
  }
  return out;
}

// Drains everything the session has queued up to one second after t, so output due at t itself is
// never missed.
std::string all_due(demo::Session& s, demo::Clock::time_point t) { return s.out().take_due(t + 1s); }

}  // namespace

TEST(DemoWindows, LoginDefinesThreePopups) {
  demo::World world;
  demo::Game game(world);
  demo::Session s(game);
  const auto t0 = demo::Clock::now();
  s.receive(ident + "Aldric\nsecret\n", t0);
  // Login sends three window definitions, in the order who, inventory pack, board.
  const std::vector<std::string> defs = payloads(all_due(s, t0), "window_create");
  ASSERT_EQ(defs.size(), 3u);
  const auto who = read_window_create(defs[0]);
  const auto pack = read_window_create(defs[1]);
  const auto board = read_window_create(defs[2]);
  ASSERT_TRUE(who && pack && board);
  EXPECT_EQ(who->name, "who");
  EXPECT_EQ(who->open_command, "who -popup");
  EXPECT_TRUE(pack->noscroll);
  EXPECT_TRUE(board->menu_only);

  // Opening a window: the notice is not answered, the open command fills it.
  s.receive("bklwindow open inventory\ninventory -popup\n", t0 + 1s);
  const std::string answer = all_due(s, t0 + 1s);
  EXPECT_EQ(answer.find(";sdivert;inventory;edivert;"), 0u) << answer;
  EXPECT_TRUE(answer.ends_with(";tundivert;")) << "no prompt after it: " << answer;
  EXPECT_NE(answer.find("a lantern without oil"), std::string::npos);
}

TEST(DemoWindows, TownsfolkChatOnChannelsWhilePlayersAreOn) {
  demo::World world;
  demo::Game game(world);
  // With no session logged in, no chatter is scheduled.
  EXPECT_FALSE(game.next_chatter()) << "nobody to talk to";
  demo::Session s(game);
  const auto t0 = demo::Clock::now();
  s.receive(ident + "Aldric\nsecret\n", t0);
  all_due(s, t0);
  ASSERT_TRUE(game.next_chatter());
  channel_list channels;
  auto t = *game.next_chatter();
  // One tick per chatter line, each at the time the game scheduled it; every tick must divert
  // exactly one channel and close with an undivert.
  for (size_t i = 0; i < demo::chatter.size(); ++i) {
    game.tick(t);
    const std::string wire = all_due(s, t);
    const std::vector<std::string> names = payloads(wire, "chdiv");
    ASSERT_EQ(names.size(), 1u) << wire;
    EXPECT_TRUE(wire.ends_with(";tchudiv;")) << wire;
    channels.divert(names[0]);
    t = *game.next_chatter();
  }
  // gossip, trade, the guild's long name (cut), and "(all)".
  EXPECT_EQ(channels.channels().size(), 4u);
  EXPECT_TRUE(channels.find(channel_key(demo::guild_channel)));
  // The guild's name is longer than the limit, so the list holds it cut and it is looked up
  // through channel_key.
  EXPECT_GT(demo::guild_channel.size(), channel_name_limit);
}
