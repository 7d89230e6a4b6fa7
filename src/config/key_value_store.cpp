/*
 * Keeps the entries of the in-memory store as text in the public map. Integers are written with
 * std::to_string and parsed back strictly, with nothing else allowed in the entry.
 */
#include "config/key_value_store.h"

#include <charconv>

std::optional<std::string> memory_key_value_store::read_text(const std::string& key) {
  const auto it = entries.find(key);
  if (it == entries.end()) return std::nullopt;
  return it->second;
}

std::optional<int64_t> memory_key_value_store::read_int(const std::string& key) {
  const auto it = entries.find(key);
  if (it == entries.end()) return std::nullopt;
  // The whole entry must be the number, as the platform stores read it.
  const std::string& s = it->second;
  int64_t value = 0;
  const char* first = s.data();
  const char* last = s.data() + s.size();
  // from_chars refuses a leading '+', so it is skipped here and "+42" reads as 42; "+-5" is
  // refused, because from_chars would accept the '-' that follows.
  if (first != last && *first == '+') {
    ++first;
    if (first != last && *first == '-') return std::nullopt;
  }
  const auto [end, ec] = std::from_chars(first, last, value);
  // first == last catches an empty entry or a lone "+"; end != last refuses trailing bytes such as
  // "42 "; an out-of-range value gives an error instead of a clamped value.
  if (ec != std::errc() || end != last || first == last) return std::nullopt;
  return value;
}

void memory_key_value_store::write_text(const std::string& key, const std::string& value) { entries[key] = value; }

void memory_key_value_store::write_int(const std::string& key, int64_t value) {
  entries[key] = std::to_string(value);
}

void memory_key_value_store::delete_entry(const std::string& key) { entries.erase(key); }

bool memory_key_value_store::exists(const std::string& key) { return entries.contains(key); }
