/*
 * Limits each terminal to one signal per interval, holding the newest of the rest. The caller
 * passes in the time, offers signals as they come, and uses next_due to know when to call
 * take_due.
 */
#include "app/signal_gate.h"

namespace pimlet {

std::optional<AgentSignal> SignalGate::offer(AgentSignal signal, Clock::time_point now) {
    const auto found = lanes_.find(signal.terminal);
    // Signals at 0, 10 and 30 ms: the first passes, the third replaces the second and is due at
    // 50.
    if (found == lanes_.end() || now - found->second.passed >= kInterval) {
        std::string terminal = signal.terminal;
        // This also drops a signal still waiting, since the one passing now is newer.
        lanes_.insert_or_assign(std::move(terminal), Lane{.passed = now, .waiting = std::nullopt});
        return signal;
    }
    found->second.waiting = std::move(signal);
    return std::nullopt;
}

std::vector<AgentSignal> SignalGate::take_due(Clock::time_point now) {
    std::vector<AgentSignal> due;
    // Lanes that have been quiet for an interval are forgotten, so ended tabs leave nothing.
    for (auto entry = lanes_.begin(); entry != lanes_.end();) {
        Lane& lane = entry->second;
        if (now - lane.passed < kInterval) {
            ++entry;
        } else if (!lane.waiting) {
            entry = lanes_.erase(entry);
        } else {
            due.push_back(std::move(*lane.waiting));
            lane.waiting.reset();
            // Releasing a signal starts a new interval, so another at 60 ms waits until 100.
            lane.passed = now;
            ++entry;
        }
    }
    return due;
}

std::optional<SignalGate::Clock::time_point> SignalGate::next_due() const {
    std::optional<Clock::time_point> earliest;
    for (const auto& [terminal, lane] : lanes_) {
        if (!lane.waiting) continue;
        const auto due = lane.passed + kInterval;
        if (!earliest || due < *earliest) earliest = due;
    }
    return earliest;
}

}  // namespace pimlet
