// The one connection to the game server: fixed receive buffer and send queue,
// a blocking connect, then non-blocking polling from the GUI thread's tick.
// One connection per process, so the state is module state.
#pragma once

#include <string>
#include <string_view>

constexpr int net_buffer_size = 10000;
constexpr const char* client_version = "0.988-w32-pl1";
constexpr const char* identification_prefix = "_Brack ";

// Disconnect messages net_poll can return.
constexpr const char* msg_closed_by_host = "Connection closed by foreign host.";
constexpr const char* msg_abnormal_disconnect = "Abnormal disconnect - network connection lost.";

// Starts the socket library. On this platform there is nothing to start, but a
// write to a connection the server has just closed must not kill the process
// with SIGPIPE, so that signal is ignored here. Returns false on failure.
bool net_startup();

// Resolves `host` (dotted IPv4 when it starts with a digit, else by name, first
// IPv4 answer), connects synchronously, switches to non-blocking mode, resets
// both buffers and queues the identification line. Returns the socket or -1
// (also for a port outside 1..65535).
int net_open(const std::string& host, int port, std::string_view identifier);

// Appends text and "\n" to the send queue; what does not fit is cut (and then
// loses its newline). Nothing is sent until the next net_poll.
void net_send_line(int socket, std::string_view text);

// One zero-timeout readiness check: at most one receive into the free end of
// the receive buffer and one send of the queue. Returns a disconnect message
// when the connection is gone, else nullptr.
const char* net_poll(int socket);

// Moves up to `max` bytes from the front of the receive buffer to `dest`.
int net_read(char* dest, int max);

void net_reset_buffers();
void net_close(int socket);

// Read-only views for the status of the buffers.
int net_receive_count();
int net_send_count();
std::string_view net_send_queue();
