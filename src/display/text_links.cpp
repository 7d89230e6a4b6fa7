// Finding a web address under the mouse in one line of text.
#include <cctype>
#include <cstring>

#include "display/text_store.h"

namespace {

bool link_char(char c) { return c >= 0x21 && c <= 0x7E && !std::strchr("!\"'()*<>`", c); }

bool has_scheme(std::string_view s) {
  return s.starts_with("http://") || s.starts_with("https://") || s.starts_with("ftp://");
}

bool trimmed(char c) { return c == '.' || c == ',' || c == '?'; }

bool lower(char c) { return c >= 'a' && c <= 'z'; }

// Text without a scheme or "www." passes only when it looks like a host name:
// every ':' introduces a port number, and some '.' is followed by a short
// lower-case ending at the end or before a '/'. That keeps "3.5" and
// "note:this.that" from being taken for addresses.
bool plausible(std::string_view s) {
  if (has_scheme(s) || s.starts_with("www.")) return true;
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] == ':' && (i + 1 == s.size() || !std::isdigit(static_cast<unsigned char>(s[i + 1])))) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '.') continue;
    size_t j = i + 1;
    while (j < s.size() && lower(s[j])) ++j;
    const size_t letters = j - i - 1;
    if (letters >= 2 && letters <= 4 && (j == s.size() || s[j] == '/')) return true;
  }
  return false;
}

}  // namespace

link_span find_link(std::string_view s, int p) {
  const int n = int(s.size());
  if (p < 0 || p >= n || !link_char(s[size_t(p)])) return {};

  // Back to the start of the word, or to a scheme inside it ("see:http://…").
  int start = p;
  while (!has_scheme(s.substr(size_t(start))) && start > 0 && link_char(s[size_t(start - 1)])) --start;
  int end = p;
  while (end + 1 < n && link_char(s[size_t(end + 1)])) ++end;

  // Sentence punctuation around an address is not part of it.
  while (start < end && trimmed(s[size_t(start)])) ++start;
  while (end > start && trimmed(s[size_t(end)])) --end;

  const std::string_view candidate = s.substr(size_t(start), size_t(end - start + 1));
  if (!has_scheme(candidate)) {
    const size_t at = candidate.find('@');
    if (at != std::string_view::npos && at + 1 < candidate.size()) return {};  // a mail address
  }
  if (candidate.find('.') == std::string_view::npos || !plausible(candidate)) return {};
  return {start, end};
}
