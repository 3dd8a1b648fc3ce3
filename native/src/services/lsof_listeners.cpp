#include "services/lsof_listeners.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "services/process_tool_output.h"
#include "support/utf8.h"

namespace pimlet {
namespace {

struct Listener {
    uint32_t pid = 0;
    uint16_t port = 0;
};

// The port of an address field such as "*:3000", "127.0.0.1:5173" or "[::1]:8080": the digits
// right after its last ":".
std::optional<uint16_t> port_of(std::string_view address) {
    std::string_view after_colon = address.substr(address.rfind(':') + 1);
    size_t digits = 0;
    while (digits < after_colon.size() && after_colon[digits] >= '0' &&
           after_colon[digits] <= '9') {
        ++digits;
    }
    if (digits == 0) return std::nullopt;
    auto port = parse_decimal(after_colon.substr(0, digits), std::numeric_limits<uint16_t>::max());
    if (!port) return std::nullopt;
    return static_cast<uint16_t>(*port);
}

std::optional<Listener> parse_line(std::string_view line) {
    // The first field, the command name, must be there; parse_pid refuses an absent second one.
    std::vector<std::string_view> fields = split_whitespace_fields(line);
    if (fields.size() < 2) return std::nullopt;
    auto pid = parse_pid(fields[1]);
    if (!pid) return std::nullopt;
    // lsof follows the address with the state, "(LISTEN)", as a field of its own.
    auto address = std::find_if(fields.rbegin(), fields.rend(), [](std::string_view field) {
        return field.find(':') != std::string_view::npos;
    });
    if (address == fields.rend()) return std::nullopt;
    auto port = port_of(*address);
    if (!port) return std::nullopt;
    return Listener{*pid, *port};
}

}  // namespace

ListenerTable parse_lsof_listeners(std::string_view output) {
    const std::string text = decode_utf8_lossy(output);
    std::vector<std::string_view> lines = split_output_lines(text);
    ListenerTable table;
    for (size_t i = 1; i < lines.size(); ++i) {
        auto listener = parse_line(lines[i]);
        if (!listener) continue;
        std::vector<uint16_t>& ports = table[listener->pid];
        if (std::find(ports.begin(), ports.end(), listener->port) == ports.end()) {
            ports.push_back(listener->port);
        }
    }
    return table;
}

}  // namespace pimlet
