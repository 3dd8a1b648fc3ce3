/*
 * Decides through a file lock whether this process becomes the listening instance or talks to the
 * one already running. claim_instance tries the lock in a loop: the winner binds the socket
 * through listen_as_primary, while a loser goes through connect_to and gets a connection for
 * exchange_line. The lock and socket paths are both built from the directory passed in, so two
 * launches meet only if they use the same one. listen_apart takes the same listening path without
 * a lock. Failed system calls come back as text in std::expected.
 */
#include "app/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "support/data_directory.h"
#include "support/os_error.h"

namespace pimlet {
namespace {

constexpr std::chrono::milliseconds kRetryInterval{50};
constexpr std::size_t kLongestReply = 4096;

std::string failed(std::string_view call, const std::filesystem::path& path, int error) {
    return failed_call_text(call, error) + " (" + path.string() + ")";
}

std::expected<sockaddr_un, std::string> socket_address(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string& text = path.native();
    // The comparison keeps a byte for the terminator: with Linux's 108-byte sun_path, 107
    // characters fit and 108 are refused rather than cut short.
    if (text.size() >= sizeof address.sun_path) {
        return std::unexpected("the socket path is too long for a unix socket: " + text);
    }
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

// Owns the lock from here on, so an error return gives it up and another launch can try. The old
// socket file has to go first, because bind fails with EADDRINUSE on a path that exists.
std::expected<PrimaryInstance, std::string> listen_as_primary(UniqueFd lock,
                                                              const std::filesystem::path& path) {
    auto address = socket_address(path);
    if (!address) return std::unexpected(address.error());
    // Holding the lock means whoever made this file is gone.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return std::unexpected(failed("unlink", path, errno));
    UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listener) return std::unexpected(failed_call_text("socket", errno));
    if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) !=
        0) {
        return std::unexpected(failed("bind", path, errno));
    }
    if (::listen(listener.get(), 16) != 0) return std::unexpected(failed("listen", path, errno));
    return PrimaryInstance(std::move(lock), std::move(listener), path);
}

// Answers an empty descriptor when nobody listens there (yet, or any more).
std::expected<UniqueFd, std::string> connect_to(const std::filesystem::path& path) {
    auto address = socket_address(path);
    if (!address) return std::unexpected(address.error());
    // Left blocking, unlike the listener: exchange_line treats EAGAIN from send as a failure.
    UniqueFd connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!connection) return std::unexpected(failed_call_text("socket", errno));
    if (::connect(connection.get(), reinterpret_cast<const sockaddr*>(&*address),
                  sizeof *address) == 0) {
        return connection;
    }
    // ENOENT means there is no socket file yet, ECONNREFUSED a file without a listener.
    // claim_instance retries on both, so neither is an error.
    if (errno == ENOENT || errno == ECONNREFUSED) return UniqueFd();
    return std::unexpected(failed("connect", path, errno));
}

}  // namespace

std::expected<std::filesystem::path, std::string> instance_directory(
    const char* xdg_runtime_dir, uid_t uid, const std::filesystem::path& shared_tmp) {
    if (xdg_runtime_dir != nullptr && xdg_runtime_dir[0] == '/')
        return std::filesystem::path(xdg_runtime_dir);
    // A folder in the shared /tmp is only as private as this check makes it.
    const std::filesystem::path fallback = shared_tmp / ("pimlet-" + std::to_string(uid));
    if (::mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) {
        return std::unexpected(failed("mkdir", fallback, errno));
    }
    struct stat status {};
    // lstat does not follow symbolic links, so a link fails the directory test below even when it
    // leads to a suitable folder.
    if (::lstat(fallback.c_str(), &status) != 0)
        return std::unexpected(failed("lstat", fallback, errno));
    // The mask 077 covers the group and other bits: mode 0755 leaves 055 and is refused, 0700
    // leaves 0.
    if (!S_ISDIR(status.st_mode) || status.st_uid != uid || (status.st_mode & 077) != 0) {
        return std::unexpected(fallback.string() +
                               " is not a private directory of this user (owner, mode or type)");
    }
    return fallback;
}

PrimaryInstance::PrimaryInstance(UniqueFd lock, UniqueFd listener,
                                 std::filesystem::path socket_path)
    : lock_(std::move(lock)),
      listener_(std::move(listener)),
      socket_path_(std::move(socket_path)) {}

PrimaryInstance::~PrimaryInstance() {
    // A moved-from object has given its listener away and must not delete the socket file its new
    // owner still serves.
    if (listener_) ::unlink(socket_path_.c_str());
}

std::expected<InstanceClaim, std::string> claim_instance(const std::filesystem::path& directory,
                                                         std::chrono::milliseconds patience) {
    // The lock file is left in place when the instance ends. If it were unlinked, a launch could
    // lock a fresh file while an older process still held the old one, and both would be primary.
    const auto lock_path = directory / (std::string(kApplicationId) + ".lock");
    const auto socket_path = instance_socket(directory);
    // Close-on-exec matters doubly here: a shell that inherited the lock would keep it after we
    // are gone, and every later launch would wait for a primary that no longer exists.
    UniqueFd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock) return std::unexpected(failed("open", lock_path, errno));

    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        // With LOCK_NB a held lock gives EWOULDBLOCK at once, so the loop can try the socket
        // instead of sleeping until the holder exits.
        if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
            auto primary = listen_as_primary(std::move(lock), socket_path);
            if (!primary) return std::unexpected(primary.error());
            return InstanceClaim(std::move(*primary));
        }
        if (errno != EWOULDBLOCK) return std::unexpected(failed("flock", lock_path, errno));
        auto connection = connect_to(socket_path);
        if (!connection) return std::unexpected(connection.error());
        if (*connection) return InstanceClaim(RunningInstance{std::move(*connection)});
        // Checked after a full attempt, so even a patience of zero gets one try at the lock and
        // one at the socket.
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::unexpected("another Pimlet holds " + lock_path.string() +
                                   " but does not answer on " + socket_path.string());
        }
        std::this_thread::sleep_for(kRetryInterval);
    }
}

std::filesystem::path instance_socket(const std::filesystem::path& directory) {
    return directory / (std::string(kApplicationId) + ".socket");
}

std::expected<PrimaryInstance, std::string> listen_apart(const std::filesystem::path& directory) {
    // The empty descriptor stands for no lock. The process id in the name keeps instances running
    // side by side from unlinking each other's socket.
    return listen_as_primary(UniqueFd(), directory / (std::string(kApplicationId) + ".apart-" +
                                                      std::to_string(::getpid()) + ".socket"));
}

std::expected<std::string, std::string> exchange_line(RunningInstance& instance,
                                                      std::string_view line,
                                                      std::chrono::milliseconds patience) {
    const int fd = instance.connection.get();
    while (!line.empty()) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error; otherwise SIGPIPE would by default
        // end the process.
        const ssize_t sent = ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(failed_call_text("send", errno));
        }
        line.remove_prefix(static_cast<std::size_t>(sent));
    }
    std::string reply;
    // The clock starts once the request is sent and is not renewed by each piece received, so
    // patience bounds the wait for the whole reply.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::unexpected(std::string("the running Pimlet did not answer in time"));
        pollfd readable{.fd = fd, .events = POLLIN, .revents = 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(left.count()));
        if (ready < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(failed_call_text("poll", errno));
        }
        if (ready == 0) continue;
        char buffer[512];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(failed_call_text("recv", errno));
        }
        // Also reached after part of a reply: without its line feed it does not count as an
        // answer.
        if (got == 0)
            return std::unexpected(
                std::string("the running Pimlet closed the connection without answering"));
        reply.append(buffer, static_cast<std::size_t>(got));
        // Looked for before the length check: up to 4096 bytes may be held before a read of 512,
        // so a line feed is accepted as late as byte 4608. Whatever follows it in the buffer is
        // dropped.
        if (const auto end = reply.find('\n'); end != std::string::npos) {
            reply.resize(end);
            return reply;
        }
        if (reply.size() > kLongestReply)
            return std::unexpected(std::string("the running Pimlet's answer is too long"));
    }
}

}  // namespace pimlet
