// Which handler a server tag goes to. Each part of the client registers the
// tags it handles here, by exact name or by a prefix family; a name that
// matches nothing is ignored, as unknown tags always are.
//
// Exact names win over families, and of the families the longest matching
// prefix is tried first, so "bclear" is never a hint button and "bf3" is a
// function key rather than the "b" family. A numbered family ("b1".."b12")
// takes a name only when what follows the prefix starts with a number
// above 0: "b0", "bf0" and "b" alone match nothing. What follows that
// number, and whether the number is in range, the handler judges from the
// whole name ("b5t" and "b13" reach the hint handler, which ignores them).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// One complete tag as a handler sees it.
struct tag_call {
  std::string_view name;     // the whole tag name
  std::string_view rest;     // what follows a family's prefix; empty for an exact name
  int number = 0;            // a numbered family's leading number
  std::string_view payload;  // empty when the tag had none
};

using tag_handler = std::function<void(const tag_call&)>;

class tag_registry {
 public:
  // A later registration of the same name or prefix replaces the earlier.
  void on(std::string_view name, tag_handler handler);
  // Every name that starts with `prefix` (the prefix alone included).
  void on_prefix(std::string_view prefix, tag_handler handler);
  // Names that are `prefix` followed by a number above 0.
  void on_numbered(std::string_view prefix, tag_handler handler);

  // The handler the name goes to, with the call filled in apart from the
  // payload; null when nothing takes the name.
  const tag_handler* find(std::string_view name, tag_call& call) const;
  // Hands the tag to its handler; false when nothing took it.
  bool dispatch(std::string_view name, std::string_view payload) const;

 private:
  struct entry {
    std::string key;
    bool numbered = false;
    tag_handler handler;
  };
  static void put(std::vector<entry>& list, std::string_view key, bool numbered, tag_handler handler);
  std::vector<entry> exact_;
  // Longest prefix first.
  std::vector<entry> families_;
};
