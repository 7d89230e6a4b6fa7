#include "windows/kest_channel_window.h"

#include <wx/dcmemory.h>

#include "buttons/kest_panel_paint.h"
#include "config/themes.h"
#include "display/kest_latin1.h"

#include <algorithm>

namespace {

const wxColour frame_grey(128, 128, 128);
const wxColour unread_red(255, 0, 0);
const wxColour read_grey(192, 192, 192);

// The tab's mouse events stop here: the base button would press, hover and
// click on its own, and the tab's look is the window's business.
template <typename F>
void take_mouse(wxWindow* w, F on_press) {
  w->Bind(wxEVT_LEFT_DOWN, [on_press](wxMouseEvent&) { on_press(); });
  for (const auto type : {wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_RIGHT_DOWN, wxEVT_ENTER_WINDOW,
                          wxEVT_LEAVE_WINDOW, wxEVT_MOTION})
    w->Bind(type, [](wxMouseEvent&) {});
}

}  // namespace

kest_channel_paging_button::kest_channel_paging_button(wxWindow* parent, std::function<void()> on_press)
    : kest_embedded_window(parent, wxID_ANY, wxDefaultPosition, wxSize(8, 8), 0, "channel paging button"),
      on_press_(std::move(on_press)) {
  take_mouse(this, [this] {
    if (on_press_) on_press_();
  });
}

void kest_channel_paging_button::set_state(int state) {
  state_ = state;
  redraw_now();
}

void kest_channel_paging_button::draw(wxDC& dc) {
  crisp_drawing(dc);
  const wxSize size = GetSize();
  const int w = std::max(size.x, 1), h = std::max(size.y, 1);
  fill_rect(dc, 0, 0, w, h, *wxBLACK);
  const wxColour line = to_wx(current_button_theme().slots[4]);
  const int n = std::min(w, h);
  for (int i = 0; i < n; ++i) put_pixel(dc, i, state_ ? n - 1 - i : i, line);
}

kest_channel_button::kest_channel_button(wxWindow* parent, kest_channel_window& window, int channel,
                                         const wxFont& font)
    : kest_button(parent, wxID_ANY), channel(channel), window_(window), font_(font) {
  SetName("channel tab");
  take_mouse(this, [this] { window_.tab_clicked(this->channel); });
  if (channel >= 0) {
    paging_ = new kest_channel_paging_button(this, [this] { window_.tab_page_clicked(this->channel); });
  }
}

void kest_channel_button::set_label_font(const wxFont& font) {
  font_ = font;
  rebuild_images();
}

void kest_channel_button::set_look(tab_look look) {
  if (face.state() == int(look)) return;
  set_state(int(look));
  redraw_now();
}

void kest_channel_button::place_tab(const tab_rect& r, const tab_rect& p) {
  // A tab that stays where it is is left alone: the row moves only the tabs
  // whose place changed.
  if (GetRect() != wxRect(r.x, r.y, r.width, r.height)) place_panel(r.x, r.y, r.width, r.height);
  if (paging_) {
    if (paging_->GetRect() != wxRect(p.x, p.y, p.width, p.height)) paging_->place_panel(p.x, p.y, p.width, p.height);
    const channel_entry* e = window_.channels().entry(channel);
    const int page = e ? e->page : 0;
    if (paging_->state() != page) paging_->set_state(page);
  }
}

void kest_channel_button::rebuild_images() {
  const wxSize size = GetSize();
  const int w = std::max(size.x, 1), h = std::max(size.y, 1);
  const button_theme& theme = current_button_theme();
  auto paint = [&](const wxColour& fill, const wxColour& text, const wxColour& edge) {
    wxBitmap b(w, h, 24);
    wxMemoryDC dc(b);
    crisp_drawing(dc);
    fill_rect(dc, 0, 0, w, h, fill);
    if (!label().empty()) {
      dc.SetFont(font_);
      const text_measure measure = measure_with(dc);
      const std::string_view shown = std::string_view(label()).substr(0, size_t(fit_count(label(), w, measure)));
      const label_spot at = centred_label(measure(shown), w, h);
      dc.SetTextForeground(text);
      dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
      dc.DrawText(latin1(shown), at.x, at.y);
    }
    // Open at the bottom, where the tab meets its display.
    hline(dc, 0, w, 0, edge);
    vline(dc, 0, 0, h, edge);
    vline(dc, 1, 0, h, edge);
    vline(dc, w - 1, 0, h, edge);
    vline(dc, w - 2, 0, h, edge);
    put_pixel(dc, 1, 1, edge);
    put_pixel(dc, w - 2, 1, edge);
    put_pixel(dc, 0, 0, *wxBLACK);
    put_pixel(dc, w - 1, 0, *wxBLACK);
    dc.SelectObject(wxNullBitmap);
    return b;
  };
  const wxBitmap active = paint(to_wx(theme.slots[3]), to_wx(theme.slots[4]), *wxWHITE);
  const wxBitmap unread = paint(to_wx(theme.slots[18]), unread_red, frame_grey);
  const wxBitmap read = paint(to_wx(theme.slots[18]), read_grey, frame_grey);
  set_normal_image(active);
  set_hover_image(active);
  set_pressed_image(unread);
  set_pressed_hover_image(unread);
  set_disabled_image(read);
}

kest_channel_display::kest_channel_display(wxWindow* parent, const wxFont& font, const wxString& name,
                                           kest_channel_button* tab)
    : kest_ansi_display(parent, wxID_ANY, font, name), tab_(tab) {}

void kest_channel_display::draw(wxDC& dc) {
  const wxSize size = GetSize();
  const int w = size.x - (scroll_bar_shown() ? scroll_bar->GetSize().x : 0);
  const int h = size.y;
  wxColour outer = scroll.following() ? wxColour(255, 255, 255) : wxColour(255, 0, 0);
  wxColour inner = scroll.following() ? wxColour(128, 128, 128) : wxColour(192, 0, 0);
  if (flashing()) outer = inner = steps_left() % 2 ? *wxWHITE : *wxBLACK;
  crisp_drawing(dc);
  fill_rect(dc, 0, 0, size.x, h, *wxBLACK);
  int a = -10, b = -10;
  if (tab_) {
    a = tab_->GetPosition().x - GetPosition().x;
    b = a + tab_->GetSize().x;
  }
  const joined_top_lines top = top_lines_under_tab(a, b, w);
  for (const line_span& s : top.outer) hline(dc, s.from, s.to, 0, outer);
  for (const line_span& s : top.inner) hline(dc, s.from, s.to, 1, inner);
  vline(dc, 0, 0, h, outer);
  hline(dc, 0, w, h - 1, outer);
  vline(dc, w - 1, 0, h, outer);
  vline(dc, 1, 1, h - 1, inner);
  hline(dc, 1, w - 1, h - 2, inner);
  vline(dc, w - 2, 1, h - 1, inner);
}

kest_channel_window::kest_channel_window(wxWindow* frame, const wxFont& font)
    : kest_transparent_window(frame), font_(font) {
  placeholder_tab_ = new kest_channel_button(frame, *this, -1, font);
  placeholder_tab_->set_label("(no channel)");
  placeholder_tab_->SetToolTip(
      "There are no channels to display yet. When there are,\nuse the buttons here to switch between channels.");
  placeholder_tab_->Hide();
  placeholder_display_ = new kest_ansi_display(frame, wxID_ANY, font, "Blank Channel Tab");
  placeholder_display_->init_display_colours(font);
  placeholder_display_->SetToolTip(
      "There are no channels to display yet. When\nthere are, they will be displayed here.");
  placeholder_display_->display_text(" \n(Tabbed channel window - there are no channel sends to display yet.)\n");
  placeholder_display_->Hide();
  paging_ = new kest_channel_paging_button(frame, [this] { page_clicked(); });
  paging_->Hide();
  shown = false;
  measure_tabs();
}

void kest_channel_window::measure_tabs() {
  wxMemoryDC measure_dc;
  measure_dc.SetFont(font_);
  text_size_ = measure_dc.GetTextExtent(wxString(tab_measure_text.data(), tab_measure_text.size()));
}

// The windows are the frame's children and go with it.
kest_channel_window::~kest_channel_window() = default;

void kest_channel_window::make_parts(int channel) {
  const channel_entry* e = list_.entry(channel);
  const bool all = channel == list_.all_channel();
  auto* tab = new kest_channel_button(frame, *this, channel, font_);
  tab->Hide();
  tab->set_label(e->name);
  auto* display = new kest_channel_display(frame, font_, wxString::From8BitData(e->name.c_str()), tab);
  display->init_display_colours(font_);
  display->set_options(options_);
  display->Hide();
  if (all) {
    tab->SetToolTip("Display of all channels combined.");
    display->SetToolTip("Display of all channels combined.");
    display->display_text(" \nTabbed display for all channels combined.\n");
  } else {
    const wxString tip = wxString::Format("Tabbed display for channel '%s'.", latin1(e->name));
    tab->SetToolTip(tip);
    display->SetToolTip(tip);
    display->display_text(" \nTabbed display for channel '");
    display->display_text(e->name);
    display->display_text("'\n");
  }
  const tab_rect& d = layout_.display;
  display->place_panel(d.x, d.y, d.width, d.height);
  parts_[channel] = {tab, display};
}

void kest_channel_window::divert_channel(std::string_view name) {
  const std::vector<int> made = list_.divert(name);
  for (int id : made) make_parts(id);
  if (made.empty()) return;
  show_group(shown);
}

void kest_channel_window::channel_text(const char* run, int length, text_pipeline* pipeline) {
  std::vector<int> newly;
  for (int id : list_.take_text(&newly)) {
    kest_channel_display* d = parts_.at(id).display;
    if (d->parse_stream(run, length, pipeline) && d->list_for_block()) took_text_.push_back(id);
  }
  for (int id : newly) update_tab(id);
}

void kest_channel_window::copy_text(std::string_view name, std::string_view text) {
  const int before = list_.diversion();
  const std::string previous = before >= 0 && list_.entry(before) ? list_.entry(before)->name : std::string();
  divert_channel(name);
  channel_text(text.data(), int(text.size()), nullptr);
  if (previous.empty()) end_diversion();
  else divert_channel(previous);
}

void kest_channel_window::update_tab(int channel) {
  if (kest_channel_button* t = tab(channel)) t->set_look(list_.look(channel));
}

void kest_channel_window::clear_channels() {
  for (auto& [id, p] : parts_) {
    p.display->Destroy();
    p.tab->Destroy();
  }
  parts_.clear();
  list_.clear();
  row_.clear();
  row_first_ = 0;
  shown_display_ = -1;
  took_text_.clear();
  show_group(shown);
}

// Only the displays that took text are visited: with many channels a block
// of text touches one or two of them.
void kest_channel_window::mark_blocks_start() {
  for (int id : took_text_)
    if (kest_channel_display* d = display(id)) d->unlist();
  took_text_.clear();
}

// Every listed display took text in this block.
void kest_channel_window::mark_blocks_end() {
  for (int id : took_text_)
    if (kest_channel_display* d = display(id)) d->show_received();
}

kest_ansi_display* kest_channel_window::current_display() {
  if (kest_channel_display* d = display(list_.selected())) return d;
  return placeholder_display_;
}

void kest_channel_window::set_channel_font(const wxFont& font) {
  font_ = font;
  for (auto& [id, p] : parts_) {
    p.display->set_display_font(font);
    p.tab->set_label_font(font);
  }
  placeholder_display_->set_display_font(font);
  placeholder_tab_->set_label_font(font);
  measure_tabs();
  layout_group();
}

void kest_channel_window::set_display_options(const display_options& options) {
  options_ = options;
  for (auto& [id, p] : parts_) p.display->set_options(options);
  placeholder_display_->set_options(options);
}

void kest_channel_window::show_group(bool on) {
  list_.settle_selection();
  update_row(on);
  show_display(list_.selected(), on);
  const bool any = !row_.empty();
  placeholder_tab_->Show(on && !any);
  placeholder_display_->Show(on && !any);
  paging_->Show(on);
}

void kest_channel_window::update_row(bool on) {
  const std::vector<int> page = list_.on_page(list_.current_page());
  layout_ = layout_channel_tabs(x, y, width, height, text_size_.x, text_size_.y, int(page.size()));
  const int fit = int(layout_.tabs.size());
  const auto selected = std::find(page.begin(), page.end(), list_.selected());
  const int selected_index = selected == page.end() ? -1 : int(selected - page.begin());
  row_first_ = tab_row_first(int(page.size()), std::max(fit, 1), selected_index, row_first_);
  std::vector<int> next(page.begin() + row_first_, page.begin() + row_first_ + fit);
  for (int id : row_)
    if (std::find(next.begin(), next.end(), id) == next.end())
      if (kest_channel_button* t = tab(id)) t->Hide();
  for (size_t i = 0; i < next.size(); ++i) {
    kest_channel_button* t = parts_.at(next[i]).tab;
    t->place_tab(layout_.tabs[i], layout_.tab_paging_button);
    update_tab(next[i]);
    if (t->IsShown() != on) t->Show(on);
  }
  row_ = std::move(next);
}

void kest_channel_window::show_display(int channel, bool on) {
  if (shown_display_ != channel) {
    if (kest_channel_display* before = display(shown_display_)) before->Hide();
    shown_display_ = channel;
  }
  if (kest_channel_display* d = display(channel); d && d->IsShown() != on) d->Show(on);
}

void kest_channel_window::layout_group() {
  for (auto& [id, p] : parts_) p.display->refresh_display();
  update_row(shown);
  const tab_rect& pb = layout_.paging_button;
  paging_->place_panel(pb.x, pb.y, pb.width, pb.height);
  paging_->set_state(list_.current_page());
  placeholder_tab_->place_tab(layout_.placeholder_tab, layout_.tab_paging_button);
  const tab_rect& d = layout_.display;
  placeholder_display_->place_panel(d.x, d.y, d.width, d.height);
  for (auto& [id, p] : parts_) p.display->place_panel(d.x, d.y, d.width, d.height);
}

void kest_channel_window::refresh_group() {
  for (auto& [id, p] : parts_) p.tab->rebuild_images();
  placeholder_tab_->rebuild_images();
}

void kest_channel_window::tab_clicked(int channel) {
  if (channel < 0) return;
  list_.select(channel);
  show_group(shown);
}

void kest_channel_window::tab_page_clicked(int channel) {
  list_.move_to_other_page(channel);
  show_group(shown);
}

void kest_channel_window::page_clicked() {
  list_.flip_page();
  paging_->set_state(list_.current_page());
  show_group(shown);
}

void kest_channel_window::cycle_tab(int step) {
  list_.cycle(step);
  paging_->set_state(list_.current_page());
  show_group(shown);
}

kest_channel_button* kest_channel_window::tab(int channel) const {
  const auto it = parts_.find(channel);
  return it == parts_.end() ? nullptr : it->second.tab;
}

kest_channel_display* kest_channel_window::display(int channel) const {
  const auto it = parts_.find(channel);
  return it == parts_.end() ? nullptr : it->second.display;
}
