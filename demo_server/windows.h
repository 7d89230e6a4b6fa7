// The demo world's chat channels and popup windows: the windows defined at
// login ("who", "inventory" without a scroll bar, a menu-only notice board),
// what fills them when the client opens them, and the channel chatter that
// other (imaginary) townsfolk send on a timer.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "protocol.h"

namespace demo {

class Game;
struct Player;

// The "window_create" tags sent at login.
void define_windows(Message& out);

// Lines the client sends about its popup windows: "bklwindow open|close
// <name>" (noted, not answered) and the open commands "who -popup",
// "inventory -popup" and "notices -popup", answered by diverting the list
// into the window. True when the line was one of them.
bool answer_window_line(const Game& game, const Player& p, std::string_view line, Message& out);

// The player's inventory, as "inventory" prints it in the main window.
void inventory(const Player& p, Message& out);

// One line on a chat channel: ";schdiv;" channel, the text, ";tchudiv;".
void channel_line(Message& out, std::string_view channel, std::string_view speaker, std::string_view text);

inline constexpr std::string_view gossip_channel = "gossip";
inline constexpr std::string_view trade_channel = "trade";
// Longer than the client keeps: it cuts the name, the same way every time.
inline constexpr std::string_view guild_channel = "Guild of the Long Winter Road and the Salt Marsh Wardens";

struct Chatter {
  std::string_view channel;
  std::string_view speaker;
  std::string_view text;
};
inline constexpr std::array<Chatter, 10> chatter = {{
    {gossip_channel, "Maren", "The fog on the moor is lifting at last."},
    {trade_channel, "Tobin", "Selling: a kettle, barely dented. Ten coppers."},
    {gossip_channel, "Old Hesk", "Did anyone else hear the bells from the drowned chapel?"},
    {guild_channel, "Warden Ilsa", "Patrol leaves the east gate at dusk; bring a lantern."},
    {trade_channel, "Brannoc", "Buying wolf pelts, any number, fair prices at the wharf."},
    {gossip_channel, "Maren", "The baker burnt the morning loaves again."},
    {guild_channel, "Warden Ilsa", "Salt store door stays barred until the tide turns."},
    {trade_channel, "Tobin", "The kettle is still for sale. Nine coppers."},
    {gossip_channel, "a raven", "Krraa!"},
    {guild_channel, "Captain Ord", "Well done on the ford crossing, wardens."},
}};
// Time between two chatter lines.
inline constexpr milliseconds chatter_interval{4000};

}  // namespace demo
