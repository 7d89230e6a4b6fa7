// The tabbed channel window without a toolkit: the sorted list of chat
// channels with their pages and unread marks, which one is shown, where
// diverted text goes, and the geometry of the tab row.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Names are kept to this many characters. A longer name is cut both when a
// channel is made and when one is looked up, so the same long name always
// finds the same channel instead of making a new one per line.
inline constexpr size_t channel_name_limit = 39;
std::string_view channel_key(std::string_view name);

inline constexpr std::string_view all_channel_name = "(all)";

// A tab's look: the shown channel, an inactive tab with unread text, an
// inactive tab with nothing unread.
enum class tab_look { active = 0, unread = 1, read = 2 };

struct channel_entry {
  int id = 0;        // stable for the channel's life; the window keys its tab and display by it
  std::string name;  // at most channel_name_limit characters
  int page = 0;      // 0 or 1
  bool unread = false;
};

class channel_list {
 public:
  // "chdiv": the "(all)" channel first if there is none yet, then the named
  // channel, which becomes the diversion channel. Returns the ids of the
  // channels made, in the order they were made.
  std::vector<int> divert(std::string_view name);
  // "chudiv".
  void end_diversion() { diversion_ = -1; }
  // Where diverted text goes: the diversion channel, then "(all)"; nothing
  // (the text is dropped) without either. Channels that are not shown are
  // marked unread; `newly_unread` gets those whose mark was just set.
  std::vector<int> take_text(std::vector<int>* newly_unread = nullptr);
  // Every channel goes; the page stays.
  void clear();

  // The shown channel or none, after the page rule: a selection that is
  // none or on the other page gives way to the first channel of the
  // current page.
  void settle_selection();
  // A click on a tab: its channel is shown and its unread mark cleared.
  void select(int id);
  // A tab's own paging button: its channel goes to the other page.
  void move_to_other_page(int id);
  // The window's paging button.
  void flip_page();
  // Control+Tab (step +1) and Control+Shift+Tab (-1): the next or previous
  // channel is shown, the current page's tabs first and then the other
  // page's, round again after the last; a channel on the other page flips
  // the page to it. Its unread mark is cleared as by a click.
  void cycle(int step);

  tab_look look(int id) const;
  const channel_entry* find(std::string_view name) const;
  const channel_entry* entry(int id) const;
  // In name order (bytes, case-sensitive).
  const std::vector<channel_entry>& channels() const { return channels_; }
  std::vector<int> on_page(int page) const;
  int current_page() const { return page_; }
  int selected() const { return selected_; }
  int diversion() const { return diversion_; }
  int all_channel() const { return all_; }
  bool empty() const { return channels_.empty(); }

 private:
  int get_or_make(std::string_view name, std::vector<int>& made);
  channel_entry* entry_mut(int id);
  bool on_current_page(int id) const;

  // Sorted by name, so a name is found by halving; an id finds its name.
  std::vector<channel_entry> channels_;
  std::unordered_map<int, std::string> names_;
  int next_id_ = 1;
  int selected_ = -1;
  int other_selected_ = -1;
  int diversion_ = -1;
  int all_ = -1;
  int page_ = 0;
};

// ---- the tab row

struct tab_rect {
  int x = 0, y = 0, width = 1, height = 1;
  bool operator==(const tab_rect&) const = default;
};

struct channel_tab_layout {
  tab_rect paging_button;  // flips the page
  tab_rect placeholder_tab;
  tab_rect display;         // every channel display and the placeholder display
  // The current page's tabs that fit in the row, left to right: never more
  // than the row holds, however many channels there are.
  std::vector<tab_rect> tabs;
  tab_rect tab_paging_button;  // inside each tab
  int tab_width = 1;
  int tab_height = 1;
};

// The group rectangle, the size of "123456789012345678" in the tab font,
// and how many tabs the current page has.
channel_tab_layout layout_channel_tabs(int x, int y, int width, int height, int text_width, int text_height,
                                       int tabs);
// Which of a page's `tabs` (in name order) the row of `fit` shows: it
// starts at the first tab it showed before, moved only as far as needed to
// keep the selected tab (its index, or -1) in the row and the row full.
int tab_row_first(int tabs, int fit, int selected, int first);
// The text the tabs are measured by.
inline constexpr std::string_view tab_measure_text = "123456789012345678";

// The two top lines of a channel display are open under its own tab, so the
// shown tab and its display look joined. With the tab's left and right edges
// `a` and `b` relative to the display, each line is drawn as these spans
// [from, to) across a display `width` wide.
struct line_span {
  int from = 0, to = 0;
  bool operator==(const line_span&) const = default;
};
struct joined_top_lines {
  std::vector<line_span> outer;  // y = 0
  std::vector<line_span> inner;  // y = 1
};
joined_top_lines top_lines_under_tab(int a, int b, int width);
