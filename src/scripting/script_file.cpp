/*
 * Turns a script_set into XML text and back, and moves it to and from files. write_scripts writes
 * each rule as an element holding its fields, optionally only one group's rules, in which case the
 * Lua chunk and variables are left out. read_scripts builds a fresh set and replaces the caller's
 * only when the root element is right, skipping elements it does not know. load_script_file,
 * save_script_file, import_scripts and export_group wrap these with the file helpers; an import
 * appends rules and switched-off groups but takes neither Lua code nor variables.
 */
#include "scripting/script_file.h"

#include "config/file_read.h"
#include "config/file_replace.h"
#include "config/xml_document.h"

namespace {

// A script or a command list is longer than the reader's usual text.
constexpr size_t longest_text = size_t(1) << 20;
// Once this many rules are read, every later element is skipped, including group_off, lua and
// variable elements.
constexpr size_t most_rules = 10000;

// Substring, and any value not named in the switch, is written as "substring".
const char* kind_name(match_kind k) {
  switch (k) {
    case match_kind::word: return "word";
    case match_kind::regex: return "regex";
    case match_kind::substring: break;
  }
  return "substring";
}

// Unknown or empty text reads as substring, the same fallback the writer uses.
match_kind kind_of(std::string_view s) {
  if (s == "word") return match_kind::word;
  if (s == "regex") return match_kind::regex;
  return match_kind::substring;
}

const char* span_name(highlight_span s) {
  // Unknown spans are written as "none", and span_of reads anything unrecognised back as none.
  return s == highlight_span::line ? "line" : s == highlight_span::words ? "words" : "none";
}

highlight_span span_of(std::string_view s) {
  return s == "line" ? highlight_span::line : s == "words" ? highlight_span::words : highlight_span::none;
}

void text_element(xml_writer& w, std::string_view name, std::string_view text) {
  // Empty text writes no element; on reading, an absent element leaves the field as the newly made
  // rule holds it.
  if (!text.empty()) w.write_element(name, text);
}

bool as_bool(xml_reader& r) {
  int32_t v = 0;
  r.read_int(v);
  // Any nonzero number reads as true, matching the 0 or 1 that write_int_element stores for
  // booleans.
  return v != 0;
}

}  // namespace

std::string script_file_path(const std::string& config_dir, std::string_view character) {
  const std::string part = file_name_part(character);
  // An empty part yields an empty path, which callers have to check; directory "/cfg" and part
  // "Aria" give "/cfg/scripts_Aria.xml".
  if (part.empty()) return {};
  return config_dir + "/scripts_" + part + ".xml";
}

// With a null group the whole set is written; otherwise only the rules and the group_off entry of
// that group.
std::string write_scripts(const script_set& set, const std::string* group) {
  std::string out;
  xml_writer w(out);
  w.write_header();
  w.open_element("scripts", true);
  auto wanted = [&](const std::string& g) { return !group || g == *group; };
  for (const alias_rule& a : set.aliases) {
    if (!wanted(a.group)) continue;
    w.open_element("alias", true);
    text_element(w, "group", a.group);
    // The pattern is written even when empty, unlike optional fields.
    w.write_element("pattern", a.pattern);
    w.write_int_element("regex", a.regex);
    text_element(w, "commands", a.commands);
    text_element(w, "script", a.script);
    w.write_int_element("enabled", a.enabled);
    w.close_element(true);
  }
  for (const trigger_rule& t : set.triggers) {
    if (!wanted(t.group)) continue;
    w.open_element("trigger", true);
    text_element(w, "group", t.group);
    w.write_element("pattern", t.pattern);
    w.write_element("kind", kind_name(t.kind));
    w.write_int_element("ignore_case", t.ignore_case);
    text_element(w, "destination", t.destination);
    w.write_int_element("prompt", t.prompt);
    text_element(w, "commands", t.commands);
    w.write_element("highlight", span_name(t.span));
    text_element(w, "colour", look_name(t.look));
    w.write_int_element("gag", t.gag);
    text_element(w, "copy_channel", t.copy_channel);
    text_element(w, "copy_popup", t.copy_popup);
    text_element(w, "sound", t.sound);
    text_element(w, "script", t.script);
    w.write_int_element("enabled", t.enabled);
    w.close_element(true);
  }
  for (const highlight_rule& h : set.highlights) {
    if (!wanted(h.group)) continue;
    w.open_element("highlight", true);
    text_element(w, "group", h.group);
    w.write_element("pattern", h.pattern);
    w.write_element("kind", kind_name(h.kind));
    w.write_int_element("ignore_case", h.ignore_case);
    text_element(w, "colour", look_name(h.look));
    w.write_int_element("enabled", h.enabled);
    w.close_element(true);
  }
  for (const timer_rule& t : set.timers) {
    if (!wanted(t.group)) continue;
    w.open_element("timer", true);
    text_element(w, "group", t.group);
    text_element(w, "name", t.name);
    w.write_int_element("seconds", t.seconds);
    w.write_int_element("repeat", t.repeat);
    text_element(w, "commands", t.commands);
    text_element(w, "script", t.script);
    w.write_int_element("enabled", t.enabled);
    w.close_element(true);
  }
  for (const key_rule& k : set.keys) {
    if (!wanted(k.group)) continue;
    w.open_element("key", true);
    text_element(w, "group", k.group);
    w.write_element("name", k.key);
    text_element(w, "commands", k.commands);
    text_element(w, "script", k.script);
    w.write_int_element("enabled", k.enabled);
    w.close_element(true);
  }
  for (const std::string& g : set.groups_off)
    if (wanted(g)) w.write_element("group_off", g);
  // The Lua chunk and variables belong to the whole character, so a group export leaves them out.
  if (!group) {
    text_element(w, "lua", set.lua);
    for (const auto& [name, value] : set.variables) {
      w.open_element("variable", true);
      w.write_element("name", name);
      w.write_element("value", value);
      w.close_element(true);
    }
  }
  w.close_element(true);
  return out;
}

bool read_scripts(std::string_view bytes, script_set& set) {
  xml_reader r(bytes);
  r.skip_declaration();
  std::string tag;
  // The only failure is a missing "scripts" root; malformed or unknown children inside are
  // skipped, not fatal.
  if (!r.next_child(tag) || !xml_name_is(tag, "scripts")) return false;
  script_set out;
  auto rules = [&] {
    return out.aliases.size() + out.triggers.size() + out.highlights.size() + out.timers.size() + out.keys.size();
  };
  while (r.next_child(tag)) {
    // Counts all rule kinds together against most_rules.
    if (rules() >= most_rules) {
      r.skip_element();
      continue;
    }
    std::string field;
    if (xml_name_is(tag, "alias")) {
      alias_rule a;
      while (r.next_child(field)) {
        if (xml_name_is(field, "group")) a.group = r.read_text();
        else if (xml_name_is(field, "pattern")) a.pattern = r.read_text();
        else if (xml_name_is(field, "regex")) a.regex = as_bool(r);
        else if (xml_name_is(field, "commands")) a.commands = r.read_text(longest_text);
        else if (xml_name_is(field, "script")) a.script = r.read_text(longest_text);
        else if (xml_name_is(field, "enabled")) a.enabled = as_bool(r);
        else r.skip_element();
      }
      out.aliases.push_back(std::move(a));
    } else if (xml_name_is(tag, "trigger")) {
      trigger_rule t;
      while (r.next_child(field)) {
        if (xml_name_is(field, "group")) t.group = r.read_text();
        else if (xml_name_is(field, "pattern")) t.pattern = r.read_text();
        else if (xml_name_is(field, "kind")) t.kind = kind_of(r.read_text());
        else if (xml_name_is(field, "ignore_case")) t.ignore_case = as_bool(r);
        else if (xml_name_is(field, "destination")) t.destination = r.read_text();
        else if (xml_name_is(field, "prompt")) t.prompt = as_bool(r);
        else if (xml_name_is(field, "commands")) t.commands = r.read_text(longest_text);
        else if (xml_name_is(field, "highlight")) t.span = span_of(r.read_text());
        else if (xml_name_is(field, "colour")) parse_look(r.read_text(), t.look);
        else if (xml_name_is(field, "gag")) t.gag = as_bool(r);
        else if (xml_name_is(field, "copy_channel")) t.copy_channel = r.read_text();
        else if (xml_name_is(field, "copy_popup")) t.copy_popup = r.read_text();
        else if (xml_name_is(field, "sound")) t.sound = r.read_text();
        else if (xml_name_is(field, "script")) t.script = r.read_text(longest_text);
        else if (xml_name_is(field, "enabled")) t.enabled = as_bool(r);
        else r.skip_element();
      }
      out.triggers.push_back(std::move(t));
    } else if (xml_name_is(tag, "highlight")) {
      highlight_rule h;
      while (r.next_child(field)) {
        if (xml_name_is(field, "group")) h.group = r.read_text();
        else if (xml_name_is(field, "pattern")) h.pattern = r.read_text();
        else if (xml_name_is(field, "kind")) h.kind = kind_of(r.read_text());
        else if (xml_name_is(field, "ignore_case")) h.ignore_case = as_bool(r);
        else if (xml_name_is(field, "colour")) parse_look(r.read_text(), h.look);
        else if (xml_name_is(field, "enabled")) h.enabled = as_bool(r);
        else r.skip_element();
      }
      out.highlights.push_back(std::move(h));
    } else if (xml_name_is(tag, "timer")) {
      timer_rule t;
      while (r.next_child(field)) {
        if (xml_name_is(field, "group")) t.group = r.read_text();
        else if (xml_name_is(field, "name")) t.name = r.read_text();
        else if (xml_name_is(field, "seconds")) r.read_int(t.seconds);
        else if (xml_name_is(field, "repeat")) t.repeat = as_bool(r);
        else if (xml_name_is(field, "commands")) t.commands = r.read_text(longest_text);
        else if (xml_name_is(field, "script")) t.script = r.read_text(longest_text);
        else if (xml_name_is(field, "enabled")) t.enabled = as_bool(r);
        else r.skip_element();
      }
      // Zero or negative periods become one second, the same floor tick and set_connected apply.
      if (t.seconds < 1) t.seconds = 1;
      out.timers.push_back(std::move(t));
    } else if (xml_name_is(tag, "key")) {
      key_rule k;
      while (r.next_child(field)) {
        if (xml_name_is(field, "group")) k.group = r.read_text();
        else if (xml_name_is(field, "name")) k.key = normalise_key_name(r.read_text());
        else if (xml_name_is(field, "commands")) k.commands = r.read_text(longest_text);
        else if (xml_name_is(field, "script")) k.script = r.read_text(longest_text);
        else if (xml_name_is(field, "enabled")) k.enabled = as_bool(r);
        else r.skip_element();
      }
      // A key binding without a name is dropped.
      if (!k.key.empty()) out.keys.push_back(std::move(k));
    } else if (xml_name_is(tag, "group_off")) {
      out.groups_off.insert(r.read_text());
    } else if (xml_name_is(tag, "lua")) {
      out.lua = r.read_text(longest_text);
    } else if (xml_name_is(tag, "variable")) {
      std::string name, value;
      while (r.next_child(field)) {
        if (xml_name_is(field, "name")) name = r.read_text();
        else if (xml_name_is(field, "value")) value = r.read_text(longest_text);
        else r.skip_element();
      }
      // A variable without a name is dropped, and a repeated name keeps its last value.
      if (!name.empty()) out.variables[name] = value;
    } else {
      r.skip_element();
    }
  }
  // The caller's set changes only here, after the whole document was read.
  set = std::move(out);
  return true;
}

script_set load_script_file(const std::string& path, std::vector<std::string>& notices) {
  std::string bytes;
  bool moved = false;
  // Any result other than ok yields an empty set; read_or_set_aside adds its own notices.
  if (read_or_set_aside(path, bytes, moved, notices) != file_read_result::ok) return {};
  script_set set;
  if (read_scripts(bytes, set)) return set;
  // A file that does not parse is moved aside, and the notice names the new path only when
  // set_aside returned one.
  const std::string to = set_aside(path);
  notices.push_back("The scripts file " + path + " could not be read" +
                    (to.empty() ? std::string(".") : "; it was set aside as " + to + "."));
  return {};
}

bool save_script_file(const std::string& path, const script_set& set) {
  // Writes the whole set, Lua chunk and variables included.
  return replace_file_contents(path, write_scripts(set));
}

bool import_scripts(const std::string& path, script_set& set, std::string& error) {
  std::string bytes;
  if (read_settings_file(path, bytes) != file_read_result::ok) {
    error = "cannot read " + path;
    return false;
  }
  script_set in;
  if (!read_scripts(bytes, in)) {
    error = path + " holds no scripts";
    return false;
  }
  // Imported rules are appended after the existing ones; duplicates are not merged, and the file's
  // Lua chunk and variables are ignored.
  auto add = [](auto& to, auto& from) { to.insert(to.end(), from.begin(), from.end()); };
  add(set.aliases, in.aliases);
  add(set.triggers, in.triggers);
  add(set.highlights, in.highlights);
  add(set.timers, in.timers);
  add(set.keys, in.keys);
  set.groups_off.insert(in.groups_off.begin(), in.groups_off.end());
  return true;
}

bool export_group(const std::string& path, const script_set& set, const std::string& group) {
  // Passing the group makes write_scripts keep only that group's rules and leave out the Lua chunk
  // and variables.
  return replace_file_contents(path, write_scripts(set, &group));
}
