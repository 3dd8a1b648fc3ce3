#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>

#include "commands/app_state.h"
#include "commands/cycle_pacer.h"
#include "support/platform_interfaces.h"

namespace pimlet {

// Every cycle: collects all terminals' output and the shells that ended, then emits one
// "pty-output" per terminal with output and one "pty-exit" per ended shell, each terminal's
// output ahead of its exit. The lock is never held while emitting nor across the sleep.
// Output runs a cycle as soon as it arrives, so the answer to a keystroke is not held back, while
// a flood gets one cycle per kCycle (CyclePacer). Once nothing has come for kLinger the pump
// sleeps until output arrives.
class OutputPump {
  public:
    static constexpr auto kCycle = CyclePacer::kCycle;  // while output is still coming
    static constexpr std::chrono::milliseconds kLinger{500};
    // Asleep, the pump still looks this often: a shell that ends while a job it left behind
    // holds the terminal open ends no reading, so nothing raises the signal for it.
    static constexpr std::chrono::milliseconds kIdleLook{1000};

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
    // how many bytes of output it emitted.
    std::size_t run_cycle();

  private:
    // To that page only, or to every page.
    void emit(std::optional<PageId> page, std::string_view event, const nlohmann::json& payload);
    void run(std::stop_token stop, const std::shared_ptr<OutputSignal>& arrived);

    // Per terminal, the bytes that began a character its last read cut short: they go out
    // with the next drain, so that the character arrives whole. Only the cycle touches it.
    std::string decodable(const std::string& id, std::string bytes, bool last);

    AppState& state_;
    EventSink& sink_;
    std::unordered_map<std::string, std::string> carried_;
    std::mutex sleep_mutex_;
    std::condition_variable_any sleep_;
    std::jthread thread_;
};

}  // namespace pimlet
