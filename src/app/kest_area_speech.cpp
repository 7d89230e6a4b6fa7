/*
 * Gives the frame spoken output for screen reader mode. The frame's key hook feeds key(), which
 * turns the mode on or off or runs a read-out action through perform(). set_active() creates the
 * speech queue on first use over output(), then registers the object as a text pipeline observer
 * so on_line and on_prompt speak server text. register_tags() wraps the panels' tag handlers so
 * state changes are spoken, and tick() announces connection and newly shown popups. The queue
 * exists only once the mode has been on, so every path outside the observer checks queue_ first.
 */
#include "app/kest_area_speech.h"

#include <wx/clipbrd.h>
#include <wx/frame.h>

#include <algorithm>
#include <mutex>

#include "app/kest_area_map.h"
#include "app/kest_area_session.h"
#include "app/kest_area_status.h"
#include "app/kest_area_windows.h"
#include "automap/kest_automap.h"
#include "config/key_value_store.h"
#include "config/preferences.h"
#include "display/kest_ansi_display.h"
#include "display/kest_textctrl.h"
#include "input/kest_input_window.h"
#include "net/tag_registry.h"
#include "panels/kest_group_display.h"
#include "panels/kest_status_bar.h"
#include "panels/kest_status_display.h"
#include "panels/panel_readouts.h"
#include "windows/kest_popup_window.h"

namespace {

// The destination name that on_line and on_prompt compare against to single out text bound for the
// main window.
constexpr std::string_view main_destination = "main window";
constexpr std::string_view no_service =
    "\nScreen reader mode: no speech service answers, so nothing can be spoken.\n";

// A display's lines under its store's lock, the empty line the newest text
// left open at the bottom not counted.
class store_lines final : public review_lines {
 public:
  explicit store_lines(const text_store& store) : store_(store), lock_(store.mutex()) {
    count_ = store.last_line() + 1;
    if (count_ > 0 && store.line_text(count_ - 1).empty()) --count_;
  }
  int line_count() const override { return count_; }
  std::string line_text(int n) const override { return store_.line_text(n); }

 private:
  const text_store& store_;
  // Held for the object's whole life, so every line_text call sees the same store; instances are
  // short-lived locals in perform and window_lines.
  std::lock_guard<std::mutex> lock_;
  int count_ = 0;
};

// The profile's integer switches become bools, any nonzero value counting as on.
speech_settings settings_of(const profile& s) {
  speech_settings out;
  out.rate = s.speech_rate;
  out.pitch = s.speech_pitch;
  out.volume = s.speech_volume;
  out.voice = s.speech_voice;
  out.window_names = s.speech_window_names != 0;
  out.health_below = s.speech_health_below;
  out.fights = s.speech_fights != 0;
  out.popups = s.speech_popups != 0;
  out.connection = s.speech_connection != 0;
  return out;
}

}  // namespace

speech_area::speech_area(wxFrame* frame, preferences& prefs, kest_ansi_display& main, text_pipeline& pipeline,
                         notice_printer& notices, session_area& session, status_area& status, map_area& map,
                         windows_area& windows, hooks h)
    : frame_(frame),
      prefs_(prefs),
      main_(main),
      pipeline_(pipeline),
      notices_(notices),
      session_(session),
      status_(status),
      map_(map),
      windows_(windows),
      hooks_(std::move(h)) {
  // The frame's key hook sees a key before the window that has the
  // keyboard, so the mode's key works before anything else is set up.
  frame_->Bind(wxEVT_CHAR_HOOK, &speech_area::on_char_hook, this);
}

speech_area::~speech_area() {
  // Unbinding and leaving the pipeline keep the frame and the pipeline from calling into a
  // destroyed object.
  frame_->Unbind(wxEVT_CHAR_HOOK, &speech_area::on_char_hook, this);
  observe(false);
}

void speech_area::on_char_hook(wxKeyEvent& event) {
  // Skip passes the key on to the focused window unless speech consumed it.
  if (!key(event)) event.Skip();
}

void speech_area::use_output(std::unique_ptr<speech_output> output) {
  // The old queue is dropped so the next time the mode goes on it builds a queue over the new
  // output.
  queue_.reset();
  output_ = std::move(output);
}

speech_output& speech_area::output() {
  // The system speech service is created only on first need.
  if (!output_) output_ = make_system_speech();
  return *output_;
}

void speech_area::use_store(key_value_store* store) {
  store_ = store;
  if (!store_) return;
  // Only a stored nonzero value turns the mode on; a missing or zero entry leaves it as it is.
  if (const auto on = store_->read_int(std::string(mode_key)); on && *on != 0 && !active_) {
    set_active(true);
  }
}

void speech_area::set_active(bool on) {
  if (on == active_) return;
  // The queue is created once, the first time the mode goes on, with the current profile's
  // settings.
  if (on && !queue_) {
    queue_ = std::make_unique<speech_queue>(output());
    queue_->apply(settings_of(prefs_.settings()));
  }
  // Spoken before the queue is set inactive, so the message is still heard.
  if (!on) queue_->say("Screen reader off");
  active_ = on;
  queue_->set_active(on);
  if (on) {
    if (!output().available() && !unavailable_said_) {
      // Said once; the mode stays on, so a service started later is used.
      unavailable_said_ = true;
      notices_.begin_notice();
      notices_.print_main(no_service);
      notices_.show_main();
    }
    queue_->say("Screen reader on");
  }
  // Clears any prompt offset left over from before the switch.
  spoken_head_ = 0;
  observe(on);
  if (store_) {
    // Written and flushed at once so the mode survives a restart.
    store_->write_int(std::string(mode_key), on ? 1 : 0);
    store_->flush();
  }
  if (hooks_.marks_changed) hooks_.marks_changed();
}

void speech_area::observe(bool on) {
  // The flag keeps the object from being added to or removed from the pipeline twice.
  if (on == observing_) return;
  observing_ = on;
  if (on) pipeline_.add_observer(*this);
  else pipeline_.remove_observer(*this);
}

void speech_area::apply(const profile& settings) {
  if (queue_) queue_->apply(settings_of(settings));
}

bool speech_area::key(const wxKeyEvent& event) {
  switch (event.GetKeyCode()) {
    // Control alone silences speech but is not consumed.
    case WXK_CONTROL:
      if (queue_) queue_->key_pressed();
      return false;
    // Alt and Shift alone begin a combination: they silence nothing.
    case WXK_ALT:
    case WXK_SHIFT:
      return false;
    default: break;
  }
  const std::string name = input_key_name(event);
  const speech_key what = speech_key_for(name);
  // The mode key works even while the mode is off, so speech can be turned on.
  if (what.action == speech_action::mode) {
    flip();
    return true;
  }
  if (!active_) return false;
  if (what.action == speech_action::none) {
    // Typing silences what is being said.
    queue_->key_pressed();
    return false;
  }
  // A key the player bound themselves goes to their binding, not to the speech action.
  if (hooks_.bound_key && hooks_.bound_key(name)) return true;
  perform(what);
  return true;
}

bool speech_area::command(std::string_view line) {
  bool is_speak = false;
  const speech_key what = speech_command(line, is_speak);
  // speech_command sets is_speak when the line is a speak command at all, even an unknown one.
  if (!is_speak) return false;
  if (what.action == speech_action::mode) flip();
  else if (active_) perform(what);
  return true;
}

std::string speech_area::window_lines(kest_ansi_display* display) const {
  if (!display) return "No window";
  // The lock lasts until last_lines returns.
  const store_lines lines(display->text->store);
  return last_lines(lines, window_lines_spoken);
}

void speech_area::perform(const speech_key& what) {
  if (!active_) return;
  // Without a status display, each read-out is given empty values instead.
  const status_display_model* model = status_.status_display() ? &status_.status_display()->model() : nullptr;
  std::string text;
  switch (what.action) {
    case speech_action::none:
    case speech_action::mode: return;
    case speech_action::points:
      text = model ? points_readout(model->points()) : points_readout({});
      break;
    case speech_action::experience:
      text = model ? experience_readout(model->experience()) : experience_readout({});
      break;
    case speech_action::enemy:
      // A percent of -1 means there is no enemy.
      text = model ? enemy_readout(speakable(model->enemy_name()), model->enemy_percent()) : enemy_readout({}, -1);
      break;
    case speech_action::place: {
      const kest_automap_display* map = map_.automap();
      const std::string time = status_.status_bar() ? status_.status_bar()->time_text() : std::string();
      // With no automap the area name is empty and the exit mask is 0.
      text = place_readout(map ? speakable(map->model.area_name()) : std::string(), map ? map->model.exit_mask() : 0,
                           speakable(time));
      break;
    }
    case speech_action::group: {
      std::vector<member_status> members;
      if (status_.group_display()) members = status_.group_display()->members();
      for (member_status& m : members) m.name = speakable(m.name);
      text = group_readout(members);
      break;
    }
    case speech_action::last_lines: {
      const store_lines lines(main_.text->store);
      text = last_lines(lines, what.count);
      break;
    }
    case speech_action::review_previous_line:
    case speech_action::review_next_line:
    case speech_action::review_previous_word:
    case speech_action::review_next_word:
    case speech_action::review_top:
    case speech_action::review_bottom:
    case speech_action::review_copy: {
      const store_lines lines(main_.text->store);
      switch (what.action) {
        case speech_action::review_previous_line: text = review_.previous_line(lines); break;
        case speech_action::review_next_line: text = review_.next_line(lines); break;
        case speech_action::review_previous_word: text = review_.previous_word(lines); break;
        case speech_action::review_next_word: text = review_.next_word(lines); break;
        case speech_action::review_top: text = review_.top(lines); break;
        case speech_action::review_bottom: text = review_.bottom(lines); break;
        default: {
          const std::string line = review_.current_line(lines);
          // If the clipboard cannot be opened, "Could not copy" is spoken instead.
          if (wxTheClipboard->Open()) {
            wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(line)));
            wxTheClipboard->Close();
            text = "Copied";
          } else {
            text = "Could not copy";
          }
        }
      }
      break;
    }
    case speech_action::channel_lines: {
      kest_ansi_display* display = windows_.channel_display();
      text = display ? speakable(std::string(display->GetName().ToStdString())) + ": " + window_lines(display)
                     : std::string("No channel window");
      break;
    }
    case speech_action::popup_lines: {
      kest_popup_manager* popups = windows_.popups();
      // last_popup_ is set by on_line whenever a popup window receives a line.
      kest_ansi_display* display = popups && !last_popup_.empty() ? popups->find_popup_display(last_popup_) : nullptr;
      text = display ? speakable(last_popup_) + ": " + window_lines(display) : std::string("No popup window");
      break;
    }
    case speech_action::faster:
    case speech_action::slower: {
      // Ten steps per press, clamped to -100..100. Example: rate 95 plus 10 stores 100 and says
      // "Rate 100".
      const int step = what.action == speech_action::faster ? 10 : -10;
      const int rate = std::clamp(prefs_.settings().speech_rate + step, -100, 100);
      prefs_.change(&profile::speech_rate, rate);
      text = "Rate " + std::to_string(rate);
      break;
    }
  }
  // Every action that reaches here speaks its text, even an empty one.
  queue_->say(text);
}

void speech_area::on_line(styled_line& line) {
  const std::string_view destination = line.destination();
  std::string_view text = line.content();
  if (destination == main_destination) {
    // The head already spoken as a prompt is not said again.
    const size_t head = std::max(spoken_head_, line.shown());
    text = head < text.size() ? text.substr(head) : std::string_view();
    spoken_head_ = 0;
  } else {
    const std::string name = speech_window_name(destination);
    // Only popup destinations that have a speech name are remembered.
    if (!name.empty() && destination.starts_with("popup window ")) last_popup_ = name;
  }
  queue_->line(text, destination);
}

void speech_area::on_prompt(styled_line& line) {
  if (line.destination() != main_destination) return;
  const std::string_view text = line.content();
  // Nothing new since the part already spoken.
  if (spoken_head_ >= text.size()) return;
  queue_->line(text.substr(spoken_head_), main_destination);
  // Later prompt updates and the finishing line skip these bytes.
  spoken_head_ = text.size();
}

void speech_area::register_tags(tag_registry& tags) {
  // The panels' handlers run first; then the change is heard here.
  auto also = [&tags](std::string_view name, std::function<void()> after) {
    tag_call call;
    const tag_handler* found = tags.find(name, call);
    // The handler already registered is copied, so the panels must register their tags before this
    // runs.
    tag_handler before = found ? *found : tag_handler();
    tags.on(name, [before, after = std::move(after)](const tag_call& t) {
      if (before) before(t);
      after();
    });
  };
  also("hp", [this] { check_points(); });
  also("enemyhp", [this] { check_enemy(); });
  also("ncombat", [this] { check_enemy(); });
  also("window_create", [this] { check_popups(); });
}

void speech_area::check_points() {
  if (queue_ && status_.status_display()) queue_->points(status_.status_display()->model().points());
}

void speech_area::check_enemy() {
  if (!queue_ || !status_.status_display()) return;
  const status_display_model& m = status_.status_display()->model();
  // The enemy counts as shown only with a non-negative percent and a name other than
  // no_enemy_name.
  const bool shown = m.enemy_percent() >= 0 && m.enemy_name() != no_enemy_name;
  queue_->enemy(shown, shown ? speakable(m.enemy_name()) : std::string());
}

void speech_area::check_popups() {
  if (!queue_ || !windows_.popups()) return;
  std::vector<std::string> shown;
  // Example: shown_popups_ holds {"a"} and the row now shows "a" and "b"; only "b" is announced.
  for (kest_popup_button* b : windows_.popups()->row())
    if (b->window() && b->window()->IsShown()) shown.push_back(b->name());
  for (const std::string& name : shown)
    if (std::find(shown_popups_.begin(), shown_popups_.end(), name) == shown_popups_.end())
      queue_->popup_opened(speakable(name));
  shown_popups_ = std::move(shown);
}

// A new connection starts reviewing from a fresh cursor.
void speech_area::connecting() { review_.reset(); }

void speech_area::disconnected() {
  // Cleared so the next tick after reconnecting announces the connection.
  was_connected_ = false;
  if (queue_) {
    queue_->disconnected();
    // Lets the queue hear the enemy state the panels left after the disconnect.
    check_enemy();
  }
}

void speech_area::tick(int) {
  if (!queue_) return;
  const bool connected = session_.connected();
  // Announced only on the change from disconnected to connected.
  if (connected && !was_connected_) queue_->connected();
  was_connected_ = connected;
  check_popups();
}
