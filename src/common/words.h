// Word helpers shared by the tag dispatcher, the command interpreter and the
// payload readers. All of them take byte strings that may hold anything the
// server sent; none of them allocates.
#pragma once

#include <cstdint>
#include <string_view>

// A word ends at a blank, a tab, a line feed or the end of the text.
constexpr bool is_word_end(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The first word of `text` equals the first word of `keyword`, ASCII letters
// compared without regard to case. Leading blanks are not skipped. Only the
// first 400 characters take part: two words that agree that far match, and
// a hostile payload never costs more than a short compare.
bool word_match(std::string_view text, std::string_view keyword);

// The text from its second word on (leading separators skipped, then the first
// word, then the separators after it); empty when there is no second word.
std::string_view next_word(std::string_view text);

// The first word of `text` is a case-insensitive prefix of `command` and at
// least `minimum` characters long. A first word longer than the command does
// not match. At most 400 bytes are compared.
bool abbrev_match(std::string_view text, std::string_view command, int minimum);

// Leading-number conversion as payloads use it: leading white space skipped,
// an optional sign, then decimal digits up to the first other byte; no digits
// gives 0. Values beyond 32 bits saturate instead of overflowing.
int32_t leading_number(std::string_view text);
