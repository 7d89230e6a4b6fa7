#include "windows/kest_popup_window.h"

#include <wx/display.h>
#include <wx/menu.h>

#include <algorithm>

#include "display/kest_latin1.h"

namespace {

constexpr int lowest_display_height = 24;

// The work area of the screen `near` is on: no popup is made larger.
popup_size work_area_of(const wxWindow* near) {
  const int n = near ? wxDisplay::GetFromWindow(near) : wxNOT_FOUND;
  const wxRect r = wxDisplay(unsigned(n == wxNOT_FOUND ? 0 : n)).GetClientArea();
  return {r.width, r.height};
}

// Every screen's work area together: where a stored place may put a popup.
popup_area all_work_areas() {
  wxRect all;
  for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) all.Union(wxDisplay(i).GetClientArea());
  return {all.x, all.y, all.width, all.height};
}

}  // namespace

kest_popup_window::kest_popup_window(wxWindow* parent, const wxString& title, const wxFont& font,
                                     const wxPoint& at)
    : kest_frame(parent, wxID_ANY, title, at, wxDefaultSize,
                 wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT),
      display(new kest_ansi_display(this, wxID_ANY, font, "popup window " + title + " display")) {
  SetName("popup window " + title);
  display->init_display_colours(font);
  Bind(wxEVT_SIZE, [this](wxSizeEvent&) {
    const wxSize client = GetClientSize();
    display->place_panel(0, 0, std::max(client.x, 1), std::max(client.y, lowest_display_height));
  });
  // The close box hides the window and tells the server; it never destroys it.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
    if (button_) button_->close_window();
    else Hide();
  });
  Bind(wxEVT_CHAR_HOOK, &kest_popup_window::on_key, this);
  Bind(wxEVT_ICONIZE, [this](wxIconizeEvent& event) {
    auto* main = dynamic_cast<wxTopLevelWindow*>(GetParent());
    if (!event.IsIconized() && main && main->IsIconized()) main->Iconize(false);
    event.Skip();
  });
  // Shown and hidden again before the window system mapped it, the late map
  // would show the window while its button says it is closed: the window
  // keeps to what was last asked of it.
  Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
    event.Skip();
    if (event.IsShown() != wanted_shown_) CallAfter([this] { kest_frame::Show(wanted_shown_); });
  });
  Hide();
}

kest_popup_window::~kest_popup_window() {
  if (button_) button_->forget_window(this);
}

popup_size kest_popup_window::character_size(int32_t columns, int32_t rows) const {
  const auto& widths = display->text->store.width_table();
  int widest = 0;
  for (int c = 32; c <= 126; ++c) widest = std::max(widest, widths[size_t(c)]);
  return popup_client_size(columns, rows, widest, display->text->store.line_height(), work_area_of(GetParent()));
}

void kest_popup_window::size_from_characters(int32_t columns, int32_t rows) {
  const popup_size size = character_size(columns, rows);
  SetClientSize(size.width, size.height);
}

bool kest_popup_window::Show(bool show) {
  wanted_shown_ = show;
  if (show && IsIconized()) Iconize(false);
  // A window manager would make the new window the active one and the next
  // typed line would go nowhere: the keyboard stays with the input line.
  // (Showing without activating shows through this operation again.)
  if (show && !IsShown() && !showing_quietly_) {
    showing_quietly_ = true;
    ShowWithoutActivating();
    showing_quietly_ = false;
    return IsShown();
  }
  const bool changed = kest_frame::Show(show);
  if (!show) {
    display->release_frames();
    display->text->release_frames();
  }
  return changed;
}

// The keyboard is here after a click into the display (to select its text).
// Escape closes the window; Control+C is left alone, as the selection is on
// the clipboard already and the input line would take it for a break; every
// other key is the input line's, Control+digit included, except Control+F
// (the window's own find bar) and the keys typed into that bar.
void kest_popup_window::on_key(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  // Typing in the window's find bar stays there; Control+F opens it.
  if (display->find_bar_has_focus()) return event.Skip();
  if (key == 'F' && event.GetModifiers() == wxMOD_CONTROL) {
    display->open_find();
    return;
  }
  if (key == WXK_ESCAPE && !event.HasAnyModifiers()) {
    if (button_) button_->close_window();
    else Hide();
    if (button_) redirect_focus(button_);
    return;
  }
  switch (key) {
    case WXK_SHIFT:
    case WXK_CONTROL:
    case WXK_ALT:
    case WXK_WINDOWS_LEFT:
    case WXK_WINDOWS_RIGHT:
    case WXK_WINDOWS_MENU:
    case WXK_CAPITAL:
    case WXK_NUMLOCK:
    case WXK_SCROLL:
      return event.Skip();
    default:
      break;
  }
  if (event.ControlDown() && (key == 'C' || key == WXK_INSERT)) return event.Skip();
  if (!button_ || button_->dropped()) return event.Skip();
  button_->manager().host().type_into_input(event);
}

kest_popup_button::kest_popup_button(wxWindow* frame, kest_popup_window* window, kest_popup_manager& manager)
    : kest_button(frame, wxID_ANY), window_(window), manager_(manager) {
  window_->button_ = this;
  SetName("popup button");
  set_toggle_mode(true);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { toggle_window(); });
}

void kest_popup_button::set_name(std::string_view name) {
  name_.assign(name);
  set_label(name);
}

void kest_popup_button::drop() {
  dropped_ = true;
  Hide();
  if (window_) window_->Hide();
}

// Buttons are deleted after the event that dropped them or with the frame,
// never inside a handler of their window: the window goes at once.
kest_popup_button::~kest_popup_button() {
  if (!window_) return;
  window_->button_ = nullptr;
  window_->Hide();
  delete window_;
  window_ = nullptr;
}

void kest_popup_button::close_window() {
  if (dropped_) return;
  manager_.host().process_command("bklwindow close " + name_, false);
  if (dropped_) return;
  manager_.set_windows_menu_check(name_, false);
  set_state(0);
  manager_.note_shown(this, false);
  if (window_) window_->Hide();
}

void kest_popup_button::toggle_window() {
  if (!window_ || dropped_) return;
  if (window_->IsShown()) {
    manager_.set_windows_menu_check(name_, false);
    set_state(0);
    close_window();
  } else {
    manager_.set_windows_menu_check(name_, true);
    set_state(1);
    // The open command may be a client command that ends the session and
    // with it every popup window: this one is then not shown.
    const std::string open_command = window_->open_command();
    manager_.host().process_command("bklwindow open " + name_, false);
    if (!dropped_ && !open_command.empty()) manager_.host().process_command(open_command, false);
    if (!dropped_ && window_) {
      manager_.note_shown(this, true);
      window_->Show(true);
    }
  }
  redirect_focus(this);
}

kest_popup_manager::kest_popup_manager(wxFrame* frame, popup_host& host, const wxFont& font)
    : kest_transparent_window(frame), frame_(frame), host_(host), font_(font) {
  shown = false;
}

// The buttons and windows are the frame's children and go with it.
kest_popup_manager::~kest_popup_manager() = default;

kest_popup_window* kest_popup_manager::create_popup(std::string_view payload) {
  const std::optional<popup_definition> d = read_window_create(payload);
  if (!d || find_popup(d->name)) return nullptr;
  popup_record record = host_.find_popup_geometry(popup_record_name(d->name));
  // Created where it will stand, so a window manager takes the position as
  // the program's own; its size is known once the window measures its font.
  const popup_placement first = place_new_popup(record.x, record.y, record.width, record.height,
                                                work_area_of(frame_), all_work_areas());
  auto* window = new kest_popup_window(frame_, latin1(d->title), font_, wxPoint(first.x, first.y));
  window->set_definition_size(d->columns, d->rows);
  const popup_size characters = window->character_size(d->columns, d->rows);
  const popup_placement place = place_new_popup(record.x, record.y, record.width, record.height,
                                                work_area_of(frame_), all_work_areas(), characters);
  if (place.outer_size_from_record) window->SetSize(place.outer_width, place.outer_height);
  else window->SetClientSize(characters.width, characters.height);
  window->set_open_command(d->open_command);
  window->display->set_options(options_);
  window->display->make_top_anchored();
  window->display->set_framed(false);
  window->Move(place.x, place.y);
  host_.store_popup_geometry(record);
  if (d->noscroll) window->display->show_scroll_bar(false);
  if (d->nowrap) window->display->set_wrap(false);

  auto* b = new kest_popup_button(frame_, window, *this);
  b->set_name(d->name);
  const int key = next_key_++;
  buttons_[key] = b;
  order_.add(key, d->name, d->menu_only);
  add_windows_menu_item(key, d->name);
  // Shown by the layout when its place in the row is in view.
  b->Hide();
  if (!d->menu_only) layout_group();
  return window;
}

kest_popup_button* kest_popup_manager::button(int key) const {
  const auto it = buttons_.find(key);
  return it == buttons_.end() ? nullptr : it->second;
}

kest_popup_window* kest_popup_manager::find_popup(std::string_view name) const {
  const std::optional<int> key = order_.find(name);
  kest_popup_button* b = key ? button(*key) : nullptr;
  return b ? b->window() : nullptr;
}

kest_ansi_display* kest_popup_manager::find_popup_display(std::string_view name) const {
  kest_popup_window* w = find_popup(name);
  return w ? w->display : nullptr;
}

void kest_popup_manager::toggle_nth(int n) {
  if (const std::optional<int> key = order_.nth(n))
    if (kest_popup_button* b = button(*key)) b->toggle_window();
}

void kest_popup_manager::note_shown(kest_popup_button* b, bool shown) {
  std::erase(opened_, b);
  if (shown) opened_.push_back(b);
}

bool kest_popup_manager::close_newest() {
  // A window hidden some other way (a minimised one is still open) is
  // passed over.
  while (!opened_.empty()) {
    kest_popup_button* b = opened_.back();
    opened_.pop_back();
    if (b->dropped() || !b->window() || !b->window()->IsShown()) continue;
    b->close_window();
    return true;
  }
  return false;
}

bool kest_popup_manager::menu_command(int id) {
  if (id == windows_menu_reset_id) {
    reset_positions();
    return true;
  }
  const std::optional<int> key = menu_items_.window_of(id);
  if (!key) return false;
  if (kest_popup_button* b = button(*key)) b->toggle_window();
  return true;
}

std::vector<kest_popup_window*> kest_popup_manager::windows() const {
  std::vector<kest_popup_window*> out;
  for (int key : order_.every())
    if (kest_popup_button* b = button(key); b && b->window()) out.push_back(b->window());
  return out;
}

std::vector<kest_popup_button*> kest_popup_manager::row() const {
  std::vector<kest_popup_button*> out;
  for (int key : order_.with_button()) out.push_back(button(key));
  return out;
}

void kest_popup_manager::show_group(bool on) {
  for (kest_popup_button* b : in_view_) b->Show(on);
}

// Only the buttons whose place starts inside the frame are placed and shown:
// the ones further right could not be seen. A new button at the row's left
// end then moves the buttons in view, not every button there is, and the
// others are placed when the row has room for them.
void kest_popup_manager::layout_group() {
  const int view = frame_->GetClientSize().x;
  std::vector<kest_popup_button*> now;
  for (size_t i = 0; i < order_.button_count(); ++i) {
    const popup_button_place p = popup_button_at(x, y, height, int(i));
    if (p.x >= view) break;
    kest_popup_button* b = button(order_.button_at(i));
    if (!b) continue;
    b->place_panel(p.x, p.y, p.side, p.side);
    ++placements_;
    now.push_back(b);
  }
  // A short row: a search of it costs less than marking its buttons.
  for (kest_popup_button* b : in_view_)
    if (std::find(now.begin(), now.end(), b) == now.end()) b->Hide();
  for (kest_popup_button* b : now)
    if (b->IsShown() != shown) b->Show(shown);
  in_view_ = std::move(now);
}

void kest_popup_manager::refresh_group() {
  for (auto& [key, b] : buttons_) b->rebuild_images();
}

void kest_popup_manager::flash_buttons() {
  for (kest_popup_button* b : row()) b->flash();
}

void kest_popup_manager::set_popup_font(const wxFont& font) {
  font_ = font;
  for (kest_popup_window* w : windows()) w->display->set_display_font(font);
}

void kest_popup_manager::set_display_options(const display_options& options) {
  options_ = options;
  for (kest_popup_window* w : windows()) w->display->set_options(options);
}

void kest_popup_manager::save_positions() {
  for (int key : order_.every()) {
    kest_popup_button* b = button(key);
    if (!b || !b->window()) continue;
    popup_record record = host_.find_popup_geometry(popup_record_name(b->name()));
    const wxPoint at = b->window()->GetPosition();
    const wxSize size = b->window()->GetSize();
    record.x = at.x;
    record.y = at.y;
    record.width = size.x;
    record.height = size.y;
    host_.store_popup_geometry(record);
  }
}

void kest_popup_manager::reset_positions() {
  for (int key : order_.every()) {
    kest_popup_button* b = button(key);
    if (!b || !b->window()) continue;
    popup_record record = host_.find_popup_geometry(popup_record_name(b->name()));
    b->window()->Move(0, 0);
    b->window()->size_from_definition();
    record.x = record.y = record.width = record.height = 0;
    host_.store_popup_geometry(record);
  }
}

void kest_popup_manager::destroy_popups() {
  save_positions();
  for (int key : order_.every()) {
    kest_popup_button* b = button(key);
    if (b && b->window()) host_.forget_display(*b->window()->display);
  }
  drop_buttons();
  reset_windows_menu();
}

// The button's own click or a key may be what ran the command that ended the
// session: the buttons and their windows are deleted once that handler has
// returned (or with the frame, should it go first). The oldest go first,
// which is where the toolkit's list of frames finds them soonest.
void kest_popup_manager::drop_buttons() {
  std::vector<kest_popup_button*> dropped;
  for (auto& [key, b] : buttons_)
    if (b) {
      b->drop();
      dropped.push_back(b);
    }
  buttons_.clear();
  order_.clear();
  in_view_.clear();
  opened_.clear();
  if (!dropped.empty()) frame_->CallAfter([dropped] {
    for (kest_popup_button* b : dropped) delete b;
  });
}

// ---- the "&Windows" menu

int kest_popup_manager::windows_menu_position() const {
  wxMenuBar* bar = frame_->GetMenuBar();
  return bar ? bar->FindMenu("&Windows") : wxNOT_FOUND;
}

wxMenu* kest_popup_manager::windows_menu() const {
  const int at = windows_menu_position();
  return at == wxNOT_FOUND ? nullptr : frame_->GetMenuBar()->GetMenu(size_t(at));
}

void kest_popup_manager::reset_windows_menu() {
  menu_items_.clear();
  const int at = windows_menu_position();
  if (at == wxNOT_FOUND) return;
  auto* fresh = new wxMenu;
  fresh->Append(windows_menu_not_connected_id, "Not Connected");
  fresh->Enable(windows_menu_not_connected_id, false);
  wxMenuBar* bar = frame_->GetMenuBar();
  delete bar->Replace(size_t(at), fresh, "&Windows");
}

void kest_popup_manager::add_windows_menu_item(int key, const std::string& name) {
  wxMenu* menu = windows_menu();
  if (!menu) return;
  if (menu->FindItem(windows_menu_not_connected_id)) menu->Destroy(windows_menu_not_connected_id);
  if (!menu->FindItem(windows_menu_reset_id)) {
    menu->AppendSeparator();
    menu->Append(windows_menu_reset_id, "&Reset Window Positions");
  }
  const std::optional<int> id = menu_items_.add(key);
  if (!id) return;
  // A "&" in a name is shown, not taken as the item's mnemonic.
  wxString label = latin1(name);
  label.Replace("&", "&&");
  menu->InsertCheckItem(0, *id, label);
}

void kest_popup_manager::set_windows_menu_check(std::string_view name, bool checked) {
  wxMenu* menu = windows_menu();
  const std::optional<int> key = order_.find(name);
  const std::optional<int> id = key ? menu_items_.id_of(*key) : std::nullopt;
  if (!menu || !id) return;
  if (wxMenuItem* item = menu->FindItem(*id)) item->Check(checked);
}
