/*
 * Moves a review_cursor over any review_lines source: each step first calls settle to keep the
 * cursor on an existing line, then moves line_ and column_ and returns either text or one of the
 * fixed words. A word is a run of bytes above space, and column_ holds the start of the current
 * word, reset to 0 whenever the line changes. last_lines stands apart and reads backward from the
 * newest line without touching a cursor.
 */
#include "speech/review_cursor.h"

#include <algorithm>
#include <vector>

namespace {

// Any byte at or below space counts as space, tabs and control bytes included; the unsigned cast
// keeps UTF-8 bytes (0x80 and up) inside words.
bool space(char c) { return static_cast<unsigned char>(c) <= ' '; }

bool has_text(std::string_view s) {
  for (char c : s)
    if (!space(c)) return true;
  return false;
}

// The word starting at `at`.
std::string word_at(std::string_view s, size_t at) {
  size_t end = at;
  while (end < s.size() && !space(s[end])) ++end;
  return std::string(s.substr(at, end - at));
}

// The first word start at or after `from`; npos when none.
size_t word_from(std::string_view s, size_t from) {
  while (from < s.size() && space(s[from])) ++from;
  return from < s.size() ? from : std::string_view::npos;
}

// The start of the last word that starts before `before`; npos when none.
size_t word_before(std::string_view s, size_t before) {
  // Example: in "go north", before = 8 gives 3 ("north") and before = 3 gives 0 ("go"); the min
  // lets callers pass the full size.
  size_t i = std::min(before, s.size());
  while (i > 0 && space(s[i - 1])) --i;
  if (i == 0) return std::string_view::npos;
  while (i > 0 && !space(s[i - 1])) --i;
  return i;
}

}  // namespace

// Places the cursor on the newest line at the first step after reset, and again when the lines
// shrink below it; with no lines, placed_ is cleared so the next step with text also starts at the
// newest line.
bool review_cursor::settle(const review_lines& lines) {
  const int count = lines.line_count();
  if (count <= 0) {
    placed_ = false;
    return false;
  }
  if (!placed_ || line_ >= count) {
    line_ = count - 1;
    column_ = 0;
    placed_ = true;
  }
  if (line_ < 0) line_ = 0;
  return true;
}

std::string review_cursor::say_line(const review_lines& lines) const {
  std::string text = lines.line_text(line_);
  // A line of only spaces or control bytes is spoken as "Blank" rather than as silence.
  return has_text(text) ? text : std::string(blank);
}

std::string review_cursor::previous_line(const review_lines& lines) {
  if (!settle(lines)) return std::string(no_text);
  // At the top the cursor stays where it is and only "Top" is said.
  if (line_ == 0) return std::string(at_top);
  --line_;
  column_ = 0;
  return say_line(lines);
}

std::string review_cursor::next_line(const review_lines& lines) {
  if (!settle(lines)) return std::string(no_text);
  if (line_ + 1 >= lines.line_count()) return std::string(at_bottom);
  ++line_;
  column_ = 0;
  return say_line(lines);
}

std::string review_cursor::top(const review_lines& lines) {
  if (!settle(lines)) return std::string(no_text);
  line_ = 0;
  column_ = 0;
  return say_line(lines);
}

std::string review_cursor::bottom(const review_lines& lines) {
  if (!settle(lines)) return std::string(no_text);
  line_ = lines.line_count() - 1;
  column_ = 0;
  return say_line(lines);
}

std::string review_cursor::current_line(const review_lines& lines) {
  // Unlike the other steps, this one neither moves nor says a fixed word: it returns empty text,
  // or the line raw, blank ones included.
  if (!settle(lines)) return {};
  return lines.line_text(line_);
}

std::string review_cursor::next_word(const review_lines& lines) {
  if (!settle(lines)) return std::string(no_text);
  // Past the word the cursor is on, then on to the next line with a word.
  std::string text = lines.line_text(line_);
  size_t from = size_t(column_);
  // Starting on a word skips it; starting on space takes the first word after. So on "go north"
  // with column 0, the next word is "north".
  if (from < text.size() && !space(text[from]))
    while (from < text.size() && !space(text[from])) ++from;
  size_t at = word_from(text, from);
  int n = line_;
  while (at == std::string_view::npos) {
    // Lines without a word are passed over; at the last line "Bottom" is said and line_ and
    // column_ stay unchanged.
    if (n + 1 >= lines.line_count()) return std::string(at_bottom);
    text = lines.line_text(++n);
    at = word_from(text, 0);
  }
  line_ = n;
  column_ = int(at);
  return word_at(text, at);
}

std::string review_cursor::previous_word(const review_lines& lines) {
  if (!settle(lines)) return std::string(no_text);
  std::string text = lines.line_text(line_);
  // Because column_ is a word's start, this yields the word before it; at column 0 it gives npos
  // and the search moves to the end of the line above.
  size_t at = word_before(text, size_t(column_));
  int n = line_;
  while (at == std::string_view::npos) {
    if (n == 0) return std::string(at_top);
    text = lines.line_text(--n);
    at = word_before(text, text.size());
  }
  line_ = n;
  column_ = int(at);
  return word_at(text, at);
}

// Blank lines are skipped and do not count; `count` of 0 or less gives "No text". Example: lines
// "a", "", "b", "  " with count 2 give "a\nb".
std::string last_lines(const review_lines& lines, int count) {
  std::vector<std::string> found;
  for (int n = lines.line_count() - 1; n >= 0 && int(found.size()) < count; --n) {
    std::string text = lines.line_text(n);
    if (has_text(text)) found.push_back(std::move(text));
  }
  if (found.empty()) return std::string(review_cursor::no_text);
  std::string out;
  for (auto it = found.rbegin(); it != found.rend(); ++it) {
    if (!out.empty()) out += '\n';
    out += *it;
  }
  return out;
}
