#include "game.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iterator>
#include <system_error>
#include <utility>

#include "map_tags.h"
#include "tags.h"
#include "texts.h"
#include "windows.h"

namespace demo {

namespace {

// Pause inside the split tags that follow a room or a lightning bolt.
constexpr milliseconds split_delay{30};
// Time between the blows of a fight, and after the last one until it ends.
constexpr milliseconds fight_round{250};

// ---- the command table ---------------------------------------------------------
// To add a command: write a handler below and add one row to `commands`.
// A typed word matches a row when it is a prefix of the row's name at least
// `min_chars` long (letters compared without regard to case); the first
// matching row wins, so order matters ("s" is south, not say).
// Lines that are not words (break, abort) and the function-key aliases are
// recognised before the table, in Game::command.

struct Context {
  Game& game;
  Player& player;
  std::string_view args;  // the text after the command word, blanks trimmed
  Message& out;
  Game::Outcome outcome = Game::Outcome::keep;
};

using Handler = void (*)(Context&);

struct Command {
  std::string_view name;
  std::size_t min_chars;
  Handler run;
  std::string_view help;  // empty: not listed by "help"
};

bool is_blank(char ch) { return ch == ' ' || ch == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

bool same_letters(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

bool abbreviates(std::string_view word, const Command& cmd) {
  return word.size() >= cmd.min_chars && word.size() <= cmd.name.size() &&
         same_letters(word, cmd.name.substr(0, word.size()));
}

// ---- walking ---------------------------------------------------------------------

void walk(Context& c, Dir d) {
  const RoomId to = c.game.world().exit(c.player.room, d);
  if (to == no_room) {
    if (c.game.map().door(c.player.room, d) == border::red_bar)
      c.out.colour(Colour::red).line("The door is barred from the other side.").reset();
    else
      c.out.colour(Colour::red).line("Alas, you cannot go that way.").reset();
    // The automap jolts against the wall instead of getting a new map.
    if (const auto index = bump_index(d)) walkfail(c.out, *index);
    return;
  }
  c.out.colour(Colour::white).text("You walk ").text(dir_name(d)).line(".").reset();
  // Through a door or a gate the door is heard, elsewhere the steps.
  sound(c.out, c.game.map().door(c.player.room, d) ? "door" : "steps");
  Message gone;
  gone.colour(Colour::white).text(c.player.name).text(" leaves ").text(dir_name(d)).line(".").reset();
  c.game.tell_room(c.player.room, &c.player, gone);
  spend_step(c.player.panels, c.game.world().room(to).area);
  c.game.move_to(c.player, to, c.out, d);
  Message came;
  came.colour(Colour::white)
      .text(c.player.name)
      .text(" arrives from ")
      .text(dir_arrival(opposite(d)))
      .line(".")
      .reset();
  c.game.tell_room(to, &c.player, came);
}

template <Dir D>
void cmd_walk(Context& c) {
  walk(c, D);
}

// What can be seen in the rooms next door (keypad 5 sends "scan -bk").
void cmd_scan(Context& c) {
  const World& w = c.game.world();
  c.out.colour(Colour::yellow, true).line("You look around you:").reset();
  bool any = false;
  for (Dir d : all_dirs) {
    const RoomId to = w.exit(c.player.room, d);
    if (to == no_room) continue;
    any = true;
    const Room& r = w.room(to);
    c.out.colour(Colour::green, true).text("  ").text(dir_name(d));
    c.out.text(std::string(11 - dir_name(d).size(), ' '));
    c.out.colour(r.colour).text(r.name);
    for (const Player* other : c.game.players()) {
      if (other->room != to) continue;
      c.out.colour(Colour::white, Intensity::dim).text(", ").colour(Colour::magenta, true).text(other->name);
    }
    c.out.reset().nl();
  }
  if (!any) c.out.colour(Colour::white).line("  Nothing: there is no way out of here.").reset();
}

// ---- talking and looking -----------------------------------------------------------

void cmd_look(Context& c) { c.game.show_room(c.player, c.out); }

void cmd_say(Context& c) {
  if (c.args.empty()) {
    c.out.colour(Colour::red).line("Say what?").reset();
    return;
  }
  c.out.colour(Colour::cyan).text("You say '").colour(Colour::white, true).text(c.args);
  c.out.colour(Colour::cyan).line("'").reset();
  Message heard;
  heard.colour(Colour::cyan, true).text(c.player.name).colour(Colour::cyan).text(" says '");
  heard.colour(Colour::white, true).text(c.args).colour(Colour::cyan).line("'").reset();
  c.game.tell_room(c.player.room, &c.player, heard);
}

void cmd_gossip(Context& c) {
  if (c.args.empty()) {
    c.out.colour(Colour::red).line("Gossip what?").reset();
    return;
  }
  Message heard;
  channel_line(heard, gossip_channel, c.player.name, c.args);
  for (Player* p : c.game.players())
    if (p != &c.player && p->send) p->send(heard);
  c.out.append(heard);
}

void cmd_inventory(Context& c) { inventory(c.player, c.out); }

void cmd_who(Context& c) {
  c.out.colour(Colour::yellow, true).line("Players in Varnholm").colour(Colour::yellow);
  c.out.line("-------------------").reset();
  for (const Player* p : c.game.players()) {
    c.out.colour(Colour::green, true).text(p->name).reset();
    c.out.colour(Colour::white, Intensity::dim).text(" - ").reset();
    c.out.colour(Colour::green).line(c.game.world().room(p->room).name).reset();
  }
  const std::size_t n = c.game.players().size();
  c.out.colour(Colour::yellow).text(std::to_string(n)).line(n == 1 ? " player." : " players.");
  c.out.reset();
}

// ---- showcases for the client's display ---------------------------------------------

void cmd_colours(Context& c) { colour_chart(c.out); }

void cmd_news(Context& c) { news(c.out); }

void cmd_scroll(Context& c) {
  constexpr int fallback = 150, most = 2000;
  int count = fallback;
  if (!c.args.empty()) {
    const auto [end, err] = std::from_chars(c.args.data(), c.args.data() + c.args.size(), count);
    if (err != std::errc() || end != c.args.data() + c.args.size() || count < 1) count = fallback;
  }
  numbered_lines(c.out, std::min(count, most));
}

void cmd_flash(Context& c) {
  c.out.colour(Colour::red, true).line("The world blushes a deep red.").reset();
  colour_flash(c.out, flash::red);
}

void cmd_lightning(Context& c) {
  c.out.colour(Colour::white, true).line("Lightning forks across the sky!").reset();
  // The flash arrives a moment after its announcement, its tag cut in two.
  colour_flash_split(c.out, flash::lightning, split_delay);
  c.out.colour(Colour::blue).line("Thunder rolls over the moors.").reset();
  c.player.panels.overcast = true;
}

// "fight": a short scuffle with whatever lives in the area, for the
// automap's combat title.  The blows come a moment apart, the end of the
// fight a moment after the last one.
std::string_view foe_in(std::string_view area) {
  static constexpr std::pair<std::string_view, std::string_view> foes[] = {
      {"Varnholm Moor", "a moor wolf"},
      {"Hollow Wood", "a wild boar"},
      {"River Varn", "an angry pike"},
      {"The Old Tower", "a restless ghost"},
  };
  for (const auto& [where, foe] : foes)
    if (where == area) return foe;
  return "a straw training dummy";
}

// The enemy's health bar and the player's points follow every blow.
void cmd_fight(Context& c) {
  const std::string_view foe = foe_in(c.game.world().room(c.player.room).area);
  PanelState& panels = c.player.panels;
  c.out.colour(Colour::red, true).text("You attack ").text(foe).line("!").reset();
  combat_starts(c.out);
  enemy(c.out, 100, foe);
  c.out.pause(fight_round).colour(Colour::yellow).text("You hit ").text(foe).line(" hard.").reset();
  sound(c.out, "hit");
  enemy(c.out, 55, foe);
  c.out.pause(fight_round).colour(Colour::red).text("You take a nasty blow from ").text(foe).line(".").reset();
  sound(c.out, "hit");
  take_blow(panels, 22);
  points(c.out, panels.points);
  if (panels.companions_joined > 0) send_group(c.out, panels, c.player.name);
  enemy(c.out, 18, foe);
  c.out.pause(fight_round).colour(Colour::green, true).text("You drive off ").text(foe).line(".").reset();
  enemy(c.out, 0, foe);
  if (gain_experience(panels, 130, 45)) c.out.colour(Colour::yellow, true).line("You feel more experienced!").reset();
  c.out.pause(fight_round);
  no_enemy(c.out);
  combat_ends(c.out);
}

void usage(Message& out, std::string_view text) { out.colour(Colour::red).line(text).reset(); }

// "event <payload>": any event tag, e.g. "event colorflash 000000 ffffff 3".
void cmd_event(Context& c) {
  if (c.args.empty()) {
    usage(c.out, "Usage: event <word> [<argument>], e.g. 'event colorflash 000040 000000 20'.");
    return;
  }
  c.out.colour(Colour::cyan).text("Sending the event '").colour(Colour::cyan, true).text(c.args);
  c.out.colour(Colour::cyan).line("'.").reset();
  event(c.out, c.args);
}

// "config <feature> <action>": the client's feature switches.
void cmd_config(Context& c) {
  if (c.args.empty()) {
    usage(c.out, "Usage: config <feature> <action>");
    c.out.colour(Colour::white).text("  features:");
    for (std::string_view f : switch_features) c.out.text(" ").text(f);
    c.out.nl().text("  actions: ");
    for (std::string_view a : switch_actions) c.out.text(" ").text(a);
    c.out.reset().nl();
    return;
  }
  c.out.colour(Colour::cyan).text("Switching '").colour(Colour::cyan, true).text(c.args);
  c.out.colour(Colour::cyan).line("'.").reset();
  feature_switch(c.out, c.args);
}

// ---- the status panels' showcases -------------------------------------------------------

void cmd_read(Context& c) {
  if (c.player.room != c.game.world().start_room()) {
    c.out.colour(Colour::white).line("There is nothing to read here.").reset();
    return;
  }
  c.out.colour(Colour::white).line("The chalked sign by the well reads:").reset();
  c.out.colour(Colour::yellow, true).line("  Fresh bread; cheap ale; no credit.").reset();
  c.out.colour(Colour::white, Intensity::dim).line("  (and below, smaller: 'Try the buttons on the right.')").reset();
}

// "wait [hours]": let the sky turn (at most a day).  The command itself
// takes its usual twenty minutes on top.
void cmd_wait(Context& c) {
  int hours = 1;
  if (!c.args.empty()) {
    const auto [end, err] = std::from_chars(c.args.data(), c.args.data() + c.args.size(), hours);
    if (err != std::errc() || hours < 1) hours = 1;
  }
  hours = std::min(hours, 24);
  pass_time(c.player.panels, hours * 60 - minutes_per_command);
  c.out.colour(Colour::white).text("You wait. It is now ").text(clock_text(c.player.panels.minute + minutes_per_command));
  c.out.line(".").reset();
}

void cmd_time(Context& c) {
  c.out.colour(Colour::white).text("It is ").text(clock_text(c.player.panels.minute)).line(".").reset();
}

void cmd_weather(Context& c) {
  bool& overcast = c.player.panels.overcast;
  overcast = !overcast;
  c.out.colour(Colour::cyan).line(overcast ? "Clouds roll in and cover the sky." : "The clouds break up and drift away.").reset();
}

void cmd_sleep(Context& c) {
  if (c.player.panels.asleep) {
    c.player.panels.asleep = false;
    c.out.colour(Colour::white).line("You wake and stretch.").reset();
    return;
  }
  c.player.panels.asleep = true;
  c.out.colour(Colour::white).line("You lie down and fall asleep.").reset();
}

void cmd_wake(Context& c) {
  c.player.panels.asleep = false;
  c.out.colour(Colour::white).line("You wake and stretch.").reset();
}

void cmd_wield(Context& c) {
  c.player.panels.wielding = true;
  c.out.colour(Colour::white).line("You wield your trusty short sword.").reset();
}

void cmd_remove(Context& c) {
  c.player.panels.wielding = false;
  c.out.colour(Colour::white).line("You put your sword away.").reset();
}

void cmd_cast(Context& c) {
  static constexpr std::string_view spells[spell_count] = {"burning hands", "shocking grasp", "sickening touch"};
  // Any beginning of a spell's name will do ("cast shock").
  const auto spell = std::find_if(std::begin(spells), std::end(spells), [&](std::string_view s) {
    return !c.args.empty() && c.args.size() <= s.size() && same_letters(c.args, s.substr(0, c.args.size()));
  });
  if (spell == std::end(spells)) {
    c.out.colour(Colour::red).line("Cast what? You know burning hands, shocking grasp and sickening touch.").reset();
    return;
  }
  PanelState& p = c.player.panels;
  if (p.points.mana < spell_mana) {
    c.out.colour(Colour::red).line("You are too tired to cast.").reset();
    return;
  }
  p.points.mana -= spell_mana;
  p.spell_left[std::size_t(spell - std::begin(spells))] = spell_duration;
  c.out.colour(Colour::magenta, true).text("You cast ").text(*spell).line(".").reset();
}

void cmd_recruit(Context& c) {
  PanelState& p = c.player.panels;
  if (!recruit(p)) {
    c.out.colour(Colour::white).line("Nobody else wants to come along.").reset();
    return;
  }
  std::string_view name = companions[std::size_t(p.companions_joined - 1)].name;
  if (name.front() == '.' || name.front() == '-') name.remove_prefix(1);
  c.out.colour(Colour::green, true).text(name).line(" joins your group.").reset();
}

void cmd_disband(Context& c) {
  if (c.player.panels.companions_joined == 0) {
    c.out.colour(Colour::white).line("You have no group.").reset();
    return;
  }
  disband(c.player.panels);
  c.out.colour(Colour::white).line("Your companions go their own ways.").reset();
}

// ---- the client's menu items -----------------------------------------------------------

void cmd_version(Context& c) {
  c.out.colour(Colour::yellow, true).text("Varnholm demo world server, version ").text(server_version);
  c.out.nl().colour(Colour::yellow).line("The world bundled with the client; nothing in it is saved.").reset();
}

void cmd_update(Context& c) {
  c.out.colour(Colour::green, true).text("Your client");
  if (!c.player.client_version.empty()) c.out.text(" (version ").text(c.player.client_version).text(")");
  c.out.line(" is up to date.").reset();
}

void cmd_recall(Context& c) {
  if (c.player.room == c.game.world().start_room()) {
    c.out.colour(Colour::magenta).line("You are already in the market square.").reset();
    return;
  }
  c.out.colour(Colour::magenta, true).line("You close your eyes and pray; the world spins...").reset();
  // Prayer is no walk: the map shows the square at once.
  c.game.move_to(c.player, c.game.world().start_room(), c.out);
}

void cmd_quit(Context& c) {
  if (c.args == "-check") {  // sent by the client's exit request
    c.out.colour(Colour::yellow).line("You may quit safely here: type 'quit' to leave.").reset();
    return;
  }
  if (c.args == "-f") {  // the client's logoff button: no questions, no farewell
    c.out.colour(Colour::yellow).line("Forced quit.").reset();
  } else {
    c.out.colour(Colour::yellow, true).text("Goodbye, ").text(c.player.name);
    c.out.line("; come back soon!").reset();
  }
  c.outcome = Game::Outcome::quit;
}

// Drops every connection, this one too, for trying a client's reconnect.
void cmd_crash(Context& c) {
  c.out.colour(Colour::red, true).line("The world shudders and goes dark...").reset();
  c.game.request_crash();
}

void cmd_help(Context& c);

constexpr Command commands[] = {
    {"north", 1, cmd_walk<Dir::north>, "walk north (n)"},
    {"northeast", 6, cmd_walk<Dir::northeast>, "walk northeast (ne)"},
    {"east", 1, cmd_walk<Dir::east>, "walk east (e)"},
    {"southeast", 6, cmd_walk<Dir::southeast>, "walk southeast (se)"},
    {"south", 1, cmd_walk<Dir::south>, "walk south (s)"},
    {"southwest", 6, cmd_walk<Dir::southwest>, "walk southwest (sw)"},
    {"west", 1, cmd_walk<Dir::west>, "walk west (w)"},
    {"northwest", 6, cmd_walk<Dir::northwest>, "walk northwest (nw)"},
    {"up", 1, cmd_walk<Dir::up>, "climb up (u)"},
    {"down", 1, cmd_walk<Dir::down>, "climb down (d)"},
    // The diagonals' short forms are not prefixes of their names.
    {"ne", 2, cmd_walk<Dir::northeast>, ""},
    {"se", 2, cmd_walk<Dir::southeast>, ""},
    {"sw", 2, cmd_walk<Dir::southwest>, ""},
    {"nw", 2, cmd_walk<Dir::northwest>, ""},
    {"look", 1, cmd_look, "look around (l)"},
    {"scan", 2, cmd_scan, "see what lies next door"},
    {"say", 3, cmd_say, "say something to the room (or ' text)"},
    {"who", 3, cmd_who, "list the players"},
    {"gossip", 3, cmd_gossip, "talk on the gossip channel"},
    {"inventory", 1, cmd_inventory, "what you are carrying (i)"},
    {"help", 1, cmd_help, "this list; 'help me' for the long help"},
    {"news", 3, cmd_news, "the town crier's news, with web addresses"},
    {"colours", 3, cmd_colours, "show every colour in its three intensities"},
    {"colors", 3, cmd_colours, ""},
    {"scroll", 4, cmd_scroll, "print 150 numbered lines ('scroll N' for N)"},
    {"flash", 5, cmd_flash, "flash the screen red"},
    {"lightning", 5, cmd_lightning, "call down a two-coloured flash"},
    {"fight", 2, cmd_fight, "pick a fight with the local wildlife"},
    {"event", 5, cmd_event, "send an event tag: event <word> <argument>"},
    {"config", 4, cmd_config, "switch a client feature: config <feature> <action>"},
    {"read", 3, cmd_read, "read what is written here"},
    {"wait", 2, cmd_wait, "let an hour pass ('wait N' for N)"},
    {"wake", 3, cmd_wake, "wake up"},
    {"weather", 3, cmd_weather, "bring clouds, or clear them"},
    {"wield", 2, cmd_wield, "draw your sword"},
    {"remove", 3, cmd_remove, "put your sword away"},
    {"time", 2, cmd_time, "the time of day"},
    {"sleep", 2, cmd_sleep, "lie down to sleep (again to wake)"},
    {"cast", 2, cmd_cast, "cast a spell: burning hands, shocking grasp, sickening touch"},
    {"recruit", 4, cmd_recruit, "ask a companion to join your group"},
    {"disband", 2, cmd_disband, "send your group away"},
    {"version", 4, cmd_version, "the server's version"},
    {"update", 6, cmd_update, "check whether the client is up to date"},
    {"recall", 3, cmd_recall, "pray to return to the market square"},
    {"quit", 4, cmd_quit, "leave the game"},
    {"crash", 5, cmd_crash, "drop every connection (the server keeps running)"},
};

const Command* find_command(std::string_view word) {
  const auto cmd = std::find_if(std::begin(commands), std::end(commands),
                                [&](const Command& k) { return abbreviates(word, k); });
  return cmd == std::end(commands) ? nullptr : cmd;
}

void list_command(Message& out, const Command& cmd) {
  out.colour(Colour::green, true).text("  ").text(cmd.name).reset();
  out.text(std::string(std::max<std::size_t>(1, 11 - cmd.name.size()), ' '));
  out.line(cmd.help);
}

// "help": the command words only.  "help me": the long page (the client's
// "More Commands" menu item).  "help <command>": that command's line.
void cmd_help(Context& c) {
  if (c.args.empty()) {
    c.out.colour(Colour::yellow, true).line("Commands of the demo world:").reset();
    c.out.colour(Colour::green, true);
    std::size_t column = 0;
    for (const Command& cmd : commands) {
      if (cmd.help.empty()) continue;
      if (column + cmd.name.size() + 1 > 72) {
        c.out.nl();
        column = 0;
      }
      c.out.text(" ").text(cmd.name);
      column += cmd.name.size() + 1;
    }
    c.out.reset().nl().colour(Colour::yellow).line("Type 'help me' for the long help page.").reset();
    return;
  }
  if (same_letters(c.args, "me")) {
    c.out.colour(Colour::yellow, true).line("The long help page of the demo world").reset().nl();
    for (const Command& cmd : commands)
      if (!cmd.help.empty()) list_command(c.out, cmd);
    c.out.nl();
    help_extras(c.out);
    return;
  }
  const Command* cmd = find_command(c.args);
  // A spelling that is not listed ("ne", "colors") is explained by the listed
  // row that runs the same handler.
  const auto listed = std::find_if(std::begin(commands), std::end(commands), [&](const Command& k) {
    return cmd && !k.help.empty() && k.run == cmd->run;
  });
  if (listed == std::end(commands)) {
    c.out.colour(Colour::red).text("There is no help on '").text(c.args).line("'.").reset();
    return;
  }
  list_command(c.out, *listed);
}

// The function keys' aliases: "f01".."f12", with the prefix "c" (Control) or
// "s" (Shift).  Returns the alias in lower case, or nothing.
std::string function_key_alias(std::string_view word) {
  std::string w(word);
  for (char& ch : w) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  std::string_view rest = w;
  if (!rest.empty() && (rest.front() == 'c' || rest.front() == 's')) rest.remove_prefix(1);
  if (rest.size() != 3 || rest[0] != 'f' || !std::isdigit(static_cast<unsigned char>(rest[1])) ||
      !std::isdigit(static_cast<unsigned char>(rest[2])))
    return {};
  const int key = (rest[1] - '0') * 10 + (rest[2] - '0');
  return key >= 1 && key <= 12 ? w : std::string();
}

void answer_alias(Message& out, std::string_view alias) {
  const Colour c = alias[0] == 'c' ? Colour::magenta : alias[0] == 's' ? Colour::cyan : Colour::green;
  out.colour(c, true).text("You trigger alias ").text(alias).line(".").reset();
}

void answer_interrupt(Message& out, Interrupt i) {
  if (i == Interrupt::break_)
    out.colour(Colour::red, true).text("[break]").colour(Colour::red).line(" Everything you had queued is dropped.");
  else
    out.colour(Colour::yellow, true).text("[abort]").colour(Colour::yellow).line(" What you were doing is abandoned.");
  out.reset();
}

}  // namespace

void Game::prompt(Message& out) {
  out.reset().nl().colour(Colour::white, true).text(">").reset().text(" ");
}

void Game::enter(Player& p, Message& out) {
  p.room = world_.start_room();
  motd(out, world_.motd());
  // The demo world wants the automap on screen, whatever the player's setting.
  feature_switch(out, "automap enable");
  // The effects of the demo's sound pack, fetched before they are needed.
  for (std::string_view name : {"steps", "door", "hit", "town/bell"}) sound(out, name, 1, true);
  if (!web_site_.empty()) {
    vote_entry(out, 1, "Varnholm Demo Vote", web_site_ + "/vote");
    vote_entry(out, 2, "Top Mud Sites", "www.topmudsites.com");
  }
  Message arrived;
  arrived.colour(Colour::yellow).text(p.name).line(" has entered the game.").reset();
  tell_room(p.room, &p, arrived);
  players_.push_back(&p);
  send_function_keys(out);
  define_windows(out);
  if (!next_chatter_) next_chatter_ = Clock::now() + chatter_interval;
  show_room(p, out);
  send_status(out, p.panels, p.room, p.name);
  prompt(out);
}

void Game::leave(Player& p) {
  const auto it = std::find(players_.begin(), players_.end(), &p);
  if (it == players_.end()) return;
  players_.erase(it);
  Message left;
  left.colour(Colour::yellow).text(p.name).line(" has left the game.").reset();
  tell_room(p.room, &p, left);
}

Game::Outcome Game::command(Player& p, std::string_view line, Message& out) {
  if (const Interrupt i = interrupt_in(line); i != Interrupt::none) {
    answer_interrupt(out, i);
    prompt(out);
    return Outcome::keep;
  }
  line = trim(line);
  // The client's popup windows speak without a prompt in reply.
  if (answer_window_line(*this, p, line, out)) return Outcome::keep;
  if (line.empty()) {
    prompt(out);
    return Outcome::keep;
  }
  std::string_view word, args;
  if (line.front() == '\'') {
    word = "say";
    args = trim(line.substr(1));
  } else {
    const auto end = std::find_if(line.begin(), line.end(), is_blank);
    word = line.substr(0, end - line.begin());
    args = trim(line.substr(word.size()));
  }
  // Like a line-mode game server, an answer starts on a line of its own: the
  // client's own echo of the command ends without a line break.
  out.nl();
  Context c{*this, p, args, out};
  if (const std::string alias = function_key_alias(word); !alias.empty()) {
    answer_alias(out, alias);
    // F1..F8 do what their buttons say.
    if (alias.size() == 3) {
      const std::size_t key = std::size_t(std::stoi(alias.substr(1))) - 1;
      if (key < function_keys.size()) {
        const std::string_view line_of_key = function_keys[key].command;
        const std::string_view key_word = line_of_key.substr(0, line_of_key.find(' '));
        c.args = line_of_key.size() > key_word.size() ? line_of_key.substr(key_word.size() + 1) : std::string_view{};
        if (const Command* cmd = find_command(key_word)) cmd->run(c);
      }
    }
  } else if (const Command* cmd = find_command(word)) {
    cmd->run(c);
  } else {
    out.colour(Colour::red).text("Huh? '").colour(Colour::red, true).text(word);
    out.colour(Colour::red).line("' means nothing here.  Type 'help' for the commands.").reset();
  }
  if (c.outcome == Outcome::quit) {
    leave(p);
  } else {
    pass_time(p.panels, minutes_per_command);
    send_status(out, p.panels, p.room, p.name);
    prompt(out);
  }
  return c.outcome;
}

void Game::tick(Clock::time_point now) {
  if (!next_chatter_ || now < *next_chatter_) return;
  if (players_.empty()) {
    next_chatter_.reset();
    return;
  }
  const Chatter& line = chatter[chatter_said_++ % chatter.size()];
  Message m;
  channel_line(m, line.channel, line.speaker, line.text);
  for (Player* p : players_)
    if (p->send) p->send(m);
  next_chatter_ = now + chatter_interval;
}

void Game::tell_room(RoomId room, const Player* except, const Message& m) {
  for (Player* other : players_) {
    if (other == except || other->room != room || !other->send) continue;
    Message note;
    note.nl().append(m);
    prompt(note);
    other->send(note);
  }
}

void Game::show_room(Player& p, Message& out, std::optional<Dir> walked) const {
  const Room& r = world_.room(p.room);
  out.colour(r.colour, true).text(r.name).reset();
  out.colour(Colour::white, Intensity::dim).text(" [").text(r.area).line("]").reset();
  out.colour(Colour::white).line(r.description).reset();
  out.colour(Colour::green).text("Exits:");
  bool any = false;
  for (Dir d : all_dirs) {
    if (world_.exit(p.room, d) == no_room) continue;
    out.text(" ").colour(Colour::green, true).text(dir_name(d)).colour(Colour::green);
    any = true;
  }
  out.line(any ? "." : " none.").reset();
  for (const Player* other : players_) {
    if (other == &p || other->room != p.room) continue;
    out.colour(Colour::magenta).text(other->name).line(" is standing here.").reset();
  }
  // Every third map is cut in the middle of its payload, on purpose.
  const std::string payload = map_payload(map_, p.room, walked);
  const bool split = p.maps_sent++ % 3 == 2;
  map_tag(out, payload, split ? payload.size() / 2 : 0, split_delay);
  // The area name tag is cut in the middle of its name, after the text that
  // precedes it, on purpose.
  room_state(out, r.area, world_.exit_mask(p.room), split_delay);
  hints(out, room_hints(p.room, r.area));
}

void Game::move_to(Player& p, RoomId to, Message& out, std::optional<Dir> walked) {
  p.room = to;
  show_room(p, out, walked);
  const Room& r = world_.room(to);
  if (!r.arrival_flash.empty()) colour_flash(out, r.arrival_flash);
  // The town bell greets whoever comes into the market square.
  if (to == world_.start_room()) sound(out, "town/bell");
}

}  // namespace demo
