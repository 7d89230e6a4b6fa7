// Differential fuzzer of the parse of server text: the text stream (escape
// sequences, colour parameters, the charset decode, lines assembled for
// observers or drawn straight) against the slow reference in
// text_reference.h, byte for byte: every byte drawn, in its style, and
// every terminal reset, in the same order.
//
// Input layout: two header bytes (missing ones read as 0):
//   0  bits 0-1 charset % 3 (automatic, UTF-8, Latin-1), bit 2 an observer
//   1  the stream is fed in pieces of 1 + (this % 17) bytes, each its own
//      block (so a sequence or a character is cut anywhere)
// then the server bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_pipeline.h"
#include "text_reference.h"

namespace {

void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "text codes differ from the reference: %s\n", what);
  std::abort();
}

// One drawn byte, or a reset (byte -1).
struct drawn {
  int byte;
  text_style style;
  bool operator==(const drawn&) const = default;
};

class recording_sink final : public line_sink {
 public:
  void show_line(const styled_line& line, size_t from) override {
    for (const styled_run& r : line.runs())
      for (size_t i = std::max(r.begin, from); i < r.end; ++i) out.push_back({static_cast<unsigned char>(line.text()[i]), r.style});
  }
  void show_text(std::string_view piece, text_style style) override {
    require(piece.size() <= size_t(text_stream::piece_capacity), "piece too long");
    for (const char c : piece) out.push_back({static_cast<unsigned char>(c), style});
  }
  void apply_style(text_style) override {}
  void bytes_arrived() override {}
  void terminal_reset() override { out.push_back({-1, reset_style}); }
  std::vector<drawn> out;
};

struct passing_observer final : line_observer {
  void on_line(styled_line& line) override {
    require(!line.text().empty(), "empty line");
    require(line.content().find('\n') == std::string_view::npos, "line feed inside a line");
  }
};

struct reference_sink {
  std::vector<drawn>& out;
  const reference::parser& p;
  void text(const std::string& bytes) {
    for (const char c : bytes) out.push_back({static_cast<unsigned char>(c), p.style});
  }
  void escape() {}
  void reset() { out.push_back({-1, reset_style}); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t options = size > 0 ? data[0] : 0;
  const size_t piece = 1 + (size > 1 ? data[1] % 17 : 0);
  const std::string_view bytes = size > 2 ? std::string_view(reinterpret_cast<const char*>(data + 2), size - 2)
                                          : std::string_view();
  const auto charset = static_cast<text_charset>((options & 3) % 3);

  recording_sink sink;
  text_pipeline pipeline;
  pipeline.set_charset(charset);
  passing_observer observer;
  if (options & 4) pipeline.add_observer(observer);
  {
    text_stream stream(sink, "fuzz");
    for (size_t at = 0; at < bytes.size(); at += piece) {
      const std::string_view p = bytes.substr(at, piece);
      stream.feed(p.data(), int(p.size()), &pipeline);
      pipeline.end_block();
    }
    stream.flush();
  }
  pipeline.remove_observer(observer);

  std::vector<drawn> expected;
  reference::parser ref(charset);
  reference_sink ref_sink{expected, ref};
  for (const char c : bytes) ref.byte(static_cast<unsigned char>(c), ref_sink);

  // What is still held at the end (an unfinished character) is not drawn by
  // either.
  require(sink.out.size() == expected.size(), "a different number of bytes drawn");
  for (size_t i = 0; i < expected.size(); ++i) {
    require(sink.out[i].byte == expected[i].byte, "a different byte drawn");
    require(sink.out[i].style == expected[i].style, "a byte drawn in a different style");
  }
  return 0;
}
