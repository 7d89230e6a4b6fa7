#include "input/kest_input_window.h"

#include <wx/clipbrd.h>
#include <wx/dcclient.h>
#include <wx/utils.h>

#include <algorithm>

#include "display/kest_ansi_display.h"
#include "input/input_keys.h"

namespace {

// Longest line handed to the interpreter; the rest of a huge paste is cut.
constexpr size_t max_line = 4999;

wxString from_8bit(const std::string& text) { return wxString::From8BitData(text.data(), text.size()); }

// Keypad keys as they arrive with Num Lock off, and the Clear key.
bool pad_key_of(int code, pad_key& key) {
  switch (code) {
    case WXK_NUMPAD_HOME: key = pad_key::home; return true;
    case WXK_NUMPAD_UP: key = pad_key::up; return true;
    case WXK_NUMPAD_PAGEUP: key = pad_key::page_up; return true;
    case WXK_NUMPAD_LEFT: key = pad_key::left; return true;
    case WXK_NUMPAD_BEGIN: key = pad_key::begin; return true;
    case WXK_NUMPAD_RIGHT: key = pad_key::right; return true;
    case WXK_NUMPAD_END: key = pad_key::end; return true;
    case WXK_NUMPAD_DOWN: key = pad_key::down; return true;
    case WXK_NUMPAD_PAGEDOWN: key = pad_key::page_down; return true;
    case WXK_CLEAR: key = pad_key::clear; return true;
    case WXK_NUMPAD_ADD: key = pad_key::add; return true;
    case WXK_NUMPAD_SUBTRACT: key = pad_key::subtract; return true;
    default: return false;
  }
}

// With walking off the keypad's arrows act as the plain ones.
int plain_key(int code) {
  switch (code) {
    case WXK_NUMPAD_UP: return WXK_UP;
    case WXK_NUMPAD_DOWN: return WXK_DOWN;
    case WXK_NUMPAD_LEFT: return WXK_LEFT;
    case WXK_NUMPAD_RIGHT: return WXK_RIGHT;
    case WXK_NUMPAD_HOME: return WXK_HOME;
    case WXK_NUMPAD_END: return WXK_END;
    case WXK_NUMPAD_PAGEUP: return WXK_PAGEUP;
    case WXK_NUMPAD_PAGEDOWN: return WXK_PAGEDOWN;
    default: return code;
  }
}

// The keypad's own "+" and "-" as the shortcut table names them.
int shortcut_key(int code) {
  switch (code) {
    case WXK_ADD:
    case WXK_NUMPAD_ADD: return key_pad_add;
    case WXK_SUBTRACT:
    case WXK_NUMPAD_SUBTRACT: return key_pad_subtract;
    default: return code;
  }
}

}  // namespace

std::string input_key_name(const wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  std::string name;
  if (key >= WXK_F1 && key <= WXK_F12) {
    name = "F" + std::to_string(key - WXK_F1 + 1);
  } else if (key >= WXK_NUMPAD0 && key <= WXK_NUMPAD9) {
    name = "KP_" + std::to_string(key - WXK_NUMPAD0);
  } else if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) {
    name = std::string(1, char(key));
  } else {
    // The keypad without Num Lock names its keys by their digit, as the
    // keypad's walking does.
    static const std::pair<int, const char*> named[] = {
        {WXK_NUMPAD_HOME, "KP_7"},     {WXK_NUMPAD_UP, "KP_8"},         {WXK_NUMPAD_PAGEUP, "KP_9"},
        {WXK_NUMPAD_LEFT, "KP_4"},     {WXK_NUMPAD_BEGIN, "KP_5"},      {WXK_NUMPAD_RIGHT, "KP_6"},
        {WXK_NUMPAD_END, "KP_1"},      {WXK_NUMPAD_DOWN, "KP_2"},       {WXK_NUMPAD_PAGEDOWN, "KP_3"},
        {WXK_NUMPAD_INSERT, "KP_0"},   {WXK_NUMPAD_DELETE, "KP_Decimal"}, {WXK_NUMPAD_DECIMAL, "KP_Decimal"},
        {WXK_NUMPAD_ADD, "KP_Add"},    {WXK_NUMPAD_SUBTRACT, "KP_Subtract"}, {WXK_NUMPAD_MULTIPLY, "KP_Multiply"},
        {WXK_NUMPAD_DIVIDE, "KP_Divide"}, {WXK_NUMPAD_ENTER, "KP_Enter"}, {WXK_HOME, "Home"},
        {WXK_END, "End"},              {WXK_PAGEUP, "PageUp"},          {WXK_PAGEDOWN, "PageDown"},
        {WXK_UP, "Up"},                {WXK_DOWN, "Down"},              {WXK_LEFT, "Left"},
        {WXK_RIGHT, "Right"},          {WXK_INSERT, "Insert"},          {WXK_DELETE, "Delete"},
        {WXK_TAB, "Tab"},              {WXK_ESCAPE, "Escape"},          {WXK_SPACE, "Space"},
        {WXK_BACK, "Backspace"},       {WXK_RETURN, "Enter"}};
    for (const auto& [code, text] : named)
      if (code == key) name = text;
  }
  if (name.empty()) return name;
  std::string out;
  if (event.ControlDown()) out += "Ctrl+";
  if (event.AltDown()) out += "Alt+";
  if (event.ShiftDown()) out += "Shift+";
  return out + name;
}

// ---------------------------------------------------------------- editor

kest_line_edit::kest_line_edit(wxWindow* parent, input_host& host, kest_ansi_display& main)
    : wxTextCtrl(parent, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                 wxTE_MULTILINE | wxTE_RICH2 | wxTE_PROCESS_ENTER | wxTE_NOHIDESEL | wxBORDER_NONE),
      host_(host),
      main_(main) {
  SetFont(host_.text_font());
  restore_style();
  Bind(wxEVT_KEY_DOWN, &kest_line_edit::on_key_down, this);
  Bind(wxEVT_CHAR, &kest_line_edit::on_char, this);
  Bind(wxEVT_KEY_UP, &kest_line_edit::on_key_up, this);
  Bind(wxEVT_MOUSEWHEEL, &kest_line_edit::on_wheel, this);
  Bind(wxEVT_TEXT_PASTE, &kest_line_edit::on_paste, this);
}

void kest_line_edit::restore_style() {
  SetBackgroundColour(*wxBLACK);
  SetForegroundColour(*wxWHITE);
  SetDefaultStyle(wxTextAttr(*wxWHITE, *wxBLACK, host_.text_font()));
}

void kest_line_edit::show_input() {
  restore_style();
  hidden_ = false;
}

void kest_line_edit::hide_input() {
  SetBackgroundColour(*wxBLACK);
  SetForegroundColour(*wxBLACK);
  SetDefaultStyle(wxTextAttr(*wxBLACK, *wxBLACK, host_.text_font()));
  hidden_ = true;
}

void kest_line_edit::set_input_font(const wxFont& font) {
  restore_style();
  SetFont(font);
  restore_style();
}

void kest_line_edit::print_history() { host_.print_notice(history.listing()); }

void kest_line_edit::follow_main() {
  if (!main_.is_following()) main_.follow();
}

// Control Q and Escape release the main window first, else the channel
// window's current page. True when one of them was held.
bool kest_line_edit::release_held_display() {
  if (!main_.is_following()) {
    main_.follow();
    return true;
  }
  if (kest_ansi_display* channel = host_.channel_display(); channel && !channel->is_following()) {
    channel->follow();
    return true;
  }
  return false;
}

std::string kest_line_edit::line_text() const {
  const wxString value = GetValue();
  std::string out;
  out.reserve(value.length());
  // Characters beyond 8 bits have no place in the game's text; each keeps
  // its position as a "?".
  for (const wxUniChar c : value) out += c.GetValue() < 256 ? char(c.GetValue()) : '?';
  return out;
}

void kest_line_edit::normalise_clipboard() {
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (wxTheClipboard->Open()) {
      if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT)) {
        wxTextDataObject data;
        if (wxTheClipboard->GetData(data)) wxTheClipboard->SetData(new wxTextDataObject(data.GetText()));
      }
      wxTheClipboard->Close();
      return;
    }
    wxMilliSleep(10);
  }
}

bool kest_line_edit::caret_at_start() const { return GetInsertionPoint() == 0 && !HasSelection(); }

bool kest_line_edit::caret_at_end() const { return GetInsertionPoint() == GetLastPosition() && !HasSelection(); }

bool kest_line_edit::whole_text_selected() const {
  long from = 0, to = 0;
  GetSelection(&from, &to);
  const long last = GetLastPosition();
  return last > 0 && from == 0 && to == last;
}

void kest_line_edit::submit() {
  follow_main();
  const std::string text = line_text();
  const std::string line = text.substr(0, max_line);
  // Push-through keeps the line, selected: Enter sends it again and typing
  // replaces it.
  if (host_.is_logged_in() && host_.settings().cmd_pushthrough) SelectAll();
  else Clear();
  if (!line.empty() && !hidden_) history.add(text);
  host_.process_command(line, true);
  restore_style();
}

void kest_line_edit::show_recalled(const std::string& text) {
  Clear();
  restore_style();
  WriteText(from_8bit(text));
  SetInsertionPointEnd();
  restore_style();
}

void kest_line_edit::history_back() {
  const std::string text = line_text();
  const long caret = GetInsertionPoint();
  if (caret < GetLastPosition()) {
    SetInsertionPoint(long(caret_line_up(text, size_t(caret))));
    return;
  }
  if (auto older = history.back(text)) show_recalled(*older);
}

void kest_line_edit::history_forward() {
  const std::string text = line_text();
  const long caret = GetInsertionPoint();
  if (caret < GetLastPosition()) {
    SetInsertionPoint(long(caret_line_down(text, size_t(caret))));
    return;
  }
  if (auto newer = history.forward(text)) show_recalled(*newer);
}

void kest_line_edit::walk(std::string_view command) {
  follow_main();
  host_.process_command(command, true);
}

void kest_line_edit::on_key_down(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  const bool control = event.ControlDown();
  const bool shift = event.ShiftDown();
  // A press of the key that is still down is the keyboard's auto-repeat.
  const bool repeat = key_held && previous_key == key;
  const bool repeat_with_control = repeat && previous_control == 1;
  key_held = 1;
  previous_control = control ? 1 : 0;
  previous_key = key;
  const profile& settings = host_.settings();

  // The player's own bindings come first: they may take over a key the
  // client gives a meaning (the keypad, the function keys).
  if (const std::string name = input_key_name(event); !name.empty() && host_.bound_key(name)) {
    follow_main();
    return;
  }

  pad_key pad{};
  if (settings.keypad_walking && !control && !shift && pad_key_of(key, pad)) {
    // One step per press however long the key is held.
    if (!repeat) walk(walking_command(pad));
    return;
  }

  const int plain = plain_key(key);
  if (whole_text_selected()) {
    if (plain == WXK_LEFT || plain == WXK_HOME) {
      if (settings.cmd_pushthrough) {
        SetInsertionPoint(0);
        return;
      }
    } else if (plain == WXK_UP) {
      if (control || shift) return event.Skip();
      // The line just sent is in the editor and in the newest slot: the
      // first recall is the one before it.
      SetInsertionPointEnd();
      history_back();
      history_back();
      return;
    }
  }

  if (control) {
    switch (key) {
      case 'C':
        if (repeat_with_control) return;
        if (!HasSelection()) {
          Clear();
          kest_textctrl* text = main_.text;
          if (text->store.selection.active) text->clear_selection();
          else host_.send_break();
        } else {
          const long caret = GetInsertionPoint();
          Copy();
          SetSelection(caret, caret);
        }
        return;
      default:
        break;
    }
    if (const shortcut action = control_shortcut(key_stage::key_down, shortcut_key(key), shift);
        action.action != frame_action::none) {
      host_.perform(action);
      return;
    }
  }

  switch (plain) {
    case WXK_BACK:
      if (caret_at_start()) return;
      break;
    case WXK_LEFT:
    case WXK_HOME:
      if (caret_at_start()) return;
      break;
    case WXK_RIGHT:
    case WXK_END:
      if (caret_at_end()) return;
      break;
    default:
      break;
  }
  event.Skip();
}

void kest_line_edit::on_char(wxKeyEvent& event) {
  kest_ansi_display* main = &main_;
  const int key = plain_key(event.GetKeyCode());
  const bool control = event.ControlDown();
  const bool shift = event.ShiftDown();

  switch (key) {
    case control_code('D'):
      Clear();
      host_.send_break();
      return default_tail(event);
    case control_code('K'):
      Clear();
      return;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
      return submit();
    case control_code('Q'):
      release_held_display();
      return;
    case control_code('S'):
    case control_code('Z'):
      main->hold();
      return;
    case control_code('V'):
      // The paste notification puts the clipboard into plain text first.
      Paste();
      return;
    case WXK_ESCAPE:
      if (host_.take_escape()) return;
      if (release_held_display()) return;
      Clear();
      main->text->clear_selection();
      return;
    case WXK_UP:
      if (!control) return history_back();
      main->hold();
      main->page_up();
      return;
    case WXK_DOWN:
      if (!control) return history_forward();
      main->hold();
      main->page_down();
      return;
    case WXK_PAGEUP:
      main->hold();
      main->page_up();
      return;
    case WXK_PAGEDOWN:
      main->hold();
      main->page_down();
      return;
    default:
      break;
  }

  // Control P and Control \ arrive as control characters, with or without
  // the modifier flag.
  if (const shortcut action = control_shortcut(key_stage::character, shortcut_key(key), shift);
      action.action != frame_action::none && (control || key < 32)) {
    if (action.action == frame_action::send_abort) Clear();
    host_.perform(action);
    return;
  }

  if (key >= WXK_F1 && key <= WXK_F12 && host_.is_logged_in()) {
    const std::string word =
        function_key_alias(key - WXK_F1 + 1, control || event.MetaDown(), shift, event.AltDown());
    if (!word.empty()) {
      host_.process_command(word, false);
      main->follow();
      return;
    }
  }
  default_tail(event);
}

void kest_line_edit::default_tail(wxKeyEvent& event) {
  // "Any other key to unlock", unless the player asked for a scroll lock
  // that only Escape, Control Q, Enter or the bottom of the text release.
  if (!host_.settings().locking_scrollback_enable) follow_main();
  event.Skip();
}

void kest_line_edit::take_key(const wxKeyEvent& key) {
  wxKeyEvent down(key);
  down.SetEventType(wxEVT_KEY_DOWN);
  down.SetEventObject(this);
  down.Skip(false);
  on_key_down(down);
  // Its release goes to the window it was pressed in.
  key_held = 0;
  if (!down.GetSkipped()) return;
  // The key code of a press names the key, not the character (an upper case
  // letter either way); the key symbol is the character for the Latin-1
  // range and for the symbols that carry a Unicode code point.
  const uint32_t symbol = key.GetRawKeyCode();
  wxChar c = 0;
  if (symbol >= 0x20 && symbol <= 0xff) c = wxChar(symbol);
  else if ((symbol & 0xff000000) == 0x01000000) c = wxChar(symbol & 0x00ffffff);
  wxKeyEvent typed(down);
  typed.SetEventType(wxEVT_CHAR);
  typed.Skip(false);
  if (c) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    typed.m_keyCode = key.ControlDown() && letter ? control_code(char(c & ~0x20)) : int(c);
    typed.m_uniChar = wxChar(typed.m_keyCode);
  }
  on_char(typed);
  if (typed.GetSkipped() && c >= 0x20 && !key.ControlDown() && !key.AltDown()) WriteText(wxString(c));
}

void kest_line_edit::on_key_up(wxKeyEvent& event) {
  key_held = 0;
  event.Skip();
}

void kest_line_edit::on_wheel(wxMouseEvent& event) {
  if (event.GetWheelRotation() == 0) return;
  main_.hold();
  if (event.GetWheelRotation() > 0) main_.line_up(3);
  else main_.line_down(3);
}

void kest_line_edit::on_paste(wxClipboardTextEvent& event) {
  normalise_clipboard();
  event.Skip();
}

// ---------------------------------------------------------------- window

kest_input_window::kest_input_window(wxWindow* parent, wxWindowID id, const wxString& name, input_host& host,
                                     kest_ansi_display& main)
    : kest_embedded_window(parent, id, wxDefaultPosition, wxSize(20, 20), wxBORDER_NONE, name),
      editor(new kest_line_edit(this, host, main)) {
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent&) { editor->SetFocus(); });
}

void kest_input_window::SetFocus() { editor->SetFocus(); }

void kest_input_window::layout(bool) {
  const wxSize size = GetSize();
  const int width = size.x < 5 ? 1 : size.x - 4;
  const int height = size.y < 3 ? 1 : size.y - 2;
  editor->SetSize(2, 1, width, height);
  redraw_now();
}

void kest_input_window::draw(wxDC& dc) {
  const wxSize size = GetSize();
  const int w = size.x;
  const int h = size.y;
  dc.SetBackground(*wxBLACK_BRUSH);
  dc.Clear();
  // Filled one-pixel rectangles: the toolkit would antialias lines.
  // A flash blinks every edge: white on odd counts, black on even.
  const wxColour flash = steps_left() % 2 ? *wxWHITE : *wxBLACK;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(flashing() ? flash : *wxWHITE));
  dc.DrawRectangle(0, 0, w, 1);
  dc.DrawRectangle(0, h - 1, w, 1);
  dc.DrawRectangle(w - 2, 0, 2, h);
  dc.DrawRectangle(0, 0, 1, h);
  dc.SetBrush(wxBrush(flashing() ? flash : wxColour(128, 128, 128)));
  dc.DrawRectangle(1, 1, 1, h - 2);
}
