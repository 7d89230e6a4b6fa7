/*
 * Parses a sound tag's payload into a name, a version and a preload flag, maps sound names to the
 * pack and custom file paths, checks names before any path is used, and writes and reads the XML
 * version list. Each function works only on its arguments. read_sound_versions takes the bytes
 * sound_versions_bytes produces and skips the comment element and any other element that is not a
 * version entry.
 */
#include "audio/sound_payload.h"

#include "common/words.h"
#include "config/xml_document.h"
#include "web/relative_path.h"

namespace {

// Only these four bytes separate words; form feeds and other whitespace are part of a word.
bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The next word at or after `pos`; `pos` moves past it.
std::string_view take_word(std::string_view text, size_t& pos) {
  while (pos < text.size() && is_separator(text[pos])) ++pos;
  // When only separators remain, start equals the end and the returned view is empty, which ends
  // the word loop in read_sound_payload.
  const size_t start = pos;
  while (pos < text.size() && !is_separator(text[pos])) ++pos;
  return text.substr(start, pos - start);
}

// A word that leading-number conversion reads digits from.
bool starts_with_number(std::string_view word) {
  // A leading sign is skipped, so "-3" and "+3" count as numbers, while a lone "-" or "+" does
  // not.
  const size_t i = (!word.empty() && (word[0] == '-' || word[0] == '+')) ? 1 : 0;
  return i < word.size() && word[i] >= '0' && word[i] <= '9';
}

}  // namespace

sound_request read_sound_payload(std::string_view payload) {
  sound_request r;
  size_t pos = 0;
  // The name starts at the first byte: a leading separator means an empty
  // name, not a skipped one.
  while (pos < payload.size() && !is_separator(payload[pos])) ++pos;
  // Example: " 2 preload" gives an empty name because the loop stops at once, then version 2 and
  // preload true.
  r.name = std::string(payload.substr(0, pos));
  const std::string_view version = take_word(payload, pos);
  // A second word of "preload" sets the flag and leaves the version at 1, as in "bell preload".
  if (starts_with_number(version)) r.version = leading_number(version);
  else if (word_match(version, "preload")) r.preload = true;
  // Later words other than "preload" are ignored, so a number in third place never changes the
  // version.
  for (std::string_view w = take_word(payload, pos); !w.empty(); w = take_word(payload, pos))
    if (word_match(w, "preload")) r.preload = true;
  return r;
}

std::string sound_relative_path(std::string_view name) { return "soundpack/" + std::string(name) + ".ogg"; }

std::string custom_sound_path(std::string_view name) {
  const size_t slash = name.rfind('/');
  const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  // Example: "a/b/bell" becomes "soundpack/custom/bell.ogg"; a name without a slash is used whole.
  return "soundpack/custom/" + std::string(base) + ".ogg";
}

bool is_safe_sound_name(std::string_view name) {
  // An empty name skips the first check, and the full path ("soundpack/.ogg" in that case) is
  // still checked.
  if (!name.empty() && !is_safe_relative_path(name)) return false;
  return is_safe_relative_path(sound_relative_path(name));
}

std::string sound_versions_bytes(const std::vector<sound_version>& versions) {
  std::string out;
  xml_writer w(out);
  w.write_header();
  w.open_element("comment", true);
  w.write_raw("\tThis file contains version info for offical Varnholm sound effects.\n");
  w.write_raw("\tTo create a custom sound pack, create a folder named 'custom' in the\n");
  w.write_raw("\t'soundpack' folder and place your .ogg files directly in the 'custom'\n");
  w.write_raw("\tfolder.\n");
  w.close_element(true);
  w.write_newline();
  // Entries are written in the order of the vector, one version_info element each.
  for (const sound_version& v : versions) {
    w.open_element("version_info", true);
    w.write_element("filename", v.file);
    w.write_int_element("version", v.version);
    w.close_element(true);
  }
  return out;
}

std::vector<sound_version> read_sound_versions(std::string_view bytes) {
  std::vector<sound_version> out;
  xml_reader r(bytes);
  r.skip_declaration();
  std::string tag;
  while (r.next_child(tag)) {
    if (!xml_name_is(tag, "version_info")) {
      r.skip_element();
      continue;
    }
    sound_version v;
    while (r.next_child(tag)) {
      if (xml_name_is(tag, "filename")) v.file = r.read_text(xml_reader::short_text);
      else if (xml_name_is(tag, "version")) r.read_int(v.version);
      else r.skip_element();
    }
    // An entry with no filename, or whose version is still 0, is dropped; duplicate file names are
    // all kept.
    if (!v.file.empty() && v.version != 0) out.push_back(std::move(v));
  }
  return out;
}
