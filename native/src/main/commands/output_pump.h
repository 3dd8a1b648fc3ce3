#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "main/commands/app_state.h"
#include "main/commands/event_sink.h"

namespace pimlet {

// Every cycle: collects all terminals' output and the shells that ended, then emits one
// "pty-output" per terminal with output and one "pty-exit" per ended shell, each terminal's
// output ahead of its exit. The lock is never held while emitting nor across the sleep.
// Cycles come every kCycle; output that arrives after a cycle without any runs one at once, so
// the answer to a keystroke is not held back, while a flood still gets one cycle per kCycle.
class OutputPump {
  public:
    static constexpr std::chrono::milliseconds kCycle{16};

    OutputPump(AppState& state, EventSink& sink) : state_(state), sink_(sink) {}
    ~OutputPump() { stop(); }
    OutputPump(const OutputPump&) = delete;
    OutputPump& operator=(const OutputPump&) = delete;

    // Starts the cycling thread; a second call while it runs does nothing.
    void start();
    // Ends the thread after its current cycle. Safe to call when it is not running.
    void stop();

    // One cycle without the sleep; the thread's loop and the tests call it. Must not run on two
    // threads at once: events of one terminal could then be emitted out of order. Answers
    // whether it emitted any output.
    bool run_cycle();

  private:
    void emit(std::string_view event, const nlohmann::json& payload);
    void run(std::stop_token stop, const std::shared_ptr<OutputSignal>& arrived);

    AppState& state_;
    EventSink& sink_;
    std::mutex sleep_mutex_;
    std::condition_variable_any sleep_;
    std::jthread thread_;
};

}  // namespace pimlet
