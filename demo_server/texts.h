// The longer coloured texts of the demo world: the message of the day and
// the showcases for the client's display (colours, links, scrollback).  Game
// text only; tags are appended by the helpers in tags.h.
#pragma once

#include <string_view>

#include "protocol.h"

namespace demo {

// Every colour the client knows (red to white and the default colour) in
// each of the three intensities, one row per intensity.
void colour_chart(Message& out);
// Web and mail addresses in the ways they turn up in running text: alone,
// with a scheme, in parentheses, before a full stop or comma, and a mail
// address (which the client leaves alone).
void news(Message& out);
// The welcome text, the colour chart and the news.
void motd(Message& out, std::string_view welcome);
// `count` numbered, coloured lines for trying the scrollback.
void numbered_lines(Message& out, int count);
// The part of "help me" that is not the command list: keypad, function keys,
// break and abort, and the effects worth trying.
void help_extras(Message& out);

}  // namespace demo
