#pragma once

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <variant>

#include "support/unique_fd.h"

namespace pimlet {

// One Pimlet per user. The first launch takes a lock file and listens on a unix socket beside
// it; a later launch finds the lock taken, connects and hands its request over.
//
// A socket rather than GApplication's D-Bus uniqueness: the app must also be one instance where
// there is no session bus (ssh -X, bare X sessions, the end-to-end harness), and with a single
// mechanism two launches can never disagree about which one is running. The lock, not the
// socket file, says who is primary: the kernel drops it when that process dies, so a stale
// socket left by a crash never blocks or misleads the next launch.

// $XDG_RUNTIME_DIR when it is set and absolute; otherwise <shared_tmp>/pimlet-<uid>, created
// 0700 and refused unless it is a real directory of this user that nobody else may enter.
[[nodiscard]] std::expected<std::filesystem::path, std::string> instance_directory(
    const char* xdg_runtime_dir, uid_t uid, const std::filesystem::path& shared_tmp = "/tmp");

// The first launch: holds the lock and the listening socket until it goes, then removes the
// socket file (before the lock is dropped, so a successor never loses its new socket).
class PrimaryInstance {
  public:
    PrimaryInstance(UniqueFd lock, UniqueFd listener, std::filesystem::path socket_path);
    PrimaryInstance(PrimaryInstance&&) noexcept = default;
    PrimaryInstance& operator=(PrimaryInstance&&) noexcept = default;
    PrimaryInstance(const PrimaryInstance&) = delete;
    PrimaryInstance& operator=(const PrimaryInstance&) = delete;
    ~PrimaryInstance();

    // Non-blocking and close-on-exec, ready for accept.
    [[nodiscard]] int listener() const { return listener_.get(); }
    [[nodiscard]] const std::filesystem::path& socket_path() const { return socket_path_; }

  private:
    UniqueFd lock_;
    UniqueFd listener_;
    std::filesystem::path socket_path_;
};

// An instance that stays apart from the user's (automation): no lock, and a socket of its own,
// named after this process, for the signals of its own tabs.
[[nodiscard]] std::expected<PrimaryInstance, std::string> listen_apart(
    const std::filesystem::path& directory);

// The user's single-instance socket in that directory.
[[nodiscard]] std::filesystem::path instance_socket(const std::filesystem::path& directory);

// A connection to the running instance.
struct RunningInstance {
    UniqueFd connection;
};

using InstanceClaim = std::variant<PrimaryInstance, RunningInstance>;

// Becomes the primary instance or connects to it. While the lock is held by a process that
// does not listen (one starting up or shutting down), it keeps trying for `patience`.
[[nodiscard]] std::expected<InstanceClaim, std::string> claim_instance(
    const std::filesystem::path& directory, std::chrono::milliseconds patience);

// Sends one request line and answers the primary's one-line reply (without its line feed).
[[nodiscard]] std::expected<std::string, std::string> exchange_line(
    RunningInstance& instance, std::string_view line, std::chrono::milliseconds patience);

}  // namespace pimlet
