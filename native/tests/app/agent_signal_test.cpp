/*
 * Follows an agent's event on its way to a tab: hook input is mapped to a signal, the signal
 * travels as one line of JSON, and a gate limits how often each terminal's signals pass. Tables of
 * inputs drive the mapping and the refusals, while the round trip and the gate are written out
 * step by step. The gate takes the time as an argument, so its test moves the clock by arithmetic
 * and does not sleep.
 */
#include "app/agent_signal.h"

#include <gtest/gtest.h>

#include "app/hook_event.h"
#include "app/signal_gate.h"

namespace pimlet {
namespace {

using namespace std::chrono_literals;

// One hook input and the signal it must give. An empty `expected` means that the input must yield
// no signal at all, which differs from a signal whose tool and message are empty strings. The
// mapping test reads the array by index, so its order matters.
struct HookCase {
    const char* name;
    const char* agent;
    const char* input;
    std::optional<std::array<const char*, 3>> expected;  // state, tool, message
};

// Inputs as each agent's hooks give them, trimmed to the fields that matter.
const HookCase kHookCases[] = {
    {"claude prompt",
     "claude",
     R"({"hook_event_name":"UserPromptSubmit","prompt":"hi","session_id":"s"})",
     {{"working", "", ""}}},
    {"claude tool",
     "claude",
     R"({"hook_event_name":"PreToolUse","tool_name":"Bash","tool_input":{}})",
     {{"toolRunning", "Bash", ""}}},
    {"claude after tool",
     "claude",
     R"({"hook_event_name":"PostToolUse","tool_name":"Bash"})",
     {{"working", "", ""}}},
    {"claude permission",
     "claude",
     R"({"hook_event_name":"PermissionRequest","tool_name":"Bash"})",
     {{"waitingForPermission", "Bash", "Allow Bash?"}}},
    {"claude permission notice",
     "claude",
     R"({"hook_event_name":"Notification","notification_type":"permission_prompt","message":"Claude needs your permission to use Bash"})",
     {{"waitingForPermission", "", "Claude needs your permission to use Bash"}}},
    {"claude idle",
     "claude",
     R"({"hook_event_name":"Notification","notification_type":"idle_prompt","message":"Claude is waiting for your input"})",
     {{"waiting", "", "Claude is waiting for your input"}}},
    {"claude other notice", "claude",
     R"({"hook_event_name":"Notification","notification_type":"auth_success"})", std::nullopt},
    {"claude stop",
     "claude",
     R"({"hook_event_name":"Stop","last_assistant_message":"All done."})",
     {{"done", "", "All done."}}},
    {"claude failure",
     "claude",
     R"({"hook_event_name":"StopFailure","error":"overloaded"})",
     {{"error", "", "overloaded"}}},
    {"claude session end",
     "claude",
     R"({"hook_event_name":"SessionEnd","reason":"exit"})",
     {{"clear", "", ""}}},
    {"claude session start", "claude", R"({"hook_event_name":"SessionStart"})", std::nullopt},
    {"codex notify",
     "codex",
     R"({"type":"agent-turn-complete","last-assistant-message":"Ran ls."})",
     {{"done", "", "Ran ls."}}},
    {"codex tool",
     "codex",
     R"({"hook_event_name":"PreToolUse","tool_name":"shell"})",
     {{"toolRunning", "shell", ""}}},
    {"gemini prompt",
     "gemini",
     R"({"hook_event_name":"BeforeAgent","prompt":"hi"})",
     {{"working", "", ""}}},
    {"gemini tool",
     "gemini",
     R"({"hook_event_name":"BeforeTool","tool_name":"run_shell_command"})",
     {{"toolRunning", "run_shell_command", ""}}},
    {"gemini permission",
     "gemini",
     R"({"hook_event_name":"Notification","notification_type":"ToolPermission","message":"Allow run_shell_command?"})",
     {{"waitingForPermission", "", "Allow run_shell_command?"}}},
    {"gemini answer",
     "gemini",
     R"({"hook_event_name":"AfterAgent","prompt_response":"Hello"})",
     {{"done", "", "Hello"}}},
    // Bad input: at most nothing.
    {"not json", "claude", "hello there", std::nullopt},
    {"json but no object", "claude", "[1,2,3]", std::nullopt},
    {"no event", "claude", R"({"session_id":"s"})", std::nullopt},
    {"unknown event", "gemini", R"({"hook_event_name":"BeforeModel"})", std::nullopt},
    {"event not a string", "claude", R"({"hook_event_name":7})", std::nullopt},
    {"tool name not a string",
     "claude",
     R"({"hook_event_name":"PreToolUse","tool_name":{"x":1}})",
     {{"toolRunning", "", ""}}},
    {"unknown agent", "aider", R"({"hook_event_name":"Stop"})", std::nullopt},
};

TEST(SignalFromHook, MapsEachAgentsEventsToTabStates) {
    for (const auto& hook : kHookCases) {
        const auto signal = signal_from_hook(hook.agent, hook.input);
        // Stops the test when only one side has a value, so past the `continue` below both the
        // signal and the expected array can be dereferenced.
        ASSERT_EQ(signal.has_value(), hook.expected.has_value()) << hook.name;
        if (!signal) continue;
        EXPECT_EQ(signal->state, (*hook.expected)[0]) << hook.name;
        EXPECT_EQ(signal->tool, (*hook.expected)[1]) << hook.name;
        EXPECT_EQ(signal->message, (*hook.expected)[2]) << hook.name;
        // The agent's name is taken from the argument, since the inputs do not contain it.
        EXPECT_EQ(signal->agent, hook.agent) << hook.name;
    }
}

TEST(SignalLine, RoundTripsAndCutsLongText) {
    // The message is far over the limit and ends in 0xFF, a byte that valid UTF-8 never contains.
    // It lies beyond the cut, so the decoded text must be exactly `kSignalTextBytes` letters with
    // no trace of it.
    AgentSignal signal{.terminal = "1b4e28ba-2fa1-11d2-883f-0016d3cca427",
                       .state = "done",
                       .tool = "",
                       .message = std::string(10'000, 'x') + "\xff",
                       .agent = "claude"};
    const std::string line = encode_signal_line(signal);
    EXPECT_TRUE(line.ends_with("}\n"));
    // The first line break found is the last character, so there is no other; a reader can split
    // the stream at line breaks.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line whatever the text holds";
    ASSERT_TRUE(is_signal_line(line));
    const auto decoded = decode_signal_line(line);
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    EXPECT_EQ(decoded->terminal, signal.terminal);
    EXPECT_EQ(decoded->state, "done");
    EXPECT_EQ(decoded->message, std::string(kSignalTextBytes, 'x'));

    // A line break, an escape and a bell inside the text must be escaped in the encoded line, yet
    // come back unchanged. The format carries control characters and does not filter them, so code
    // that displays a decoded message can still meet them.
    signal.message = "line one\nline two\x1b]0;title\x07";
    const std::string control_line = encode_signal_line(signal);
    EXPECT_EQ(control_line.find('\n'), control_line.size() - 1);
    EXPECT_EQ(decode_signal_line(control_line)->message, signal.message);
}

TEST(SignalLine, RefusesWhatIsNoSignal) {
    // In order: no terminal, an unknown state, a message that is not a string, a signal that is
    // not an object, JSON cut off before its closing braces, and a request of another kind.
    const char* const refused[] = {
        R"({"signal":{"state":"done"}})",
        R"({"signal":{"terminal":"t","state":"sleeping"}})",
        R"({"signal":{"terminal":"t","state":"done","message":5}})",
        R"({"signal":"done"})",
        R"({"signal":{"terminal":"t","state":"done")",
        R"({"new_tab":true})",
    };
    for (const char* line : refused) EXPECT_FALSE(decode_signal_line(line).has_value()) << line;
    // Requests of another kind have to be told apart before decoding, so that they are not handled
    // as broken signals.
    EXPECT_FALSE(is_signal_line(R"({"new_tab":true,"cwd":""})"));
}

// Only the terminal, which selects the lane, and the state matter to the gate's test; the other
// fields stay empty.
AgentSignal signal_for(std::string terminal, std::string state) {
    return AgentSignal{.terminal = std::move(terminal),
                       .state = std::move(state),
                       .tool = {},
                       .message = {},
                       .agent = {}};
}

TEST(SignalGate, PassesTheFirstAndKeepsOnlyTheLatestOfAFlood) {
    SignalGate gate;
    const auto start = SignalGate::Clock::now();
    // The first signal of a lane passes at once and starts its interval; the offers to "a" that
    // follow fall inside it and are held.
    ASSERT_TRUE(gate.offer(signal_for("a", "working"), start).has_value());
    // Another tab has a lane of its own.
    EXPECT_TRUE(gate.offer(signal_for("b", "working"), start).has_value());
    // Each offer replaces the one held before it. The loop's last one is "working" (i = 9999 is
    // odd), and "done" at 2 ms then replaces that.
    for (int i = 0; i < 10'000; ++i) {
        EXPECT_FALSE(
            gate.offer(signal_for("a", i % 2 == 0 ? "toolRunning" : "working"), start + 1ms)
                .has_value());
    }
    EXPECT_FALSE(gate.offer(signal_for("a", "done"), start + 2ms).has_value());
    // The wait counts from the signal that passed at `start`, not from the latest offer at `start
    // + 2ms`; otherwise a steady flood would push the due time back for ever.
    ASSERT_EQ(gate.next_due(), start + SignalGate::kInterval);
    // Holds only while `kInterval` is longer than 10 ms. Asking too early must also leave the held
    // signal in place for the next call.
    EXPECT_TRUE(gate.take_due(start + 10ms).empty());
    const auto due = gate.take_due(start + SignalGate::kInterval);
    // One signal comes out of the 10,001 that were held. Lane "b" adds none, because its only
    // signal had already passed.
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].terminal, "a");
    EXPECT_EQ(due[0].state, "done");
    // Taking the signal empties the lane, so nothing is left to wake up for.
    EXPECT_FALSE(gate.next_due().has_value());
    // A quiet lane passes its next signal at once.
    EXPECT_TRUE(gate.offer(signal_for("b", "done"), start + 3 * SignalGate::kInterval).has_value());
}

}  // namespace
}  // namespace pimlet
