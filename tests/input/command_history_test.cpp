#include "input/command_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One player action on the history and what the editor shows afterwards.
// `shown` is what the editor holds after the step: for add the editor is
// considered emptied, for back/forward a step without effect leaves `editor`.
enum class op { add, back, forward };
struct step {
  op action;
  std::string editor;  // the editor's text before the step (the sent line for add)
  std::string shown;   // the editor's text after it
};
struct script {
  const char* name;
  std::vector<step> steps;
};

std::string run(command_history& h, const step& s) {
  switch (s.action) {
    case op::add: h.add(s.editor); return "";
    case op::back: return h.back(s.editor).value_or(s.editor);
    case op::forward: return h.forward(s.editor).value_or(s.editor);
  }
  return "?";
}

}  // namespace

TEST(command_history, BrowsingScripts) {
  const std::vector<script> scripts = {
      {"first Up recalls connect, a second does nothing",
       {{op::back, "", "connect"}, {op::back, "connect", "connect"}}},
      {"typed text survives Down then Up",
       {{op::forward, "abc", ""}, {op::back, "", "abc"}}},
      {"the line being edited comes back after browsing",
       {{op::add, "look", ""}, {op::back, "half", "look"}, {op::back, "look", "connect"},
        {op::forward, "connect", "look"}, {op::forward, "look", "half"}, {op::forward, "half", ""},
        {op::forward, "", ""}, {op::back, "", "half"}}},
      {"the same line twice is stored once",
       {{op::add, "look", ""}, {op::add, "look", ""}, {op::back, "", "look"}, {op::back, "look", "connect"},
        {op::back, "connect", "connect"}}},
      {"a repeat further back is stored again",
       {{op::add, "a", ""}, {op::add, "b", ""}, {op::add, "a", ""}, {op::back, "", "a"}, {op::back, "a", "b"},
        {op::back, "b", "a"}}},
      {"sending while browsing starts again from the newest line",
       {{op::add, "one", ""}, {op::add, "two", ""}, {op::back, "", "two"}, {op::back, "two", "one"},
        {op::add, "one", ""}, {op::back, "", "one"}, {op::back, "one", "two"}}},
  };
  for (const script& sc : scripts) {
    SCOPED_TRACE(sc.name);
    command_history h;
    for (size_t i = 0; i < sc.steps.size(); ++i) EXPECT_EQ(run(h, sc.steps[i]), sc.steps[i].shown) << "step " << i;
  }
}

TEST(command_history, HundredLinesKeepTheNewestNinetyEight) {
  command_history h;
  for (int i = 0; i < 100; ++i) h.add("line " + std::to_string(i));
  for (int slot = 2; slot < command_history::slot_count; ++slot)
    EXPECT_EQ(h.text(slot), "line " + std::to_string(101 - slot)) << slot;
  // Walking back reaches the oldest kept line in slot 99 and stops there.
  std::string shown;
  int steps = 0;
  while (auto older = h.back(shown)) {
    shown = *older;
    ++steps;
  }
  EXPECT_EQ(steps, 98);
  EXPECT_EQ(shown, "line 2");
  EXPECT_EQ(h.cursor(), 99);
  EXPECT_TRUE(h.is_set(0));
  EXPECT_TRUE(h.is_set(1));
}

TEST(command_history, ListingShowsTheNewestNineteenOldestFirst) {
  command_history h;
  EXPECT_EQ(h.listing(), "\nRecent Command History:\n 1 - connect\n");
  for (int i = 1; i <= 25; ++i) h.add("c" + std::to_string(i));
  std::string expected = "\nRecent Command History:";
  for (int n = 19; n >= 1; --n) expected += (n < 10 ? "\n " : "\n") + std::to_string(n) + " - c" + std::to_string(26 - n);
  EXPECT_EQ(h.listing(), expected + "\n");
}

TEST(caret_lines, UpAndDownMoveBetweenLinesOfAMultiLineText) {
  struct row {
    const char* text;
    size_t caret, up, down;
  };
  const row rows[] = {
      {"", 0, 0, 0},
      {"abc", 1, 0, 3},
      {"ab\ncd", 4, 2, 5},   // from the second line up to the line feed ending the first
      {"ab\ncd", 3, 2, 5},   // just after the line feed
      {"ab\ncd", 2, 0, 3},   // on the line feed: down goes just past it
      {"a\nb\nc", 5, 3, 5},
      {"a\nb\nc", 0, 0, 2},
  };
  for (const row& r : rows) {
    EXPECT_EQ(caret_line_up(r.text, r.caret), r.up) << r.text << " at " << r.caret;
    EXPECT_EQ(caret_line_down(r.text, r.caret), r.down) << r.text << " at " << r.caret;
  }
}
