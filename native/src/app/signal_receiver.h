#pragma once

#include <glib.h>

#include <string>
#include <string_view>

#include "app/signal_gate.h"
#include "commands/app_state.h"
#include "support/platform_interfaces.h"

namespace pimlet {

// The page's event for a signal: {"id", "state", "toolName", "message", "agent"}, sent to every
// window; the one whose tab owns the terminal takes it.
inline constexpr const char* kAgentSignalEvent = "agent-signal";

// Takes the signal lines that arrive on the instance's socket (main thread): a signal for a
// terminal this app does not have is refused, the others are paced per terminal and passed on.
class SignalReceiver {
  public:
    SignalReceiver(AppState& state, EventSink& events) : state_(state), events_(events) {}
    ~SignalReceiver();
    SignalReceiver(const SignalReceiver&) = delete;
    SignalReceiver& operator=(const SignalReceiver&) = delete;

    // "ok", or "error: " and why.
    [[nodiscard]] std::string receive(std::string_view line);

  private:
    void pass_on(const AgentSignal& signal);
    void wake_when_due();
    static gboolean on_due(gpointer self);

    AppState& state_;
    EventSink& events_;
    SignalGate gate_;
    guint timer_ = 0;
};

}  // namespace pimlet
