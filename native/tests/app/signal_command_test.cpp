/*
 * run_signal_command is called in this process against a socket the test listens on. `run`
 * supplies the terminal id, the socket path and the input descriptor; the command sends one line,
 * `answer_once` captures and answers it on a second thread, and decode_signal_line turns the
 * capture back into fields. That thread writes the captured string, so a test may read it only
 * after the thread has been joined. Failures come back as text in `diagnosis`, apart from
 * `output`.
 */
#include "app/signal_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "app/agent_signal.h"
#include "scoped_fixtures.h"
#include "support/unique_fd.h"

namespace pimlet {
namespace {

constexpr const char* kTerminal = "0f8fad5b-d9cb-469f-a165-70867728950e";

// The caller must keep the returned descriptor, since closing it ends the listening. The kernel
// completes connections into the backlog without an accept, so a listener nobody serves can play
// an app that never answers.
UniqueFd listen_at(const std::filesystem::path& path, int backlog = 4) {
    UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed and at most its size minus one is copied, so the path stays
    // terminated; a longer path would be cut off.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address),
              0);
    EXPECT_EQ(::listen(listener.get(), backlog), 0);
    return listener;
}

// Plays the app for one connection: keeps the line it hears and answers "ok".
std::jthread answer_once(int listener, std::string* heard) {
    // The thread holds the bare descriptor number and a pointer, so the listener and the string
    // must both outlive it. The jthread joins when it is destroyed.
    return std::jthread([listener, heard] {
        pollfd incoming{.fd = listener, .events = POLLIN, .revents = 0};
        // The five-second limit keeps a command that never connects from blocking accept, and with
        // it the join, for good.
        if (::poll(&incoming, 1, 5000) != 1) return;
        UniqueFd connection(::accept(listener, nullptr, nullptr));
        char buffer[8192];
        // The line may arrive in pieces. `heard` must start out empty, because a string that
        // already ends in a line feed would skip the reading.
        while (!heard->ends_with('\n')) {
            const ssize_t got = ::read(connection.get(), buffer, sizeof buffer);
            if (got <= 0) return;
            heard->append(buffer, static_cast<std::size_t>(got));
        }
        (void)::send(connection.get(), "ok\n", 3, MSG_NOSIGNAL);
    });
}

// The hook's standard input.
struct Pipe {
    UniqueFd read_end;
    UniqueFd write_end;
    Pipe() {
        int fds[2];
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        read_end = UniqueFd(fds[0]);
        write_end = UniqueFd(fds[1]);
    }
};

// The default socket is a path that should not exist, so a signal can only arrive through
// `signal_socket`. An `input_fd` of -1 is no valid descriptor, which leaves the command without
// standard input.
SignalOutcome run(std::vector<std::string_view> arguments, const std::filesystem::path& socket,
                  int input_fd = -1, std::optional<std::string> terminal = kTerminal) {
    return run_signal_command(arguments, SignalEnvironment{.terminal_id = std::move(terminal),
                                                           .signal_socket = socket.string(),
                                                           .default_socket = "/nonexistent/socket",
                                                           .input_fd = input_fd});
}

TEST(SignalCommand, SendsAScriptsStateToItsTab) {
    testing::TempDir directory;
    const auto socket = directory.path() / "app.socket";
    UniqueFd listener = listen_at(socket);
    std::string heard;
    {
        // The inner block ends the thread's life, and so joins it, before `heard` is decoded
        // below; without it the read could race with the append.
        auto app = answer_once(listener.get(), &heard);
        const auto outcome =
            run({"toolRunning", "--tool", "make", "--message", "building"}, socket);
        EXPECT_EQ(outcome.diagnosis, "");
        EXPECT_EQ(outcome.output, "");
    }
    const auto signal = decode_signal_line(heard);
    ASSERT_TRUE(signal.has_value()) << heard;
    EXPECT_EQ(signal->terminal, kTerminal);
    EXPECT_EQ(signal->state, "toolRunning");
    EXPECT_EQ(signal->tool, "make");
    EXPECT_EQ(signal->message, "building");
}

TEST(SignalCommand, ReadsHookInputFromStandardInputOrTheLastArgument) {
    testing::TempDir directory;
    const auto socket = directory.path() / "app.socket";
    UniqueFd listener = listen_at(socket);
    {
        std::string heard;
        Pipe input;
        const std::string hook =
            R"({"hook_event_name":"BeforeTool","tool_name":"run_shell_command"})";
        ASSERT_EQ(::write(input.write_end.get(), hook.data(), hook.size()),
                  static_cast<ssize_t>(hook.size()));
        // A pipe reports its end only when no write end is open. The text is far smaller than a
        // pipe's buffer, so writing it all before anyone reads does not block.
        input.write_end.reset();
        {
            auto app = answer_once(listener.get(), &heard);
            // With no JSON after the agent's name, the command takes the hook input from
            // `input_fd`; the Codex calls below pass it as the last argument instead.
            const auto outcome = run({"--agent", "gemini"}, socket, input.read_end.get());
            EXPECT_EQ(outcome.diagnosis, "");
            // Gemini CLI takes a hook's standard output as its answer.
            EXPECT_EQ(outcome.output, "{}\n");
        }
        EXPECT_EQ(decode_signal_line(heard)->state, "toolRunning");
    }
    {
        std::string heard;
        {
            auto app = answer_once(listener.get(), &heard);
            const auto outcome =
                run({"--agent", "codex",
                     R"({"type":"agent-turn-complete","last-assistant-message":"Done."})"},
                    socket);
            EXPECT_EQ(outcome.diagnosis, "");
            EXPECT_EQ(outcome.output, "");
        }
        // The hook's "agent-turn-complete" has become the state "done", and its
        // "last-assistant-message" the message.
        const auto signal = decode_signal_line(heard);
        EXPECT_EQ(signal->state, "done");
        EXPECT_EQ(signal->message, "Done.");
        EXPECT_EQ(signal->agent, "codex");
    }
    {
        // The user's own notify program, chained: it is to be run with the same argument.
        std::string heard;
        const char* json = R"({"type":"agent-turn-complete"})";
        {
            auto app = answer_once(listener.get(), &heard);
            const auto outcome =
                run({"--agent", "codex", "--then", "notify-send", "Codex", json}, socket);
            EXPECT_EQ(outcome.diagnosis, "");
            // What follows --then comes back as the command to chain, with the JSON still its last
            // argument. The signal is sent as well, as the check below the block shows.
            EXPECT_EQ(outcome.then, (std::vector<std::string>{"notify-send", "Codex", json}));
        }
        EXPECT_EQ(decode_signal_line(heard)->state, "done");
    }
}

TEST(SignalCommand, GivesUpQuietlyWhenNothingCanBeSignalled) {
    testing::TempDir directory;
    const auto socket = directory.path() / "app.socket";
    // An app that takes the connection and never answers, and no app at all.
    UniqueFd silent = listen_at(socket);
    // Connecting succeeds through the backlog, so the failure comes from the missing answer.
    // `silent` has to stay open for that.
    const auto unanswered = run({"done"}, socket);
    EXPECT_NE(unanswered.diagnosis.find("did not answer"), std::string::npos)
        << unanswered.diagnosis;
    const auto no_app = run({"done"}, directory.path() / "gone.socket");
    EXPECT_NE(no_app.diagnosis.find("connect"), std::string::npos) << no_app.diagnosis;

    const auto outside = run({"done"}, socket, -1, std::nullopt);
    EXPECT_NE(outside.diagnosis.find("PIMLET_TERMINAL_ID"), std::string::npos);
    // In order: no arguments, an unknown state, an unknown option after a valid state, an unknown
    // agent, and hook input that is not JSON.
    for (const auto& bad :
         std::vector<std::vector<std::string_view>>{{},
                                                    {"sleeping"},
                                                    {"done", "--colour"},
                                                    {"--agent", "aider"},
                                                    {"--agent", "claude", "not json"}}) {
        const auto outcome = run(bad, socket);
        // The first row is empty, so bad[0] must not be read for it.
        EXPECT_FALSE(outcome.diagnosis.empty()) << (bad.empty() ? "" : bad[0]);
        EXPECT_EQ(outcome.output, "");
    }
    // Gemini gets its JSON answer even when nothing was sent.
    EXPECT_EQ(run({"--agent", "gemini", "{}"}, socket).output, "{}\n");
}

TEST(SignalCommand, ReadsAHugeInputToItsEndAndSendsNothing) {
    testing::TempDir directory;
    const auto socket = directory.path() / "app.socket";
    UniqueFd listener = listen_at(socket);
    int ends[2];
    // A socket pair stands in for the pipe because send takes MSG_NOSIGNAL: once the reader is
    // closed, the writer gets an error and not a SIGPIPE that would end the test program.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    UniqueFd reader(ends[0]);
    UniqueFd writer_end(ends[1]);
    // Ten megabytes of one JSON string: too long to be a hook's input.
    std::jthread writer([fd = writer_end.get()] {
        const std::string block(64 * 1024, ' ');
        const std::string head = R"({"hook_event_name":"Stop","last_assistant_message":")";
        (void)::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
        // 160 blocks of 65,536 bytes make 10,485,760 bytes, far more than the socket buffers, so
        // the writer moves on only as the command reads.
        for (int i = 0; i < 160; ++i) {
            if (::send(fd, block.data(), block.size(), MSG_NOSIGNAL) < 0) return;
        }
        (void)::send(fd, "\"}", 2, MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
    });
    const auto outcome = run({"--agent", "claude"}, socket, reader.get());
    // Closing the reader comes before the join: if the command stopped reading early, the writer
    // would be stuck in send, and only the closed end lets it fail and return.
    reader.reset();
    writer.join();
    EXPECT_FALSE(outcome.diagnosis.empty());
    pollfd incoming{.fd = listener.get(), .events = POLLIN, .revents = 0};
    // A timeout of zero is enough, because the command has returned and a connection it made would
    // already be in the backlog.
    EXPECT_EQ(::poll(&incoming, 1, 0), 0) << "nothing reached the app";
}

}  // namespace
}  // namespace pimlet
