// The address logic behind opening links in the desktop's browser.
#pragma once

#include <string>
#include <string_view>

// A bare host or path gets "http://" in front; anything with a scheme stays.
std::string browser_address(std::string_view text);

// A clicked link waits here until the next main tick opens it, so the click
// handler never blocks on the desktop's browser launch.
class pending_address {
 public:
  static constexpr size_t max_length = 1023;

  // Keeps the first 1023 bytes and flags the address for opening.
  void set(std::string_view address);
  // The flagged address, clearing the flag; empty when nothing is pending.
  bool take(std::string& out);
  bool pending() const { return pending_; }

 private:
  std::string address_;
  bool pending_ = false;
};
