/*
 * Keeps sent lines in fixed slots and moves a cursor over them for Up and Down. add shifts older
 * lines down one slot and sets the cursor back to slot 1. back and forward move the cursor one
 * slot; when they leave slot 1, the edited text is stored there first so it can be returned to.
 * restore rebuilds slots 2 onward from the lines sent since the last restore or settle, followed
 * by the saved ones.
 */
#include "input/command_history.h"

#include <cstdio>

// Slots 0 and 1 start as set empty strings, and "connect" starts in slot 2, where seed_slot_
// points.
command_history::command_history() {
  slots_[0] = "";
  slots_[1] = "";
  slots_[2] = "connect";
}

const std::string& command_history::text(int slot) const {
  static const std::string none;
  return is_set(slot) ? *slots_[size_t(slot)] : none;
}

void command_history::add(std::string_view text) {
  if (!is_set(newest) || *slots_[newest] != text) {
    // The line in slot 99 is dropped; each other line moves one slot older.
    for (int n = slot_count - 1; n > newest; --n) slots_[size_t(n)] = std::move(slots_[size_t(n - 1)]);
    slots_[newest] = std::string(text);
    // "connect" moves down with the rest; when it would pass slot 99, seed_slot_ becomes 0.
    if (seed_slot_ != 0) seed_slot_ = seed_slot_ + 1 < slot_count ? seed_slot_ + 1 : 0;
    if (fresh_ < capacity) ++fresh_;
  }
  cursor_ = 1;
  slots_[1] = "";
}

std::optional<std::string> command_history::back(std::string_view current) {
  const int c = cursor_;
  // Stepping back needs the current slot and the next older slot to be set, and c at most 98.
  if (c > slot_count - 2 || !is_set(c) || !is_set(c + 1)) return std::nullopt;
  if (c == 1) slots_[1] = std::string(current);
  cursor_ = c + 1;
  return *slots_[size_t(cursor_)];
}

std::optional<std::string> command_history::forward(std::string_view current) {
  if (cursor_ < 1) return std::string();
  if (!is_set(cursor_)) return std::nullopt;
  if (cursor_ == 1) slots_[1] = std::string(current);
  --cursor_;
  if (!is_set(cursor_)) return std::nullopt;
  return *slots_[size_t(cursor_)];
}

std::string command_history::listing() const {
  std::string out = "\nRecent Command History:";
  // Lists slots 20 down to 2, numbered n-1, so slot 2 prints as 1.
  for (int n = 20; n >= newest; --n) {
    if (!is_set(n)) continue;
    char number[16];
    std::snprintf(number, sizeof number, "\n%2d - ", n - 1);
    out += number;
    out += *slots_[size_t(n)];
  }
  out += "\n";
  return out;
}

std::vector<std::string> command_history::lines() const {
  std::vector<std::string> out;
  for (int n = newest; n < slot_count; ++n)
    if (is_set(n) && n != seed_slot_) out.push_back(*slots_[size_t(n)]);
  return out;
}

void command_history::restore(const std::vector<std::string>& saved) {
  std::vector<std::string> kept;
  // The fresh lines sit in slots 2 to 2+fresh_-1.
  for (int n = newest; n < newest + fresh_; ++n) kept.push_back(*slots_[size_t(n)]);
  for (const std::string& line : saved) {
    if (int(kept.size()) == capacity) break;
    // The line sent last before login may be the newest one saved.
    if (!kept.empty() && kept.back() == line) continue;
    kept.push_back(line);
  }
  for (int n = newest; n < slot_count; ++n) {
    const size_t k = size_t(n - newest);
    if (k < kept.size()) slots_[size_t(n)] = std::move(kept[k]);
    else slots_[size_t(n)].reset();
  }
  seed_slot_ = 0;
  fresh_ = 0;
  cursor_ = 1;
  slots_[1] = "";
}

size_t caret_line_up(std::string_view text, size_t caret) {
  if (caret == 0) return 0;
  // Example: in "ab\ncd" with caret 4, the last line feed before the caret is at 2, so the caret
  // lands on that line feed.
  const size_t at = text.substr(0, caret).rfind('\n');
  return at == std::string_view::npos ? 0 : at;
}

size_t caret_line_down(std::string_view text, size_t caret) {
  const size_t at = text.find('\n', caret);
  // Example: in "ab\ncd" with caret 0, the next line feed is at 2, so the caret moves to 3.
  return at == std::string_view::npos ? text.size() : at + 1;
}
