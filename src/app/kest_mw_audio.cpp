// Sound output, the sound tags and the vote menu in the frame.
#include <wx/menu.h>

#include <ctime>

#include "app/kest_mw.h"
#include "audio/audio_mixer.h"
#include "audio/sound_registry.h"
#include "audio/sound_switch.h"
#include "buttons/click_sink.h"
#include "common/environment.h"
#include "config/preferences.h"
#include "display/kest_ansi_display.h"
#include "display/latin1.h"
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
  explicit main_window_reminders(kest_mw& mw) : mw_(mw) {}
  void set_attribute_codes(int first, int second) override {
    mw_.main_window()->set_attribute_codes(first, second);
  }
  void print(std::string_view text) override { mw_.print_main(text); }
  void refresh() override { mw_.main_window()->refresh_display(); }

 private:
  kest_mw& mw_;
};

}  // namespace

struct frame_audio {
  explicit frame_audio(kest_mw& mw) : sink(mw) {}
  // Playouts read the registry's buffers and a running transfer writes
  // into the pack: both end before the registry does. The decode worker
  // posts to the frame's hand-off queue: it ends before the frame's members.
  ~frame_audio() { close(); }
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
  voting_reminders reminders{shared_preferences, sink, [this] { return clock(); }};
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

namespace {

// A start that failed has turned the switch off; the player is told why,
// once for each reason, in the main window.
void report_sound_failure(kest_mw& mw, frame_audio& audio) {
  const std::string& why = audio.mixer.start_failure();
  if (why.empty() || why == audio.reported_failure) return;
  audio.reported_failure = why;
  mw.begin_notice();
  mw.print_main("\nSounds are off: the sound output could not be opened (" + why + ").\n");
  mw.main_window()->refresh_display();
}

}  // namespace

void frame_audio_delete::operator()(frame_audio* audio) const { delete audio; }

void kest_mw::create_audio() {
  if (!audio_) audio_.reset(new frame_audio(*this));
  Bind(wxEVT_MENU, [this](wxCommandEvent& e) { on_vote_menu(e.GetId()); }, vote_for_all_id, voting_reminders_id);
  // A start that fails leaves the switch off; the menu is built after this
  // and shows it.
  if (shared_preferences.system_audio_enable == 1) {
    start_audio_if_enabled(audio_->mixer, shared_preferences);
    if (shared_preferences.system_audio_enable != 1) report_sound_failure(*this, *audio_);
  }
}

void kest_mw::switch_sound(int32_t value) {
  if ((value != 0) != (shared_preferences.system_audio_enable != 0) &&
      !toggle_sound(audio_->mixer, shared_preferences) && value != 0)
    report_sound_failure(*this, *audio_);
  update_menu_marks();
}

click_sink& kest_mw::clicks() {
  // The buttons are built before the rest of sound and hold this from the
  // start: the sound part is made with the first of them.
  if (!audio_) audio_.reset(new frame_audio(*this));
  return audio_->clicks;
}

audio_mixer& kest_mw::mixer() { return audio_->mixer; }

void kest_mw::play_wall_bump() { audio_->mixer.play<kest_audio_wall_bump>(); }

sound_registry* kest_mw::sound_pack() { return audio_->registry.get(); }

sound_registry& kest_mw::open_sound_pack() {
  frame_audio& a = *audio_;
  if (a.registry) return *a.registry;
  std::optional<std::string> dir;
  if (!config_dir_.empty()) dir = config_dir_;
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
      dir, audio_->mixer,
      [this](const std::string& path, std::function<void(bool)> done) {
        frame_audio& fa = *audio_;
        if (!fa.downloader || fa.closed) return;
        fa.downloader->request_download(path, [this, done = std::move(done)](bool failed) {
          handoff().post([done, failed] { done(failed); });
        });
      },
      [this](std::function<void()> task) { handoff().post(std::move(task)); });
  print_settings_notices();
  return *a.registry;
}

void kest_mw::audio_tag(const tag_route& route, std::string_view data) {
  switch (route.kind) {
    case tag_kind::sound:
      if (shared_preferences.system_audio_enable == 1) open_sound_pack().play_sound_tag(data);
      break;
    case tag_kind::votemenu:
      if (set_vote_entry(shared_preferences.votes, route.rest, data)) rebuild_vote_menu();
      break;
    default:
      break;
  }
}

void kest_mw::audio_tick() {
  // Sources that ended are destroyed here, on the GUI thread.
  audio_->mixer.collect_sources();
  frame_audio& a = *audio_;
  if (++a.ticks < voting_reminders::ticks_per_check) return;
  a.ticks = 0;
  ++a.checks;
  a.reminders.voting_reminder_check({logged_in, login_time_, last_command_time_});
}

void kest_mw::save_audio_state() {
  if (audio_->registry) audio_->registry->save_sound_versions();
}

void kest_mw::close_audio() {
  audio_->closed = true;
  audio_->close();
}

wxMenu* kest_mw::make_vote_menu() {
  const auto items = build_vote_menu(shared_preferences.votes, shared_preferences.voting_reminders);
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

void kest_mw::rebuild_vote_menu() {
  wxMenuBar* bar = GetMenuBar();
  if (!bar) return;
  const int at = bar->FindMenu(wxString(vote_menu_title.data(), vote_menu_title.size()));
  if (at == wxNOT_FOUND) return;
  delete bar->Remove(size_t(at));
  if (wxMenu* menu = make_vote_menu()) bar->Insert(size_t(at), menu, wxString(vote_menu_title.data(), vote_menu_title.size()));
}

void kest_mw::on_vote_menu(int id) {
  const int64_t now = audio_->clock();
  if (id == vote_for_all_id) {
    for (const std::string& address : vote_for_all(shared_preferences, now)) open_in_browser(address);
  } else if (id >= vote_entry_first_id && id < vote_entry_first_id + int(preferences::vote_count)) {
    if (auto address = vote_on_entry(shared_preferences, size_t(id - vote_entry_first_id), now))
      open_in_browser(*address);
  } else if (id == voting_reminders_id) {
    const std::string text = toggle_voting_reminders(shared_preferences, now);
    if (wxMenuBar* bar = GetMenuBar()) {
      if (bar->FindItem(voting_reminders_id)) bar->Check(voting_reminders_id, shared_preferences.voting_reminders != 0);
    }
    begin_notice();
    print_main(text);
    main_window_->refresh_display();
  }
}

void kest_mw::set_vote_clock(std::function<int64_t()> clock) { audio_->clock = std::move(clock); }

int kest_mw::voting_checks() const { return audio_->checks; }
