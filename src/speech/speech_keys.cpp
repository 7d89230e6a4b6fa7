/*
 * Maps key names and "//speak" words to speech actions through one table, so an action's default
 * key and its command word sit together. speech_key_for compares key names exactly, case included,
 * while speech_command compares words without regard to ASCII case. Both fill in count only for
 * last_lines.
 */
#include "speech/speech_keys.h"

#include <cctype>
#include <string>

namespace {

struct named_action {
  std::string_view key;   // default key
  std::string_view word;  // after "//speak"
  speech_action action;
};

// Control and Alt together with a letter or arrow are free in the client
// (Control alone scrolls and switches, Alt with a letter opens a menu);
// Alt with a digit says the last lines.
constexpr named_action table[] = {
    {"Ctrl+Alt+S", "mode", speech_action::mode},
    {"Ctrl+Alt+H", "health", speech_action::points},
    {"Ctrl+Alt+X", "experience", speech_action::experience},
    {"Ctrl+Alt+E", "enemy", speech_action::enemy},
    {"Ctrl+Alt+A", "area", speech_action::place},
    {"Ctrl+Alt+G", "group", speech_action::group},
    {"Ctrl+Alt+Up", "previous", speech_action::review_previous_line},
    {"Ctrl+Alt+Down", "next", speech_action::review_next_line},
    {"Ctrl+Alt+Left", "previousword", speech_action::review_previous_word},
    {"Ctrl+Alt+Right", "nextword", speech_action::review_next_word},
    {"Ctrl+Alt+Home", "top", speech_action::review_top},
    {"Ctrl+Alt+End", "bottom", speech_action::review_bottom},
    {"Ctrl+Alt+C", "copy", speech_action::review_copy},
    {"Ctrl+Alt+W", "channel", speech_action::channel_lines},
    {"Ctrl+Alt+P", "popup", speech_action::popup_lines},
    {"Ctrl+Alt+PageUp", "faster", speech_action::faster},
    {"Ctrl+Alt+PageDown", "slower", speech_action::slower},
};

bool same_word(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Splits on spaces and tabs only and moves `rest` past the token; with nothing left it returns an
// empty view, which no table word equals.
std::string_view next_token(std::string_view& rest) {
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  size_t end = 0;
  while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t') ++end;
  const std::string_view token = rest.substr(0, end);
  rest.remove_prefix(end);
  return token;
}

}  // namespace

speech_key speech_key_for(std::string_view key_name) {
  // Only "Alt+1" to "Alt+9" match here; "Alt+0" or "Alt+10" fall through to the table and find
  // nothing.
  if (key_name.size() == 5 && key_name.starts_with("Alt+") && key_name[4] >= '1' && key_name[4] <= '9')
    return {speech_action::last_lines, key_name[4] - '0'};
  for (const named_action& a : table)
    if (a.key == key_name) return {a.action, 0};
  return {};
}

speech_key speech_command(std::string_view line, bool& is_speak) {
  std::string_view rest = line;
  // Leading blanks are allowed and the case of "//speak" does not matter; tokens after the action
  // word are ignored.
  is_speak = same_word(next_token(rest), "//speak");
  if (!is_speak) return {};
  const std::string_view word = next_token(rest);
  if (same_word(word, "lines")) {
    const std::string_view n = next_token(rest);
    int count = 0;
    for (char c : n) {
      if (c < '0' || c > '9' || count > 1000) break;
      count = count * 10 + (c - '0');
    }
    return {speech_action::last_lines, count < 1 ? 1 : count > 100 ? 100 : count};
  }
  for (const named_action& a : table)
    if (same_word(a.word, word)) return {a.action, 0};
  return {};
}
