/*
 * Answers a world's login prompts once each. text() collects the current output line in lower
 * case. At a block's end, a line holding "name" gets the name, and afterwards one holding
 * "password" gets the password, which a hidden-input request can also take. Arming with an empty
 * name leaves it inert.
 */
#include "worlds/auto_login.h"

namespace {
constexpr size_t prompt_limit = 200;
}  // namespace

void auto_login::arm(std::string name, std::string password) {
  name_ = std::move(name);
  password_ = std::move(password);
  armed_ = !name_.empty();
  name_given_ = password_given_ = false;
  pending_.clear();
}

void auto_login::disarm() {
  armed_ = false;
  pending_.clear();
  // Nothing of the password stays behind once it cannot be asked for.
  password_.assign(password_.size(), '\0');
  password_.clear();
}

void auto_login::text(std::string_view run) {
  if (!armed_) return;
  for (char c : run) {
    if (c == '\n' || c == '\r') {
      pending_.clear();
      continue;
    }
    // Once a line reaches 200 characters the rest is dropped, and block_end then answers nothing
    // for that line.
    if (pending_.size() >= prompt_limit) continue;
    pending_ += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  }
}

std::optional<std::string> auto_login::give_password() {
  if (!armed_ || !name_given_ || password_given_ || password_.empty()) return std::nullopt;
  password_given_ = true;
  pending_.clear();
  return password_;
}

std::optional<std::string> auto_login::hidden_input() { return give_password(); }

std::optional<std::string> auto_login::block_end() {
  if (!armed_ || pending_.size() >= prompt_limit) return std::nullopt;
  if (!name_given_ && pending_.find("name") != std::string::npos) {
    name_given_ = true;
    pending_.clear();
    return name_;
  }
  if (pending_.find("password") != std::string::npos) return give_password();
  return std::nullopt;
}
