/*
 * Keeps handlers in two lists: exact names, and prefix families sorted longest key first. find
 * tries exact names, then the first family whose prefix starts the name; a numbered family also
 * needs a leading number above 0. dispatch is find plus the payload.
 */
#include "net/tag_registry.h"

#include <algorithm>

#include "common/words.h"

void tag_registry::put(std::vector<entry>& list, std::string_view key, bool numbered, tag_handler handler) {
  for (entry& e : list) {
    // The numbered flag is part of the key, so a plain and a numbered family with the same prefix
    // are separate entries.
    if (e.key == key && e.numbered == numbered) {
      e.handler = std::move(handler);
      return;
    }
  }
  list.push_back({std::string(key), numbered, std::move(handler)});
}

void tag_registry::on(std::string_view name, tag_handler handler) { put(exact_, name, false, std::move(handler)); }

void tag_registry::on_prefix(std::string_view prefix, tag_handler handler) {
  put(families_, prefix, false, std::move(handler));
  // stable_sort keeps registration order among prefixes of equal length, so the earlier one is
  // tried first.
  std::stable_sort(families_.begin(), families_.end(),
                   [](const entry& a, const entry& b) { return a.key.size() > b.key.size(); });
}

void tag_registry::on_numbered(std::string_view prefix, tag_handler handler) {
  put(families_, prefix, true, std::move(handler));
  std::stable_sort(families_.begin(), families_.end(),
                   [](const entry& a, const entry& b) { return a.key.size() > b.key.size(); });
}

const tag_handler* tag_registry::find(std::string_view name, tag_call& call) const {
  call = {};
  call.name = name;
  for (const entry& e : exact_)
    if (name == e.key) return &e.handler;
  for (const entry& e : families_) {
    // substr stops at the name's end, so a name shorter than the key never matches.
    if (name.substr(0, e.key.size()) != e.key) continue;
    const std::string_view rest = name.substr(e.key.size());
    if (!e.numbered) {
      call.rest = rest;
      return &e.handler;
    }
    const int n = leading_number(rest);
    // Without a leading number above 0 the search goes on to shorter families: "b0" skips a
    // numbered "b".
    if (n <= 0) continue;
    call.rest = rest;
    call.number = n;
    return &e.handler;
  }
  return nullptr;
}

bool tag_registry::dispatch(std::string_view name, std::string_view payload) const {
  tag_call call;
  const tag_handler* handler = find(name, call);
  // An empty std::function counts as nothing taking the tag.
  if (!handler || !*handler) return false;
  call.payload = payload;
  (*handler)(call);
  return true;
}
