/*
 * Checks, writes and reads the world list file. world_file_bytes writes each world and its
 * characters as XML. parse_world_file reads it back, skips unknown elements, and leaves out, with
 * a notice, any world or character that fails world_problem or character_problem. world_store ties
 * these to a path: load falls back to the given defaults when the file cannot be read or is
 * damaged, and collects notices that take_notices hands out once.
 */
#include "worlds/world_list.h"

#include <cctype>

#include "config/file_read.h"
#include "config/file_replace.h"
#include "config/xml_document.h"

namespace {

// Locale-free, unlike std::isalnum, so only the 62 ASCII letters and digits pass.
bool is_ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Longest name, host or character name kept: far beyond any real one.
constexpr size_t name_limit = 255;

}  // namespace

std::string_view charset_name(world_charset charset) {
  return charset == world_charset::utf8 ? "UTF-8" : "Latin-1";
}

// Dropping every '-' and folding case lets "UTF-8", "utf8" and "Utf-8" all match.
bool parse_charset(std::string_view text, world_charset& out) {
  std::string folded;
  for (char c : text)
    if (c != '-') folded += char(std::tolower(static_cast<unsigned char>(c)));
  if (folded == "latin1") {
    out = world_charset::latin1;
    return true;
  }
  if (folded == "utf8") {
    out = world_charset::utf8;
    return true;
  }
  return false;
}

bool parse_port(std::string_view text, int& port) {
  // At most five digits keeps value within int before the range check; the largest such number,
  // 99999, is then rejected.
  if (text.empty() || text.size() > 5) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > 65535) return false;
  port = value;
  return true;
}

std::string world_problem(const world_entry& world) {
  if (world.name.empty()) return "A world needs a name.";
  if (world.name.size() > name_limit) return "The world's name is too long.";
  if (world.host.empty()) return "A world needs a host (a name such as game.example.net or an address).";
  if (world.host.size() > name_limit) return "The host name is too long.";
  // Bytes up to and including space, meaning controls and the blank, are refused; bytes above 127
  // pass, since they are compared as unsigned.
  for (char c : world.host)
    if (static_cast<unsigned char>(c) <= ' ' || c == '/' || c == ':')
      return "The host may not hold blanks, \"/\" or \":\" (give the port on its own).";
  if (world.port < 1 || world.port > 65535) return "The port must be a number from 1 to 65535.";
  return {};
}

std::string character_problem(std::string_view name) {
  if (name.empty()) return "A character needs a name.";
  if (name.size() > name_limit) return "The character's name is too long.";
  for (char c : name)
    if (!is_ascii_alnum(c)) return "A character's name is made of letters and digits only.";
  return {};
}

std::vector<world_entry> default_worlds(const host_address& game_server, int demo_port) {
  world_entry game;
  game.name = "Varnholm";
  game.host = game_server.host;
  // A server port of 0 or less falls back to 23, the telnet port.
  game.port = game_server.port > 0 ? game_server.port : 23;
  game.tls = game_server.tls;
  world_entry demo;
  demo.name = "Demo world";
  demo.host = "127.0.0.1";
  // The demo world keeps the struct's defaults: no TLS and Latin-1.
  demo.port = demo_port;
  return {game, demo};
}

std::string world_file_bytes(const std::vector<world_entry>& worlds) {
  std::string out;
  xml_writer w(out);
  w.write_header();
  w.open_element("worlds", true);
  for (const world_entry& world : worlds) {
    w.open_element("world", true);
    w.write_element("name", world.name);
    w.write_element("host", world.host);
    w.write_int_element("port", world.port);
    w.write_int_element("tls", world.tls ? 1 : 0);
    w.write_element("charset", charset_name(world.charset));
    for (const character_entry& c : world.characters) {
      w.open_element("character", true);
      w.write_element("name", c.name);
      w.write_int_element("auto_login", c.auto_login ? 1 : 0);
      w.close_element(true);
    }
    w.close_element(true);
  }
  w.close_element(true);
  return out;
}

namespace {

character_entry read_character(xml_reader& r) {
  character_entry c;
  std::string tag;
  // Unknown children are skipped, and so is an auto_login that does not read as an integer, which
  // leaves it false.
  while (r.next_child(tag, xml_reader::short_text)) {
    int32_t n = 0;
    if (xml_name_is(tag, "name")) c.name = r.read_text(name_limit);
    else if (xml_name_is(tag, "auto_login") && r.read_int(n)) c.auto_login = n != 0;
    else r.skip_element();
  }
  return c;
}

world_entry read_world(xml_reader& r, std::vector<std::string>& notices) {
  world_entry w;
  // The port starts at 0 instead of the struct's 23, so a world with no readable port fails
  // world_problem and is left out.
  w.port = 0;
  std::string tag;
  while (r.next_child(tag, xml_reader::short_text)) {
    int32_t n = 0;
    if (xml_name_is(tag, "name")) {
      w.name = r.read_text(name_limit);
    } else if (xml_name_is(tag, "host")) {
      w.host = r.read_text(name_limit);
    } else if (xml_name_is(tag, "port")) {
      if (!r.read_int(n)) n = 0;
      w.port = n;
    } else if (xml_name_is(tag, "tls") && r.read_int(n)) {
      w.tls = n != 0;
    } else if (xml_name_is(tag, "charset")) {
      const std::string text = r.read_text(xml_reader::short_text);
      // When parse_charset fails the charset stays latin1. The notice names the world as read so
      // far, which is empty if its name comes later.
      if (!parse_charset(text, w.charset))
        notices.push_back("World \"" + w.name + "\": the character set \"" + text + "\" is unknown; Latin-1 is used.");
    } else if (xml_name_is(tag, "character")) {
      character_entry c = read_character(r);
      const std::string problem = character_problem(c.name);
      // A bad character name drops only that character; the world is still kept.
      if (problem.empty()) w.characters.push_back(std::move(c));
      else notices.push_back("World \"" + w.name + "\": a character was left out: " + problem);
    } else {
      r.skip_element();
    }
  }
  return w;
}

}  // namespace

world_file_contents parse_world_file(std::string_view bytes) {
  world_file_contents out;
  xml_reader r(bytes);
  r.skip_declaration();
  std::string tag;
  // If no first element can be read, or it is not <worlds>, the whole file counts as damaged.
  if (!r.next_child(tag, xml_reader::short_text) || !xml_name_is(tag, "worlds")) {
    out.damaged = true;
    return out;
  }
  while (r.next_child(tag, xml_reader::short_text)) {
    if (!xml_name_is(tag, "world")) {
      r.skip_element();
      continue;
    }
    world_entry w = read_world(r, out.notices);
    const std::string problem = world_problem(w);
    if (problem.empty()) out.worlds.push_back(std::move(w));
    else out.notices.push_back("The world \"" + w.name + "\" was left out: " + problem);
  }
  // A document cut short ends with elements still open.
  if (r.open_count() != 0) {
    // Everything parsed so far is dropped, even valid worlds, so load falls back to the defaults
    // instead of using a partial list.
    out.damaged = true;
    out.worlds.clear();
    out.notices.clear();
  }
  return out;
}

void world_store::load(const std::vector<world_entry>& defaults) {
  std::string bytes;
  bool moved = false;
  // Any result other than ok falls back to the defaults without a notice of its own from this
  // method.
  const file_read_result got = read_or_set_aside(path_, bytes, moved, notices_);
  if (got != file_read_result::ok) {
    worlds_ = defaults;
    return;
  }
  world_file_contents contents = parse_world_file(bytes);
  if (contents.damaged) {
    // An empty name from set_aside selects the message that mentions no kept copy.
    const std::string aside = set_aside(path_);
    notices_.push_back(aside.empty() ? "The world list '" + path_ + "' is damaged; the standard worlds are shown."
                                     : "The world list '" + path_ + "' was damaged and is kept as '" + aside +
                                           "'; the standard worlds are shown.");
    worlds_ = defaults;
    return;
  }
  // Notices about left-out entries reach the player only for a file that was not damaged.
  for (std::string& n : contents.notices) notices_.push_back(std::move(n));
  worlds_ = std::move(contents.worlds);
}

bool world_store::save() {
  // On failure the list in memory is kept, so a later save can try again.
  if (replace_file_contents(path_, world_file_bytes(worlds_))) return true;
  notices_.push_back("The world list could not be saved in '" + path_ + "'.");
  return false;
}

std::vector<std::string> world_store::take_notices() {
  std::vector<std::string> out;
  // Swapping empties notices_, so each notice is handed out once.
  out.swap(notices_);
  return out;
}
