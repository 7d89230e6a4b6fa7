// The certificates the player chose to trust although nobody vouched for
// them, as SSH keeps its known hosts: one line per "host:port" with the
// SHA-256 fingerprint seen when the player said yes. A certificate that
// verifies against the trust store never needs an entry.
#pragma once

#include <map>
#include <optional>
#include <string>

class known_hosts {
 public:
  // Kept in `path`; an empty path keeps the entries in memory only.
  explicit known_hosts(std::string path = {});

  // The trusted fingerprint of `host`:`port`, if the player chose one.
  std::optional<std::string> fingerprint(const std::string& host, int port) const;
  // Trusts `fingerprint` for `host`:`port` from now on and writes the file
  // (whole, atomically). False when the file could not be written; the
  // entry holds for this run all the same.
  bool trust(const std::string& host, int port, const std::string& fingerprint);

  // The file's text for these entries, and its reading: lines that are not
  // "host:port fingerprint" are skipped.
  std::string text() const;
  void read_text(const std::string& text);

 private:
  std::string path_;
  std::map<std::string, std::string> entries_;
};
