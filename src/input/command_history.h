// The input line's command history: 100 slots that live as long as the
// program. Slot 0 is always the empty line, slot 1 keeps the line being
// edited while the player browses, and slots 2 to 99 hold sent lines, newest
// in slot 2. Texts are the 8-bit strings the editor shows, one byte a
// character, so caret positions and string offsets agree.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class command_history {
 public:
  static constexpr int slot_count = 100;
  static constexpr int newest = 2;

  // "connect" is there from the start, so the first Up after start-up can
  // reconnect a dropped session.
  command_history();

  // Stores a sent line in slot 2 unless it repeats slot 2, then goes back to
  // editing a fresh empty line.
  void add(std::string_view text);

  // One step back (Up with the caret at the end) while `current` is in the
  // editor. Returns the text to show instead, or nothing when there is no
  // older line.
  std::optional<std::string> back(std::string_view current);
  // One step forward (Down with the caret at the end). Returns the text to
  // show ("" empties the editor), or nothing when the editor stays as it is.
  std::optional<std::string> forward(std::string_view current);

  bool is_set(int slot) const { return slot >= 0 && slot < slot_count && slots_[size_t(slot)].has_value(); }
  // The text of a set slot; "" for an unset one.
  const std::string& text(int slot) const;
  int cursor() const { return cursor_; }

  // The "//history" listing: oldest first from slot 20, each line numbered
  // from 1 for the newest.
  std::string listing() const;

  // ---- kept between runs
  // The most lines the history holds.
  static constexpr int capacity = slot_count - newest;
  // The sent lines held, newest first; the built-in "connect" is none.
  std::vector<std::string> lines() const;
  // At login, the character's saved lines (newest first) take the place of
  // everything older than the lines sent since the last restore or settle,
  // which stay the newest; "connect" goes.
  void restore(const std::vector<std::string>& saved);
  // The lines so far are kept (saved): a later restore replaces them.
  void settle() { fresh_ = 0; }

 private:
  std::array<std::optional<std::string>, slot_count> slots_;
  int cursor_ = 1;
  int fresh_ = 0;       // lines sent since the last restore or settle
  int seed_slot_ = newest;  // where "connect" is; 0 once it is gone
};

// Caret movement inside a multi-line text before Up and Down reach the
// history: Up goes to the last line feed before the caret (or the start),
// Down just past the next line feed after it (or the end).
size_t caret_line_up(std::string_view text, size_t caret);
size_t caret_line_down(std::string_view text, size_t caret);
