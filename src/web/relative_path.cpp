/*
 * Checks and encodes the relative paths that name downloaded files: one walk over the
 * slash-separated parts rejects a bad part, and a byte-wise escape makes a path fit a URL.
 */
#include "web/relative_path.h"

bool is_safe_relative_path(std::string_view path) {
  if (path.empty() || path.size() > max_relative_path) return false;
  size_t start = 0;
  while (true) {
    const size_t slash = path.find('/', start);
    const std::string_view part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    // An empty part catches a leading, doubled or trailing slash: "/a", "a//b" and "a/" all fail
    // here.
    if (part.empty() || part == "..") return false;
    for (char ch : part) {
      const auto c = static_cast<unsigned char>(ch);
      if (c < 0x20 || c == 0x7f || c == '\\') return false;
    }
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

std::string url_encode_path(std::string_view path) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      out += ch;
    } else {
      out += '%';
      // High four bits, then low four: a space (0x20) becomes "%20".
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}
