// The one connection to the game server: a fixed receive buffer and send
// queue and the identification line, over a transport (plain TCP unless
// another is given) that connects without blocking the caller and is then
// polled without blocking from the GUI thread.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "net/mccp.h"
#include "net/transport.h"

constexpr int net_buffer_size = 10000;
constexpr const char* client_version = "0.988-w32-pl1";
constexpr const char* identification_prefix = "_Brack ";

// Disconnect messages poll can return.
constexpr const char* msg_closed_by_host = "Connection closed by foreign host.";
constexpr const char* msg_abnormal_disconnect = "Abnormal disconnect - network connection lost.";

// Starts the socket library. On this platform there is nothing to start, but a
// write to a connection the server has just closed must not kill the process
// with SIGPIPE, so that signal is ignored here. Returns false on failure.
bool net_startup();

class server_link {
 public:
  using state = transport::state;
  using failure = transport::failure;
  using clock = std::chrono::steady_clock;

  // Over plain TCP.
  server_link();
  explicit server_link(std::unique_ptr<transport> carrier);
  server_link(const server_link&) = delete;
  server_link& operator=(const server_link&) = delete;
  ~server_link();

  // Closes what the link had open and carries the next attempt over
  // `carrier` instead.
  void use_transport(std::unique_ptr<transport> carrier);

  // Starts connecting to `host` (dotted IPv4 when it starts with a digit,
  // else a name, first IPv4 answer) and queues the identification line after
  // emptying both buffers. False when the attempt cannot even start: a port
  // outside 1..65535, a malformed dotted address, no socket. A name is
  // resolved on a thread of its own and the handshake runs in the
  // background, so the caller never waits: `progress` finishes the attempt.
  bool open(const std::string& host, int port, std::string_view identifier);
  // Advances an attempt: connected, still connecting, or failed (refused,
  // unknown host, or no answer within the timeout).
  state progress() { return transport_->progress(); }
  state current() const { return transport_->current(); }
  bool connecting() const { return current() == state::connecting; }
  bool connected() const { return current() == state::connected; }
  failure why_failed() const { return transport_->why_failed(); }
  // What the player is told of a failed attempt: "Unable to connect to
  // server.", then the host and port tried and what went wrong.
  std::string failure_message() const;
  // How long an attempt may take before it fails.
  void set_connect_timeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

  // Appends text and "\n" to the send queue; what does not fit is cut (and
  // then loses its newline). Nothing is sent until the next flush or poll.
  void send_line(std::string_view text);
  // Writes what the transport takes of the send queue now, front first; the
  // rest stays queued for the next flush or poll (watch the descriptor for
  // writability while `send_count` is not 0). Only a connected link writes,
  // so the identification line still goes first. False when the write found
  // the connection gone: the next poll reports how it ended.
  bool flush();
  // One zero-timeout readiness check of a connected link: at most one
  // receive into the free end of the receive buffer (also when the
  // transport holds bytes it has already taken in) and one send of the
  // queue. A disconnect message when the connection is gone, else null.
  const char* poll();
  // Moves up to `max` bytes from the front of the receive buffer to `dest`.
  int read(char* dest, int max);
  void reset_buffers();
  void close();

  // The descriptor to watch for incoming bytes, -1 without a connection.
  int socket() const { return transport_->descriptor(); }
  // Bytes the transport holds that the descriptor will not announce again,
  // and bytes received but not yet decompressed for lack of room: the next
  // poll takes them.
  int held_by_transport() const {
    return connected() ? transport_->buffered() + raw_count_ + (decoder_.holds_output() ? 1 : 0) : 0;
  }
  // The server's stream is compressed now.
  bool compressing() const { return decoder_.compressing(); }
  int receive_count() const { return receive_count_; }
  int send_count() const { return send_count_; }
  std::string_view send_queue() const { return {send_bytes_, size_t(send_count_)}; }

 private:
  // How a connection ended, when the transport or the decompression says.
  const char* end_message(const std::string& why);
  void decode_received();
  // Writes from the front of the queue until the transport takes no more;
  // false when the connection is gone.
  bool write_queue();

  std::unique_ptr<transport> transport_;
  std::string host_;
  int port_ = 0;
  std::chrono::milliseconds timeout_{30000};
  char receive_bytes_[net_buffer_size];
  int receive_count_ = 0;
  char send_bytes_[net_buffer_size];
  int send_count_ = 0;
  // What came from the transport, before decompression.
  char raw_bytes_[net_buffer_size];
  int raw_count_ = 0;
  bool peer_ended_ = false;
  // A write found the connection gone outside a poll; the next poll says so.
  bool write_ended_ = false;
  mccp_decoder decoder_;
  std::string end_message_;
};
