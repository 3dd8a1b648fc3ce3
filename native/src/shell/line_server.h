#pragma once

#include <glib.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "main/support/unique_fd.h"

namespace pimlet::shell {

// Answers one-line requests that other processes send to a listening unix socket: each
// connection sends a line, gets the handler's answer as one line back and is closed. Runs on
// the default main context's thread; the handler runs there too. A client that sends too much
// or too slowly is dropped without an answer.
class LineServer {
public:
    using Handler = std::function<std::string(std::string_view line)>;

    // `listening_fd` stays the caller's and must outlive the server.
    LineServer(int listening_fd, Handler handler);
    ~LineServer();
    LineServer(const LineServer&) = delete;
    LineServer& operator=(const LineServer&) = delete;

private:
    struct Connection {
        LineServer* server = nullptr;
        UniqueFd fd;
        std::string received;
        guint read_watch = 0;
        guint deadline = 0;
    };

    static gboolean on_incoming(int fd, GIOCondition condition, gpointer self);
    static gboolean on_readable(int fd, GIOCondition condition, gpointer connection);
    static gboolean on_deadline(gpointer connection);
    void drop(int fd);

    Handler handler_;
    guint accept_watch_ = 0;
    std::map<int, std::unique_ptr<Connection>> connections_;
};

}  // namespace pimlet::shell
