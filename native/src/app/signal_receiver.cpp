/*
 * Checks each incoming signal line, offers it to the gate and emits what the gate lets through,
 * either at once or later from a GLib timeout. receive and on_due share the gate and the timer id,
 * and both end by arming the next wake-up if none is pending.
 */
#include "app/signal_receiver.h"

#include <nlohmann/json.hpp>

namespace pimlet {

SignalReceiver::~SignalReceiver() {
    // The timeout holds a raw pointer to this object, so it must not outlive it.
    if (timer_ != 0) g_source_remove(timer_);
}

std::string SignalReceiver::receive(std::string_view line) {
    auto signal = decode_signal_line(line);
    if (!signal) return "error: " + signal.error();
    const auto known = state_.with_registry([&](TerminalRegistry& registry) {
        return registry.owners.owner_of(signal->terminal).has_value();
    });
    // A registry call that failed is answered like an unknown terminal.
    if (!known || !*known) return "error: no such terminal";
    if (auto now = gate_.offer(std::move(*signal), SignalGate::Clock::now())) pass_on(*now);
    wake_when_due();
    return "ok";
}

void SignalReceiver::pass_on(const AgentSignal& signal) {
    events_.emit(kAgentSignalEvent, nlohmann::json{{"id", signal.terminal},
                                                   {"state", signal.state},
                                                   {"toolName", signal.tool},
                                                   {"message", signal.message},
                                                   {"agent", signal.agent}});
}

void SignalReceiver::wake_when_due() {
    if (timer_ != 0) return;
    const auto due = gate_.next_due();
    if (!due) return;
    // Rounded up so that the timeout does not fire early: 10.2 ms becomes 11.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - SignalGate::Clock::now());
    timer_ = g_timeout_add(static_cast<guint>(std::max<long>(wait.count(), 1)), on_due, this);
}

gboolean SignalReceiver::on_due(gpointer data) {
    auto* self = static_cast<SignalReceiver*>(data);
    // Cleared first, because wake_when_due does nothing while an id is stored.
    self->timer_ = 0;
    for (const AgentSignal& signal : self->gate_.take_due(SignalGate::Clock::now()))
        self->pass_on(signal);
    self->wake_when_due();
    return G_SOURCE_REMOVE;
}

}  // namespace pimlet
