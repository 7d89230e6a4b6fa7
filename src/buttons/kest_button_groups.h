// The three button groups around the main text: the keypad of direction
// buttons, the column of server-defined hint buttons and the row of
// function keys. They reach the rest of the client only through the hooks
// given at construction.
#pragma once

#include <wx/font.h>

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "buttons/button_groups.h"
#include "buttons/kest_button.h"

struct button_hooks {
  // The path of a typed line; `echo` shows it in the main window first.
  std::function<void(std::string_view command, bool echo)> send;
  std::function<bool()> logged_in;
  // After every click: the keyboard goes back to the input line and the
  // main text window follows new text again.
  std::function<void(wxWindow* clicked)> after_click;
  click_sink* clicks = nullptr;
};

class kest_command_button : public kest_button {
 public:
  kest_command_button(wxWindow* parent, const button_hooks& hooks);
  void configure(std::string_view label, std::string_view command, bool enabled);
  void clear_button();
  const std::string& command() const { return command_; }

 private:
  button_hooks hooks_;
  std::string command_;
};

class kest_direction_buttons : public kest_transparent_window {
 public:
  kest_direction_buttons(wxWindow* frame, button_hooks hooks);
  void setup_directions();
  void show_group(bool shown) override;
  void layout_group() override;
  void refresh_group() override;
  void enable_all();
  void disable_all();
  void light_exits(int exit_mask);
  // "dirs": switch the keypad on or off and light the exits.
  void apply_dirs(std::string_view payload);
  wxSize preferred_size() const { return {direction_group_width, direction_group_height}; }

  std::array<kest_command_button*, direction_button_count> buttons{};

 private:
  button_hooks hooks_;
};

class kest_hint_buttons : public kest_transparent_window {
 public:
  kest_hint_buttons(wxWindow* frame, button_hooks hooks);
  void show_group(bool shown) override;
  void layout_group() override;
  void refresh_group() override;
  // Tags "b1".."b12" (others are ignored).
  void define_hint(std::string_view tag_name, std::string_view payload);
  void clear_hints();
  void reset_hints();
  void offline_hints();
  void flash_hints();

  std::array<kest_command_button*, hint_button_count> buttons{};

 private:
  void place_buttons();
  button_hooks hooks_;
};

class kest_fkey_button : public kest_image_button {
 public:
  kest_fkey_button(wxWindow* parent, int number, const button_hooks& hooks);
  void define_key(std::optional<std::string_view> description, bool defined);
  void clear_key() { define_key(std::nullopt, false); }
  void set_defined(bool on);
  void layout(bool size_changed) override;
  void rebuild_key_images();

  int number() const { return number_; }
  bool defined() const { return defined_; }
  const std::string& description() const { return description_; }
  const wrapped_description& lines() const { return lines_; }

 private:
  void wrap();
  button_hooks hooks_;
  int number_;
  std::string description_;
  bool defined_ = false;
  wrapped_description lines_;
};

class kest_fkey_manager : public kest_transparent_window {
 public:
  kest_fkey_manager(wxWindow* frame, button_hooks hooks);
  void show_group(bool shown) override;
  void layout_group() override;
  void refresh_group() override;
  void set_keys_defined(bool on);
  // Tags "bf1".."bf8" (others are ignored).
  void define_fkey(std::string_view tag_name, std::string_view payload);
  static int preferred_width(int height) { return fkey_group_width(height); }

  std::array<kest_fkey_button*, fkey_count> keys{};

 private:
  button_hooks hooks_;
};
