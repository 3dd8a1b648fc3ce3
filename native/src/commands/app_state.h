#pragma once

#include <cstdint>
#include <exception>
#include <expected>
#include <mutex>
#include <string>
#include <type_traits>
#include <unordered_set>

#include "commands/terminal_ownership.h"
#include "pty/pty_manager.h"

namespace pimlet {

// Everything behind the program's one lock: the live terminals, the page each belongs to, and
// the processes the latest scan listed under them (the only ones kill_process may stop).
struct TerminalRegistry {
    PtyManager ptys;
    TerminalOwnership owners;
    std::unordered_set<uint32_t> listed_processes;
};

// The one piece of shared native state: the terminal registry behind the program's only lock.
// An exception that escapes a holder is answered as that call's error and the lock stays usable:
// every registry operation leaves the registry whole when it throws, so there is nothing to
// repair and no reason to refuse the calls after it.
class AppState {
  public:
    template <class F>
    using Result = std::expected<std::invoke_result_t<F, PtyManager&>, std::string>;
    template <class F>
    using RegistryResult = std::expected<std::invoke_result_t<F, TerminalRegistry&>, std::string>;

    // Runs `f` with the lock held. Never throws.
    template <class F>
    Result<F> with_ptys(F&& f) {
        return with_registry([&](TerminalRegistry& registry) { return f(registry.ptys); });
    }

    template <class F>
    RegistryResult<F> with_registry(F&& f) {
        std::lock_guard guard(mutex_);
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<F, TerminalRegistry&>>) {
                f(registry_);
                return {};
            } else {
                return f(registry_);
            }
        } catch (const std::exception& error) {
            return std::unexpected(std::string("internal error: ") + error.what());
        } catch (...) {
            return std::unexpected(std::string("internal error"));
        }
    }

  private:
    std::mutex mutex_;
    TerminalRegistry registry_;
};

}  // namespace pimlet
