#include "shell/line_server.h"

#include <glib-unix.h>
#include <sys/socket.h>

#include <cerrno>

namespace pimlet::shell {
namespace {

constexpr std::size_t kLongestLine = 64 * 1024;
constexpr guint kClientPatienceMs = 5000;
// A launch request takes a moment; more clients than this at once are a flood, and wait in the
// listen backlog until one of these is done.
constexpr std::size_t kMostClients = 16;
// How long accepting rests when the process has no descriptor to spare: the listener stays
// readable meanwhile, and accepting at once again would only fail again.
constexpr guint kOutOfDescriptorsPauseMs = 250;

bool out_of_descriptors(int error) {
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

}  // namespace

LineServer::LineServer(int listening_fd, Handler handler)
    : handler_(std::move(handler)), listening_fd_(listening_fd) {
    accept_watch_ = g_unix_fd_add(listening_fd_, G_IO_IN, on_incoming, this);
}

LineServer::~LineServer() {
    if (accept_watch_ != 0) g_source_remove(accept_watch_);
    if (pause_ != 0) g_source_remove(pause_);
    for (auto& [fd, connection] : connections_) {
        if (connection->read_watch != 0) g_source_remove(connection->read_watch);
        if (connection->deadline != 0) g_source_remove(connection->deadline);
    }
}

gboolean LineServer::on_incoming(int fd, GIOCondition, gpointer self) {
    auto* server = static_cast<LineServer*>(self);
    for (;;) {
        if (server->connections_.size() >= kMostClients) {
            // Taken up again when a client is done.
            server->accept_watch_ = 0;
            return G_SOURCE_REMOVE;
        }
        UniqueFd client(::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!client) {
            const int error = errno;
            if (error == EINTR) continue;
            // EAGAIN: everyone waiting was taken.
            if (error == EAGAIN || error == EWOULDBLOCK) return G_SOURCE_CONTINUE;
            if (out_of_descriptors(error)) {
                // Said once for the whole shortage, not at each retry.
                if (!server->short_of_descriptors_) {
                    g_warning("cannot accept launch requests for now: %s", g_strerror(error));
                }
                server->short_of_descriptors_ = true;
                server->accept_watch_ = 0;
                server->pause_ = g_timeout_add(kOutOfDescriptorsPauseMs, on_pause_over, server);
                return G_SOURCE_REMOVE;
            }
            // The client's trouble (ECONNABORTED); the listener itself stays.
            g_warning("cannot accept a launch request: %s", g_strerror(error));
            return G_SOURCE_CONTINUE;
        }
        server->short_of_descriptors_ = false;
        auto connection = std::make_unique<Connection>();
        connection->server = server;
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
            std::string reply =
                server->handler_(std::string_view(connection->received).substr(0, end));
            reply += '\n';
            // The answer is a line on a fresh socket: it fits the send buffer, so one
            // non-blocking send suffices; a client that is already gone does not matter.
            (void)::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            break;
        }
        if (connection->received.size() > kLongestLine) break;
    }
    connection->read_watch = 0;  // ends with this callback's return
    server->drop(fd);
    return G_SOURCE_REMOVE;
}

gboolean LineServer::on_deadline(gpointer data) {
    auto* connection = static_cast<Connection*>(data);
    connection->deadline = 0;
    connection->server->drop(connection->fd.get());
    return G_SOURCE_REMOVE;
}

gboolean LineServer::on_pause_over(gpointer self) {
    auto* server = static_cast<LineServer*>(self);
    server->pause_ = 0;
    server->resume_accepting();
    return G_SOURCE_REMOVE;
}

void LineServer::resume_accepting() {
    if (accept_watch_ != 0 || pause_ != 0) return;
    accept_watch_ = g_unix_fd_add(listening_fd_, G_IO_IN, on_incoming, this);
}

void LineServer::drop(int fd) {
    const auto found = connections_.find(fd);
    if (found == connections_.end()) return;
    Connection& connection = *found->second;
    if (connection.read_watch != 0) g_source_remove(connection.read_watch);
    if (connection.deadline != 0) g_source_remove(connection.deadline);
    connections_.erase(found);
    resume_accepting();
}

}  // namespace pimlet::shell
