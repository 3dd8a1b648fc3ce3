/*
 * Turns command-line arguments or an agent's hook input into one signal and sends it to the app
 * over a Unix socket. The clock is read once at the start, and both the reading of the input and
 * the exchange with the app are limited from that moment. Failures end up as text in the outcome's
 * diagnosis. The program to run next is handed back to the caller, not started here.
 */
#include "app/signal_command.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <expected>

#include "app/agent_signal.h"
#include "app/hook_event.h"
#include "support/os_error.h"
#include "support/unique_fd.h"

namespace pimlet {
namespace {

using Clock = std::chrono::steady_clock;

// Hook inputs are small objects; a transcript pasted whole is not one we read.
constexpr std::size_t kLongestHookInput = 1024 * 1024;
// Reading the input may take this share of the patience; the rest is the app's.
constexpr std::chrono::milliseconds kInputPatience{100};

// Never negative, because poll takes a negative timeout as a wait without end. A deadline already
// passed gives 0, so poll looks once and returns.
int milliseconds_left(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Reads the input until its end or the deadline. What passes the limit is read and dropped, so
// the writer is never left blocked on a full pipe; such input answers nothing.
std::optional<std::string> read_input(int fd, Clock::time_point deadline) {
    std::string input;
    bool too_long = false;
    char buffer[64 * 1024];
    for (;;) {
        pollfd readable{.fd = fd, .events = POLLIN, .revents = 0};
        const int ready = ::poll(&readable, 1, milliseconds_left(deadline));
        // An interrupted poll starts over with the time that is left now, so signals cannot
        // stretch the deadline.
        if (ready < 0 && errno == EINTR) continue;
        // Zero means the deadline passed: a part of the input is dropped rather than parsed, as
        // the JSON would be cut short.
        if (ready <= 0) return std::nullopt;
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // The end of the input and a read error both end the loop, and what came so far is the
        // input.
        if (got <= 0) break;
        // Once set, the flag stays set. Otherwise a small piece after a dropped large one could
        // still fit and be joined on with a gap before it.
        if (input.size() + static_cast<std::size_t>(got) > kLongestHookInput) too_long = true;
        if (!too_long) input.append(buffer, static_cast<std::size_t>(got));
    }
    if (too_long) return std::nullopt;
    return input;
}

// Holds either a signal or the problem that prevented one. The agent and the program to run next
// are filled in as soon as they are known, so they survive a later problem.
struct Parsed {
    std::string agent;
    std::vector<std::string> then;
    std::optional<AgentSignal> signal;
    std::string problem;
};

// Handles the two forms of the command: --agent with hook input, or a state with options. `start`
// is the command's own start, so time already spent counts against the input's share.
Parsed parse(std::span<const std::string_view> arguments, int input_fd, Clock::time_point start) {
    Parsed parsed;
    if (arguments.size() >= 2 && arguments[0] == "--agent") {
        parsed.agent = std::string(arguments[1]);
        if (!is_hooked_agent(parsed.agent)) {
            parsed.problem = "unknown agent \"" + parsed.agent + "\"";
            return parsed;
        }
        std::optional<std::string> input;
        // Five arguments are the least that hold a program and its input. From `--agent codex
        // --then prog -x JSON`, the list becomes prog, -x, JSON, so the program gets the JSON as
        // its last argument too.
        if (arguments.size() > 4 && arguments[2] == "--then") {
            for (const auto argument : arguments.subspan(3)) parsed.then.emplace_back(argument);
        }
        // Any argument after the agent's name means the input is the last one, and standard input
        // is left unread.
        if (arguments.size() > 2)
            input = std::string(arguments.back());
        else
            input = read_input(input_fd, start + kInputPatience);
        // The program to run next is already in place here, so returning early does not lose it.
        if (!input) {
            parsed.problem = "the hook's input did not come in time or is too long";
            return parsed;
        }
        parsed.signal = signal_from_hook(parsed.agent, *input);
        if (!parsed.signal) parsed.problem = "the hook's input says nothing about the state";
        return parsed;
    }
    if (arguments.empty() || arguments[0].starts_with("-")) {
        parsed.problem = "a state or --agent is needed";
        return parsed;
    }
    AgentSignal signal;
    signal.state = std::string(arguments[0]);
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        // An option in last place has no value and falls through to the unexpected argument below.
        const bool has_value = i + 1 < arguments.size();
        if (arguments[i] == "--tool" && has_value)
            signal.tool = std::string(arguments[++i]);
        else if (arguments[i] == "--message" && has_value)
            signal.message = std::string(arguments[++i]);
        else {
            parsed.problem = "unexpected argument \"" + std::string(arguments[i]) + "\"";
            return parsed;
        }
    }
    // The state is checked after the options, so with both wrong the option is the one reported.
    if (!is_signal_state(signal.state)) {
        parsed.problem = "unknown state \"" + signal.state + "\"";
        return parsed;
    }
    parsed.signal = std::move(signal);
    return parsed;
}

// One line to the app and its answer, all within the deadline. A socket whose queue is full
// refuses at once rather than making us wait.
std::expected<void, std::string> deliver(const std::filesystem::path& socket_path,
                                         const std::string& line, Clock::time_point deadline) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The limit leaves room for the closing zero byte: on Linux sun_path has 108 bytes, so a path
    // may have at most 107.
    if (socket_path.native().size() >= sizeof address.sun_path) {
        return std::unexpected(std::string("the socket path is too long"));
    }
    std::memcpy(address.sun_path, socket_path.c_str(), socket_path.native().size() + 1);
    UniqueFd connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!connection) return std::unexpected(failed_call_text("socket", errno));
    if (::connect(connection.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
        0) {
        return std::unexpected(failed_call_text("connect", errno) + " (" + socket_path.string() +
                               ")");
    }
    // A line of a few kilobytes fits a fresh socket's buffer.
    const ssize_t sent =
        ::send(connection.get(), line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    // A partly sent line is given up, not continued. MSG_NOSIGNAL makes a closed peer an error
    // here, where SIGPIPE would end the process before the user's own program could run.
    if (sent != static_cast<ssize_t>(line.size()))
        return std::unexpected(std::string("the app did not take the signal"));
    std::string reply;
    // The answer may arrive in pieces, so it is collected until a line feed or the deadline. The
    // time left is worked out anew each round.
    for (;;) {
        pollfd readable{.fd = connection.get(), .events = POLLIN, .revents = 0};
        const int ready = ::poll(&readable, 1, milliseconds_left(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::unexpected(std::string("the app did not answer in time"));
        char buffer[256];
        const ssize_t got = ::recv(connection.get(), buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return std::unexpected(std::string("the app closed the connection"));
        reply.append(buffer, static_cast<std::size_t>(got));
        // Anything after the line feed is cut off, and only an exact "ok" counts as taken.
        if (const auto end = reply.find('\n'); end != std::string::npos) {
            reply.resize(end);
            if (reply == "ok") return {};
            return std::unexpected("the app refused the signal: " + reply);
        }
        // Tested after the search for the line feed, so a long answer that is complete still gets
        // reported. 256 bytes without an end are tolerated, 257 are not.
        if (reply.size() > sizeof buffer)
            return std::unexpected(std::string("the app's answer is too long"));
    }
}

}  // namespace

SignalOutcome run_signal_command(std::span<const std::string_view> arguments,
                                 const SignalEnvironment& environment) {
    const auto start = Clock::now();
    Parsed parsed = parse(arguments, environment.input_fd, start);
    SignalOutcome outcome;
    // Gemini CLI reads the hook's standard output as JSON, whatever became of the signal.
    if (parsed.agent == "gemini") outcome.output = "{}\n";
    // Whatever becomes of the signal, the user's own program gets its call.
    outcome.then = parsed.then;
    if (!parsed.signal) {
        outcome.diagnosis = parsed.problem;
        return outcome;
    }
    // Tested only after the output and the next program are set, so outside a tab the hook still
    // gets its reply and the user's program its call.
    if (!environment.terminal_id || environment.terminal_id->empty()) {
        outcome.diagnosis = "PIMLET_TERMINAL_ID is not set: not inside a Pimlet tab";
        return outcome;
    }
    parsed.signal->terminal = *environment.terminal_id;
    const std::filesystem::path socket_path =
        environment.signal_socket && !environment.signal_socket->empty()
            ? std::filesystem::path(*environment.signal_socket)
            : environment.default_socket;
    // The deadline counts from the start, not from here: if the input took 90 of the 180
    // milliseconds, about 90 remain for the app's answer.
    if (auto delivered =
            deliver(socket_path, encode_signal_line(*parsed.signal), start + kSignalPatience);
        !delivered) {
        outcome.diagnosis = delivered.error();
    }
    return outcome;
}

std::string signal_usage_text() {
    return "Usage: pimlet signal --agent claude|codex|gemini [JSON]\n"
           "       pimlet signal STATE [--tool NAME] [--message TEXT]\n"
           "\n"
           "Tells the Pimlet tab this runs in what its agent is doing. STATE is one of idle,\n"
           "working, thinking, toolRunning, waiting, waitingForPermission, done, error, or clear\n"
           "(the tab's screen decides again). With --agent it reads that agent's hook input.\n"
           "It always exits 0 and never waits long.\n";
}

}  // namespace pimlet
