/*
 * Applies a character's aliases, triggers, highlights, timers and key bindings, all held in one
 * script_set in rules_. set_rules stores the rules, rebuilds the Lua sandbox (carrying script
 * variables across), compiles trigger and highlight patterns into patterns_ with refs_ naming the
 * rule behind each, and resets the timers. Typed lines go through expand, which recurses via
 * expand_at and expand_alias under the depth_ and expanded_ limits. Incoming lines reach
 * match_line through on_line and on_prompt, where prompt_matched_ carries how much of a prompt was
 * already matched. Timers fire from tick against the now_ clock, only while connected.
 */
#include "scripting/script_engine.h"

#include <algorithm>
#include <cctype>

#include "text/styled_line.h"

namespace {

// Compares byte by byte, ignoring case, after checking the lengths: "Kill" equals "kill", but
// "kil" does not. The cast to unsigned char keeps bytes above 127 valid input for std::tolower.
bool same_word(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Only space and tab count as blank; trim also strips '\r', so a line ending in CRLF loses it.
bool blank(char c) { return c == ' ' || c == '\t'; }

// Returns a view into the same storage, so it is valid only while that storage lives: "  north\r"
// gives "north", and an all-blank input gives an empty view.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (blank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (blank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// One view per group of the match, [0] being the whole match; the views point into `text` and must
// not outlive it.
std::vector<std::string_view> capture_views(std::string_view text, const compiled_pattern::match& m) {
  std::vector<std::string_view> out;
  for (int i = 0; i < m.count; ++i) out.push_back(text.substr(m.begin[i], m.end[i] - m.begin[i]));
  return out;
}

}  // namespace

// The reserve spares the first lines a reallocation in candidates_; remake_lua builds a sandbox
// even before any rules arrive.
script_engine::script_engine(script_host& host, clock now) : host_(host), now_(std::move(now)) {
  candidates_.reserve(64);
  remake_lua();
}

script_engine::~script_engine() = default;

void script_engine::remake_lua() {
  // A running state's variables are newer than those stored in rules_, so they are kept; only with
  // no state are the stored ones used.
  const auto vars = lua_ ? lua_->variables() : rules_.variables;
  lua_ = std::make_unique<lua_sandbox>(static_cast<lua_actions&>(*this), allow_system_);
  lua_->set_variables(vars);
  // A failing chunk is reported by the sandbox itself; the state stays, holding the variables but
  // not the chunk's functions.
  if (!rules_.lua.empty()) lua_->load(rules_.lua, "script");
}

void script_engine::allow_system(bool allow) {
  // Without this check an unchanged setting would still rebuild the state and run the character's
  // chunk again.
  if (allow == allow_system_) return;
  allow_system_ = allow;
  remake_lua();
}

void script_engine::set_rules(script_set rules) {
  rules_ = std::move(rules);
  // Dropping the state first makes remake_lua take the new set's variables instead of the old
  // state's.
  lua_.reset();
  remake_lua();
  compile();
  // Every timer restarts as not done; set_connected then schedules them one period ahead when a
  // connection is open.
  timers_.assign(rules_.timers.size(), timer_state{});
  set_connected(connected_);
}

script_set script_engine::rules() const {
  script_set out = rules_;
  if (lua_) out.variables = lua_->variables();
  return out;
}

// Only groups_off changes; patterns stay compiled, and live() consults the groups each time a rule
// is considered, so the change takes effect on the next line or tick.
void script_engine::set_group(std::string_view group, bool on) {
  if (on) rules_.groups_off.erase(std::string(group));
  else rules_.groups_off.insert(std::string(group));
}

// A trigger or highlight gets a refs_ entry only when its pattern was added, which keeps refs_ in
// step with the added patterns; triggers come first, then highlights.
void script_engine::compile() {
  patterns_.clear();
  refs_.clear();
  other_destinations_ = any_highlight_ = any_prompt_ = false;
  std::string error;
  for (size_t i = 0; i < rules_.triggers.size(); ++i) {
    const trigger_rule& t = rules_.triggers[i];
    if (patterns_.add(t.pattern, t.kind, t.ignore_case, error) < 0) {
      host_.notice("Trigger \"" + t.pattern + "\" left out: " + error);
      continue;
    }
    refs_.push_back({true, int(i)});
    // An empty destination means the main window; this flag lets match_line drop lines of other
    // displays early.
    if (!t.destination.empty() && t.destination != main_window) other_destinations_ = true;
    if (t.prompt) any_prompt_ = true;
  }
  for (size_t i = 0; i < rules_.highlights.size(); ++i) {
    const highlight_rule& h = rules_.highlights[i];
    if (patterns_.add(h.pattern, h.kind, h.ignore_case, error) < 0) {
      host_.notice("Highlight \"" + h.pattern + "\" left out: " + error);
      continue;
    }
    refs_.push_back({false, int(i)});
    any_highlight_ = true;
  }
  // build runs once, after every pattern is in.
  patterns_.build();
  alias_regex_.clear();
  // One slot per alias, including plain-word ones, so the alias index addresses it directly.
  alias_regex_.resize(rules_.aliases.size());
  for (size_t i = 0; i < rules_.aliases.size(); ++i) {
    const alias_rule& a = rules_.aliases[i];
    // Regex aliases are always compiled ignoring case.
    if (a.regex && !alias_regex_[i].compile(a.pattern, match_kind::regex, true, error))
      host_.notice("Alias \"" + a.pattern + "\" left out: " + error);
  }
}

// ---- aliases

void script_engine::expand(std::string_view line, const std::function<void(std::string_view)>& next) {
  // The counters reset only at the outermost call; a command that re-enters expand while an
  // expansion is under way (depth_ above zero) shares the limits of the line that started it.
  if (depth_ == 0) {
    expanded_ = 0;
    loop_reported_ = false;
  }
  expand_at(line, next);
}

void script_engine::expand_at(std::string_view line, const std::function<void(std::string_view)>& next) {
  // Stops self-expanding aliases with one notice per typed line: an alias "a" whose command is "a"
  // nests until depth_ reaches 10, or expansion stops after 200 commands handed on.
  if (depth_ >= deepest_alias || expanded_ >= most_expanded) {
    if (!loop_reported_)
      host_.notice("Alias stopped: \"" + std::string(line.substr(0, 60)) + "\" expands into itself (more than " +
                   std::to_string(deepest_alias) + " levels or " + std::to_string(most_expanded) + " commands).");
    loop_reported_ = true;
    return;
  }
  ++depth_;
  // Command stacking: with ';', "n;e" splits at 1, giving "n", then "e" from 2 to 3; at becomes 4
  // and the loop ends. Each piece is expanded on its own, so it may be an alias, and "n;;e" hands
  // an empty middle piece on.
  if (separator_ && line.find(separator_) != std::string_view::npos) {
    for (size_t at = 0; at <= line.size();) {
      const size_t end = std::min(line.find(separator_, at), line.size());
      expand_at(trim(line.substr(at, end - at)), next);
      at = end + 1;
    }
  } else if (!expand_alias(line, next)) {
    // Each command handed on counts toward most_expanded.
    ++expanded_;
    next(line);
  }
  --depth_;
}

// The first live alias that matches wins, in rules order; returning true swallows the line even
// when the alias has no commands.
bool script_engine::expand_alias(std::string_view line, const std::function<void(std::string_view)>& next) {
  for (size_t i = 0; i < rules_.aliases.size(); ++i) {
    const alias_rule& a = rules_.aliases[i];
    if (!live(a.enabled, a.group)) continue;
    std::vector<std::string_view> captures;
    std::string_view rest;
    if (a.regex) {
      compiled_pattern::match m;
      // A regex alias must cover the whole line: the match has to start at 0 and end at the line's
      // end.
      if (!alias_regex_[i].find(line, 0, m) || m.begin[0] != 0 || m.end[0] != line.size()) continue;
      captures = capture_views(line, m);
    } else {
      size_t end = 0;
      while (end < line.size() && !blank(line[end])) ++end;
      if (!same_word(line.substr(0, end), a.pattern)) continue;
      // For "k orc 2" and alias "k", the captures become "k orc 2", "orc", "2", and rest is "orc
      // 2".
      captures.push_back(line);
      rest = trim(line.substr(end));
      // At most ten captures, the whole line included, so only the first nine words of the rest
      // are kept.
      for (size_t at = 0; at < rest.size() && captures.size() < 10;) {
        while (at < rest.size() && blank(rest[at])) ++at;
        size_t e = at;
        while (e < rest.size() && !blank(rest[e])) ++e;
        if (e > at) captures.push_back(rest.substr(at, e - at));
        at = e;
      }
    }
    const std::string commands = substitute(a.commands, captures, rest);
    // Each non-empty line of the alias's commands goes through expand_at again, so it can hit
    // further aliases or separators and counts against the same limits.
    for (size_t at = 0; at < commands.size();) {
      const size_t end = std::min(commands.find('\n', at), commands.size());
      const std::string_view one = trim(std::string_view(commands).substr(at, end - at));
      if (!one.empty()) expand_at(one, next);
      at = end + 1;
    }
    if (!a.script.empty()) {
      // depth_ is raised while the script runs so commands it sends back through expand keep the
      // current counters instead of resetting them.
      ++depth_;
      run_script(a.script, "alias " + a.pattern, captures, nullptr);
      --depth_;
    }
    return true;
  }
  return false;
}

// ---- triggers and highlights

void script_engine::run_commands(std::string_view commands, const std::vector<std::string_view>& captures) {
  if (commands.empty()) return;
  // Each non-empty trimmed line goes to host_.send_command, which passes it through the aliases
  // again.
  const std::string text = substitute(commands, captures);
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view one = trim(std::string_view(text).substr(at, end - at));
    if (!one.empty()) host_.send_command(one);
    at = end + 1;
  }
}

void script_engine::run_script(std::string_view code, std::string_view name,
                               const std::vector<std::string_view>& captures, styled_line* line) {
  if (code.empty() || !lua_) return;
  lua_->run(code, name, captures, line);
}

void script_engine::on_line(styled_line& line) {
  size_t skip = 0;
  // On a prompt already seen by on_prompt, prompt_matched_ holds the length it had then; capped at
  // shown(), that head is passed as the skip for prompt triggers.
  if (line.shown() > 0 && prompt_matched_ > 0) skip = std::min(prompt_matched_, line.shown());
  // Cleared so the next line starts with no skip.
  prompt_matched_ = 0;
  match_line(line, false, skip);
}

void script_engine::on_prompt(styled_line& line) {
  // Without prompt triggers or highlights nothing can act on a prompt, and prompt_matched_ is left
  // as it was.
  if (!any_prompt_ && !any_highlight_) return;
  const size_t skip = prompt_matched_;
  match_line(line, true, skip);
  // Records how far this pass saw, so the on_line or on_prompt that follows on the same line does
  // not fire prompt triggers on that head again.
  prompt_matched_ = line.size();
}

void script_engine::match_line(styled_line& line, bool prompt, size_t skip_before) {
  if (patterns_.size() == 0) return;
  const bool main = line.destination() == main_window;
  // A line of another display can only be touched by a trigger aimed elsewhere or by a highlight.
  if (!main && !other_destinations_ && !any_highlight_) return;
  const std::string_view content = line.content();
  patterns_.candidates(content, candidates_);
  for (const int n : candidates_) {
    const rule_ref r = refs_[size_t(n)];
    const compiled_pattern& p = patterns_.pattern(n);
    if (!r.trigger) {
      const highlight_rule& h = rules_.highlights[size_t(r.index)];
      // Highlights run on every line, prompts included, and colour only from shown() on.
      if (live(h.enabled, h.group)) highlight_all(p, h.look, line, line.shown());
      continue;
    }
    const trigger_rule& t = rules_.triggers[size_t(r.index)];
    if (!live(t.enabled, t.group) || (prompt && !t.prompt)) continue;
    // A trigger with no destination acts on main-window lines only; otherwise the destination must
    // match exactly.
    if (t.destination.empty() ? !main : line.destination() != t.destination) continue;
    // Only prompt triggers receive the skip.
    apply_trigger(t, p, line, t.prompt ? skip_before : 0);
  }
}

void script_engine::highlight_all(const compiled_pattern& p, const text_look& look, styled_line& line, size_t from) {
  const std::string_view content = line.content();
  compiled_pattern::match m;
  for (size_t at = 0; at <= content.size() && p.find(content, at, m);) {
    const size_t b = std::max(m.begin[0], from), e = m.end[0];
    if (e > b) line.recolour(b, e, apply_look(line.style_at(b), look));
    // An empty match advances one byte so the loop cannot stall: a match [3,3) moves at to 4. A
    // match [2,8) with from 5 recolours only [5,8).
    at = e > m.begin[0] ? e : m.begin[0] + 1;
  }
}

void script_engine::apply_trigger(const trigger_rule& t, const compiled_pattern& p, styled_line& line,
                                  size_t skip_before) {
  const std::string_view content = line.content();
  compiled_pattern::match m;
  size_t at = 0;
  // The first match past what an earlier pass over the prompt already saw.
  for (;;) {
    if (!p.find(content, at, m)) return;
    // With skip 6, a match [0,4) is passed over and the search resumes at 4; with skip 0 the first
    // match is taken.
    if (m.end[0] > skip_before || (skip_before == 0)) break;
    at = m.end[0] > m.begin[0] ? m.end[0] : m.begin[0] + 1;
  }
  // The captures live in the line, which actions may change: copy them.
  std::vector<std::string> owned;
  for (int i = 0; i < m.count; ++i) owned.emplace_back(content.substr(m.begin[i], m.end[i] - m.begin[i]));
  const std::vector<std::string_view> captures(owned.begin(), owned.end());

  // Gagging and colouring happen before the copies are made, and the script runs last, after the
  // commands and the sound, with this line as the one gag() and highlight() act on.
  if (t.gag) line.hold();
  if (t.span == highlight_span::line) {
    if (content.size() > line.shown())
      line.recolour(line.shown(), content.size(), apply_look(line.style_at(line.shown()), t.look));
  } else if (t.span == highlight_span::words) {
    highlight_all(p, t.look, line, line.shown());
  }
  if (!t.copy_channel.empty()) host_.copy_to_channel(t.copy_channel, line);
  if (!t.copy_popup.empty()) host_.copy_to_popup(t.copy_popup, line);
  run_commands(t.commands, captures);
  if (!t.sound.empty()) host_.play_sound(t.sound);
  run_script(t.script, "trigger " + t.pattern, captures, &line);
}

// ---- timers

void script_engine::set_connected(bool connected) {
  connected_ = connected;
  if (!connected) return;
  const double now = now_();
  // Each timer falls due one period after connecting, a period being at least one second;
  // disconnecting only clears the flag, which stops tick and next_due.
  for (size_t i = 0; i < timers_.size(); ++i) timers_[i] = {now + std::max(1, rules_.timers[i].seconds), false};
}

void script_engine::tick() {
  if (!connected_ || timers_.empty()) return;
  const double now = now_();
  for (size_t i = 0; i < timers_.size() && i < rules_.timers.size(); ++i) {
    timer_state& s = timers_[i];
    const timer_rule& t = rules_.timers[i];
    if (s.done || now < s.due) continue;
    const double period = std::max(1, t.seconds);
    // A timer that fell far behind (the client was busy) fires once.
    s.due = std::max(s.due + period, now + period / 2);
    // The schedule advances and a one-shot is used up before the live check, so a disabled or
    // grouped-off timer still loses its turn.
    if (!t.repeat) s.done = true;
    if (!live(t.enabled, t.group)) continue;
    run_commands(t.commands, {});
    run_script(t.script, "timer " + t.name, {}, nullptr);
  }
}

double script_engine::next_due() const {
  if (!connected_) return -1;
  double best = -1;
  const double now = now_();
  for (size_t i = 0; i < timers_.size() && i < rules_.timers.size(); ++i) {
    if (timers_[i].done || !live(rules_.timers[i].enabled, rules_.timers[i].group)) continue;
    // An overdue timer counts as 0 seconds away; the result is the smallest wait, or -1 when no
    // live timer remains.
    const double in = std::max(0.0, timers_[i].due - now);
    if (best < 0 || in < best) best = in;
  }
  return best;
}

// ---- keys

bool script_engine::key(std::string_view name) {
  for (const key_rule& k : rules_.keys) {
    if (!live(k.enabled, k.group) || k.key != name) continue;
    // Resetting depth_ makes the commands this key sends start a fresh expansion with new limits.
    depth_ = 0;
    run_commands(k.commands, {});
    run_script(k.script, "key " + k.key, {}, nullptr);
    // The first live binding with the exact name takes the key, even if it has no commands or
    // script.
    return true;
  }
  return false;
}

// ---- the editor's test box

std::vector<std::string> script_engine::explain(std::string_view sample) const {
  std::vector<std::string> out;
  // A local list, since this const method cannot reuse candidates_.
  std::vector<int> candidates;
  patterns_.candidates(sample, candidates);
  for (const int n : candidates) {
    const rule_ref r = refs_[size_t(n)];
    compiled_pattern::match m;
    // Only the first match from the start of the sample is described.
    if (!patterns_.pattern(n).find(sample, 0, m)) continue;
    const std::string matched(sample.substr(m.begin[0], m.end[0] - m.begin[0]));
    if (!r.trigger) {
      const highlight_rule& h = rules_.highlights[size_t(r.index)];
      // Highlights are listed whatever their enabled state or group; triggers are marked "(off)"
      // instead.
      out.push_back("highlight \"" + h.pattern + "\": \"" + matched + "\" in " + look_name(h.look));
      continue;
    }
    const trigger_rule& t = rules_.triggers[size_t(r.index)];
    std::string what = "trigger \"" + t.pattern + "\"";
    if (!live(t.enabled, t.group)) what += " (off)";
    what += " matches \"" + matched + "\":";
    const std::vector<std::string_view> captures = capture_views(sample, m);
    if (t.gag) what += " gag;";
    if (t.span != highlight_span::none)
      what += std::string(t.span == highlight_span::line ? " colour the line " : " colour the words ") +
              look_name(t.look) + ";";
    if (!t.commands.empty()) {
      std::string sent = substitute(t.commands, captures);
      std::replace(sent.begin(), sent.end(), '\n', ';');
      what += " send \"" + sent + "\";";
    }
    if (!t.copy_channel.empty()) what += " copy to channel " + t.copy_channel + ";";
    if (!t.copy_popup.empty()) what += " copy to popup " + t.copy_popup + ";";
    if (!t.sound.empty()) what += " play " + t.sound + ";";
    if (!t.script.empty()) what += " run its script;";
    out.push_back(what);
  }
  for (size_t i = 0; i < rules_.aliases.size(); ++i) {
    const alias_rule& a = rules_.aliases[i];
    bool hit = false;
    if (a.regex) {
      compiled_pattern::match m;
      // Aliases are tested the same way expand_alias tests them, but without checking enabled or
      // group.
      hit = alias_regex_[i].find(sample, 0, m) && m.begin[0] == 0 && m.end[0] == sample.size();
    } else {
      size_t end = 0;
      while (end < sample.size() && !blank(sample[end])) ++end;
      hit = same_word(sample.substr(0, end), a.pattern);
    }
    if (hit) out.push_back("typed, alias \"" + a.pattern + "\" would expand it");
  }
  return out;
}
