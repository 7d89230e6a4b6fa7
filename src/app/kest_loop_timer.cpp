/*
 * One loop_timer interface with two builds: with VARNHOLM_GLIB_TIMER, a GLib time-out whose source
 * id marks whether it is pending; otherwise, a wxTimer whose Notify calls the callback. Both clamp
 * negative delays to zero, and both stop any pending firing in the destructor.
 */
#include "app/kest_loop_timer.h"

#ifdef VARNHOLM_GLIB_TIMER
#include <glib.h>

struct loop_timer::impl {
  std::function<void()> fire;
  guint source = 0;

  static gboolean on_time(gpointer data) {
    auto* self = static_cast<impl*>(data);
    self->source = 0;  // a one-shot source: removed when this returns
    self->fire();      // may start the timer again
    return G_SOURCE_REMOVE;
  }
};

loop_timer::loop_timer(std::function<void()> fire) : impl_(new impl{std::move(fire)}) {}
loop_timer::~loop_timer() { stop(); }

void loop_timer::start_once(int ms) {
  // Stopping first leaves at most one source pending, so restarting never fires twice.
  stop();
  impl_->source = g_timeout_add(guint(ms < 0 ? 0 : ms), &impl::on_time, impl_.get());
}

void loop_timer::stop() {
  if (impl_->source) g_source_remove(impl_->source);
  impl_->source = 0;
}


#else
#include <wx/timer.h>

struct loop_timer::impl final : wxTimer {
  explicit impl(std::function<void()> f) : fire(std::move(f)) {}
  void Notify() override { fire(); }
  std::function<void()> fire;
};

loop_timer::loop_timer(std::function<void()> fire) : impl_(new impl(std::move(fire))) {}
loop_timer::~loop_timer() { stop(); }
void loop_timer::start_once(int ms) { impl_->StartOnce(ms < 0 ? 0 : ms); }
void loop_timer::stop() { impl_->Stop(); }
#endif
