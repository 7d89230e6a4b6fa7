// The number of members of an aggregate, for tests that must notice a member
// added without the lists that describe it.
#pragma once

#include <cstddef>
#include <utility>

namespace member_count_detail {

// Converts to any member type; only named in unevaluated code.
struct any_member {
  template <class T>
  operator T() const;
};

template <class T, size_t... I>
constexpr bool takes(std::index_sequence<I...>) {
  return requires { T{(void(I), any_member{})...}; };
}

}  // namespace member_count_detail

// The most initialisers the aggregate accepts: one per member (none of its
// members may itself be an aggregate).
template <class T, size_t n = 0>
constexpr size_t member_count() {
  if constexpr (member_count_detail::takes<T>(std::make_index_sequence<n + 1>())) return member_count<T, n + 1>();
  else return n;
}
