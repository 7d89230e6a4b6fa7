// One client connection's state machine: identification line, login
// dialogue (name, password with telnet echo off), then playing.  Bytes in,
// queued timed pieces out; no sockets here.
#pragma once

#include <string>
#include <string_view>

#include "game.h"
#include "out_queue.h"
#include "protocol.h"

namespace demo {

class Session {
 public:
  enum class State { ident, name, password, playing, closing };

  explicit Session(Game& game);
  ~Session();  // leaves the game if still playing
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Bytes received from the client.
  void receive(std::string_view bytes, Clock::time_point now);

  OutQueue& out() { return out_; }
  State state() const { return state_; }
  // True once the connection should be closed as soon as the queue is sent.
  bool closing() const { return state_ == State::closing; }

 private:
  void on_line(const std::string& line, Clock::time_point now);
  void send(const Message& m, Clock::time_point now) { out_.push(m, now); }
  void ask_name(Message& m);
  void ask_password(Message& m);

  Game& game_;
  OutQueue out_;
  LineReader lines_;
  State state_ = State::ident;
  Player player_;
  // The identifier the client presented.
  std::string identifier_;
};

}  // namespace demo
