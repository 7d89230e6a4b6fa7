// What a player writes to automate play: aliases, triggers, highlights,
// timers and key bindings, each in a named group that can be switched off
// as a whole, plus the character's own Lua code and saved variables.
//
// Commands are written one to a line. "$1".."$9" in them stand for a
// pattern's captures (for a plain alias, the words after its name), "$0"
// for the whole match, "$*" for everything after an alias's name and "$$"
// for a dollar sign.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "text/colour_codes.h"

enum class match_kind { substring, word, regex };

// A colour a highlight gives: a colour code (0x31 red .. 0x37 white, 0 for
// "leave as it is") and whether it is bright; a background is shown as the
// display's reverse video, the one background it draws.
struct text_look {
  int colour = 0;
  bool bright = false;
  bool background = false;
  bool operator==(const text_look&) const = default;
  bool empty() const { return colour == 0 && !bright && !background; }
};
// The style a piece of text takes under the look.
text_style apply_look(text_style base, const text_look& look);
// "red", "bright red", "yellow on", "bright cyan background"... ; false
// when a word is not understood.
bool parse_look(std::string_view text, text_look& look);
std::string look_name(const text_look& look);

struct alias_rule {
  std::string group;
  // A plain word (the first word of the typed line) or, with `regex`, a
  // pattern the whole line must match.
  std::string pattern;
  bool regex = false;
  std::string commands;
  std::string script;  // Lua run after the commands
  bool enabled = true;
  bool operator==(const alias_rule&) const = default;
};

enum class highlight_span { none, words, line };

struct trigger_rule {
  std::string group;
  std::string pattern;
  match_kind kind = match_kind::substring;
  bool ignore_case = true;
  // Which display's lines it sees: empty for the main window, or a popup's
  // or channel's name.
  std::string destination;
  // Also fires on a prompt (text the server left without a line end),
  // when the block it came in ends.
  bool prompt = false;
  std::string commands;
  highlight_span span = highlight_span::none;
  text_look look;
  bool gag = false;
  std::string copy_channel;  // a channel tab's name, or empty
  std::string copy_popup;    // a popup window's name, or empty
  std::string sound;         // a sound of the sound pack
  std::string script;        // Lua
  bool enabled = true;
  bool operator==(const trigger_rule&) const = default;
};

struct highlight_rule {
  std::string group;
  std::string pattern;
  match_kind kind = match_kind::word;
  bool ignore_case = true;
  text_look look;
  bool enabled = true;
  bool operator==(const highlight_rule&) const = default;
};

struct timer_rule {
  std::string group;
  std::string name;
  int seconds = 60;
  bool repeat = true;
  std::string commands;
  std::string script;
  bool enabled = true;
  bool operator==(const timer_rule&) const = default;
};

struct key_rule {
  std::string group;
  std::string key;  // as normalise_key_name writes it: "Ctrl+F5", "KP_8"
  std::string commands;
  std::string script;
  bool enabled = true;
  bool operator==(const key_rule&) const = default;
};

struct script_set {
  std::vector<alias_rule> aliases;
  std::vector<trigger_rule> triggers;
  std::vector<highlight_rule> highlights;
  std::vector<timer_rule> timers;
  std::vector<key_rule> keys;
  std::set<std::string> groups_off;
  // The character's own functions, loaded once.
  std::string lua;
  // Variables scripts keep between sessions: the value's type letter ("s"
  // string, "n" number, "b" boolean) and its text.
  std::map<std::string, std::string> variables;

  bool group_on(std::string_view group) const { return !groups_off.contains(std::string(group)); }
  // Every group a rule names, sorted.
  std::vector<std::string> groups() const;
  bool operator==(const script_set&) const = default;
};

// A key's canonical name: modifiers in the order Ctrl, Alt, Shift, then the
// key ("A", "F5", "KP_8", "KP_Add", "Home"...), each "+"-joined; the case
// of the input does not matter. Empty when it is not a key name.
std::string normalise_key_name(std::string_view text);

// A character's name as a part of a file name: ASCII letters and digits
// only; empty when none is left.
std::string file_name_part(std::string_view name);

// The commands with the captures put in; `captures[0]` is the whole match.
// `rest` stands for "$*".
std::string substitute(std::string_view commands, const std::vector<std::string_view>& captures,
                       std::string_view rest = {});
