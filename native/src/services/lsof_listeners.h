#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pimlet {

// Listening TCP ports per pid, each list in the order lsof first reported the port, each port once.
using ListenerTable = std::unordered_map<uint32_t, std::vector<uint16_t>>;

// The listeners in the standard output of `lsof -nP -iTCP -sTCP:LISTEN`. The output is read as
// UTF-8, the header line is skipped, and so is every line without a numeric pid or without an
// address field (the last field holding ":") whose port is a 16-bit number.
[[nodiscard]] ListenerTable parse_lsof_listeners(std::string_view output);

}  // namespace pimlet
