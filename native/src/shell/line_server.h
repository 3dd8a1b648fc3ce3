#pragma once

#include <glib.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "support/unique_fd.h"

namespace pimlet::shell {

// Answers one-line requests that other processes send to a listening unix socket: each
// connection sends a line, gets the handler's answer as one line back and is closed. Runs on
// the default main context's thread; the handler runs there too. A client that sends too much
// or too slowly is dropped without an answer. At most a few clients are served at once; the rest
// wait in the listen backlog, and accepting rests a moment when descriptors run out.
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
    static gboolean on_pause_over(gpointer self);
    void resume_accepting();
    void drop(int fd);

    Handler handler_;
    int listening_fd_;
    // 0 while accepting rests: all clients' places are taken, or the pause below runs.
    guint accept_watch_ = 0;
    // The rest after accept ran out of descriptors.
    guint pause_ = 0;
    // A shortage of descriptors was reported and no client has been accepted since.
    bool short_of_descriptors_ = false;
    std::map<int, std::unique_ptr<Connection>> connections_;
};

}  // namespace pimlet::shell
