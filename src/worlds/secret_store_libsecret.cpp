// The desktop's secret store (GNOME Keyring, KWallet's secret service, ...)
// through libsecret. Every call is synchronous: the service answers on the
// session bus at once, or asks the player to unlock the keyring, which is
// what the player wants to see at that moment anyway.
#include <libsecret/secret.h>

#include <cstdlib>
#include <string>

#include "worlds/secret_store.h"

namespace {

const SecretSchema& login_schema() {
  static const SecretSchema schema = {
      "net.varnholm.Login",
      SECRET_SCHEMA_NONE,
      {{"server", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"character", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return schema;
}

std::string server_of(const secret_key& key) { return key.host + ":" + std::to_string(key.port); }

// What went wrong, for the player; the service's own words when it gave some.
secret_result failed(GError* error, const char* doing) {
  std::string message = std::string("The secret store refused to ") + doing;
  if (error && error->message) message += std::string(": ") + error->message;
  message += ".";
  if (error) g_error_free(error);
  return {secret_status::refused, message};
}

class libsecret_store final : public secret_store {
 public:
  bool available() override {
    // Without a session bus libsecret would try to start one (and a
    // keyring with it) behind the player's back: no bus, no store.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus) return false;
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (error) g_error_free(error);
    if (!service) return false;
    g_object_unref(service);
    return true;
  }

  secret_result store(const secret_key& key, std::string_view password) override {
    if (!available()) return unavailable();
    const std::string server = server_of(key);
    const std::string label = "Varnholm: " + key.character + " on " + server;
    const std::string secret(password);
    GError* error = nullptr;
    const gboolean done =
        secret_password_store_sync(&login_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr,
                                   &error, "server", server.c_str(), "character", key.character.c_str(), nullptr);
    if (!done || error) return failed(error, "keep the password");
    return {};
  }

  secret_result lookup(const secret_key& key, std::string& password) override {
    if (!available()) return unavailable();
    const std::string server = server_of(key);
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(&login_schema(), nullptr, &error, "server", server.c_str(), "character",
                                               key.character.c_str(), nullptr);
    if (error) {
      if (found) secret_password_free(found);
      return failed(error, "give the password");
    }
    if (!found) return {secret_status::not_found, {}};
    password = found;
    secret_password_free(found);
    return {};
  }

  secret_result remove(const secret_key& key) override {
    if (!available()) return unavailable();
    const std::string server = server_of(key);
    GError* error = nullptr;
    secret_password_clear_sync(&login_schema(), nullptr, &error, "server", server.c_str(), "character",
                               key.character.c_str(), nullptr);
    if (error) return failed(error, "forget the password");
    return {};
  }

 private:
  static secret_result unavailable() {
    return {secret_status::unavailable, "No secret store is available on this desktop (no keyring service)."};
  }
};

}  // namespace

std::unique_ptr<secret_store> make_desktop_secret_store() { return std::make_unique<libsecret_store>(); }
