/*
 * Ties page ownership to the terminals themselves. Each function enters the shared state through
 * with_registry and changes the ownership record there; a background thread regularly takes the
 * terminals whose wait has run out and ends their shells after that call has returned.
 */
#include "commands/terminal_reclaim.h"

namespace pimlet {

void claim_terminal(AppState& state, const std::string& id, PageId caller) {
    if (caller == kNoPage) return;
    (void)state.with_registry(
        [&](TerminalRegistry& registry) { registry.owners.claimed(id, caller); });
}

void record_created_terminal(AppState& state, const std::string& id, PageId caller) {
    (void)state.with_registry([&](TerminalRegistry& registry) {
        registry.owners.created(id, caller, TerminalOwnership::Clock::now());
    });
}

void forget_closed_terminal(AppState& state, const std::string& id) {
    (void)state.with_registry([&](TerminalRegistry& registry) { registry.owners.forget(id); });
}

std::vector<std::string> release_page_terminals(AppState& state, PageId page) {
    auto left = state.with_registry([&](TerminalRegistry& registry) {
        return registry.owners.page_gone(page, TerminalOwnership::Clock::now());
    });
    // A refused call looks the same to the caller as a page that held no terminals.
    return left ? std::move(*left) : std::vector<std::string>{};
}

size_t close_unclaimed_terminals(AppState& state, TerminalOwnership::Clock::time_point now) {
    auto taken = state.with_registry([&](TerminalRegistry& registry) {
        // The ownership entry and the terminal leave in one call, so no claim can slip in between
        // the two.
        return registry.ptys.take(registry.owners.take_unclaimed(now));
    });
    if (!taken || taken->empty()) return 0;
    std::vector<Terminal*> terminals;
    // These pointers only borrow: taken owns the terminals and must outlive the hang-up.
    for (const auto& terminal : *taken) terminals.push_back(terminal.get());
    std::vector<pid_t> unreaped = hang_up_together(terminals, Terminal::kCloseGrace);
    // Shells not reaped in the grace period are handed back by pid, for reap_killed to try again
    // later.
    if (!unreaped.empty()) {
        (void)state.with_ptys([&](PtyManager& ptys) { ptys.reap_later(unreaped); });
    }
    return taken->size();
}

UnclaimedTerminalCloser::UnclaimedTerminalCloser(AppState& state, std::chrono::milliseconds period)
    : state_(state), period_(period) {
    thread_ = std::jthread([this](std::stop_token stop) {
        for (;;) {
            {
                // The predicate is constantly false, so only the period or a stop ends the wait.
                // The lock is dropped before the closing work begins.
                std::unique_lock lock(sleep_mutex_);
                (void)sleep_.wait_for(lock, stop, period_, [] { return false; });
                if (stop.stop_requested()) return;
            }
            close_unclaimed_terminals(state_);
        }
    });
}

UnclaimedTerminalCloser::~UnclaimedTerminalCloser() {
    // The stop request cuts the sleep short, but a closing pass already under way finishes before
    // the join returns.
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
}

}  // namespace pimlet
