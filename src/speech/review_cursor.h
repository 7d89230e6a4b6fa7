// The review cursor: a place in a display's lines the player moves line by
// line and word by word to hear them again, while the view stays where it
// is. Each step returns what to say.
#pragma once

#include <string>
#include <string_view>

// The lines reviewed, oldest first.
class review_lines {
 public:
  virtual int line_count() const = 0;
  virtual std::string line_text(int n) const = 0;

 protected:
  ~review_lines() = default;
};

class review_cursor {
 public:
  static constexpr std::string_view blank = "Blank";
  static constexpr std::string_view at_top = "Top";
  static constexpr std::string_view at_bottom = "Bottom";
  static constexpr std::string_view no_text = "No text";

  std::string previous_line(const review_lines& lines);
  std::string next_line(const review_lines& lines);
  std::string previous_word(const review_lines& lines);
  std::string next_word(const review_lines& lines);
  std::string top(const review_lines& lines);
  std::string bottom(const review_lines& lines);
  // The line the cursor is on, whole, as it is (empty when there is none).
  std::string current_line(const review_lines& lines);

  // Back to the newest line at the next step (the text was cleared).
  void reset() { placed_ = false; }
  int line() const { return line_; }
  int column() const { return column_; }

 private:
  // Keeps the cursor on a line that exists; false when there is none.
  bool settle(const review_lines& lines);
  std::string say_line(const review_lines& lines) const;

  bool placed_ = false;  // before the first step the cursor is at the newest line
  int line_ = 0;
  int column_ = 0;  // byte offset of the current word
};

// The last `count` lines that hold text, oldest first, one sentence each.
std::string last_lines(const review_lines& lines, int count);
