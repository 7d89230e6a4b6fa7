// Fuzzes the channel and popup window rules: the "window_create" reader,
// popup sizes, the counting order and menu items, and the channel list fed
// with channel names from the server, plus the tab geometry.
//
// Input layout: events separated by 0xFF bytes. The first byte of an event
// picks what it does (modulo 8), the rest is its argument: 0 a
// "window_create" payload, 1 a "chdiv" channel name, 2 diverted text (the
// targets taken), 3 a click on the n-th channel, 4 the n-th channel to the
// other page, 5 the page flipped, 6 "//chanclear", 7 the tab row laid out
// at a size from the first bytes.
//
// Checked: read lines stay within their limits and never hold a line feed,
// window sizes stay within what a window system makes, the channel list stays
// sorted with unique names within their limit, the shown channel is on the
// current page, text goes only to existing channels, the tabs fit their rows.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz_events.h"
#include "windows/channel_list.h"
#include "windows/popup_rules.h"

namespace {

void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "text window invariant broken: %s\n", what);
  std::abort();
}

int small(std::string_view p, size_t i, int range) {
  return i < p.size() ? static_cast<unsigned char>(p[i]) % range : 0;
}

channel_list channels;
popup_order popups;
windows_menu_items menu;
int next_popup = 1;

void check_channels() {
  const auto& list = channels.channels();
  for (size_t i = 0; i < list.size(); ++i) {
    require(list[i].name.size() <= channel_name_limit, "channel name too long");
    require(list[i].page == 0 || list[i].page == 1, "page");
    if (i > 0) require(list[i - 1].name < list[i].name, "channels sorted and unique");
  }
  const int selected = channels.selected();
  if (selected >= 0) require(channels.entry(selected) != nullptr, "selection exists");
  if (channels.diversion() >= 0) require(channels.entry(channels.diversion()) != nullptr, "diversion exists");
  if (channels.all_channel() >= 0) require(channels.find(all_channel_name) != nullptr, "(all) exists");
}

void event(std::string_view e) {
  if (e.empty()) return;
  const int kind = static_cast<unsigned char>(e[0]) % 8;
  const std::string_view p = e.substr(1);
  switch (kind) {
    case 0: {
      const auto d = read_window_create(p);
      if (!d) {
        require(std::count(p.begin(), p.end(), '\n') < 4, "a full payload refused");
        break;
      }
      for (const std::string* line : {&d->name, &d->title, &d->open_command}) {
        require(line->size() <= popup_line_limit, "line too long");
        require(line->find('\n') == std::string::npos, "line past its end");
      }
      require(d->open_command.size() <= popup_command_limit, "command too long");
      const popup_size s = popup_client_size(d->columns, d->rows, 1 + small(p, 0, 40), 1 + small(p, 1, 60));
      require(s.width >= 1 && s.width <= popup_side_limit, "width");
      require(s.height >= 1 && s.height <= popup_side_limit, "height");
      require(popup_record_name(d->name).size() <= popup_record_name_limit, "record name");
      if (!popups.find(d->name)) {
        popups.add(next_popup, d->name, d->menu_only);
        if (const auto id = menu.add(next_popup)) require(menu.window_of(*id) == next_popup, "menu item");
        ++next_popup;
      }
      require(popups.find(d->name).has_value(), "defined window found");
      require(menu.count() <= windows_menu_slots, "menu full");
      for (int n = 0; n <= int(popups.size()) + 1; ++n)
        require(popups.nth(n).has_value() == (n >= 1 && n <= int(popups.size())), "counting");
      if (popups.size() > 40) {
        popups.clear();
        menu.clear();
      }
      break;
    }
    case 1:
      // Every new name is a channel until a clear; a bound keeps the runs fast.
      if (channels.channels().size() > 256) channels.clear();
      channels.divert(p);
      require(channels.diversion() == channels.find(channel_key(p))->id, "diverted to the named channel");
      break;
    case 2: {
      std::vector<int> newly;
      const std::vector<int> targets = channels.take_text(&newly);
      for (int id : targets) require(channels.entry(id) != nullptr, "text to a channel that exists");
      for (int id : newly) require(id != channels.selected(), "the shown channel marked");
      break;
    }
    case 3:
    case 4: {
      const auto& list = channels.channels();
      if (list.empty()) break;
      const int id = list[size_t(small(p, 0, int(list.size())))].id;
      if (kind == 3) channels.select(id);
      else channels.move_to_other_page(id);
      break;
    }
    case 5:
      channels.flip_page();
      break;
    case 6:
      channels.clear();
      require(channels.take_text().empty(), "text after a clear");
      break;
    case 7: {
      const int w = small(p, 0, 256) * 4 - 20, h = small(p, 1, 256) * 2 - 10;
      const int tabs = int(channels.on_page(channels.current_page()).size());
      const channel_tab_layout l = layout_channel_tabs(0, 0, w, h, small(p, 2, 300), small(p, 3, 40), tabs);
      // However many channels, the row shows those that fit and never runs
      // into the paging button.
      require(int(l.tabs.size()) <= tabs && (tabs == 0 || !l.tabs.empty()), "the tabs that fit");
      for (const tab_rect& t : l.tabs) require(t.x + t.width <= l.paging_button.x, "tabs inside the row");
      require(l.tab_width >= 1 && l.display.width >= 1 && l.display.height >= 1, "sizes");
      const joined_top_lines top = top_lines_under_tab(small(p, 4, 500) - 50, small(p, 5, 500) - 50, w);
      for (const auto* line : {&top.outer, &top.inner})
        for (const line_span& s : *line) require(s.from < s.to && s.from >= 0 && s.to <= std::max(w, 1), "span");
      break;
    }
  }
  check_channels();
  if (channels.selected() >= 0)
    require(channels.entry(channels.selected())->page == channels.current_page() ||
                channels.on_page(channels.current_page()).empty(),
            "the shown channel is on the current page");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for_each_event(data, size, [](std::string_view e) { event(e); });
  // Now and then a fresh start, so one input's channels do not hide another's.
  if (size % 5 == 0) {
    channels.clear();
    popups.clear();
    menu.clear();
  }
  return 0;
}
