// The platform's per-user key/value store under the application name
// "Varnholm", kept by the toolkit's configuration object in the XDG config
// directory ($XDG_CONFIG_HOME/Varnholm.conf).
//
// The toolkit reports a file it cannot parse or write through its log (and
// some malformed lines through an assertion), which in a window program
// means a modal dialog. So this store reads and writes the file itself: the
// toolkit's object only parses lines it can take and formats the entries,
// with its log silenced; the file is replaced atomically like varnholm.cfg,
// and a failed write is only reported by flush().
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/key_value_store.h"

class wxFileConfig;

class kest_config_store : public key_value_store {
 public:
  kest_config_store();
  // A store kept in this file instead of the platform's one.
  explicit kest_config_store(const std::string& path);
  ~kest_config_store() override;

  std::optional<std::string> read_text(const std::string& key) override;
  std::optional<int64_t> read_int(const std::string& key) override;
  // Writes and deletions are kept in memory until the next flush.
  void write_text(const std::string& key, const std::string& value) override;
  void write_int(const std::string& key, int64_t value) override;
  void delete_entry(const std::string& key) override;
  bool exists(const std::string& key) override;
  bool flush() override;
  std::vector<std::string> take_notices() override { return std::exchange(notices_, {}); }

 private:
  std::string path_;
  std::unique_ptr<wxFileConfig> config_;
  bool dirty_ = false;  // changes not yet in the file
  bool keep_file_ = false;  // what is under the name is not ours to replace
  std::vector<std::string> notices_;
};
