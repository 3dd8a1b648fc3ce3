#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/agent_signal.h"

namespace pimlet {

// Paces the signals of each terminal: one goes through at once, later ones within the interval
// wait, and of those only the latest is kept. A flood thus reaches the page as one signal per
// interval and per tab, and the state it ends in is never lost.
class SignalGate {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kInterval{50};

    // The signal to pass on now, or nothing when it waits (replacing the one that waited).
    [[nodiscard]] std::optional<AgentSignal> offer(AgentSignal signal, Clock::time_point now);
    // The waiting signals whose time has come, taken out.
    [[nodiscard]] std::vector<AgentSignal> take_due(Clock::time_point now);
    // When the next waiting signal is due, if any waits.
    [[nodiscard]] std::optional<Clock::time_point> next_due() const;

  private:
    struct Lane {
        Clock::time_point passed;
        std::optional<AgentSignal> waiting;
    };
    std::unordered_map<std::string, Lane> lanes_;
};

}  // namespace pimlet
