/*
 * Keeps the channel tabs and works out where they are drawn. channel_list holds its entries sorted
 * by name in byte order and an id-to-name map; an id is looked up by name and then by binary
 * search, so both containers change together. Selection, paging between two pages and cycling keep
 * the selection on the current page whenever that page has a channel. The free functions turn
 * sizes into tab rectangles, border spans and the first tab shown.
 */
#include "windows/channel_list.h"

#include <algorithm>

// Names are cut to channel_name_limit bytes, so two names sharing that prefix are one channel.
std::string_view channel_key(std::string_view name) { return name.substr(0, channel_name_limit); }

int channel_list::get_or_make(std::string_view name, std::vector<int>& made) {
  const std::string_view key = channel_key(name);
  if (const channel_entry* e = find(key)) return e->id;
  channel_entry e;
  // clear leaves next_id_ alone, so an id is never handed out twice.
  e.id = next_id_++;
  e.name.assign(key);
  e.page = page_;
  // Before the first channel whose name sorts after it: byte order.
  const auto at = std::upper_bound(channels_.begin(), channels_.end(), e.name,
                                   [](const std::string& n, const channel_entry& c) { return n < c.name; });
  names_.emplace(e.id, e.name);
  channels_.insert(at, std::move(e));
  // e has been moved into channels_, so the id is read back from next_id_.
  const int id = next_id_ - 1;
  if (selected_ < 0) selected_ = id;
  made.push_back(id);
  return id;
}

std::vector<int> channel_list::divert(std::string_view name) {
  std::vector<int> made;
  if (all_ < 0) all_ = get_or_make(all_channel_name, made);
  diversion_ = get_or_make(name, made);
  return made;
}

std::vector<int> channel_list::take_text(std::vector<int>* newly_unread) {
  // Nothing is marked before divert has set both ids.
  if (diversion_ < 0 || all_ < 0) return {};
  std::vector<int> targets{diversion_};
  if (all_ != diversion_) targets.push_back(all_);
  for (int id : targets) {
    channel_entry* e = entry_mut(id);
    if (id == selected_ || e->unread) continue;
    e->unread = true;
    if (newly_unread) newly_unread->push_back(id);
  }
  return targets;
}

void channel_list::clear() {
  channels_.clear();
  names_.clear();
  selected_ = other_selected_ = diversion_ = all_ = -1;
}

bool channel_list::on_current_page(int id) const {
  const channel_entry* e = entry(id);
  return e && e->page == page_;
}

void channel_list::settle_selection() {
  if (on_current_page(selected_)) return;
  selected_ = -1;
  for (const channel_entry& c : channels_) {
    if (c.page == page_) {
      selected_ = c.id;
      break;
    }
  }
}

void channel_list::select(int id) {
  channel_entry* e = entry_mut(id);
  if (!e) return;
  selected_ = id;
  settle_selection();
  // unread is cleared even when settle_selection moved the selection away because the channel lies
  // on the other page.
  e->unread = false;
}

void channel_list::move_to_other_page(int id) {
  if (channel_entry* e = entry_mut(id)) e->page = 1 - e->page;
  settle_selection();
}

void channel_list::flip_page() {
  page_ = 1 - page_;
  // Each page keeps its own selection: the other page's comes back, and the current one waits for
  // the return.
  std::swap(selected_, other_selected_);
  settle_selection();
}

void channel_list::cycle(int step) {
  if (channels_.empty() || step == 0) return;
  std::vector<int> order = on_page(page_);
  for (int id : on_page(1 - page_)) order.push_back(id);
  const int n = int(order.size());
  const auto at = std::find(order.begin(), order.end(), selected_);
  // With nothing shown, forward starts at the first tab and back at the last.
  const int from = at == order.end() ? (step > 0 ? -1 : 0) : int(at - order.begin());
  // The double modulo handles negative steps: with n 4, from 0 and step -1, (-1 % 4 + 4) % 4 is 3,
  // the last id. order lists the current page first, then the other.
  const int id = order[size_t(((from + step) % n + n) % n)];
  if (!on_current_page(id)) flip_page();
  select(id);
}

tab_look channel_list::look(int id) const {
  const channel_entry* e = entry(id);
  if (id == selected_ && e && e->page == page_) return tab_look::active;
  return e && e->unread ? tab_look::unread : tab_look::read;
}

const channel_entry* channel_list::find(std::string_view name) const {
  const auto at = std::lower_bound(channels_.begin(), channels_.end(), name,
                                   [](const channel_entry& c, std::string_view n) { return c.name < n; });
  return at != channels_.end() && at->name == name ? &*at : nullptr;
}

const channel_entry* channel_list::entry(int id) const {
  const auto it = names_.find(id);
  return it == names_.end() ? nullptr : find(it->second);
}

channel_entry* channel_list::entry_mut(int id) { return const_cast<channel_entry*>(entry(id)); }

std::vector<int> channel_list::on_page(int page) const {
  std::vector<int> ids;
  for (const channel_entry& c : channels_)
    if (c.page == page) ids.push_back(c.id);
  return ids;
}

channel_tab_layout layout_channel_tabs(int x, int y, int width, int height, int text_width, int text_height,
                                       int tabs) {
  channel_tab_layout out;
  const int n = std::max(tabs, 1);
  const int th = std::max(text_height, 1);
  out.tab_height = th + 4;
  const int space = std::max(width - out.tab_height - 1, 1);
  out.paging_button = {x + space + 2, y + 2, th, th};
  // However many channels there are, a tab keeps room for its own paging
  // button (as wide as it is high), and the row holds only the tabs that fit
  // before the window's paging button.
  const int narrowest = std::min(out.tab_height, space);
  // Width 400, text height 14, text width 60, 3 tabs: tab_height 18, space 381, min(125, 74) gives
  // 74; fit is 382 / 76 = 5, so all 3 are shown.
  out.tab_width = std::max({std::min(space / n - 2, text_width + th), narrowest, 1});
  out.placeholder_tab = {x + 1, y + 1, out.tab_width, out.tab_height};
  out.display = {x, y + out.tab_height + 1, std::max(width, 1), std::max(height - out.tab_height - 1, 1)};
  const int fit = std::max((space + 1) / (out.tab_width + 2), 1);
  const int shown = std::min(tabs, fit);
  out.tabs.reserve(size_t(std::max(shown, 0)));
  for (int i = 0; i < shown; ++i) out.tabs.push_back({x + 1 + i * (out.tab_width + 2), y + 1, out.tab_width, out.tab_height});
  const int side = std::max(out.tab_height - 6, 1);
  // The position leaves out x and y: the button keeps the same offset inside every tab.
  out.tab_paging_button = {out.tab_width - out.tab_height + 2, 3, side, side};
  return out;
}

joined_top_lines top_lines_under_tab(int a, int b, int width) {
  auto spans = [](int left_end, int right_start, int first, int last_end) {
    std::vector<line_span> s;
    const int l = std::clamp(left_end, first, last_end);
    const int r = std::clamp(right_start, first, last_end);
    if (l > first) s.push_back({first, l});
    if (std::max(r, l) < last_end) s.push_back({std::max(r, l), last_end});
    return s;
  };
  joined_top_lines out;
  // With a 10, b 50, width 100: outer {0,12},{48,100}, inner {1,11},{49,99}.
  out.outer = spans(a + 2, b - 2, 0, std::max(width, 0));
  out.inner = spans(a + 1, b - 1, 1, std::max(width - 1, 1));
  return out;
}

int tab_row_first(int tabs, int fit, int selected, int first) {
  fit = std::max(fit, 1);
  // first is clamped so the row never runs past the last tab, then the selected tab is scrolled in
  // at the nearer edge: 10 tabs, fit 4, selected 7 give first 4.
  first = std::clamp(first, 0, std::max(tabs - fit, 0));
  if (selected < 0 || selected >= tabs) return first;
  if (selected < first) return selected;
  if (selected >= first + fit) return selected - fit + 1;
  return first;
}
