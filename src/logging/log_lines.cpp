/*
 * Turns one styled line into one line of a log. Plain text copies the bytes from the offset on.
 * HTML wraps each style run in a span coloured from the chosen palette, with its text escaped. An
 * optional grey time stamp goes in front. Only HTML has a file head, and the page is left open so
 * that later lines land inside its pre block.
 */
#include "logging/log_lines.h"

#include <algorithm>
#include <cstdio>

namespace {

// "#%06x" gives a hash and six lowercase hex digits, so a 24-bit colour such as 0xff8000 fits the
// 8-byte buffer as "#ff8000".
void append_hex(std::string& out, rgb colour) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%06x", unsigned(colour.value));
  out += hex;
}

// Everything that could end an element or an attribute is written as a
// reference; other control bytes than the tab and the line feed go.
void append_escaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') break;
        if (c == 0x7f) break;
        out += c;
        break;
    }
  }
}

// "[HH:MM:SS] " takes eleven characters plus the terminator, well inside the buffer.
void append_stamp(std::string& out, const std::tm& t) {
  char stamp[24];
  std::snprintf(stamp, sizeof stamp, "[%02d:%02d:%02d] ", t.tm_hour, t.tm_min, t.tm_sec);
  out += stamp;
}

}  // namespace

std::string log_file_head(log_format format) {
  if (format != log_format::html) return {};
  return "<!DOCTYPE html>\n"
         "<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Varnholm session log</title>\n"
         "<style>body{background-color:#000000;color:#a0a0a0}</style>\n"
         "</head>\n<body><pre>\n";
}

void append_log_line(std::string& out, const styled_line& line, size_t from, const log_style& style,
                     const std::tm* stamp) {
  const std::string_view content = line.content();
  if (style.format == log_format::text) {
    if (stamp) append_stamp(out, *stamp);
    // When `from` is at or past the end, only the stamp and the line feed are written.
    if (from < content.size()) out.append(content.substr(from));
    out += '\n';
    return;
  }
  if (stamp) {
    out += "<span style=\"color:#808080\">";
    append_stamp(out, *stamp);
    out += "</span>";
  }
  for (const styled_run& run : line.runs()) {
    // Each run is clipped to the range from `from` to the end of the content. For example, run
    // 2..10 with `from` 5 and 8 bytes of content writes bytes 5..7. Runs that lie wholly before
    // `from` are skipped.
    const size_t begin = std::max(run.begin, from);
    const size_t end = std::min(run.end, content.size());
    if (begin >= end) continue;
    const style_colours c = colours_of(run.style, style.palette);
    out += "<span style=\"color:";
    append_hex(out, c.foreground);
    // The page background is already black, so a black background is left off.
    if (c.background != colours::black) {
      out += ";background-color:";
      append_hex(out, c.background);
    }
    out += "\">";
    append_escaped(out, content.substr(begin, end - begin));
    out += "</span>";
  }
  out += '\n';
}
