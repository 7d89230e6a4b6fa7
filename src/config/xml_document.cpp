#include "config/xml_document.h"

#include "common/words.h"

namespace {

constexpr size_t skip_tag_limit = 999;
constexpr size_t number_text_limit = 99;
constexpr std::string_view indent_unit = "    ";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string xml_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string xml_unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      const std::string_view rest = text.substr(i);
      if (rest.starts_with("&lt;")) {
        out += '<';
        i += 3;
        continue;
      }
      if (rest.starts_with("&gt;")) {
        out += '>';
        i += 3;
        continue;
      }
      if (rest.starts_with("&amp;")) {
        out += '&';
        i += 4;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

bool xml_name_is(std::string_view tag, std::string_view name) { return word_match(tag, name); }

// ---- writer

void xml_writer::indent(int levels) {
  for (int i = 0; i < levels; ++i) out_ += indent_unit;
}

void xml_writer::write_header() {
  out_ += declaration;
  out_ += "\n\n";
}

void xml_writer::open_element(std::string_view name, bool break_after) {
  open_.emplace_back(name);
  indent(depth_);
  out_ += '<';
  out_ += xml_escape(name);
  out_ += break_after ? ">\n" : ">";
  ++depth_;
}

void xml_writer::close_element(bool indent_line) {
  // A close without an open element still yields a well-formed line, and the
  // depth stays at zero so later lines are not indented by a negative count.
  if (depth_ > 0) --depth_;
  if (indent_line && depth_ > 0) indent(depth_);
  out_ += "</";
  if (open_.empty()) {
    out_ += bogus_ending_tag;
  } else {
    out_ += xml_escape(open_.back());
    open_.pop_back();
  }
  out_ += ">\n";
}

void xml_writer::write_text(std::string_view text) { out_ += xml_escape(text); }

void xml_writer::write_element(std::string_view name, std::string_view text) {
  open_element(name, false);
  write_text(text);
  close_element(false);
}

void xml_writer::write_int_element(std::string_view name, int32_t value) {
  write_element(name, std::to_string(value));
}

void xml_writer::write_raw(std::string_view bytes) { out_ += bytes; }

void xml_writer::write_newline() { out_ += '\n'; }

// ---- reader

int xml_reader::get() {
  if (pos_ >= in_.size()) return -1;
  return static_cast<unsigned char>(in_[pos_++]);
}

bool xml_reader::read_to_open_angle() {
  for (int c = get(); c != -1; c = get()) {
    if (c == '<') return true;
  }
  return false;
}

// The tag's bytes up to ">" or "<" (consumed, not kept) or the end; bytes
// past the limit are read and dropped.
std::string xml_reader::read_tag_text(size_t max_len) {
  std::string raw;
  for (int c = get(); c != -1 && c != '>' && c != '<'; c = get()) {
    if (raw.size() < max_len) raw += char(c);
  }
  return xml_unescape(raw);
}

void xml_reader::pop() {
  if (!open_.empty()) open_.pop_back();
}

void xml_reader::skip_declaration() {
  // Like a line read into a 10000-byte buffer: at most 9999 bytes go.
  for (size_t n = 0; n < long_text; ++n) {
    const int c = get();
    if (c == -1 || c == '\n') return;
  }
}

bool xml_reader::next_child(std::string& tag, size_t max_len) {
  if (!read_to_open_angle()) return false;
  std::string text = read_tag_text(max_len);
  if (!text.empty() && text[0] == '/') {
    pop();
    return false;
  }
  open_.push_back(text);
  tag = std::move(text);
  return true;
}

std::string xml_reader::read_text(size_t max_len) {
  std::string raw;
  for (int c = get(); c != -1 && c != '<' && c != '>'; c = get()) {
    if (raw.size() < max_len) raw += char(c);
  }
  // The closing tag: its contents are not compared with the open name.
  for (int c = get(); c != -1 && c != '>'; c = get()) {
  }
  pop();
  return xml_unescape(raw);
}

bool xml_reader::read_int(int32_t& out) {
  const std::string text = read_text(number_text_limit);
  if (text.empty()) return false;
  const bool signed_number = (text[0] == '-' || text[0] == '+') && text.size() > 1 && is_digit(text[1]);
  if (!is_digit(text[0]) && !signed_number) return false;
  out = leading_number(text);
  return true;
}

void xml_reader::skip_element() {
  // The element to skip is the innermost open one; everything opened inside
  // it is pushed and popped again, so depth tells when its own close comes.
  const size_t depth = open_.size();
  if (depth == 0) return;
  while (read_to_open_angle()) {
    std::string text = read_tag_text(skip_tag_limit);
    if (!text.empty() && text[0] == '/') {
      pop();
      if (open_.size() < depth) return;
    } else {
      open_.push_back(std::move(text));
    }
  }
}
