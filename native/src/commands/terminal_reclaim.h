#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "commands/app_state.h"

namespace pimlet {

// Before a command on a terminal runs: the calling page claims the terminal.
void claim_terminal(AppState& state, const std::string& id, PageId caller);

// After a terminal was created: it belongs to the calling page.
void record_created_terminal(AppState& state, const std::string& id, PageId caller);

// After a terminal was closed: it belongs to nobody.
void forget_closed_terminal(AppState& state, const std::string& id);

// The page has gone (reloaded or its window closed). Answers the terminals it held, which now
// wait for a live page to claim them.
std::vector<std::string> release_page_terminals(AppState& state, PageId page);

// Closes the terminals whose claim window has passed unclaimed. Their shells are hung up
// together outside the lock, so the other terminals' commands do not wait for them. Answers how
// many were closed.
size_t close_unclaimed_terminals(
    AppState& state, TerminalOwnership::Clock::time_point now = TerminalOwnership::Clock::now());

// Runs close_unclaimed_terminals every `period` on its own thread, until stopped.
class UnclaimedTerminalCloser {
  public:
    static constexpr std::chrono::milliseconds kPeriod{250};

    explicit UnclaimedTerminalCloser(AppState& state, std::chrono::milliseconds period = kPeriod);
    ~UnclaimedTerminalCloser();
    UnclaimedTerminalCloser(const UnclaimedTerminalCloser&) = delete;
    UnclaimedTerminalCloser& operator=(const UnclaimedTerminalCloser&) = delete;

  private:
    AppState& state_;
    std::chrono::milliseconds period_;
    std::mutex sleep_mutex_;
    std::condition_variable_any sleep_;
    std::jthread thread_;  // last: it starts once everything it touches exists
};

}  // namespace pimlet
