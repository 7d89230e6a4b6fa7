// Button clicks through the toolkit's UI simulator travel the client's real
// outgoing path (local echo, the send queue, the socket) to a server on
// 127.0.0.1. The groups are made here and handed the frame's path as their
// hooks, the way the frame will when it owns them.
#include <wx/uiaction.h>

#include "buttons/kest_button_groups.h"
#include "gui/frame_fixture.h"

namespace {

class button_server_test : public frame_test {
 protected:
  button_hooks hooks_for_frame() {
    button_hooks h;
    h.send = [this](std::string_view command, bool echo) { frame->process_command(command, echo); };
    h.logged_in = [this] { return frame->is_logged_in(); };
    h.after_click = [](wxWindow* w) { redirect_focus(w); };
    return h;
  }
  void click(wxWindow* w) {
    w->Raise();
    click_at(w);
  }
};

}  // namespace

TEST_F(button_server_test, HintButtonSendsItsCommandWithEcho) {
  connect();
  log_in("Aldric");
  kest_hint_buttons hints(frame, hooks_for_frame());
  hints.place_group(300, 100, 97, 300);
  hints.define_hint("b1", "Read the sign\nread sign");
  click(hints.buttons[0]);
  EXPECT_EQ(received(), "read sign\n");
  EXPECT_NE(shown().find("read sign"), std::string::npos) << "echoed in the main window";
}

TEST_F(button_server_test, DirectionButtonWalks) {
  connect();
  log_in("Aldric");
  kest_direction_buttons dirs(frame, hooks_for_frame());
  dirs.setup_directions();
  dirs.place_group(300, 100, 97, 130);
  dirs.show_group(true);
  dirs.apply_dirs("on AB");
  click(dirs.buttons[3]);
  EXPECT_EQ(received(), "north\n");
}

TEST_F(button_server_test, FunctionKeySendsOnlyAfterLogin) {
  connect();
  kest_fkey_manager keys(frame, hooks_for_frame());
  keys.place_group(200, 200, kest_fkey_manager::preferred_width(46), 46);
  keys.show_group(true);
  click(keys.keys[1]);
  EXPECT_EQ(received(), "") << "not logged in: nothing goes out";
  log_in("Aldric");
  keys.set_keys_defined(true);
  click(keys.keys[1]);
  EXPECT_EQ(received(), "f02\n");
  EXPECT_EQ(shown().find("f02"), std::string::npos) << "function keys are not echoed";
}
