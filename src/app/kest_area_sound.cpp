// Sound output, the sound tags and the vote menu in the frame.
#include "app/kest_area_sound.h"

#include <wx/frame.h>
#include <wx/menu.h>

#include <ctime>

#include "app/kest_open_in_browser.h"
#include "audio/audio_mixer.h"
#include "audio/sound_registry.h"
#include "audio/sound_switch.h"
#include "buttons/click_sink.h"
#include "common/environment.h"
#include "common/handoff_queue.h"
#include "config/preferences.h"
#include "display/kest_latin1.h"
#include "net/tag_registry.h"
#include "web/http_downloader.h"
#include "web/vote_menu.h"

namespace {

class mixer_clicks final : public click_sink {
 public:
  explicit mixer_clicks(audio_mixer& mixer) : mixer_(mixer) {}
  void play_click() override { mixer_.play<kest_audio_noise_tick>(); }

 private:
  audio_mixer& mixer_;
};

// Reminders go into the main window, like every client message.
class main_window_reminders final : public reminder_sink {
 public:
  explicit main_window_reminders(notice_printer& notices) : notices_(notices) {}
  void set_attribute_codes(int first, int second) override { notices_.set_main_colours(first, second); }
  void print(std::string_view text) override { notices_.print_main(text); }
  void refresh() override { notices_.show_main(); }

 private:
  notice_printer& notices_;
};

}  // namespace

struct sound_area::state {
  state(preferences& prefs, notice_printer& notices) : sink(notices), reminders{prefs, sink, [this] { return clock(); }} {}
  // Playouts read the registry's buffers and a running transfer writes
  // into the pack: both end before the registry does. The decode worker
  // posts to the frame's hand-off queue: it ends before the frame's members.
  ~state() { close(); }
  void close() {
    if (registry) registry->stop_decoding();
    downloader.reset();
    mixer.audio_stop();
  }

  // Declared first: the registry's playouts and the clicks play on it, and
  // its output stops after they are gone.
  audio_mixer mixer;
  mixer_clicks clicks{mixer};
  main_window_reminders sink;
  std::function<int64_t()> clock = [] { return int64_t(std::time(nullptr)); };
  voting_reminders reminders;
  int ticks = 0;
  int checks = 0;
  // Declared before the downloader, whose completions point into it.
  std::unique_ptr<sound_registry> registry;
  std::unique_ptr<http_downloader> downloader;
  // No downloads after the exit began.
  bool closed = false;
  // The last reason given for an output that would not open.
  std::string reported_failure;
};

// A start that failed has turned the switch off; the player is told why,
// once for each reason, in the main window.
void sound_area::report_failure() {
  const std::string& why = state_->mixer.start_failure();
  if (why.empty() || why == state_->reported_failure) return;
  state_->reported_failure = why;
  notices_.begin_notice();
  notices_.print_main("\nSounds are off: the sound output could not be opened (" + why + ").\n");
  notices_.show_main();
}

sound_area::sound_area(wxFrame* frame, preferences& prefs, notice_printer& notices, handoff_queue& handoff, hooks h)
    : frame_(frame), prefs_(prefs), notices_(notices), handoff_(handoff), hooks_(std::move(h)) {
  state_ = std::make_unique<state>(prefs, notices);
  frame->Bind(wxEVT_MENU, [this](wxCommandEvent& e) { on_vote_menu(e.GetId()); }, vote_for_all_id,
              voting_reminders_id);
  // A start that fails leaves the switch off; the menu is built after this
  // and shows it.
  if (prefs_.system_audio_enable == 1) {
    start_audio_if_enabled(state_->mixer, prefs_);
    if (prefs_.system_audio_enable != 1) report_failure();
  }
}

sound_area::~sound_area() = default;

void sound_area::switch_sound(int32_t value) {
  if ((value != 0) != (prefs_.system_audio_enable != 0) && !toggle_sound(state_->mixer, prefs_) && value != 0)
    report_failure();
  hooks_.switched();
}

click_sink& sound_area::clicks() { return state_->clicks; }

audio_mixer& sound_area::mixer() { return state_->mixer; }

void sound_area::play_wall_bump() { state_->mixer.play<kest_audio_wall_bump>(); }

sound_registry* sound_area::sound_pack() { return state_->registry.get(); }

sound_registry& sound_area::open_sound_pack() {
  state& a = *state_;
  if (a.registry) return *a.registry;
  std::optional<std::string> dir;
  if (const std::string config_dir = hooks_.config_dir(); !config_dir.empty()) dir = config_dir;
  if (dir) {
    download_options o;
    o.base_url = web_site_url();
    o.directory = *dir;
    o.temporary_folder = "soundpack";
    a.downloader = std::make_unique<http_downloader>(std::move(o));
  }
  // The registry is told of a finished download or decode on the GUI
  // thread, on the tick after it ended.
  a.registry = std::make_unique<sound_registry>(
      dir, state_->mixer,
      [this](const std::string& path, std::function<void(bool)> done) {
        state& fa = *state_;
        if (!fa.downloader || fa.closed) return;
        fa.downloader->request_download(path, [this, done = std::move(done)](bool failed) {
          handoff_.post([done, failed] { done(failed); });
        });
      },
      [this](std::function<void()> task) { handoff_.post(std::move(task)); });
  hooks_.settings_notices();
  return *a.registry;
}

void sound_area::register_tags(tag_registry& tags) {
  tags.on("sound", [this](const tag_call& t) {
    if (prefs_.system_audio_enable == 1) open_sound_pack().play_sound_tag(t.payload);
  });
  tags.on_prefix("votemenu", [this](const tag_call& t) {
    if (set_vote_entry(prefs_.votes, t.rest, t.payload)) rebuild_vote_menu();
  });
}

void sound_area::tick(int ticks) {
  for (int i = 0; i < ticks; ++i) {
    // Sources that ended are destroyed here, on the GUI thread.
    state_->mixer.collect_sources();
    state& a = *state_;
    if (++a.ticks < voting_reminders::ticks_per_check) continue;
    a.ticks = 0;
    ++a.checks;
    a.reminders.voting_reminder_check(hooks_.activity());
  }
}

void sound_area::save() {
  if (state_->registry) state_->registry->save_sound_versions();
}

void sound_area::close() {
  state_->closed = true;
  state_->close();
}

wxMenu* sound_area::make_vote_menu() {
  const auto items = build_vote_menu(prefs_.votes, prefs_.voting_reminders);
  if (!items) return nullptr;
  auto* menu = new wxMenu;
  for (const vote_menu_item& item : *items) {
    const wxString label = latin1(item.label);
    switch (item.type) {
      case vote_menu_item::kind::vote_for_all: menu->Append(vote_for_all_id, label); break;
      case vote_menu_item::kind::separator: menu->AppendSeparator(); break;
      case vote_menu_item::kind::entry: menu->Append(vote_entry_first_id + item.entry, label); break;
      case vote_menu_item::kind::reminders:
        menu->AppendCheckItem(voting_reminders_id, label);
        menu->Check(voting_reminders_id, item.checked);
        break;
    }
  }
  return menu;
}

void sound_area::rebuild_vote_menu() {
  wxMenuBar* bar = frame_->GetMenuBar();
  if (!bar) return;
  const int at = bar->FindMenu(wxString(vote_menu_title.data(), vote_menu_title.size()));
  if (at == wxNOT_FOUND) return;
  delete bar->Remove(size_t(at));
  if (wxMenu* menu = make_vote_menu()) bar->Insert(size_t(at), menu, wxString(vote_menu_title.data(), vote_menu_title.size()));
}

void sound_area::on_vote_menu(int id) {
  const int64_t now = state_->clock();
  if (id == vote_for_all_id) {
    for (const std::string& address : vote_for_all(prefs_, now)) open_in_browser(address);
  } else if (id >= vote_entry_first_id && id < vote_entry_first_id + int(preferences::vote_count)) {
    if (auto address = vote_on_entry(prefs_, size_t(id - vote_entry_first_id), now)) open_in_browser(*address);
  } else if (id == voting_reminders_id) {
    const std::string text = toggle_voting_reminders(prefs_, now);
    if (wxMenuBar* bar = frame_->GetMenuBar()) {
      if (bar->FindItem(voting_reminders_id)) bar->Check(voting_reminders_id, prefs_.voting_reminders != 0);
    }
    notices_.begin_notice();
    notices_.print_main(text);
    notices_.show_main();
  }
}

void sound_area::set_vote_clock(std::function<int64_t()> clock) { state_->clock = std::move(clock); }

int sound_area::voting_checks() const { return state_->checks; }
