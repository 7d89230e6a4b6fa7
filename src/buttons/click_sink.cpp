/*
 * Supplies the one shared do-nothing click sink that buttons fall back on when given no other.
 */
#include "buttons/click_sink.h"

click_sink& no_click_sound() {
  static silent_clicks sink;
  return sink;
}
