/*
 * Builds the demo world's popup windows and chat-channel lines as protocol tags on a Message.
 * define_windows announces each window with the command the client runs to open it. When that
 * command comes back with " -popup", answer_window_line strips the suffix, fills a fresh Message
 * with the matching list and wraps it in divert/undivert tags named after the window. channel_line
 * wraps one chat line in chdiv/chudiv tags.
 */
#include "windows.h"

#include <string>

#include "game.h"
#include "tags.h"

namespace demo {

namespace {

constexpr std::string_view popup_suffix = " -popup";

// The whole answer goes into the named window, replacing what it showed.
void into_window(Message& out, std::string_view name, const Message& content) {
  out.tag("divert", name).append(content).tag("undivert");
}

void who_list(const Game& game, Message& out) {
  out.colour(Colour::yellow, true).line("Players in Varnholm").reset();
  for (const Player* p : game.players()) {
    out.colour(Colour::green, true).text(p->name).reset();
    out.colour(Colour::white, Intensity::dim).text(" - ").reset();
    out.colour(Colour::green).line(game.world().room(p->room).name).reset();
  }
}

void notices(Message& out) {
  out.colour(Colour::yellow, true).line("The notice board").reset();
  out.line("- Lost: one grey cat, answers to Soot.");
  out.line("- The ferry does not run on feast days.");
  out.line("- Wardens wanted. Ask at the east gate.");
}

}  // namespace

void define_windows(Message& out) {
  // name, title, size in characters, the command run at each opening, flags
  out.tag("window_create", "who\nWho is in Varnholm\n36 8\nwho -popup\n");
  out.tag("window_create", "inventory\nYour pack\n32 9\ninventory -popup\nnoscroll");
  out.tag("window_create", "notices\nThe notice board\n44 5\nnotices -popup\nmenuonly");
}

void inventory(const Player& p, Message& out) {
  out.colour(Colour::cyan, true).line("You are carrying:").reset();
  // The sword is listed in the pack only while it is not wielded; the last line reports the same
  // flag the other way round.
  if (!p.panels.wielding) out.line("  a short sword");
  out.line("  a waterskin, half full");
  out.line("  a lantern without oil");
  out.line("  three copper coins");
  out.line("  a map of the moor, torn");
  out.colour(Colour::cyan).line(p.panels.wielding ? "You wield a short sword." : "Your hands are empty.").reset();
}

bool answer_window_line(const Game& game, const Player& p, std::string_view line, Message& out) {
  // Window open and close notices are claimed with true, and nothing is written to out.
  if (line.starts_with("bklwindow ")) return true;
  if (!line.ends_with(popup_suffix)) return false;
  // Strips the seven-character suffix: "who -popup" (10 characters) leaves "who", which also names
  // the window the content is diverted into.
  const std::string_view word = line.substr(0, line.size() - popup_suffix.size());
  Message content;
  if (word == "who") who_list(game, content);
  else if (word == "inventory") inventory(p, content);
  else if (word == "notices") notices(content);
  else return false;
  into_window(out, word, content);
  return true;
}

void channel_line(Message& out, std::string_view channel, std::string_view speaker, std::string_view text) {
  out.tag("chdiv", channel);
  // Only the first 12 characters of the channel name are printed, so the guild channel shows as
  // "[Guild of the] ".
  out.colour(Colour::magenta).text("[").text(channel.substr(0, 12)).text("] ");
  out.colour(Colour::magenta, true).text(speaker).colour(Colour::white).text(": ").line(text).reset();
  out.tag("chudiv");
}

}  // namespace demo
