// Fuzzes the server stream parser with the stream cut into chunks, the way
// the network delivers it.
//
// Input layout: byte 0 picks the number of cuts (0..7); each cut is the next
// two bytes, little endian, taken modulo the stream length + 1; the rest is
// the stream. Too short for its cuts means no cuts.
//
// Besides the limits every sink relies on, the chunked parse must give the
// same tags, echo switches and bells, and the same text between them, as
// the stream fed in one piece.
#include "net/stream_parser.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "stream parser invariant broken: %s\n", what);
  std::abort();
}

// Events flattened per stretch between two tags or echo switches: where a
// chunk ends the pending text is handed on and a bell sounds before the
// text around it, so only the merged text and the bell count of a stretch
// are independent of the chunking.
class checking_sink : public stream_sink {
 public:
  std::vector<std::string> events;

  void on_text(const char* run, int length) override {
    require(length >= 1 && length <= stream_parser::run_capacity, "text run length");
    pending_.append(run, static_cast<size_t>(length));
  }
  void on_tag(const char* name, const char* payload, int length) override {
    const size_t name_length = strnlen(name, stream_parser::name_capacity + 1);
    require(name_length < stream_parser::name_capacity, "name not terminated below 64");
    require(std::memchr(name, ';', name_length) == nullptr, "';' in a name");
    require(length >= 0 && length < stream_parser::payload_capacity, "payload length");
    require(payload[length] == '\0', "payload not terminated");
    require(std::memchr(payload, ';', static_cast<size_t>(length)) == nullptr, "';' in a payload");
    require(std::memchr(payload, '\r', static_cast<size_t>(length)) == nullptr, "CR in a payload");
    close_stretch();
    std::string e = "tag ";
    e.append(name, name_length);
    e += '\0';
    e.append(payload, static_cast<size_t>(length));
    events.push_back(std::move(e));
  }
  void on_echo(bool hide) override {
    close_stretch();
    events.push_back(hide ? "echo hide" : "echo show");
  }
  void on_bell() override { ++bells_; }

  void finish() { close_stretch(); }

 private:
  void close_stretch() {
    if (pending_.empty() && bells_ == 0) return;
    events.push_back("text " + pending_ + "\n bells " + std::to_string(bells_));
    pending_.clear();
    bells_ = 0;
  }

  std::string pending_;
  int bells_ = 0;
};

bool valid_state(stream_parser::state s) {
  using st = stream_parser::state;
  switch (s) {
    case st::text:
    case st::after_iac:
    case st::after_option_command:
    case st::after_semicolon:
    case st::payload_tag_name:
    case st::end_tag_name:
    case st::payload:
    case st::plain_tag_name:
      return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t cut_count = data[0] % 8;
  size_t header = 1 + 2 * cut_count;
  if (size < header) {
    cut_count = 0;
    header = 1;
  }
  const char* stream = reinterpret_cast<const char*>(data + header);
  const size_t length = size - header;

  std::vector<size_t> cuts;
  for (size_t i = 0; i < cut_count; ++i) {
    const size_t raw = data[1 + 2 * i] | (static_cast<size_t>(data[2 + 2 * i]) << 8);
    cuts.push_back(raw % (length + 1));
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.push_back(length);

  checking_sink chunked_sink;
  stream_parser chunked(chunked_sink);
  size_t start = 0;
  for (size_t cut : cuts) {
    // A repeated cut gives an empty chunk, which must change nothing.
    chunked.feed(stream + start, static_cast<int>(cut - start));
    require(valid_state(chunked.current_state()), "state out of range");
    start = cut;
  }
  chunked_sink.finish();

  checking_sink whole_sink;
  stream_parser whole(whole_sink);
  whole.feed(stream, static_cast<int>(length));
  whole_sink.finish();

  require(chunked.current_state() == whole.current_state(), "chunking changed the final state");
  require(chunked_sink.events == whole_sink.events, "chunking changed the events");

  // After a reset a plain tag is read as one, whatever was left open.
  whole.reset();
  whole.feed(";tok;", 5);
  whole_sink.finish();
  require(whole_sink.events.back() == std::string("tag ok\0", 7), "reset left a sequence open");
  return 0;
}
