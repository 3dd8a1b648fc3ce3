/*
 * Translates one hook call's JSON into the state an agent reports. Events of different agents that
 * mean the same thing end in the same state name, so the rest of the program need not know each
 * agent's vocabulary. from_event picks the state and its text, and signal_from_hook checks the
 * input before it and adds the agent's name after it.
 */
#include "app/hook_event.h"

#include <nlohmann/json.hpp>
#include <string>

namespace pimlet {
namespace {

// Answers the first of the keys that holds a string, in the order given. A key with a value of
// another type is passed over like a missing one, and an empty string means none was found.
std::string text_field(const nlohmann::json& input, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        const auto found = input.find(key);
        if (found != input.end() && found->is_string()) return found->get<std::string>();
    }
    return {};
}

std::optional<AgentSignal> state(std::string name, std::string tool = {},
                                 std::string message = {}) {
    AgentSignal signal;
    signal.state = std::move(name);
    signal.tool = std::move(tool);
    signal.message = std::move(message);
    return signal;
}

// Claude Code and Gemini CLI tell a permission question from an idle reminder by the
// notification's type; a message that asks for permission says so when the type is missing.
bool asks_permission(const std::string& type, const std::string& message) {
    // A type that is present decides alone: "idle_prompt" is no permission question even if its
    // message contains "permission".
    if (!type.empty()) return type == "permission_prompt" || type == "ToolPermission";
    return message.find("permission") != std::string::npos;
}

std::optional<AgentSignal> from_event(const nlohmann::json& input) {
    const std::string event = text_field(input, {"hook_event_name", "type"});
    const std::string tool = text_field(input, {"tool_name"});
    const std::string message = text_field(input, {"message"});
    if (event == "UserPromptSubmit" || event == "BeforeAgent") return state("working");
    if (event == "PreToolUse" || event == "BeforeTool") return state("toolRunning", tool);
    if (event == "PostToolUse" || event == "AfterTool" || event == "PostToolUseFailure") {
        return state("working");
    }
    if (event == "PermissionRequest") {
        // Without a message the question is made from the tool: "Bash" gives "Allow Bash?".
        return state("waitingForPermission", tool,
                     message.empty() ? "Allow " + tool + "?" : message);
    }
    if (event == "Notification") {
        const std::string type = text_field(input, {"notification_type"});
        if (asks_permission(type, message)) return state("waitingForPermission", {}, message);
        // A notification of some other, named type says nothing about the state and falls through
        // to nullopt.
        if (type == "idle_prompt" || type.empty()) return state("waiting", {}, message);
        return std::nullopt;
    }
    if (event == "Stop" || event == "AfterAgent" || event == "agent-turn-complete") {
        return state("done", {},
                     text_field(input, {"last_assistant_message", "last-assistant-message",
                                        "prompt_response"}));
    }
    if (event == "StopFailure") return state("error", {}, text_field(input, {"error", "message"}));
    if (event == "SessionEnd") return state("clear");
    return std::nullopt;
}

}  // namespace

bool is_hooked_agent(std::string_view agent) {
    return agent == "claude" || agent == "codex" || agent == "gemini";
}

std::optional<AgentSignal> signal_from_hook(std::string_view agent, std::string_view input) {
    if (!is_hooked_agent(agent)) return std::nullopt;
    // With exceptions turned off, broken JSON gives a discarded value, which is not an object
    // either, so one check covers both cases.
    const auto parsed = nlohmann::json::parse(input, nullptr, false);
    if (!parsed.is_object()) return std::nullopt;
    auto signal = from_event(parsed);
    if (signal) signal->agent = std::string(agent);
    return signal;
}

}  // namespace pimlet
