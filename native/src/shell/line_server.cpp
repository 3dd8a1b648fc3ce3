/*
 * Accepts clients from the main loop through GLib fd watches, gathers each one's bytes up to the
 * first newline, passes that line to the handler and sends back its answer. Connections live in
 * connections_, keyed by client fd, while their watch and timer callbacks hold raw pointers to
 * them. A Connection must therefore outlast both of its sources, so drop() and the destructor
 * remove the sources before it is freed. A callback that ends its own source zeroes the stored id
 * first, leaving drop() only the other one to remove.
 */
#include "shell/line_server.h"

#include <glib-unix.h>
#include <sys/socket.h>

#include <cerrno>

namespace pimlet::shell {
namespace {

constexpr std::size_t kLongestLine = 64 * 1024;
// Counted once from accept and not renewed by incoming data, so a client trickling bytes is still
// cut off after five seconds.
constexpr guint kClientPatienceMs = 5000;

}  // namespace

LineServer::LineServer(int listening_fd, Handler handler) : handler_(std::move(handler)) {
    accept_watch_ = g_unix_fd_add(listening_fd, G_IO_IN, on_incoming, this);
}

LineServer::~LineServer() {
    if (accept_watch_ != 0) g_source_remove(accept_watch_);
    for (auto& [fd, connection] : connections_) {
        if (connection->read_watch != 0) g_source_remove(connection->read_watch);
        if (connection->deadline != 0) g_source_remove(connection->deadline);
    }
}

gboolean LineServer::on_incoming(int fd, GIOCondition, gpointer self) {
    auto* server = static_cast<LineServer*>(self);
    for (;;) {
        // The loop ends only when accept4 fails, so the listening socket has to be non-blocking
        // too. SOCK_NONBLOCK lets on_readable read until EAGAIN without stalling the main loop.
        UniqueFd client(::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!client) {
            if (errno == EINTR) continue;
            // EAGAIN: everyone waiting was taken. Anything else is the client's trouble or
            // passing (ECONNABORTED, EMFILE); the listener itself stays.
            if (errno != EAGAIN && errno != EWOULDBLOCK) g_warning("cannot accept a launch request: %s", g_strerror(errno));
            return G_SOURCE_CONTINUE;
        }
        auto connection = std::make_unique<Connection>();
        connection->server = server;
        // Read before the move, which leaves `client` without the descriptor.
        const int client_fd = client.get();
        connection->fd = std::move(client);
        connection->read_watch = g_unix_fd_add(client_fd, G_IO_IN, on_readable, connection.get());
        connection->deadline = g_timeout_add(kClientPatienceMs, on_deadline, connection.get());
        server->connections_[client_fd] = std::move(connection);
    }
}

gboolean LineServer::on_readable(int fd, GIOCondition, gpointer data) {
    auto* connection = static_cast<Connection*>(data);
    LineServer* server = connection->server;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return G_SOURCE_CONTINUE;
        if (got <= 0) break;  // gone, or closed before a whole line
        connection->received.append(buffer, static_cast<std::size_t>(got));
        const auto end = connection->received.find('\n');
        if (end != std::string::npos) {
            std::string reply = server->handler_(std::string_view(connection->received).substr(0, end));
            reply += '\n';
            // The answer is a line on a fresh socket: it fits the send buffer, so one
            // non-blocking send suffices; a client that is already gone does not matter.
            (void)::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            break;
        }
        // Tested after a chunk without a newline is appended, so the buffer can reach 65536 + 4096
        // = 69632 bytes before the client is dropped.
        if (connection->received.size() > kLongestLine) break;
    }
    connection->read_watch = 0;  // ends with this callback's return
    // Frees `connection`; nothing may use it after this call.
    server->drop(fd);
    return G_SOURCE_REMOVE;
}

gboolean LineServer::on_deadline(gpointer data) {
    auto* connection = static_cast<Connection*>(data);
    connection->deadline = 0;
    connection->server->drop(connection->fd.get());
    return G_SOURCE_REMOVE;
}

void LineServer::drop(int fd) {
    const auto found = connections_.find(fd);
    if (found == connections_.end()) return;
    Connection& connection = *found->second;
    if (connection.read_watch != 0) g_source_remove(connection.read_watch);
    if (connection.deadline != 0) g_source_remove(connection.deadline);
    connections_.erase(found);
}

}  // namespace pimlet::shell
