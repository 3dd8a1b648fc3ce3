/*
 * Drives LineServer over real Unix stream sockets: the fixture listens on a path in a temporary
 * folder, each test puts a server with its own handler on that socket, and clients connect by
 * path. The server is served by the default GLib main context, which runs here only while a test
 * is inside serve_until_done or serve_for. Clients that block for a reply therefore need a thread
 * of their own, while those made on the test's thread must not wait. Handlers write to plain
 * locals without a lock, which rests on their being called from the thread that turns the context.
 */
#include "shell/line_server.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "scoped_fixtures.h"

namespace pimlet::shell {
namespace {

using namespace std::chrono_literals;

// The server gets a bare descriptor while listener_ keeps hold of it. Each server is a local of
// its test body, so it is gone before the fixture closes the socket and removes the folder.
class LineServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = dir_.path() / "test.socket";
        // Non-blocking, so that an accept with nobody waiting returns at once instead of stalling
        // the thread that turns the main context.
        listener_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        const auto address = address_of(path_);
        ASSERT_EQ(
            ::bind(listener_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address),
            0);
        // The kernel completes connections into this queue before the server accepts them, so
        // idle_client can connect without the context running. A blocking connect stalls once the
        // queue is full, so tests with many clients must serve in between.
        ASSERT_EQ(::listen(listener_.get(), 8), 0);
    }

    static sockaddr_un address_of(const std::filesystem::path& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        return address;
    }

    // A client on its own thread: connects, sends `bytes` (then ends its stream when
    // `end_stream`), and answers what came back up to the server's hang-up.
    std::future<std::string> client(std::string bytes, bool end_stream = false) {
        // The path is copied and the bytes are moved in, so the thread never touches the fixture.
        return std::async(std::launch::async, [path = path_, bytes = std::move(bytes), end_stream] {
            UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
            const auto address = address_of(path);
            if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
                0)
                return std::string("<no connection>");
            // The server may hang up in the middle of a large send; without MSG_NOSIGNAL the
            // resulting SIGPIPE would kill the whole test process.
            if (!bytes.empty()) (void)::send(fd.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
            // Closes only the sending half: the server sees the end of the stream, yet a reply
            // could still be received.
            if (end_stream) ::shutdown(fd.get(), SHUT_WR);
            std::string received;
            char buffer[256];
            for (;;) {
                const ssize_t got = ::recv(fd.get(), buffer, sizeof buffer, 0);
                // Zero is an orderly hang-up and a negative result an error such as a reset. Both
                // end the exchange, so a client dropped without an answer yields an empty string.
                if (got <= 0) return received;
                received.append(buffer, static_cast<std::size_t>(got));
            }
        });
    }

    // Runs the default main context, as the app's main loop would, until the client is done.
    static std::string serve_until_done(std::future<std::string>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (done.wait_for(0ms) != std::future_status::ready) {
            if (std::chrono::steady_clock::now() > deadline) return "<timed out>";
            // FALSE keeps the call from blocking when no event is due, so the deadline and the
            // future are looked at again about every millisecond.
            g_main_context_iteration(nullptr, FALSE);
            std::this_thread::sleep_for(1ms);
        }
        return done.get();
    }

    // A client that connects and sends nothing, made on this thread.
    UniqueFd idle_client() const {
        UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        const auto address = address_of(path_);
        EXPECT_EQ(::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address),
                  0);
        return fd;
    }

    // Turns the context for a fixed span, for tests that must show that something does not happen,
    // or that let the server catch up between steps.
    static void serve_for(std::chrono::milliseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) {
            g_main_context_iteration(nullptr, FALSE);
            std::this_thread::sleep_for(1ms);
        }
    }

    testing::TempDir dir_;
    std::filesystem::path path_;
    UniqueFd listener_;
};

TEST_F(LineServerTest, AnswersEachClientsLineWithTheHandlersLine) {
    std::vector<std::string> heard;
    LineServer server(listener_.get(), [&heard](std::string_view line) {
        heard.emplace_back(line);
        return "ok " + std::to_string(heard.size());
    });
    // The second request holds two lines in one send; only the first may reach the handler, and
    // the client still gets a single reply.
    for (const char* request : {"{\"new_tab\":true}\n", "second\nand what follows is ignored\n"}) {
        auto done = client(request);
        const std::string reply = serve_until_done(done);
        // The handler has run by now, so heard.size() is 1 and then 2, which makes the replies "ok
        // 1" and "ok 2". The newline is the server's addition.
        EXPECT_EQ(reply, "ok " + std::to_string(heard.size()) + "\n");
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"{\"new_tab\":true}", "second"}));
}

TEST_F(LineServerTest, AssemblesALineThatArrivesInPieces) {
    std::string heard;
    LineServer server(listener_.get(), [&heard](std::string_view line) {
        heard = line;
        return std::string("ok");
    });
    // The shared client sends its bytes in one call, so this test needs a sender of its own.
    auto done = std::async(std::launch::async, [this] {
        UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        const auto address = address_of(path_);
        ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
        for (const char* piece : {"{\"cwd\":", "\"/tmp\"", "}\n"}) {
            (void)::send(fd.get(), piece, std::strlen(piece), MSG_NOSIGNAL);
            // The pause lets the server read each piece by itself; the newline comes only with the
            // third.
            std::this_thread::sleep_for(20ms);
        }
        char buffer[16] = {};
        const ssize_t got = ::recv(fd.get(), buffer, sizeof buffer - 1, 0);
        return std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
    });
    EXPECT_EQ(serve_until_done(done), "ok\n");
    EXPECT_EQ(heard, "{\"cwd\":\"/tmp\"}");
}

TEST_F(LineServerTest, DropsAClientThatHangsUpMidLineOrSendsTooMuchWithoutAnswering) {
    int calls = 0;
    LineServer server(listener_.get(), [&calls](std::string_view) {
        ++calls;
        return std::string("ok");
    });
    auto cut_short = client("{\"new_tab\":", true);
    EXPECT_EQ(serve_until_done(cut_short), "");
    // These 102,400 bytes hold no newline and the client leaves its stream open, so only a limit
    // in the server can end the exchange.
    auto flood = client(std::string(100 * 1024, 'x'));
    EXPECT_EQ(serve_until_done(flood), "");
    EXPECT_EQ(calls, 0);
    // The server still serves the next client.
    auto next = client("{}\n");
    EXPECT_EQ(serve_until_done(next), "ok\n");
    EXPECT_EQ(calls, 1);
}

TEST_F(LineServerTest, ServesSixteenClientsAtOnceAndTheNextWhenOneOfThemIsDone) {
    LineServer server(listener_.get(), [](std::string_view) { return std::string("ok"); });
    std::vector<UniqueFd> idle;
    for (int i = 0; i < 16; ++i) {
        idle.push_back(idle_client());
        // Lets the server accept this client before the next connects; otherwise sixteen would
        // pile up in a queue made for eight.
        serve_for(10ms);
    }
    auto waiting = client("{}\n");
    serve_for(300ms);
    // The seventeenth client is connected and has sent its line, but it stays in the listen queue
    // while sixteen others are held.
    EXPECT_NE(waiting.wait_for(0ms), std::future_status::ready)
        << "answered beside sixteen idle clients";
    // Destroying the last handle closes that connection, and the place it frees goes to the
    // waiting client.
    idle.pop_back();
    EXPECT_EQ(serve_until_done(waiting), "ok\n");
}

// The warnings about accepting in what the server wrote to stderr.
int accept_warnings(const std::string& written) {
    int count = 0;
    for (std::size_t at = written.find("cannot accept"); at != std::string::npos;
         at = written.find("cannot accept", at + 1))
        ++count;
    return count;
}

TEST_F(LineServerTest, RestsWhileDescriptorsRunOutWarnsOnceAndThenServesTheClientsThatWaited) {
    LineServer server(listener_.get(), [](std::string_view) { return std::string("ok"); });
    std::vector<UniqueFd> clients;
    // All six connect and send before the context first turns, so their lines are already waiting
    // and no client needs a new descriptor once the limit is lowered.
    for (int i = 0; i < 6; ++i) {
        clients.push_back(idle_client());
        ASSERT_EQ(::send(clients.back().get(), "{}\n", 3, MSG_NOSIGNAL), 3);
    }
    ::testing::internal::CaptureStderr();
    {
        // No descriptor to spare: the next one the process opens is past its limit.
        rlimit limit{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
        // dup returns the lowest free number. If that is 12, descriptors 0 to 11 are taken, and a
        // limit of 12 permits just those, so the next accept fails.
        const int next_free = ::dup(0);
        ASSERT_GE(next_free, 0);
        ::close(next_free);
        // Only the soft limit drops; keeping the hard limit lets the process raise it again
        // without privileges.
        const rlimit lowered{static_cast<rlim_t>(next_free), limit.rlim_max};
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
        // The listening socket stays ready all this time, so a server that retried on every turn
        // would warn again and again.
        serve_for(600ms);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    }

    std::vector<std::string> replies(clients.size());
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    auto all_answered = [&] {
        return std::ranges::all_of(replies,
                                   [](const std::string& reply) { return reply == "ok\n"; });
    };
    while (!all_answered() && std::chrono::steady_clock::now() < deadline) {
        serve_for(5ms);
        for (std::size_t i = 0; i < clients.size(); ++i) {
            char buffer[16];
            // This thread also runs the server, so a blocking receive would wait for a reply that
            // could never be sent.
            const ssize_t got = ::recv(clients[i].get(), buffer, sizeof buffer, MSG_DONTWAIT);
            if (got > 0) replies[i].append(buffer, static_cast<std::size_t>(got));
        }
    }
    EXPECT_TRUE(all_answered());
    EXPECT_EQ(accept_warnings(::testing::internal::GetCapturedStderr()), 1);
}

}  // namespace
}  // namespace pimlet::shell
