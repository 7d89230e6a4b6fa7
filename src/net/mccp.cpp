#include "net/mccp.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {
constexpr unsigned char iac = 255, will = 251, do_ = 253, sb = 250, se = 240;
}

mccp_decoder::mccp_decoder() : zip_(new z_stream{}) {
  if (inflateInit(zip_) != Z_OK) failure_ = "compression could not be started";
}

mccp_decoder::~mccp_decoder() {
  inflateEnd(zip_);
  delete zip_;
}

void mccp_decoder::reset() {
  inflateReset(zip_);
  compressing_ = false;
  holds_output_ = false;
  agreed_ = false;
  failure_ = nullptr;
  state_ = state::plain;
  held_count_ = 0;
  queue_count_ = 0;
  reply_.clear();
  window_in_ = window_out_ = 0;
}

std::string mccp_decoder::take_reply() { return std::exchange(reply_, {}); }

void mccp_decoder::start_compression() {
  inflateReset(zip_);
  compressing_ = true;
  window_in_ = window_out_ = 0;
}

// The watch mirrors how the parser reads IAC (a command byte after IAC, an
// option byte after WILL/WONT/DO/DONT, anything else back to text), so it
// never sees a sequence where the parser sees text, and the reverse. What
// it lets through waits in `queue_` until the output has room.
void mccp_decoder::plain_byte(unsigned char byte) {
  auto emit_held = [&] {
    for (int i = 0; i < held_count_; ++i) queue_[queue_count_++] = held_[i];
    held_count_ = 0;
  };
  auto emit = [&](unsigned char b) { queue_[queue_count_++] = b; };
  switch (state_) {
    case state::plain:
      if (byte == iac) {
        held_[held_count_++] = byte;
        state_ = state::iac;
      } else {
        emit(byte);
      }
      return;
    case state::iac:
      if (byte == sb) {
        held_[held_count_++] = byte;
        state_ = state::sb;
        return;
      }
      emit_held();
      emit(byte);
      // WILL, WONT, DO or DONT: the option byte follows; only WILL 86 is answered.
      command_ = byte;
      state_ = byte >= will && byte <= 254 ? state::will : state::plain;
      return;
    case state::will:
      emit(byte);
      if (command_ == will && byte == option && !agreed_) {
        agreed_ = true;
        reply_.append({char(iac), char(do_), char(option)});
      }
      state_ = state::plain;
      return;
    case state::sb:
      if (byte == option) {
        held_[held_count_++] = byte;
        state_ = state::sb_option;
        return;
      }
      break;
    case state::sb_option:
      if (byte == iac) {
        held_[held_count_++] = byte;
        state_ = state::sb_iac;
        return;
      }
      break;
    case state::sb_iac:
      if (byte == se) {
        held_count_ = 0;
        state_ = state::plain;
        start_compression();
        return;
      }
      // IAC SB 86 then IAC and something else: the first three are what
      // the parser would have had, the last IAC starts a new command.
      held_count_ = 3;
      emit_held();
      held_[held_count_++] = iac;
      state_ = state::iac;
      plain_byte(byte);
      return;
  }
  // Not the start sequence: what was held goes out as it came, and this
  // byte is read as text.
  emit_held();
  state_ = state::plain;
  plain_byte(byte);
}

int mccp_decoder::flush_queue(char* out, int room) {
  const int n = std::min(room, queue_count_);
  std::memcpy(out, queue_, size_t(n));
  std::memmove(queue_, queue_ + n, size_t(queue_count_ - n));
  queue_count_ -= n;
  return n;
}

mccp_decoder::step mccp_decoder::inflate_some(const char* in, int count, char* out, int room) {
  zip_->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
  zip_->avail_in = uInt(count);
  zip_->next_out = reinterpret_cast<Bytef*>(out);
  zip_->avail_out = uInt(room);
  const int rc = inflate(zip_, Z_SYNC_FLUSH);
  step s;
  s.used = count - int(zip_->avail_in);
  s.made = room - int(zip_->avail_out);
  holds_output_ = rc == Z_OK && zip_->avail_out == 0;
  if (rc == Z_STREAM_END) {
    compressing_ = false;
    holds_output_ = false;
  } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
    failure_ = "the server's compressed data is corrupt";
    return s;
  }
  window_in_ += s.used;
  window_out_ += s.made;
  if (window_out_ >= ratio_window) {
    if (window_out_ > max_ratio * window_in_) failure_ = "the server's compressed data inflates beyond reason";
    window_in_ = window_out_ = 0;
  }
  return s;
}

mccp_decoder::step mccp_decoder::decode(const char* in, int count, char* out, int room) {
  step total;
  while (!failure_) {
    total.made += flush_queue(out + total.made, room - total.made);
    if (queue_count_ > 0) break;
    if (compressing_) {
      if ((total.used >= count && !holds_output_) || total.made >= room) break;
      const step s = inflate_some(in + total.used, count - total.used, out + total.made, room - total.made);
      total.used += s.used;
      total.made += s.made;
      if (s.used == 0 && s.made == 0) break;
      continue;
    }
    holds_output_ = false;
    if (total.used >= count) break;
    // Runs without IAC are copied whole; the watch looks at the rest.
    if (state_ == state::plain) {
      const char* from = in + total.used;
      const void* stop = std::memchr(from, iac, size_t(count - total.used));
      const int run = std::min(stop ? int(static_cast<const char*>(stop) - from) : count - total.used, room - total.made);
      std::memcpy(out + total.made, from, size_t(run));
      total.used += run;
      total.made += run;
      if (total.used >= count || total.made >= room) break;
    }
    plain_byte(static_cast<unsigned char>(in[total.used]));
    ++total.used;
  }
  return total;
}
