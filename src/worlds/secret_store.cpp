/*
 * A map-backed store for tests. Each call checks unavailable first, then refusing, before it
 * touches the map, so a switched-off or refusing store neither changes nor reveals entries.
 */
#include "worlds/secret_store.h"

namespace {
secret_result unavailable() { return {secret_status::unavailable, "No secret store is available on this desktop."}; }
secret_result refused() { return {secret_status::refused, "The secret store refused the request."}; }
}  // namespace

secret_result memory_secret_store::store(const secret_key& key, std::string_view password) {
  if (!available_) return unavailable();
  if (refusing_) return refused();
  entries_[key] = std::string(password);
  return {};
}

secret_result memory_secret_store::lookup(const secret_key& key, std::string& password) {
  if (!available_) return unavailable();
  if (refusing_) return refused();
  const auto it = entries_.find(key);
  // A missing key is not_found with no message, and `password` is left as it was.
  if (it == entries_.end()) return {secret_status::not_found, {}};
  password = it->second;
  return {};
}

secret_result memory_secret_store::remove(const secret_key& key) {
  if (!available_) return unavailable();
  if (refusing_) return refused();
  entries_.erase(key);
  return {};
}
