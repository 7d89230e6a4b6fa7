// Fuzzes what reaches the player's automation from outside: a scripts file
// (read as the character's own, and imported into rules that are there
// already) and the server's lines matched by its triggers and highlights,
// with its aliases expanded over the same lines as if typed. Lua is left
// out: the rules' scripts and the file's code are dropped before the rules
// are taken in.
//
// Input layout: the scripts document, then a 0 byte, then the lines
// (separated by line feeds). The first line byte picks, in its low bits,
// whether lines come as prompts first (bit 0), go to a channel instead of
// the main window (bit 1), and whether ";" stacks commands (bit 2); it is
// also a line's first byte. Without a 0 byte the whole input is the
// document and a few fixed lines are matched.
//
// Checked: a document that reads writes out as one that reads back to the
// same document; every pattern that matches a line is among the set's
// candidates for it; a line keeps its colour runs whole (each byte in one
// run, in order) and no line feed inside, whatever the rules did to it.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "scripting/line_matcher.h"
#include "scripting/script_engine.h"
#include "scripting/script_file.h"

namespace {

void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "scripting invariant broken: %s\n", what);
  std::abort();
}

class quiet_host final : public script_host {
 public:
  void send_command(std::string_view) override { ++sent; }
  void notice(std::string_view) override {}
  void echo(std::string_view, text_style) override {}
  void play_sound(std::string_view) override {}
  void copy_to_channel(std::string_view, const styled_line& line) override { check_line(line); }
  void copy_to_popup(std::string_view, const styled_line& line) override { check_line(line); }
  std::string status_value(std::string_view) override { return "1"; }
  size_t sent = 0;

  static void check_line(const styled_line& line) {
    size_t at = 0;
    for (const styled_run& r : line.runs()) {
      require(r.begin == at && r.end > r.begin, "runs leave a gap or overlap");
      at = r.end;
    }
    require(at == line.text().size(), "runs do not cover the line");
    require(line.content().find('\n') == std::string_view::npos, "line feed inside a line");
  }
};

// The patterns of the rules as the engine compiles them, each checked
// against the candidates of the set.
void check_candidates(const script_set& set, const std::vector<std::string>& lines) {
  pattern_set patterns;
  std::string error;
  for (const trigger_rule& t : set.triggers) patterns.add(t.pattern, t.kind, t.ignore_case, error);
  for (const highlight_rule& h : set.highlights) patterns.add(h.pattern, h.kind, h.ignore_case, error);
  patterns.build();
  std::vector<int> candidates;
  for (const std::string& line : lines) {
    patterns.candidates(line, candidates);
    require(std::is_sorted(candidates.begin(), candidates.end()), "candidates out of order");
    require(std::adjacent_find(candidates.begin(), candidates.end()) == candidates.end(), "a candidate twice");
    for (int n = 0; n < int(patterns.size()); ++n) {
      compiled_pattern::match m;
      if (!patterns.pattern(n).find(line, 0, m)) continue;
      require(m.begin[0] <= m.end[0] && m.end[0] <= line.size(), "match outside the line");
      require(std::binary_search(candidates.begin(), candidates.end(), n), "a matching pattern is no candidate");
    }
  }
}

std::string import_path() {
  static const std::string path = [] {
    char name[] = "/tmp/fuzz_scripting_XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    return std::string(name);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string_view document = input.substr(0, split);
  // Lines as strings: the sanitizer's regexec reads to the terminating 0,
  // though the C library stops where REG_STARTEND says.
  std::vector<std::string> lines;
  if (split == std::string_view::npos) {
    lines = {"You are hungry.", "Brenna tells you 'hello'", "<120hp 30m> ", "go north;look", ""};
  } else {
    std::string_view rest = input.substr(split + 1);
    while (!rest.empty()) {
      const size_t end = std::min(rest.find('\n'), rest.size());
      lines.emplace_back(rest.substr(0, end));
      rest.remove_prefix(std::min(end + 1, rest.size()));
    }
  }
  const uint8_t mode = lines.empty() || lines[0].empty() ? 0 : uint8_t(lines[0][0]);

  script_set set;
  if (!read_scripts(document, set)) return 0;
  // What was written reads back as the same document.
  const std::string written = write_scripts(set);
  script_set again;
  require(read_scripts(written, again), "a written document does not read");
  require(write_scripts(again) == written, "a written document reads back otherwise");

  // An import adds to the rules there are.
  {
    const std::string path = import_path();
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(document.data(), 1, document.size(), f);
      std::fclose(f);
      script_set into = again;
      std::string error;
      if (import_scripts(path, into, error))
        require(into.triggers.size() == 2 * set.triggers.size() && into.aliases.size() == 2 * set.aliases.size(),
                "an import lost rules");
    }
  }

  // No Lua: the rules' own actions only.
  set.lua.clear();
  for (alias_rule& a : set.aliases) a.script.clear();
  for (trigger_rule& t : set.triggers) t.script.clear();
  for (timer_rule& t : set.timers) t.script.clear();
  for (key_rule& k : set.keys) k.script.clear();

  check_candidates(set, lines);

  quiet_host host;
  script_engine engine(host, [] { return 1000.0; });
  engine.set_rules(set);
  engine.set_separator((mode & 4) ? ';' : 0);
  const std::string_view destination = (mode & 2) ? std::string_view("chat") : script_engine::main_window;
  for (const std::string& text : lines) {
    styled_line line;
    line.set_destination(destination);
    line.append(text, reset_style);
    if (mode & 1) {
      engine.on_prompt(line);
      quiet_host::check_line(line);
      line.set_shown(line.size());
    }
    line.append('\n', reset_style);
    engine.on_line(line);
    quiet_host::check_line(line);
    require(line.whole(), "a line lost its end");
    size_t expanded = 0;
    engine.expand(text, [&](std::string_view) { ++expanded; });
    require(expanded <= size_t(script_engine::most_expanded), "an alias expanded without bound");
    (void)engine.explain(text);
  }
  engine.set_connected(true);
  engine.tick();
  return 0;
}
