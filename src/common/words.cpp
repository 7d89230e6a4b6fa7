/*
 * Implements the word helpers over string views without allocating. Each helper treats the view's
 * end, an embedded NUL byte or a word-end character as the end of a word, and folds case for ASCII
 * letters only. Comparisons stop after max_compare characters, and leading_number builds its value
 * in 64 bits, clamping as it goes.
 */
#include "common/words.h"

#include <limits>

namespace {

constexpr size_t max_compare = 400;

char fold(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// An index at or past the view's size counts as an end, so callers never index out of range.
bool ends_at(std::string_view s, size_t i) { return i >= s.size() || s[i] == '\0' || is_word_end(s[i]); }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

bool word_match(std::string_view text, std::string_view keyword) {
  for (size_t i = 0; i < max_compare; ++i) {
    const bool text_end = ends_at(text, i);
    const bool key_end = ends_at(keyword, i);
    // Both words must end at the same index: "look" against "looking" fails at i=4, where only the
    // text has ended.
    if (text_end || key_end) return text_end && key_end;
    if (fold(text[i]) != fold(keyword[i])) return false;
  }
  // Only the first 400 characters are compared, and they agreed.
  return true;
}

std::string_view next_word(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && is_word_end(text[i])) ++i;
  while (i < text.size() && text[i] != '\0' && !is_word_end(text[i])) ++i;
  while (i < text.size() && is_word_end(text[i])) ++i;
  if (i >= text.size() || text[i] == '\0') return {};
  return text.substr(i);
}

bool abbrev_match(std::string_view text, std::string_view command, int minimum) {
  size_t i = 0;
  for (; i < max_compare && !ends_at(text, i); ++i) {
    if (i >= command.size() || fold(text[i]) != fold(command[i])) return false;
  }
  // After 400 agreeing bytes, a first word that still goes on is refused rather than accepted.
  if (i >= max_compare && !ends_at(text, i)) return false;
  return int(i) >= minimum;
}

int32_t leading_number(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && is_space(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  // The limit is 2^31, so "-2147483648" yields INT32_MIN; clamping after each digit keeps the
  // value from overflowing int64.
  constexpr int64_t limit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > limit) value = limit;
  }
  if (negative) return int32_t(-value);
  // For example, "3000000000" clamps to 2^31 and returns INT32_MAX.
  return value >= limit ? std::numeric_limits<int32_t>::max() : int32_t(value);
}
