#pragma once

#include <exception>
#include <expected>
#include <mutex>
#include <string>
#include <type_traits>

#include "pty/pty_manager.h"

namespace pimlet {

inline constexpr const char* kPoisonedLockError = "poisoned lock: another task failed inside";

// The one piece of shared native state: the terminal registry behind the program's only lock.
// A holder that fails part-way (an exception escapes while the lock is held) poisons it, and
// every later holder is refused, since the registry may be half-changed.
class AppState {
public:
    template <class F>
    using Result = std::expected<std::invoke_result_t<F, PtyManager&>, std::string>;

    // Runs `f` with the lock held. Never throws.
    template <class F>
    Result<F> with_ptys(F&& f) {
        std::lock_guard guard(mutex_);
        if (poisoned_) return std::unexpected(std::string(kPoisonedLockError));
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<F, PtyManager&>>) {
                f(ptys_);
                return {};
            } else {
                return f(ptys_);
            }
        } catch (const std::exception& error) {
            poisoned_ = true;
            return std::unexpected(std::string("internal error: ") + error.what());
        } catch (...) {
            poisoned_ = true;
            return std::unexpected(std::string("internal error"));
        }
    }

    [[nodiscard]] bool poisoned() const {
        std::lock_guard guard(mutex_);
        return poisoned_;
    }

private:
    mutable std::mutex mutex_;
    bool poisoned_ = false;
    PtyManager ptys_;
};

}  // namespace pimlet
