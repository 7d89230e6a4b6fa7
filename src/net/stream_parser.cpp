#include "net/stream_parser.h"

namespace {

constexpr unsigned char iac = 255;
constexpr unsigned char will = 251;
constexpr unsigned char do_ = 253;
constexpr unsigned char dont = 254;
constexpr unsigned char echo_option = 1;
constexpr unsigned char bel = 7;

}  // namespace

// The text not yet handed on, local to one call: a run never spans chunks,
// so displays see each chunk's text before the chunk's end-of-block refresh.
struct stream_parser::run_buffer {
  explicit run_buffer(stream_sink& s) : sink(s) {}
  void add(char c) {
    bytes[length++] = c;
    if (length == run_capacity) flush();
  }
  void flush() {
    if (length > 0) sink.on_text(bytes, length);
    length = 0;
  }
  stream_sink& sink;
  int length = 0;
  char bytes[run_capacity];
};

void stream_parser::reset() {
  state_ = state::text;
  tag_name_[0] = '\0';
  end_tag_name_[0] = '\0';
  length_ = 0;
}

// Names share `length_` with the payload. At 64 bytes the name (and the tag
// it belonged to) is dropped and what follows is read as text.
void stream_parser::append_name(char* name, char byte) {
  name[length_++] = byte;
  name[length_] = '\0';
  if (length_ >= name_capacity) {
    name[0] = '\0';
    length_ = 0;
    state_ = state::text;
  }
}

void stream_parser::feed(const char* bytes, int count) {
  run_buffer run(sink_);
  for (int i = 0; i < count; ++i) {
    const char c = bytes[i];
    const auto u = static_cast<unsigned char>(c);
    switch (state_) {
      case state::text:
        if (u == iac) {
          run.flush();
          state_ = state::after_iac;
        } else if (u == bel) {
          sink_.on_bell();
        } else if (c == ';') {
          run.flush();
          state_ = state::after_semicolon;
        } else {
          run.add(c);
        }
        break;

      case state::after_iac:
        option_command_ = u;
        // IAC IAC, GA, SB and every other command are skipped with the byte.
        state_ = (u >= will && u <= dont) ? state::after_option_command : state::text;
        break;

      case state::after_option_command:
        // Only the echo option acts; the client never answers negotiation.
        if (u == echo_option) {
          run.flush();
          if (option_command_ == dont) {
            sink_.on_text("\n", 1);
            sink_.on_echo(true);
          } else if (option_command_ == do_) {
            sink_.on_echo(false);
          }
        }
        state_ = state::text;
        break;

      case state::after_semicolon:
        if (c == ';') {
          run.add(';');
          state_ = state::text;
        } else if (c == 't' || c == 's') {
          length_ = 0;
          tag_name_[0] = '\0';
          end_tag_name_[0] = '\0';
          state_ = c == 't' ? state::plain_tag_name : state::payload_tag_name;
        } else if (c == 'e') {
          length_ = 0;
          end_tag_name_[0] = '\0';
          state_ = state::end_tag_name;
        } else {
          run.add(';');
          run.add(c);
          state_ = state::text;
        }
        break;

      case state::plain_tag_name:
        if (c == ';') {
          sink_.on_tag(tag_name_, "", 0);
          tag_name_[0] = '\0';
          length_ = 0;
          state_ = state::text;
        } else {
          append_name(tag_name_, c);
        }
        break;

      case state::payload_tag_name:
        if (c == ';') {
          length_ = 0;
          state_ = state::payload;
        } else {
          append_name(tag_name_, c);
        }
        break;

      case state::payload:
        if (c == ';') {
          payload_[length_] = '\0';
          sink_.on_tag(tag_name_, payload_, length_);
          // The closing ";" doubles as the opening of what follows: normally
          // the end tag, but ";;" or ";x" are text as anywhere else.
          state_ = state::after_semicolon;
        } else if (c != '\r') {
          payload_[length_++] = c;
          if (length_ >= payload_capacity) {
            // Too long to be a real tag: give it up and show the rest.
            payload_[0] = '\0';
            end_tag_name_[0] = '\0';
            length_ = 0;
            state_ = state::text;
          }
        }
        break;

      case state::end_tag_name:
        if (c == ';') {
          end_tag_name_[0] = '\0';
          tag_name_[0] = '\0';
          length_ = 0;
          state_ = state::text;
        } else {
          append_name(end_tag_name_, c);
        }
        break;
    }
  }
  run.flush();
}
