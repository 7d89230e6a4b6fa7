// The strip along the bottom of the main window (condition icons, the sky,
// the time, the ping, the scroll-lock padlock) and the little sky inside it.
#pragma once

#include <wx/bitmap.h>
#include <wx/font.h>

#include <array>
#include <functional>
#include <string>

#include "automap/pixel_bitmap.h"
#include "panels/kest_status_display.h"
#include "panels/sky_model.h"
#include "panels/status_bar_model.h"

class kest_sky_bar : public kest_embedded_window {
 public:
  kest_sky_bar(wxWindow* parent, wxWindowID id, const wxString& name, random_generator& random);
  void set_sky(const sky_state& s);
  virtual void reset_sky();
  void layout(bool) override { redraw_now(); }
  void draw(wxDC& dc) override;

  const sky_state& sky() const { return sky_; }

 private:
  sky_state sky_;
  star_field stars_;
};

// What the status bar needs from the rest of the client.
struct status_bar_hooks {
  // The main text window shows its newest line (no scroll lock).
  std::function<bool()> following;
  // Scroll the main text window to its end and follow new text again.
  std::function<void()> unlock_scrolling;
  // The sky_bar setting.
  std::function<bool()> sky_bar_enabled;
};

class kest_status_bar : public kest_status_display_base {
 public:
  // The sky's stars are drawn from `random`.
  kest_status_bar(wxWindow* parent, wxWindowID id, const wxFont& font, status_bar_hooks hooks,
                  random_generator& random);

  virtual void reset_status_bar();
  // The latency of a "bkpong", in milliseconds.
  void add_ping_sample(int ms);
  void set_icons(std::string_view payload);
  void set_sky_state(std::string_view payload);
  // The connection is encrypted: `description` names the protocol and
  // cipher ("TLS1.3, AES-256-GCM"); empty for a plain connection. A small
  // shield left of the scroll-lock padlock (which keeps its own meaning)
  // says so, with the description as its tooltip.
  void set_encryption(std::string description);
  const std::string& encryption() const { return encryption_; }
  // The shield's box inside the bar.
  wxRect encryption_mark() const;
  // A line of the client's own in the ping's place (a reconnect countdown);
  // empty for none. Kept across a reset only if set after it.
  void set_notice(std::string text);
  const std::string& notice() const { return notice_; }
  // The sky bar's switch.
  void show_sky_bar(bool on) { sky_bar->Show(on); }

  void layout(bool size_changed) override;
  void draw(wxDC& dc) override;

  kest_sky_bar* sky_bar = nullptr;
  const status_bar_geometry& geometry() const { return geometry_; }
  const std::array<bool, condition_icon_count>& icons() const { return icons_; }
  const std::string& time_text() const { return time_text_; }
  const wxColour& time_colour() const { return time_colour_; }
  const ping_samples& pings() const { return pings_; }

 private:
  void on_mouse(wxMouseEvent& event);

  const wxFont& font_;
  status_bar_hooks hooks_;
  status_bar_geometry geometry_;
  ping_samples pings_;
  std::string time_text_;
  std::string notice_;
  wxColour time_colour_{191, 191, 191};
  std::array<bool, condition_icon_count> icons_{};
  std::string encryption_;
};

// The status bar's pictures, decoded once (the PNG handler must be loaded).
const wxBitmap& condition_icon_bitmap(int icon);
const wxBitmap& scroll_lock_bitmap();
