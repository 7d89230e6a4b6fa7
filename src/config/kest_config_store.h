// The platform's per-user key/value store under the application name
// "Varnholm", kept by the toolkit's configuration object in the XDG config
// directory ($XDG_CONFIG_HOME/Varnholm.conf).
#pragma once

#include <memory>

#include "config/key_value_store.h"

class wxConfigBase;

class kest_config_store : public key_value_store {
 public:
  kest_config_store();
  ~kest_config_store() override;

  std::optional<std::string> read_text(const std::string& key) override;
  std::optional<int64_t> read_int(const std::string& key) override;
  void write_text(const std::string& key, const std::string& value) override;
  void write_int(const std::string& key, int64_t value) override;
  void delete_entry(const std::string& key) override;
  bool exists(const std::string& key) override;

 private:
  std::unique_ptr<wxConfigBase> config_;
};
