/*
 * Moves bytes through three fixed buffers of net_buffer_size. Transport reads land in raw_bytes_,
 * the decoder moves them into receive_bytes_, and read hands them to the caller from the front.
 * Outgoing lines and decoder replies gather in send_bytes_ and leave through write_queue, called
 * from flush or poll. open resets everything and queues the identification line, which is written
 * only once progress reports the link connected. The end of a connection is kept as peer_ended_ or
 * write_ended_ and turned into a message by poll.
 */
#include "net/socket_layer.h"

#include <algorithm>
#include <csignal>
#include <cstring>

#include "net/tcp_transport.h"

bool net_startup() {
  std::signal(SIGPIPE, SIG_IGN);
  return true;
}

server_link::server_link() : transport_(std::make_unique<tcp_transport>()) {}
server_link::server_link(std::unique_ptr<transport> carrier) : transport_(std::move(carrier)) {}
// The transport is closed before the unique_ptr destroys it.
server_link::~server_link() { close(); }

void server_link::use_transport(std::unique_ptr<transport> carrier) {
  close();
  transport_ = std::move(carrier);
}

bool server_link::open(const std::string& host, int port, std::string_view identifier) {
  close();
  // State is cleared before start, so a failed start still leaves empty buffers and the host and
  // port that failure_message reports.
  reset_buffers();
  host_ = host;
  port_ = port;
  write_ended_ = false;
  if (!transport_->start(host, port, timeout_)) return false;
  // The identification line is prefix, identifier, a space and the version, queued behind nothing
  // since the queue was just emptied.
  std::string line = identification_prefix;
  line.append(identifier);
  line += ' ';
  line += client_version;
  send_line(line);
  return true;
}

void server_link::send_line(std::string_view text) {
  // The copy is clamped to free room: with 9995 bytes queued, a 10-byte text puts in 5 bytes,
  // filling the queue, so no newline follows.
  const int n = int(std::min<size_t>(text.size(), size_t(net_buffer_size - send_count_)));
  std::memcpy(send_bytes_ + send_count_, text.data(), size_t(n));
  send_count_ += n;
  if (send_count_ < net_buffer_size) send_bytes_[send_count_++] = '\n';
}

bool server_link::flush() {
  // An unconnected link writes nothing and keeps its queue; once a write has ended, every call
  // returns false without writing.
  if (!connected() || write_ended_) return !write_ended_;
  if (!write_queue()) write_ended_ = true;
  return !write_ended_;
}

bool server_link::write_queue() {
  while (send_count_ > 0) {
    const int sent = transport_->write(send_bytes_, send_count_);
    if (sent == transport::gone) return false;
    // A result of 0 or below, other than gone, means the transport takes no more now, so the rest
    // stays queued.
    if (sent <= 0) break;
    // A transport finishing a write that had to wait reports what it took
    // then, which may be more than a queue emptied since (a break) holds.
    const int taken = std::min(sent, send_count_);
    // The unsent tail moves to the front: with 100 bytes queued and 60 taken, 40 bytes move to
    // offset 0.
    std::memmove(send_bytes_, send_bytes_ + taken, size_t(send_count_ - taken));
    send_count_ -= taken;
  }
  return true;
}

const char* server_link::poll() {
  if (!connected()) return nullptr;
  if (write_ended_) return end_message(transport_->end_detail());
  const transport::readiness ready = transport_->check();
  // Bytes the transport already holds are read whatever the socket says, and
  // so are those still waiting to be decompressed.
  const bool held = transport_->buffered() > 0;
  const bool waiting = raw_count_ > 0 || decoder_.holds_output() || peer_ended_;
  if (!ready.readable && !ready.writable && !ready.broken && !held && !waiting) return nullptr;
  // A broken socket returns before any read or decode, so bytes still waiting are not passed on.
  if (ready.broken) return msg_abnormal_disconnect;

  // For plain bytes, with raw empty and 9000 bytes unread in the receive buffer, room is 1000.
  if ((ready.readable || held) && !peer_ended_ && receive_count_ < net_buffer_size) {
    // Plain bytes are taken no faster than the receive buffer empties; a
    // compressed stream is read as far as its own buffer goes.
    const int room = decoder_.compressing() ? net_buffer_size - raw_count_
                                            : std::min(net_buffer_size - raw_count_, net_buffer_size - receive_count_);
    if (room > 0) {
      const int got = transport_->read(raw_bytes_ + raw_count_, room);
      if (got == transport::gone) peer_ended_ = true;
      else raw_count_ += got;
    }
  }
  decode_received();
  if (decoder_.failure()) return end_message(decoder_.failure());
  // The end is reported only once nothing is left to decode, so every byte received before the
  // close reaches the receive buffer first.
  if (peer_ended_ && raw_count_ == 0 && !decoder_.holds_output()) return end_message(transport_->end_detail());

  if (ready.writable && send_count_ > 0 && !write_queue()) return end_message(transport_->end_detail());
  return nullptr;
}

void server_link::decode_received() {
  // Output is limited to the receive buffer's free space; what does not fit stays in raw_bytes_ or
  // the decoder for a later poll.
  const mccp_decoder::step s =
      decoder_.decode(raw_bytes_, raw_count_, receive_bytes_ + receive_count_, net_buffer_size - receive_count_);
  receive_count_ += s.made;
  if (s.used > 0) {
    std::memmove(raw_bytes_, raw_bytes_ + s.used, size_t(raw_count_ - s.used));
    raw_count_ -= s.used;
  }
  // The agreement goes out before anything typed after it.
  const std::string reply = decoder_.take_reply();
  const int n = int(std::min<size_t>(reply.size(), size_t(net_buffer_size - send_count_)));
  std::memcpy(send_bytes_ + send_count_, reply.data(), size_t(n));
  send_count_ += n;
}

const char* server_link::end_message(const std::string& why) {
  // An empty reason gives the fixed message; otherwise the pointer refers to end_message_ and is
  // valid until the next call replaces it.
  if (why.empty()) return msg_closed_by_host;
  end_message_ = "Connection closed: " + why + ".";
  return end_message_.c_str();
}

int server_link::read(char* dest, int max) {
  // A negative max counts as 0. With 300 bytes received and max 100, 100 are copied and 200 move
  // to the front.
  const int n = std::min(receive_count_, std::max(max, 0));
  if (n <= 0) return 0;
  std::memcpy(dest, receive_bytes_, size_t(n));
  std::memmove(receive_bytes_, receive_bytes_ + n, size_t(receive_count_ - n));
  receive_count_ -= n;
  return n;
}

void server_link::reset_buffers() {
  receive_count_ = 0;
  send_count_ = 0;
  raw_count_ = 0;
  peer_ended_ = false;
  decoder_.reset();
}

void server_link::close() {
  if (transport_) transport_->close();
}

std::string server_link::failure_message() const {
  std::string reason;
  switch (transport_->why_failed()) {
    // No recorded cause gives only the generic sentence, without host or port.
    case failure::none: return "Unable to connect to server.";
    case failure::bad_port: reason = "not a port number (1 to 65535)"; break;
    case failure::bad_address: reason = "not a valid address"; break;
    case failure::no_socket: reason = std::string("no socket could be made (") + std::strerror(transport_->failure_errno()) + ")"; break;
    case failure::name_not_found: reason = "the name was not found"; break;
    case failure::refused: reason = "the connection was refused"; break;
    case failure::timed_out: reason = "no answer, the connection timed out"; break;
    case failure::other: reason = std::strerror(transport_->failure_errno()); break;
    case failure::secure_handshake:
    case failure::untrusted_certificate:
    case failure::changed_certificate: reason = transport_->failure_detail(); break;
  }
  return "Unable to connect to server. " + host_ + " port " + std::to_string(port_) + ": " + reason + ".";
}
