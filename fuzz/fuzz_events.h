// The input of the event-driven fuzzers: events separated by 0xFF bytes, a
// byte no payload of interest needs, so the fuzzer can cut and splice them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

template <typename F>
void for_each_event(const uint8_t* data, size_t size, F&& event) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  while (!input.empty()) {
    const size_t end = input.find('\xFF');
    event(input.substr(0, end));
    if (end == std::string_view::npos) break;
    input.remove_prefix(end + 1);
  }
}
