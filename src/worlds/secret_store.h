// Where a character's password is kept: the desktop's secret store, never
// a settings file. A small interface so the Connect dialog's logic runs
// against a store in memory in tests; the real one (libsecret, through the
// desktop's secret service) is in secret_store_libsecret.*.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

// Which password: a character on a server (host and port, so renaming the
// world in the list keeps it).
struct secret_key {
  std::string host;
  int port = 0;
  std::string character;
  auto operator<=>(const secret_key&) const = default;
};

enum class secret_status {
  ok,
  not_found,    // a lookup found nothing (not an error)
  unavailable,  // no secret service on this desktop: nothing is kept
  refused,      // the service answered and said no (locked, denied, failed)
};

struct secret_result {
  secret_status status = secret_status::ok;
  // For the player when it is not ok and not not_found; never holds the
  // password.
  std::string message;
  bool ok() const { return status == secret_status::ok; }
};

class secret_store {
 public:
  virtual ~secret_store() = default;
  // Whether a secret service can be reached at all; asked before offering
  // to keep a password.
  virtual bool available() = 0;
  virtual secret_result store(const secret_key& key, std::string_view password) = 0;
  virtual secret_result lookup(const secret_key& key, std::string& password) = 0;
  // Removing what is not there is ok.
  virtual secret_result remove(const secret_key& key) = 0;
};

// In memory, for tests: it can be made to be missing or to refuse.
class memory_secret_store final : public secret_store {
 public:
  bool available() override { return available_; }
  secret_result store(const secret_key& key, std::string_view password) override;
  secret_result lookup(const secret_key& key, std::string& password) override;
  secret_result remove(const secret_key& key) override;

  void set_available(bool on) { available_ = on; }
  void set_refusing(bool on) { refusing_ = on; }
  const std::map<secret_key, std::string>& entries() const { return entries_; }

 private:
  bool available_ = true;
  bool refusing_ = false;
  std::map<secret_key, std::string> entries_;
};

// The desktop's store through libsecret.
std::unique_ptr<secret_store> make_desktop_secret_store();
