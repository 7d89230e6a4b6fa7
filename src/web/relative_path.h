// Paths that come from the game server name files under the configuration
// directory and on the web site. Only plain relative paths are accepted, so a
// hostile name can neither reach outside the sound pack nor change the
// request.
#pragma once

#include <string>
#include <string_view>

// Paths are keys of fixed-size records; longer ones are refused, not cut.
inline constexpr size_t max_relative_path = 99;

// Not empty, at most 99 bytes, no leading "/", no empty or ".." component, no
// backslash, no control byte.
bool is_safe_relative_path(std::string_view path);

// The path for a URL: every byte other than letters, digits, "-._~/" as %XX,
// so "?", "#" or "%" in a file name stay part of the name.
std::string url_encode_path(std::string_view path);
