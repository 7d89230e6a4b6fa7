// A window manager (openbox) on the test's display for as long as the object
// lives, so focus and placement follow a desktop's rules: a newly mapped
// window may take the keyboard, and the manager decides where a window goes
// unless the program gives a position.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

class child_process;

class window_manager {
 public:
  // Starts openbox and returns once it manages the screen (it owns the
  // screen's WM_S0 selection); running() tells whether a manager runs. A
  // manager that was there already is used as it is.
  window_manager();
  // Stops it and waits until the screen has no manager again.
  ~window_manager();
  window_manager(const window_manager&) = delete;
  window_manager& operator=(const window_manager&) = delete;

  bool running() const { return running_; }

  // The title of the top-level window that has the keyboard, as the X
  // server sees it (what `xdotool getwindowfocus getwindowname` prints);
  // empty when no named window has it.
  static std::string focused_title();
  // Where the top-level window with this title stands, as the X server has
  // it: the outer corner of the manager's frame around it. Nothing while no
  // such window is mapped.
  static std::optional<std::pair<int, int>> placed_at(const std::string& title);

 private:
  std::unique_ptr<child_process> process_;
  bool running_ = false;
};
