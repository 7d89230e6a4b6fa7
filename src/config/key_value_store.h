// The platform's per-user key/value store for installation-wide values (the
// identifier, voting times, the configuration directory, the vote menu). The
// toolkit layer implements it over its configuration object under the
// application name "Varnholm"; the core only sees this interface.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class key_value_store {
 public:
  virtual ~key_value_store() = default;

  // Nothing when the entry is missing.
  virtual std::optional<std::string> read_text(const std::string& key) = 0;
  // Nothing when the entry is missing or does not hold a decimal integer.
  virtual std::optional<int64_t> read_int(const std::string& key) = 0;
  virtual void write_text(const std::string& key, const std::string& value) = 0;
  // Integers are stored as decimal text.
  virtual void write_int(const std::string& key, int64_t value) = 0;
  virtual void delete_entry(const std::string& key) = 0;
  virtual bool exists(const std::string& key) = 0;
  // Makes the writes so far permanent. False when they could not be written
  // (a folder that is not writable, a full disk); they are tried again at the
  // next flush. Never asks the user anything.
  virtual bool flush() { return true; }
  // What the store found wrong with its file when it was opened that the
  // player should hear of; taking them empties the list.
  virtual std::vector<std::string> take_notices() { return {}; }
};

// Entries in a map: for tests, and for running without a platform store.
class memory_key_value_store : public key_value_store {
 public:
  std::optional<std::string> read_text(const std::string& key) override;
  std::optional<int64_t> read_int(const std::string& key) override;
  void write_text(const std::string& key, const std::string& value) override;
  void write_int(const std::string& key, int64_t value) override;
  void delete_entry(const std::string& key) override;
  bool exists(const std::string& key) override;

  std::map<std::string, std::string> entries;
};
