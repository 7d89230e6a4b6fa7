// The one road of every outgoing line, typed or sent by a button, on its
// way to the server. Stages run in the order they were added; each sees a
// line and passes on nothing (it took the line), the line itself, a
// rewritten line or several lines, each of which then runs through the
// stages after it. What leaves the last stage goes to the wire.
//
// The client's own commands are the first stage; aliases or command
// stacking would be stages after it.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

class command_pipeline {
 public:
  // Hands a line on to the next stage (or the wire); may be called any
  // number of times, also with text that lives only during the call.
  using pass_on = std::function<void(std::string_view line)>;
  using stage = std::function<void(std::string_view line, const pass_on& next)>;

  void add_stage(stage s) { stages_.push_back(std::move(s)); }
  void set_wire(std::function<void(std::string_view line)> wire) { wire_ = std::move(wire); }
  // Runs the line through every stage.
  void submit(std::string_view line) const { run(0, line); }

 private:
  void run(size_t at, std::string_view line) const;
  std::vector<stage> stages_;
  std::function<void(std::string_view)> wire_;
};
