// One full redraw of a 984 x 680 scrollback view, with a short and a huge
// history: drawing walks only the visible lines, so the two should cost the
// same. Drawn into a bitmap in the client, and onto the screen as the window
// draws it. Needs a display (run under Xvfb).
#include <benchmark/benchmark.h>
#include <wx/frame.h>
#include <wx/wx.h>

#include <string>

#include "app/kest_mw.h"
#include "display/kest_ansi_display.h"

namespace {

struct view {
  explicit view(int lines) {
    frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(1000, 700));
    display = new kest_ansi_display(frame, wxID_ANY, default_text_font(), "bench display");
    display->init_display_colours(default_text_font());
    frame->Show();
    display->place_panel(0, 0, 984, 680);
    std::string text;
    for (int i = 0; i < lines; ++i) {
      text += "\x1b[1m\x1b[3" + std::to_string(1 + i % 7) + "mThe road winds north\x1b[0m between low stone walls, line ";
      text += std::to_string(i) + "\n";
      if (text.size() > 100000) {
        display->parse_stream(text.data(), int(text.size()));
        text.clear();
      }
    }
    display->parse_stream(text.data(), int(text.size()));
  }
  ~view() { frame->Destroy(); }
  wxFrame* frame;
  kest_ansi_display* display;
};

void BM_RedrawView(benchmark::State& state) {
  view v(int(state.range(0)));
  wxBitmap target(984, 680, 32);
  for (auto _ : state) {
    wxMemoryDC dc(target);
    v.display->text->present(dc, 0, 0);
  }
  state.counters["lines"] = double(v.display->text->store.last_line());
}
BENCHMARK(BM_RedrawView)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same frame drawn as the window draws it: onto the screen, through the
// buffer the view keeps in the X server. CPU time is the client's share; the
// real time also waits for the server whenever its queue is full.
void BM_RedrawViewOnScreen(benchmark::State& state) {
  view v(int(state.range(0)));
  for (auto _ : state) v.display->text->redraw_now();
  if (!v.display->text->drawn_in_server()) state.SkipWithError("the frame was not kept in the X server");
  state.counters["lines"] = double(v.display->text->store.last_line());
}
BENCHMARK(BM_RedrawViewOnScreen)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(argc, argv)) return 2;
  wxTheApp->CallOnInit();
  benchmark::RunSpecifiedBenchmarks();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return 0;
}
