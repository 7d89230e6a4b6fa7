// Answering the game's login prompts for a character whose login is kept.
// The game asks for the name, then for the password with the telnet "echo
// off" request that also hides the input line. A prompt is the text the
// server leaves without a line end when it stops sending; the name is
// given when that prompt mentions a name, the password when the server
// hides the input (or its prompt mentions a password) after the name was
// given. Each is given at most once per connection, and nothing is given
// after a login or once the connection is gone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class auto_login {
 public:
  // Nothing is answered until `arm`.
  auto_login() = default;
  // A new connection to the world these answers are for.
  void arm(std::string name, std::string password);
  // Logged in, or the connection ended: nothing more is answered.
  void disarm();
  bool armed() const { return armed_; }

  // Text from the server (a run of it, as the parser hands it on).
  void text(std::string_view run);
  // The server asked for the input to be hidden (a password follows).
  std::optional<std::string> hidden_input();
  // The server stopped sending for now: what it left is a prompt.
  std::optional<std::string> block_end();

  bool name_given() const { return name_given_; }
  bool password_given() const { return password_given_; }

 private:
  std::optional<std::string> give_password();

  bool armed_ = false;
  bool name_given_ = false;
  bool password_given_ = false;
  std::string name_;
  std::string password_;
  // The line the server is writing, letters folded; bounded, as a prompt
  // is short and a long line without an end is no prompt.
  std::string pending_;
};
