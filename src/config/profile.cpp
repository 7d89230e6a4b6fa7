/*
 * Derives a profile's integer keys, range checks and reset from the shared settings table, so
 * adding a row there covers loading, checking and resetting alike.
 */
#include "config/profile.h"

#include "config/settings_table.h"

std::span<const profile_integer_key> profile_integer_keys() {
  // Built once on first call; the returned span points into this static vector for the rest of the
  // run.
  static const std::vector<profile_integer_key> keys = [] {
    std::vector<profile_integer_key> out;
    for (const setting_row& r : setting_rows()) out.push_back({r.key, r.field});
    return out;
  }();
  return keys;
}

void profile::validate() {
  // Each value goes through its row's accepted rule, with the row's default as the fallback value.
  for (const setting_row& r : setting_rows()) this->*r.field = r.accepted.apply(this->*r.field, r.default_value());
}

void profile::reset_to_defaults() {
  // Rows with any other reset rule keep their values.
  for (const setting_row& r : setting_rows())
    if (r.reset == on_reset::back_to_default) this->*r.field = r.default_value();
}
