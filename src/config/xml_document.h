// The reader and writer for the client's own small XML files (the settings
// file and the sound version file). Not a general XML library: the writer
// streams elements in the one layout the client uses, and the reader is a
// tolerant pull reader that hands its caller one child element at a time and
// skips whatever it does not understand. Text is bytes: the files declare
// ISO-8859-1 and nothing is transcoded in either direction.
//
// Understood subset: a first line that is ignored, then elements "<name>"
// holding either text or child elements, closed by "</anything>". Comments,
// CDATA, processing instructions, empty-element tags and character references
// are not understood; the only entities are &lt; &gt; and &amp;.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// "<" ">" and "&" as entities; every other byte unchanged.
std::string xml_escape(std::string_view text);
// The reverse of xml_escape; any other "&" stays as it is.
std::string xml_unescape(std::string_view text);

// Appends one document to a byte string; the caller decides where the bytes
// go (a save writes them to disk in one piece, so a half-built document never
// replaces a good file).
class xml_writer {
 public:
  static constexpr std::string_view declaration = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
  static constexpr std::string_view bogus_ending_tag = "_BOGUS_ENDING_TAG_";

  explicit xml_writer(std::string& out) : out_(out) {}

  // The declaration and an empty line, before the root element.
  void write_header();
  // An element that will hold children (break_after) or text (no break).
  void open_element(std::string_view name, bool break_after);
  // Indent only elements that held children; a text element closes on its
  // own line.
  void close_element(bool indent);
  void write_text(std::string_view text);
  // One line: indentation, opening tag, escaped text, closing tag.
  void write_element(std::string_view name, std::string_view text);
  void write_int_element(std::string_view name, int32_t value);
  // Unescaped and unindented (comment lines of the sound version file).
  void write_raw(std::string_view bytes);
  void write_newline();

  int depth() const { return depth_; }

 private:
  void indent(int levels);

  std::string& out_;
  std::vector<std::string> open_;  // innermost last
  int depth_ = 0;
};

// Pulls elements from a whole document held in memory. Every read stops at
// the end of the bytes as if nothing followed, so a truncated document yields
// what came before the damage and no loop can run past it.
class xml_reader {
 public:
  // Buffer limits of the configuration loader: longest tag or text kept.
  static constexpr size_t long_text = 9999;
  static constexpr size_t short_text = 99;

  explicit xml_reader(std::string_view bytes) : in_(bytes) {}

  // Passes over the first line (the declaration), whatever it holds.
  void skip_declaration();
  // The next tag: an opening tag is pushed, its (unescaped) text left in
  // `tag` and the result is true. A closing tag pops the innermost open
  // element and gives false, as does the end of the document: the element
  // whose children the caller was reading has ended. At most `max_len` bytes
  // of the tag are kept.
  bool next_child(std::string& tag, size_t max_len = long_text);
  // The text of the element just returned by next_child, unescaped, cut to
  // `max_len` bytes; consumes and pops that element's closing tag.
  std::string read_text(size_t max_len = long_text);
  // As read_text; when the text is a number it is stored in `out` and the
  // result is true, otherwise `out` keeps its value. A number starts with a
  // digit or with a sign followed by a digit; conversion stops at the first
  // other byte ("12abc" is 12) and saturates at the 32-bit limits.
  bool read_int(int32_t& out);
  // Passes over the rest of the element just returned by next_child, nested
  // elements included, through its closing tag.
  void skip_element();

  // Count of open elements, for callers and tests that check the nesting.
  size_t open_count() const { return open_.size(); }

 private:
  int get();  // next byte, or -1 at the end
  bool read_to_open_angle();
  std::string read_tag_text(size_t max_len);
  void pop();

  std::string_view in_;
  size_t pos_ = 0;
  std::vector<std::string> open_;  // innermost last
};

// Element-name comparison every caller uses: the first word of the tag text
// (so attributes after a blank are ignored) against the name, ASCII letters
// compared without regard to case.
bool xml_name_is(std::string_view tag, std::string_view name);
