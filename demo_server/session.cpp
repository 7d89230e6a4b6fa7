#include "session.h"

#include <algorithm>
#include <cctype>
#include <random>

namespace demo {

namespace {

// The latency probe the client sends every 15 s while logged in.
constexpr std::string_view ping_line = "bkping";
constexpr std::string_view pong_event = "bkpong";
// Pause inside the split login tag.
constexpr milliseconds split_delay{30};

// A client that has never been given an identifier makes one up with this
// prefix; the game hands it a lasting one at login, which also dates the
// installation (the client holds back its vote reminders for a while after).
constexpr std::string_view made_up_prefix = "DFLT";

std::string new_identifier() {
  static std::mt19937_64 draw{std::random_device{}()};
  static constexpr char hex[] = "0123456789abcdef";
  std::string id = "DEMO";
  while (id.size() < 32) id += hex[draw() & 15];
  return id;
}

bool valid_name(std::string_view name) {
  return !name.empty() &&
         std::all_of(name.begin(), name.end(),
                     [](char ch) { return std::isalpha(static_cast<unsigned char>(ch)); });
}

void banner(Message& m) {
  m.colour(Colour::blue, true).line("        *  *  *  *  *  *  *  *  *  *  *  *  *  *  *  *");
  m.colour(Colour::yellow, true).text("                    V A R N H O L M").nl();
  m.colour(Colour::yellow).line("           a land of moors, rivers and old stone").nl();
  m.colour(Colour::blue, true).line("        *  *  *  *  *  *  *  *  *  *  *  *  *  *  *  *");
  m.colour(Colour::cyan).text("  This is the ").colour(Colour::cyan, true).text("demo world");
  m.colour(Colour::cyan).line(" bundled with the client; nothing is saved.");
  m.reset().nl();
}

}  // namespace

Session::Session(Game& game) : game_(game) {
  player_.send = [this](const Message& m) { send(m, Clock::now()); };
}

Session::~Session() {
  if (state_ == State::playing) game_.leave(player_);
}

void Session::ask_name(Message& m) {
  m.colour(Colour::green, true).text("By what name do you wish to be known? ").reset();
}

void Session::ask_password(Message& m) {
  m.colour(Colour::green, true).text("Password: ").reset().raw(telnet::dont_echo());
}

void Session::receive(std::string_view bytes, Clock::time_point now) {
  lines_.feed(bytes);
  std::string line;
  while (state_ != State::closing && lines_.next(line)) on_line(line, now);
}

void Session::on_line(const std::string& line, Clock::time_point now) {
  Message m;
  switch (state_) {
    case State::ident:
      if (const auto ident = parse_ident_line(line)) {
        player_.client_version = ident->version;
        identifier_ = ident->identifier;
      } else {
        m.line("This is a Varnholm game server; please connect with the Varnholm client.");
        state_ = State::closing;
        break;
      }
      banner(m);
      ask_name(m);
      state_ = State::name;
      break;

    case State::name:
      if (!valid_name(line)) {
        m.colour(Colour::red).line("A name is made of letters only.").reset();
        ask_name(m);
        break;
      }
      player_.name = line;
      m.colour(Colour::white).text("Welcome, ").colour(Colour::white, true).text(line);
      m.colour(Colour::white).line(". Any password will do in the demo world.").reset();
      ask_password(m);
      state_ = State::password;
      break;

    case State::password:
      if (line.empty()) {
        m.colour(Colour::red).line("A password is needed, even here.").reset();
        ask_password(m);
        break;
      }
      m.raw(telnet::do_echo());
      // The login tag, split across two writes in the middle of its name.
      m.split_tag(tag::login, player_.name, 3, split_delay);
      if (identifier_.starts_with(made_up_prefix)) {
        identifier_ = new_identifier();
        m.tag(tag::uuid, identifier_);
      }
      state_ = State::playing;
      game_.enter(player_, m);
      break;

    case State::playing:
      if (line == ping_line) {  // answered with the event tag and nothing else
        m.tag(tag::event, pong_event);
        break;
      }
      if (game_.command(player_, line, m) == Game::Outcome::quit) state_ = State::closing;
      break;

    case State::closing:
      return;
  }
  send(m, now);
}

}  // namespace demo
