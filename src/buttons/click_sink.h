// Where a button press makes its click heard. The buttons call play_click on
// every press that counts; until a sound output exists the default sink does
// nothing at all (and says so by its name), rather than pretending to play.
#pragma once

class click_sink {
 public:
  virtual ~click_sink() = default;
  virtual void play_click() = 0;
};

class silent_clicks final : public click_sink {
 public:
  void play_click() override {}
};

// The sink buttons use when none is given.
click_sink& no_click_sound();
