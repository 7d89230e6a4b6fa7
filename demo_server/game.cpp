#include "game.h"

#include <algorithm>
#include <cctype>

namespace demo {

namespace {

// ---- the command table ---------------------------------------------------------
// To add a command: write a handler below and add one row to `commands`.
// A typed word matches a row when it is a prefix of the row's name at least
// `min_chars` long (letters compared without regard to case); the first
// matching row wins, so order matters ("s" is south, not say).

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

void walk(Context& c, Dir d) {
  const RoomId to = c.game.world().exit(c.player.room, d);
  if (to == no_room) {
    c.out.colour(Colour::red).line("Alas, you cannot go that way.").reset();
    return;
  }
  c.out.colour(Colour::white).text("You walk ").text(dir_name(d)).line(".").reset();
  Message gone;
  gone.colour(Colour::white).text(c.player.name).text(" leaves ").text(dir_name(d)).line(".").reset();
  c.game.tell_room(c.player.room, &c.player, gone);
  c.game.move_to(c.player, to, c.out);
  Message came;
  came.colour(Colour::white)
      .text(c.player.name)
      .text(" arrives from ")
      .text(dir_arrival(opposite(d)))
      .line(".")
      .reset();
  c.game.tell_room(to, &c.player, came);
}

void cmd_north(Context& c) { walk(c, Dir::north); }
void cmd_east(Context& c) { walk(c, Dir::east); }
void cmd_south(Context& c) { walk(c, Dir::south); }
void cmd_west(Context& c) { walk(c, Dir::west); }
void cmd_up(Context& c) { walk(c, Dir::up); }
void cmd_down(Context& c) { walk(c, Dir::down); }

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

void cmd_who(Context& c) {
  c.out.colour(Colour::yellow, true).line("Players in Varnholm").colour(Colour::yellow);
  c.out.line("-------------------").reset();
  for (const Player* p : c.game.players()) {
    c.out.colour(Colour::green, true).text(p->name).reset();
    c.out.colour(Colour::black, true).text(" - ").reset();
    c.out.colour(Colour::green).line(c.game.world().room(p->room).name).reset();
  }
  const std::size_t n = c.game.players().size();
  c.out.colour(Colour::yellow).text(std::to_string(n)).line(n == 1 ? " player." : " players.");
  c.out.reset();
}

void cmd_colours(Context& c) {
  c.out.line("The eight colours, normal and bright:");
  for (bool bright : {false, true}) {
    for (Colour col : all_colours) c.out.colour(col, bright).text(colour_name(col)).text(" ");
    c.out.reset().nl();
  }
  c.out.text("And back to the plain colour.").nl();
}

void cmd_recall(Context& c) {
  if (c.player.room == c.game.world().start_room()) {
    c.out.colour(Colour::magenta).line("You are already in the market square.").reset();
    return;
  }
  c.out.colour(Colour::magenta, true).line("You close your eyes and pray; the world spins...").reset();
  c.game.move_to(c.player, c.game.world().start_room(), c.out);
}

void cmd_quit(Context& c) {
  if (c.args == "-check") {  // sent by the client's exit request
    c.out.colour(Colour::yellow).line("You may quit safely here: type 'quit' to leave.").reset();
    return;
  }
  c.out.colour(Colour::yellow, true).text("Goodbye, ").text(c.player.name);
  c.out.line("; come back soon!").reset();
  c.outcome = Game::Outcome::quit;
}

void cmd_help(Context& c);

constexpr Command commands[] = {
    {"north", 1, cmd_north, "walk north (n)"},
    {"east", 1, cmd_east, "walk east (e)"},
    {"south", 1, cmd_south, "walk south (s)"},
    {"west", 1, cmd_west, "walk west (w)"},
    {"up", 1, cmd_up, "climb up (u)"},
    {"down", 1, cmd_down, "climb down (d)"},
    {"look", 1, cmd_look, "look around (l)"},
    {"say", 3, cmd_say, "say something to the room (or ' text)"},
    {"who", 3, cmd_who, "list the players"},
    {"help", 1, cmd_help, "this list"},
    {"colours", 3, cmd_colours, "show the eight colours"},
    {"colors", 3, cmd_colours, ""},
    {"recall", 3, cmd_recall, "pray to return to the market square"},
    {"quit", 4, cmd_quit, "leave the game"},
};

void cmd_help(Context& c) {
  c.out.colour(Colour::yellow, true).line("Commands of the demo world:").reset();
  for (const Command& cmd : commands) {
    if (cmd.help.empty()) continue;
    c.out.colour(Colour::green, true).text("  ").text(cmd.name).reset();
    c.out.text(std::string(std::max<std::size_t>(1, 10 - cmd.name.size()), ' '));
    c.out.line(cmd.help);
  }
}

bool is_blank(char ch) { return ch == ' ' || ch == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

bool abbreviates(std::string_view word, const Command& cmd) {
  if (word.size() < cmd.min_chars || word.size() > cmd.name.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(word[i])) != cmd.name[i]) return false;
  return true;
}

}  // namespace

void Game::prompt(Message& out) {
  out.reset().nl().colour(Colour::white, true).text(">").reset().text(" ");
}

void Game::enter(Player& p, Message& out) {
  p.room = world_.start_room();
  out.colour(Colour::magenta, true).line(world_.motd()).reset().nl();
  Message arrived;
  arrived.colour(Colour::yellow).text(p.name).line(" has entered the game.").reset();
  tell_room(p.room, &p, arrived);
  players_.push_back(&p);
  show_room(p, out);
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
  line = trim(line);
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
  Context c{*this, p, args, out};
  const auto cmd = std::find_if(std::begin(commands), std::end(commands),
                                [&](const Command& k) { return abbreviates(word, k); });
  if (cmd != std::end(commands)) {
    cmd->run(c);
  } else {
    out.colour(Colour::red).text("Huh? '").colour(Colour::red, true).text(word);
    out.colour(Colour::red).line("' means nothing here.  Type 'help' for the commands.").reset();
  }
  if (c.outcome == Outcome::quit) {
    leave(p);
  } else {
    prompt(out);
  }
  return c.outcome;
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

void Game::show_room(const Player& p, Message& out) const {
  const Room& r = world_.room(p.room);
  out.colour(r.colour, true).text(r.name).reset();
  out.colour(Colour::black, true).text(" [").text(r.area).line("]").reset();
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
  // Out-of-band state for the client's panels.  The area name tag is cut in
  // the middle of its name, after the text that precedes it, on purpose.
  out.split_tag(tag::areaname, r.area, 4, milliseconds(30));
  const int mask = world_.exit_mask(p.room);
  std::string dirs = "on ";
  dirs += static_cast<char>('A' + (mask >> 5));
  dirs += static_cast<char>('A' + (mask & 31));
  out.tag(tag::dirs, dirs);
}

void Game::move_to(Player& p, RoomId to, Message& out) {
  p.room = to;
  show_room(p, out);
}

}  // namespace demo
