/*
 * Turns an AgentSignal into one line of JSON and back. The sender uses encode_signal_line; the
 * receiver can sort lines with the cheap prefix test of is_signal_line before decode_signal_line
 * parses and checks them. Encoding does not check the state or the terminal, so decoding is where
 * bad values are refused.
 */
#include "app/agent_signal.h"

#include <array>
#include <nlohmann/json.hpp>

#include "support/utf8.h"

namespace pimlet {
namespace {

constexpr std::array<std::string_view, 9> kStates = {
    "idle", "working", "thinking", "toolRunning", "waiting", "waitingForPermission",
    "done", "error",   "clear"};
// Encoding writes this prefix and is_signal_line looks for the same bytes, so JSON with a space
// after the brace is not recognised as a signal, though decode_signal_line could read it.
constexpr std::string_view kSignalKey = R"({"signal":)";
// A terminal id is a UUID; anything much longer names no terminal.
constexpr std::size_t kLongestTerminalId = 64;

// The cut may split a multi-byte character, so the repair has to follow it; dump() throws on
// invalid UTF-8.
std::string cut(std::string_view text) {
    return decode_utf8_lossy(text.substr(0, kSignalTextBytes));
}

}  // namespace

bool is_signal_state(std::string_view state) {
    for (const auto known : kStates) {
        if (state == known) return true;
    }
    return false;
}

std::string encode_signal_line(const AgentSignal& signal) {
    const nlohmann::ordered_json body{{"terminal", cut(signal.terminal)},
                                      {"state", cut(signal.state)},
                                      {"tool", cut(signal.tool)},
                                      {"message", cut(signal.message)},
                                      {"agent", cut(signal.agent)}};
    // dump() escapes line feeds inside the texts, so the one added here is the line's only one.
    return std::string(kSignalKey) + body.dump() + "}\n";
}

bool is_signal_line(std::string_view line) { return line.starts_with(kSignalKey); }

std::expected<AgentSignal, std::string> decode_signal_line(std::string_view line) {
    if (line.ends_with('\n')) line.remove_suffix(1);
    const auto message = nlohmann::json::parse(line, nullptr, false);
    if (!message.is_object() || !message.contains("signal") || !message["signal"].is_object()) {
        return std::unexpected(std::string("a signal is a JSON object under \"signal\""));
    }
    const auto& body = message["signal"];
    AgentSignal signal;
    for (auto [key, target] :
         {std::pair{"terminal", &signal.terminal}, std::pair{"state", &signal.state},
          std::pair{"tool", &signal.tool}, std::pair{"message", &signal.message},
          std::pair{"agent", &signal.agent}}) {
        const auto found = body.find(key);
        // An absent field stays empty. The checks after the loop then refuse an empty terminal or
        // state, while tool, message and agent may be missing.
        if (found == body.end()) continue;
        if (!found->is_string())
            return std::unexpected("\"" + std::string(key) + "\" is not a string");
        *target = cut(found->get_ref<const std::string&>());
    }
    if (signal.terminal.empty() || signal.terminal.size() > kLongestTerminalId) {
        return std::unexpected(std::string("a signal names its terminal"));
    }
    if (!is_signal_state(signal.state))
        return std::unexpected("unknown state \"" + signal.state + "\"");
    return signal;
}

}  // namespace pimlet
