/*
 * Puts http in front of addresses that have no scheme, and holds one clicked address until it is
 * taken.
 */
#include "common/browser_address.h"

std::string browser_address(std::string_view text) {
  if (text.find("://") != std::string_view::npos) return std::string(text);
  return "http://" + std::string(text);
}

void pending_address::set(std::string_view address) {
  address_.assign(address.substr(0, max_length));
  pending_ = true;
}

bool pending_address::take(std::string& out) {
  // Each set is handed over once; another take without a new set returns false.
  if (!pending_) return false;
  pending_ = false;
  out = address_;
  return true;
}
