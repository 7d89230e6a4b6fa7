// One more server-defined popup window when there are already few or many:
// creating it, finding its name and placing the button row should cost the
// same either way; and dropping them all at a disconnect should cost in
// proportion to their number. Needs a display (run under Xvfb).
#include <benchmark/benchmark.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/wx.h>

#include <memory>
#include <string>

#include "display/kest_text_font.h"
#include "windows/kest_popup_window.h"

namespace {

struct quiet_host : popup_host {
  void process_command(std::string_view, bool) override {}
  popup_record find_popup_geometry(const std::string& name) const override {
    popup_record r;
    r.name = name;
    return r;
  }
  void store_popup_geometry(const popup_record&) override {}
  void forget_display(kest_ansi_display&) override {}
};

struct popup_frame {
  explicit popup_frame(int windows) {
    frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(1000, 700));
    auto* bar = new wxMenuBar;
    bar->Append(new wxMenu, "&Windows");
    frame->SetMenuBar(bar);
    frame->Show();
    popups = std::make_unique<kest_popup_manager>(frame, host, default_text_font());
    popups->place_group(0, 640, 1000, 46);
    popups->set_group_visible(true);
    while (count < windows) define();
  }
  ~popup_frame() {
    popups->destroy_popups();
    popups.reset();
    frame->Destroy();
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
  }
  void define() { popups->create_popup("w" + std::to_string(count++) + "\nt\n40 10\n\n"); }

  quiet_host host;
  wxFrame* frame;
  std::unique_ptr<kest_popup_manager> popups;
  int count = 0;
};

void BM_DefineOneMorePopup(benchmark::State& state) {
  popup_frame f(int(state.range(0)));
  for (auto _ : state) f.define();
  state.counters["windows"] = double(f.count);
}
BENCHMARK(BM_DefineOneMorePopup)->Arg(10)->Arg(1000)->Iterations(200)->Unit(benchmark::kMillisecond);

// A disconnect: every window dropped, then deleted after the event.
void BM_DropAllPopups(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto f = std::make_unique<popup_frame>(int(state.range(0)));
    state.ResumeTiming();
    f->popups->destroy_popups();
    wxTheApp->ProcessPendingEvents();
    state.PauseTiming();
    f.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DropAllPopups)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
