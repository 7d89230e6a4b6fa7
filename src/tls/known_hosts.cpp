/*
 * Keeps the fingerprints the player trusted, keyed by "host:port", in a map that is loaded once
 * when the object is built and rewritten whole to the file on every trust call. Only a read
 * reporting ok loads entries; otherwise the list starts empty.
 */
#include "tls/known_hosts.h"

#include <sstream>

#include "config/file_read.h"
#include "config/file_replace.h"

namespace {

// Far beyond any real list; a file larger than this is not ours.
constexpr size_t known_hosts_limit = size_t(1) << 20;

// Port 4000 on "mud.local" gives "mud.local:4000"; an IPv6 literal keeps its own colons, as in
// "::1:4000".
std::string key_of(const std::string& host, int port) { return host + ":" + std::to_string(port); }

}  // namespace

known_hosts::known_hosts(std::string path) : path_(std::move(path)) {
  if (path_.empty()) return;
  std::string text;
  if (read_settings_file(path_, text, known_hosts_limit) == file_read_result::ok) read_text(text);
}

std::optional<std::string> known_hosts::fingerprint(const std::string& host, int port) const {
  const auto it = entries_.find(key_of(host, port));
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

bool known_hosts::trust(const std::string& host, int port, const std::string& fingerprint) {
  // The map changes before the write, so a failed write still leaves the entry trusted in memory.
  entries_[key_of(host, port)] = fingerprint;
  if (path_.empty()) return true;
  return replace_file_contents(path_, text());
}

std::string known_hosts::text() const {
  std::string out;
  for (const auto& [key, print] : entries_) out += key + " " + print + "\n";
  return out;
}

void known_hosts::read_text(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string key, print, extra;
    // A line must hold exactly two words, so a third word skips it; a later line with the same key
    // replaces an earlier one.
    if (!(words >> key >> print) || (words >> extra)) continue;
    if (key.find(':') == std::string::npos) continue;
    entries_[key] = print;
  }
}
